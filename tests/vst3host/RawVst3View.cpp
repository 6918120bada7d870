/*
 * Backs the bare host's X11 window and its editor view. HostWindow readies Xlib once per process,
 * checks that the display can be opened, and makes a mapped top-level window whose id becomes the
 * view's parent. View gets the editor view from the controller and gives it a Frame that View
 * owns. The Frame records resize requests and, when it is a run-loop frame, keeps the event
 * handlers and timers the plug-in registers, all under one mutex. runEventLoop calls
 * Frame::runOnce again and again until a deadline, so descriptors and timers are served on the
 * caller's thread. The frame is declared before the view, so both interfaces are released before
 * the frame is destroyed.
 */
#include "RawVst3View.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

// Last: Xlib defines macros (None, Bool, Status, True, False) that other
// headers use as names.
#include <X11/Xlib.h>

namespace RawVst3
{
namespace
{
using namespace Steinberg;

// Every failure here is a std::runtime_error with this prefix, so a test's message shows which
// layer threw.
[[noreturn]] void fail (const std::string& what) { throw std::runtime_error ("raw VST3 view: " + what); }

// The header keeps the Display as void* so Xlib stays out of it; this casts it back.
Display* xDisplay (void* display) { return static_cast<Display*> (display); }

std::string displayName()
{
    // An unset DISPLAY gives an empty name, which the callers treat as having no display to open.
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr ? name : "";
}

// Xlib's own handler ends the program at the first X error. A host goes on:
// the framework, for one, sets properties with atoms that only a window
// manager creates, and a test display has none.
int ignoreError (Display*, XErrorEvent*) { return 0; }
} // namespace

//==============================================================================
std::optional<std::string> HostWindow::prepare()
{
    // The lambda runs only on the first call in the process, because XInitThreads must come before
    // any other Xlib call. Later calls only read the result. The error handler stays installed for
    // the whole process.
    static const bool threadsReady = [] {
        const auto ready = XInitThreads() != 0;
        XSetErrorHandler (ignoreError);
        return ready;
    }();

    if (! threadsReady)
        return std::string ("Xlib has no thread support");

    const auto name = displayName();

    if (name.empty())
        return "DISPLAY is not set";

    // A server busy with many test programs at once may turn a connection
    // away for a moment; only one that stays away counts.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        // This connection only checks the display and is closed at once; each HostWindow opens its
        // own. Ten tries 100 ms apart give the server about a second.
        if (auto* display = XOpenDisplay (name.c_str()))
        {
            XCloseDisplay (display);
            return std::nullopt;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    return "the display \"" + name + "\" cannot be opened";
}

std::string HostWindow::testDisplayName()
{
    // An empty GORVANDA_TEST_DISPLAY counts as unset, so the name falls back to DISPLAY.
    const auto* scripted = std::getenv ("GORVANDA_TEST_DISPLAY");
    return scripted != nullptr && *scripted != 0 ? scripted : displayName();
}

std::optional<std::string> HostWindow::prepareTestDisplay()
{
    const auto name = testDisplayName();

    if (name.empty())
        return std::string ("neither GORVANDA_TEST_DISPLAY nor DISPLAY is set");

    // Overwrites DISPLAY for the whole process, so later XOpenDisplay (nullptr) calls here and in
    // the framework open this display.
    setenv ("DISPLAY", name.c_str(), 1);
    return prepare();
}

HostWindow::HostWindow (int width, int height)
{
    // A null name opens the display in $DISPLAY. The connection is kept until the window is
    // destroyed.
    auto* connection = XOpenDisplay (nullptr);

    if (connection == nullptr)
        fail ("cannot open the display \"" + displayName() + "\"");

    const auto screen = DefaultScreen (connection);
    window = XCreateSimpleWindow (connection, RootWindow (connection, screen), 0, 0,
                                  (unsigned int) width, (unsigned int) height, 0,
                                  BlackPixel (connection, screen), BlackPixel (connection, screen));
    XStoreName (connection, window, "Gorvanda raw host");
    XMapWindow (connection, window);
    // Makes sure the server has created and mapped the window before its id can reach a plug-in.
    XSync (connection, False);

    // Stored only once the window exists; when the constructor throws, the destructor never runs.
    display = connection;
}

HostWindow::~HostWindow()
{
    // The window belongs to this connection, so it is destroyed before the connection closes.
    XDestroyWindow (xDisplay (display), window);
    XCloseDisplay (xDisplay (display));
}

// For X11EmbedWindowID the pointer value is the window id itself, so the id is widened through
// uintptr_t.
void* HostWindow::parentHandle() const { return reinterpret_cast<void*> ((std::uintptr_t) window); }

void HostWindow::sync() const { XSync (xDisplay (display), False); }

//==============================================================================
// Records what the plug-in asks for and, as a run loop, keeps its handlers
// until the host's loop calls them. The plug-in may call it from any thread.
//
// It belongs to the view, as a frame in most hosts belongs to the host's
// window: its reference count is kept but does not decide its life, since the
// plug-in's framework takes references to the run loop that it never gives
// back.
class View::Frame final : public IPlugFrame, public Linux::IRunLoop
{
public:
    explicit Frame (FrameKind frameKind) : kind (frameKind) {}

    Frame (const Frame&) = delete;
    Frame& operator= (const Frame&) = delete;

    // The count never deletes the frame, because View's unique_ptr owns it. It starts at 1 for
    // that owner.
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;

        *object = nullptr;

        // FUnknown and IPlugFrame are answered for both kinds. IRunLoop is answered only for a
        // run-loop frame; a plain frame returns kNoInterface for it.
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IPlugFrame::iid))
            *object = static_cast<IPlugFrame*> (this);
        else if (kind == FrameKind::runLoop && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *object = static_cast<Linux::IRunLoop*> (this);
        else
            return kNoInterface;

        // Each interface handed out carries one added reference, as the FUnknown rules require.
        addRef();
        return kResultOk;
    }

