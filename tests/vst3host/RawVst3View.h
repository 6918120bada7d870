#pragma once

// The plug-in's editor view, driven the way the bare host drives the rest of
// the plug-in: every value is handed over exactly as given, in any order a
// host might choose, with nothing checked first.
//
// On Linux a view lives in an X11 window the host owns. HostWindow makes a
// plain top-level one on the display named in $DISPLAY; the view is attached
// to it by its window id. The view's frame records every size the plug-in
// asks its host for. It may also offer the host's run loop
// (Steinberg::Linux::IRunLoop), which the VST3 interfaces ask every Linux
// host for: the plug-in's framework then takes the host's thread as its
// message thread and handles its events only when the host runs that loop
// (runEventLoop). Without it the framework serves the view from a message
// thread of its own inside the module.

#include "RawVst3Host.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace RawVst3
{
using Steinberg::ViewRect;

//==============================================================================
// A plain top-level X11 window, mapped, on its own connection to the display.
class HostWindow
{
public:
    // Readies Xlib as a host does before it loads any plug-in: thread
    // support (the plug-in's framework may use Xlib from threads of its own)
    // and an error handler that goes on instead of ending the program (a
    // plug-in installs none). Then tells why no window can be made on the
    // display named in $DISPLAY, or nothing when one can. Call it before the
    // plug-in first starts in this process.
    static std::optional<std::string> prepare();

    // The display the test scripts started for the view (named in
    // GORVANDA_TEST_DISPLAY), else the one in $DISPLAY; empty with neither.
    static std::string testDisplayName();

    // Names testDisplayName() in $DISPLAY, then prepare(). The framework reads
    // $DISPLAY once, when the plug-in first starts in the process.
    static std::optional<std::string> prepareTestDisplay();

    // Throws std::runtime_error when the display cannot be opened.
    HostWindow (int width, int height);
    ~HostWindow();

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    unsigned long id() const { return window; }

    // The window as IPlugView::attached takes it for "X11EmbedWindowID".
    void* parentHandle() const;

    // Waits until the server has handled everything asked of it so far.
    void sync() const;

private:
    void* display = nullptr; // an Xlib Display, kept out of this header with Xlib's macros
    unsigned long window = 0;
};

//==============================================================================
enum class FrameKind
{
    plain,   // IPlugFrame only
    runLoop, // IPlugFrame and Steinberg::Linux::IRunLoop
};

class View
{
public:
    // IEditController::createView ("editor"), then setFrame with a frame of
    // the given kind; throws std::runtime_error when the plug-in makes no
    // view or refuses the frame.
    explicit View (Plugin&, FrameKind = FrameKind::plain);

    // Releases the view if it is still held. Removing it first is up to the
    // caller, as it is up to a host.
    ~View();

    View (const View&) = delete;
    View& operator= (const View&) = delete;

    //==============================================================================
    // IPlugView, called straight through.
    tresult isPlatformTypeSupported (const char* type);
    tresult attached (void* parent, const char* type);
    tresult attachedTo (const HostWindow&); // as "X11EmbedWindowID"
    tresult removed();
    tresult onSize (ViewRect newSize);
    tresult getSize (ViewRect& size);
    tresult checkSizeConstraint (ViewRect& rect);
    tresult canResize();

    // IPlugViewContentScaleSupport; kNoInterface when the view lacks it.
    tresult setContentScaleFactor (float factor);

    // Releases the view now; no call may follow.
    void release();

    //==============================================================================
    // Every size the plug-in has asked its frame for, oldest first.
    std::vector<ViewRect> resizeRequests() const;

    // Gives the plug-in the given time to handle its events. With a run-loop
    // frame this is the host's loop: it calls each registered event handler
    // whose descriptor is readable and each timer that is due. With a plain
    // frame the plug-in's own message thread does that meanwhile.
    void runEventLoop (std::chrono::milliseconds duration);

    // How many descriptors the plug-in has handed to the run loop.
    int registeredDescriptors() const;

private:
    class Frame;

    std::unique_ptr<Frame> frame;
    Steinberg::IPtr<Steinberg::IPlugView> view;
    Steinberg::IPtr<Steinberg::IPlugViewContentScaleSupport> scaleSupport;
};
} // namespace RawVst3