    //==============================================================================
    tresult PLUGIN_API resizeView (IPlugView*, ViewRect* newSize) override
    {
        if (newSize == nullptr)
            return kInvalidArgument;

        const std::lock_guard<std::mutex> guard (lock);
        // Records the rectangle and reports success without resizing the host window; tests read
        // the list through resizeRequests.
        requests.push_back (*newSize);
        return kResultTrue;
    }

    std::vector<ViewRect> resizeRequests() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return requests;
    }

    //==============================================================================
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        // Each call stores its own entry, so one handler may watch several descriptors.
        if (handler == nullptr || fd < 0)
            return kInvalidArgument;

        const std::lock_guard<std::mutex> guard (lock);
        descriptors.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Removes every entry of that handler, whatever its descriptor. Returns kInvalidArgument
        // when it had none.
        const auto end = std::remove_if (descriptors.begin(), descriptors.end(),
                                         [handler] (const auto& d) { return d.handler == handler; });
        const auto found = end != descriptors.end();
        descriptors.erase (end, descriptors.end());
        return found ? kResultTrue : kInvalidArgument;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr || milliseconds == 0)
            return kInvalidArgument;

        const std::lock_guard<std::mutex> guard (lock);
        // The interval is capped at one hour, which keeps Clock::now() plus the interval in range
        // for any value. The first call falls due one interval after registration.
        const auto interval = std::chrono::milliseconds ((std::int64_t) std::min<Linux::TimerInterval> (milliseconds, 3600000));
        timers.push_back ({ handler, interval, Clock::now() + interval });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto end = std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; });
        const auto found = end != timers.end();
        timers.erase (end, timers.end());
        return found ? kResultTrue : kInvalidArgument;
    }

    int registeredDescriptors() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return (int) descriptors.size();
    }

    // One turn of the host's loop: waits at most until the deadline for a
    // descriptor to become readable, then calls what is ready or due.
    void runOnce (std::chrono::steady_clock::time_point deadline)
    {
        // Copies the registrations under the lock and calls the handlers after releasing it. A
        // handler may then register or unregister through this frame without deadlocking on the
        // non-recursive mutex.
        std::vector<Descriptor> watched;
        auto wakeUp = deadline;
        {
            const std::lock_guard<std::mutex> guard (lock);
            watched = descriptors;

            for (const auto& timer : timers)
                wakeUp = std::min (wakeUp, timer.due);
        }

        std::vector<pollfd> polled;

        for (const auto& d : watched)
            polled.push_back ({ d.fd, POLLIN, 0 });

        // The wait is clamped to 0–10 ms. For example, a deadline 250 ms away with no timers
        // sleeps 10 ms, and a timer already overdue gives a poll that does not block. With no
        // descriptors, poll only sleeps.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds> (wakeUp - Clock::now()).count();
        const auto ready = poll (polled.data(), (nfds_t) polled.size(), (int) std::clamp<std::int64_t> (wait, 0, 10));

        // POLLHUP and POLLERR also reach the handler, so it learns that its descriptor has closed.
        for (size_t i = 0; ready > 0 && i < polled.size(); ++i)
            if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && stillRegistered (watched[i]))
                watched[i].handler->onFDIsSet (watched[i].fd);

        // In each turn, timers run after the descriptor handlers.
        callDueTimers();
    }

private:
    using Clock = std::chrono::steady_clock;

    struct Descriptor
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };

    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    // A handler called earlier in the same turn may have taken another away.
    bool stillRegistered (const Descriptor& d) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::any_of (descriptors.begin(), descriptors.end(),
                            [&] (const auto& r) { return r.handler == d.handler && r.fd == d.fd; });
    }

    void callDueTimers()
    {
        // Due handlers are collected and rescheduled under the lock, then called outside it. The
        // next due time is now plus the interval, so a late turn gives one call, not a burst of
        // catch-up calls.
        std::vector<Linux::ITimerHandler*> due;
        {
            const std::lock_guard<std::mutex> guard (lock);
            const auto now = Clock::now();

            for (auto& timer : timers)
            {
                if (timer.due <= now)
                {
                    due.push_back (timer.handler);
                    timer.due = now + timer.interval;
                }
            }
        }

        for (auto* handler : due)
        {
            // Checked again because an earlier onTimer in this turn may have unregistered this
            // handler. A handler registered twice, with both entries due, is called twice.
            bool registered = false;
            {
                const std::lock_guard<std::mutex> guard (lock);
                registered = std::any_of (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; });
            }

            if (registered)
                handler->onTimer();
        }
    }

    const FrameKind kind;
    std::atomic<uint32> references { 1 };

    // Guards the requests, descriptors and timers, because the plug-in may call from any thread.
    // It is mutable so const readers can lock it.
    mutable std::mutex lock;
    std::vector<ViewRect> requests;
    std::vector<Descriptor> descriptors;
    std::vector<Timer> timers;
};

//==============================================================================
View::View (Plugin& plugin, FrameKind kind)
    : frame (std::make_unique<Frame> (kind))
{
    // owned adopts the reference that createView returns without adding another.
    view = owned (plugin.editController().createView (Vst::ViewType::kEditor));

    if (view == nullptr)
        fail ("the controller made no editor view");

    if (view->setFrame (frame.get()) != kResultOk)
    {
        view = nullptr;
        fail ("the view refused its frame");
    }

    IPlugViewContentScaleSupport* support = nullptr;

    // Scale support is optional. The reference added by queryInterface is adopted by owned;
    // without it, setContentScaleFactor answers kNoInterface.
    if (view->queryInterface (IPlugViewContentScaleSupport::iid, (void**) &support) == kResultOk && support != nullptr)
        scaleSupport = owned (support);
}

// The view goes before its frame.
View::~View() { release(); }

// Releases the scale-support interface before the view it came from. Calling this again does
// nothing, which the destructor relies on.
void View::release()
{
    scaleSupport = nullptr;
    view = nullptr;
}

tresult View::isPlatformTypeSupported (const char* type) { return view->isPlatformTypeSupported (type); }
tresult View::attached (void* parent, const char* type) { return view->attached (parent, type); }
tresult View::attachedTo (const HostWindow& window) { return attached (window.parentHandle(), kPlatformTypeX11EmbedWindowID); }
tresult View::removed() { return view->removed(); }
// onSize passes the address of a copy, so the caller's rectangle stays unchanged. getSize and
// checkSizeConstraint pass the caller's own rectangle for the plug-in to write into.
tresult View::onSize (ViewRect newSize) { return view->onSize (&newSize); }
tresult View::getSize (ViewRect& size) { return view->getSize (&size); }
tresult View::checkSizeConstraint (ViewRect& rect) { return view->checkSizeConstraint (&rect); }
tresult View::canResize() { return view->canResize(); }

tresult View::setContentScaleFactor (float factor)
{
    if (scaleSupport == nullptr)
        return kNoInterface;

    return scaleSupport->setContentScaleFactor (factor);
}

std::vector<ViewRect> View::resizeRequests() const { return frame->resizeRequests(); }

// A zero or negative duration runs no turn. Otherwise the loop ends after the first turn that
// finishes past the deadline; each turn's wait is capped near the deadline and at 10 ms, plus any
// time its handlers take.
void View::runEventLoop (std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;

    while (std::chrono::steady_clock::now() < deadline)
        frame->runOnce (deadline);
}

// Counts entries, so a handler watching two descriptors counts twice.
int View::registeredDescriptors() const { return frame->registeredDescriptors(); }
} // namespace RawVst3
