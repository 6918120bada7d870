// The SDK's message and attribute list classes need the SDK's helper macros,
// which the framework's header undefines: include them first.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <public.sdk/source/vst/hosting/hostclasses.h>
#pragma GCC diagnostic pop

#include "RawVst3Host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>

namespace RawVst3
{
namespace
{
using namespace Steinberg;

//==============================================================================
// Reference counting and interface lookup shared by the host's own objects.
template <typename... Interfaces>
class ComObject : public Interfaces...
{
public:
    // Copying is deleted because each object is shared only through its reference count.
    ComObject() = default;
    ComObject (const ComObject&) = delete;
    ComObject& operator= (const ComObject&) = delete;

    // The count starts at 1, so a new object wrapped with owned is held by exactly that one
    // reference.
    uint32 PLUGIN_API addRef() override { return ++references; }

    uint32 PLUGIN_API release() override
    {
        // The count is read from the decrement itself, so no other thread's release can be seen in
        // between.
        const auto left = --references;

        if (left == 0)
            delete this;

        return left;
    }

    // On success the caller receives one added reference and must release it; on any failure
    // *object is left null.
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;

        *object = nullptr;

        // Tries each listed interface in order, then FUnknown; the first match wins.
        if (! (offers<Interfaces> (iid, object) || ... || offersUnknown (iid, object)))
            return kNoInterface;

        addRef();
        return kResultOk;
    }

protected:
    virtual ~ComObject() = default;

private:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

    // A match hands out this object cast to the asked interface, so the pointer is adjusted to
    // that base.
    template <typename Interface>
    bool offers (const TUID iid, void** object)
    {
        if (! FUnknownPrivate::iidEqual (iid, Interface::iid))
            return false;

        *object = static_cast<Interface*> (this);
        return true;
    }

    // FUnknown is reached through the first listed interface, since every interface derives from
    // it and a direct cast would be ambiguous.
    bool offersUnknown (const TUID iid, void** object)
    {
        if (! FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            return false;

        *object = static_cast<FUnknown*> (static_cast<First*> (this));
        return true;
    }

    // Atomic, because the plug-in may add and drop references from any thread.
    std::atomic<uint32> references { 1 };
};

template <typename Interface>
IPtr<Interface> queried (FUnknown* from)
{
    Interface* result = nullptr;

    // An empty pointer covers three cases: no object, a refused query, or a query that succeeded
    // but gave null.
    if (from == nullptr || from->queryInterface (Interface::iid, (void**) &result) != kResultOk || result == nullptr)
        return {};

    // owned adopts the reference queryInterface already added, so no second addRef is needed.
    return owned (result);
}

// Copies each char as one UTF-16 unit, so only ASCII text converts correctly.
void copyToString128 (const char* ascii, Vst::String128 destination)
{
    size_t i = 0;

    // At most 127 characters are copied, leaving index 127 for the terminator in the 128-unit
    // buffer.
    for (; ascii[i] != 0 && i < 127; ++i)
        destination[i] = (Vst::TChar) ascii[i];

    destination[i] = 0;
}

//==============================================================================
class HostApplication final : public ComObject<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        copyToString128 ("Gorvanda raw host", name);
        return kResultOk;
    }

    // Messages and attribute lists, which a plug-in may ask for to talk
    // between its halves; the SDK's own implementations serve.
    tresult PLUGIN_API createInstance (TUID classId, TUID interfaceId, void** object) override
    {
        // Both the class id and the interface id must name the same interface. The caller takes
        // over the new object with owned, as setChannelContextInfos does.
        if (object == nullptr)
            return kInvalidArgument;

        *object = nullptr;

        if (FUnknownPrivate::iidEqual (classId, Vst::IMessage::iid) && FUnknownPrivate::iidEqual (interfaceId, Vst::IMessage::iid))
        {
            *object = static_cast<Vst::IMessage*> (new Vst::HostMessage());
            return kResultOk;
        }

        if (FUnknownPrivate::iidEqual (classId, Vst::IAttributeList::iid) && FUnknownPrivate::iidEqual (interfaceId, Vst::IAttributeList::iid))
        {
            *object = static_cast<Vst::IAttributeList*> (new Vst::HostAttributeList());
            return kResultOk;
        }

        // Any other class is refused, with *object left null.
        return kResultFalse;
    }
};

//==============================================================================
// Called by the plug-in from whichever thread it likes, so it only counts.
class ComponentHandler final : public ComObject<Vst::IComponentHandler>
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    // Each parameter change the controller reports is counted in activity, whatever its id or
    // value.
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override
    {
        ++activity.edits;
        return kResultOk;
    }

    // Restart requests are counted too; their flags are not kept.
    tresult PLUGIN_API restartComponent (int32) override
    {
        ++activity.restarts;
        return kResultOk;
    }

    // Read back through handlerActivity.
    HandlerActivity activity;
};

//==============================================================================
class MemoryStream final : public ComObject<IBStream, ISizeableStream>
{
public:
    // The stream is in-memory, starts at position 0, and holds its own copy of the initial bytes.
    explicit MemoryStream (StreamKind streamKind, Bytes initialContent = {})
        : kind (streamKind), content (std::move (initialContent))
    {
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        // A plain stream hides ISizeableStream so the plug-in sees a stream it cannot ask for a
        // size; a sizeable stream offers both interfaces.
        if (kind == StreamKind::plain && FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
        {
            if (object != nullptr)
                *object = nullptr;

            return kNoInterface;
        }

        return ComObject::queryInterface (iid, object);
    }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
            return kInvalidArgument;

        // Position never passes the end, since seek, write and setStreamSize keep it within
        // bounds, so this subtraction cannot wrap. With 10 bytes at position 8, asking for 5 gives
        // 2.
        const auto count = std::min ((size_t) numBytes, content.size() - position);

        if (count > 0)
            std::memcpy (buffer, content.data() + position, count);

        position += count;

        if (numBytesRead != nullptr)
            *numBytesRead = (int32) count;

        // Reading at the end copies nothing and still succeeds, with 0 reported.
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
            return kInvalidArgument;

        const auto count = (size_t) numBytes;

        // A write past the end grows the content. Position is never beyond the end, so no gap is
        // left.
        if (content.size() < position + count)
            content.resize (position + count);

        if (count > 0)
            std::memcpy (content.data() + position, buffer, count);

        position += count;

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // An unknown mode gets base -1, which the check below rejects.
        const auto base = mode == kIBSeekSet ? (int64) 0
                        : mode == kIBSeekCur ? (int64) position
                        : mode == kIBSeekEnd ? (int64) content.size()
                                             : (int64) -1;

        // The target, base + pos, must lie between 0 and the size. For 10 bytes at position 4 with
        // kIBSeekCur, pos -5 is refused and pos 6 lands exactly at the end.
        if (base < 0 || pos < -base || pos > (int64) content.size() - base)
            return kInvalidArgument;

        position = (size_t) (base + pos);

        if (result != nullptr)
            *result = (int64) position;

        return kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;

        *pos = (int64) position;
        return kResultTrue;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = (int64) content.size();
        return kResultTrue;
    }

    // Truncating pulls the position back to the new end, so later reads and writes stay inside the
    // content.
    tresult PLUGIN_API setStreamSize (int64 size) override
    {
        if (size < 0)
            return kInvalidArgument;

        content.resize ((size_t) size);
        position = std::min (position, content.size());
        return kResultTrue;
    }

    // The bytes written so far, used by getState after the component has filled the stream.
    const Bytes& bytes() const { return content; }

private:
    const StreamKind kind;
    Bytes content;
    size_t position = 0;
};

//==============================================================================
class ParamValueQueue final : public ComObject<Vst::IParamValueQueue>
{
public:
    // One queue per parameter id; points are kept in the order they are added and are never
    // sorted.
    explicit ParamValueQueue (Vst::ParamID parameter) : id (parameter) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= (int32) points.size())
            return kInvalidArgument;

        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }

    // The new point's index is its position in the list, counting from 0.
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        index = (int32) points.size();
        points.emplace_back (sampleOffset, value);
        return kResultTrue;
    }

private:
    const Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

class ParameterChanges final : public ComObject<Vst::IParameterChanges>
{
public:
    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        // Out-of-range indexes give null rather than failing.
        return index >= 0 && index < (int32) queues.size() ? queues[(size_t) index].get() : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // A second change to a parameter that already has a queue reuses it, so the points for one
        // id collect in one queue.
        for (size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i]->getParameterId() == id)
            {
                index = (int32) i;
                return queues[i].get();
            }
        }

        index = (int32) queues.size();
        // The vector's IPtr keeps the queue's only reference, so clear frees every queue.
        queues.push_back (owned (new ParamValueQueue (id)));
        return queues.back().get();
    }

    void clear() { queues.clear(); }

private:
    std::vector<IPtr<ParamValueQueue>> queues;
};

class EventList final : public ComObject<Vst::IEventList>
{
public:
    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= (int32) events.size())
            return kInvalidArgument;

        e = events[(size_t) index];
        return kResultTrue;
    }

    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        events.push_back (e);
        return kResultTrue;
    }

    // Replaces the whole list, so each process call sees only the events it was given.
    void assign (const std::vector<Vst::Event>& newEvents) { events = newEvents; }

private:
    std::vector<Vst::Event> events;
};

// These downcasts hold only because Plugin creates these members as ParameterChanges and
// EventList.
ParameterChanges& changesOf (const IPtr<Vst::IParameterChanges>& changes) { return *static_cast<ParameterChanges*> (changes.get()); }
EventList& eventsOf (const IPtr<Vst::IEventList>& events) { return *static_cast<EventList*> (events.get()); }

// Every failure surfaces as a runtime_error carrying this prefix.
[[noreturn]] void fail (const std::string& what) { throw std::runtime_error ("raw VST3 host: " + what); }

void require (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}
} // namespace

//==============================================================================
Module& Module::load (const std::string& binaryPath)
{
    // Never freed, like the modules themselves.
    static auto& lock = *new std::mutex();
    // Modules are keyed by their path string, so two spellings of one file load it twice.
    static auto& loaded = *new std::map<std::string, std::unique_ptr<Module>>();

    // The lock makes lookup and creation one step, so two threads asking for one path get the same
    // module.
    const std::lock_guard<std::mutex> guard (lock);

    auto& module = loaded[binaryPath];

    // If the constructor throws, the entry stays null and the next load for that path tries again.
    if (module == nullptr)
        module.reset (new Module (binaryPath));

    return *module;
}

Module::Module (const std::string& binaryPath)
{
    using EntryFunction = bool (PLUGIN_API*) (void*);
    using FactoryFunction = IPluginFactory* (PLUGIN_API*)();

    // RTLD_NOW resolves every symbol at once, so a missing one fails here; RTLD_LOCAL keeps the
    // plug-in's symbols out of later lookups.
    auto* library = dlopen (binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        fail (std::string ("cannot open ") + binaryPath + ": " + dlerror());

    // The entry point is optional on Linux; a module that has one must agree.
    if (auto entry = reinterpret_cast<EntryFunction> (dlsym (library, "ModuleEntry")))
        require (entry (library), "ModuleEntry refused");

    auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (library, "GetPluginFactory"));
    require (getFactory != nullptr, "no GetPluginFactory");

    pluginFactory = getFactory();
    require (pluginFactory != nullptr, "GetPluginFactory gave nothing");

    // Takes the first class whose category is the audio-effect category; other classes are passed
    // over.
    for (int32 i = 0; i < pluginFactory->countClasses(); ++i)
    {
        PClassInfo info;

        // The comparison is bounded by the category field's size, since that field need not be
        // terminated.
        if (pluginFactory->getClassInfo (i, &info) == kResultOk
            && std::strncmp (info.category, kVstAudioEffectClass, sizeof (info.category)) == 0)
        {
            std::memcpy (audioModuleClass, info.cid, sizeof (TUID));
            return;
        }
    }

    // Reached only when no class matched.
    fail ("no class of category \"" + std::string (kVstAudioEffectClass) + "\"");
}

//==============================================================================
Plugin::Plugin (const std::string& binaryPath)
    : host (owned (new HostApplication())),
      handler (owned (new ComponentHandler())),
      inputChanges (owned (new ParameterChanges())),
      outputChangeList (owned (new ParameterChanges())),
      inputEvents (owned (new EventList()))
{
    // The module outlives every Plugin, because load keeps it for the life of the process.
    auto& module = Module::load (binaryPath);

    // Order matters: the controller's class id comes from the component, buses need the component,
    // and the state and parameters need both halves.
    try
    {
        createComponent (module);
        createController (module);
        connectHalves();
        activateBuses();

        showControllerTheComponentState();
        listParameters();
    }
    catch (...)
    {
        // A throwing constructor means the destructor never runs, so whatever was made so far is
        // torn down here before rethrowing.
        tearDown();
        throw;
    }
}

Plugin::~Plugin() { tearDown(); }

void Plugin::createComponent (Module& module)
{
    void* created = nullptr;
    require (module.factory().createInstance (module.componentClass(), Vst::IComponent::iid, &created) == kResultOk
                 && created != nullptr,
             "cannot create the component");
    // owned adopts the reference createInstance handed out.
    component = owned (static_cast<Vst::IComponent*> (created));

    require (component->initialize (host.get()) == kResultOk, "component refused initialize");
    // Set only after initialize succeeds, so terminate is called only on a half that accepted
    // initialize.
    componentInitialised = true;

    processor = queried<Vst::IAudioProcessor> (component.get());
    require (processor != nullptr, "component has no IAudioProcessor");
    // Optional; null when the component has no unit info.
    componentUnitInfo = queried<Vst::IUnitInfo> (component.get());
}

void Plugin::createController (Module& module)
{
    TUID controllerClass {};
    // The controller is a separate object, made from the same factory under the class id the
    // component names.
    require (component->getControllerClassId (controllerClass) == kResultOk, "component names no controller");

    void* created = nullptr;
    require (module.factory().createInstance (controllerClass, Vst::IEditController::iid, &created) == kResultOk
                 && created != nullptr,
             "cannot create the controller");
    controller = owned (static_cast<Vst::IEditController*> (created));

    require (controller->initialize (host.get()) == kResultOk, "controller refused initialize");
    controllerInitialised = true;

    // Edits and restarts from the controller reach the counting handler from this point on.
    require (controller->setComponentHandler (handler.get()) == kResultOk, "controller refused the component handler");
    // The three optional interfaces stay null where the controller lacks them, and the matching
    // Plugin calls then answer kNotImplemented or null.
    midiMapping = queried<Vst::IMidiMapping> (controller.get());
    infoListener = queried<Vst::ChannelContext::IInfoListener> (controller.get());
    controllerUnitInfo = queried<Vst::IUnitInfo> (controller.get());
}

void Plugin::connectHalves()
{
    componentConnection = queried<Vst::IConnectionPoint> (component.get());
    controllerConnection = queried<Vst::IConnectionPoint> (controller.get());

    // Halves that are not both connection points stay apart without error, and connected stays
    // false.
    if (componentConnection == nullptr || controllerConnection == nullptr)
        return;

    // Each half is told of the other; connected is set only after both accept.
    require (componentConnection->connect (controllerConnection.get()) == kResultOk, "component refused the connection");
    require (controllerConnection->connect (componentConnection.get()) == kResultOk, "controller refused the connection");
    connected = true;
}

void Plugin::activateBuses()
{
    const auto numOutputBuses = component->getBusCount (Vst::kAudio, Vst::kOutput);
    // The host has no inputs, so a plug-in without an output bus cannot be driven.
    require (numOutputBuses > 0, "no audio output bus");

    // sizeOutputBus also gives the host one buffer per reported channel.
    require (sizeOutputBus(), "no output bus info");
    require (! output.empty(), "output bus has no channels");

    // Only the first output bus and the first event input are activated.
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    if (component->getBusCount (Vst::kEvent, Vst::kInput) > 0)
        component->activateBus (Vst::kEvent, Vst::kInput, 0, true);
}

// A host hands the controller the component's state once both exist.
void Plugin::showControllerTheComponentState()
{
    // If getState fails, the controller is shown an empty stream.
    auto stream = owned (new MemoryStream (StreamKind::sizeable, getState()));
    controller->setComponentState (stream.get());
}

void Plugin::listParameters()
{
    const auto count = controller->getParameterCount();

    for (int32 i = 0; i < count; ++i)
    {
        Vst::ParameterInfo info {};

        // Parameters whose info cannot be read are left out, so published can be shorter than
        // count and its indexes need not match the controller's.
        if (controller->getParameterInfo (i, info) != kResultOk)
            continue;

        // The title is stored as UTF-8 so it can be compared with findParameter's argument.
        published.push_back ({ info.id, toUtf8 (info.title), info.flags, info.stepCount, info.defaultNormalizedValue });
    }
}

// As many host channels as the plug-in reports for its main output bus;
// false, and the channels left as they were, when it reports none.
bool Plugin::sizeOutputBus()
{
    Vst::BusInfo info {};

    if (component->getBusInfo (Vst::kAudio, Vst::kOutput, 0, info) != kResultOk)
        return false;

    // A negative channel count is taken as 0, which activateBuses then refuses. Every channel is
    // replaced with an empty buffer, to be sized by sizeOutput.
    output.assign ((size_t) std::max (info.channelCount, 0), {});
    return true;
}

// Undoes the setup in reverse: processing off, then inactive, then disconnect. Repeating it does
// nothing once the flags are cleared.
void Plugin::stopAndDisconnect()
{
    if (processing && processor != nullptr)
        processor->setProcessing (false);

    if (active && component != nullptr)
        component->setActive (false);

    // Cleared even if the plug-in refused, so these calls are never repeated.
    processing = active = false;

    if (connected)
    {
        // Each half is told to forget the other, in the reverse of the order connectHalves used.
        controllerConnection->disconnect (componentConnection.get());
        componentConnection->disconnect (controllerConnection.get());
        connected = false;
    }
}

void Plugin::releaseComponent()
{
    // Processing and the connection end before the component is terminated.
    stopAndDisconnect();

    if (componentInitialised)
    {
        component->terminate();
        componentInitialised = false;
    }

    // Dropping these references lets the component be freed once the plug-in drops its own.
    componentConnection = nullptr;
    componentUnitInfo = nullptr;
    processor = nullptr;
    component = nullptr;
}

void Plugin::releaseController()
{
    if (controllerInitialised)
    {
        // The handler is withdrawn before terminate, so the controller stops reporting to it.
        controller->setComponentHandler (nullptr);
        controller->terminate();
        controllerInitialised = false;
    }

    controllerConnection = nullptr;
    midiMapping = nullptr;
    infoListener = nullptr;
    controllerUnitInfo = nullptr;
    controller = nullptr;
}

void Plugin::tearDown()
{
    stopAndDisconnect();

    // With componentFirst, the component goes first and the later releaseComponent finds nothing
    // left to do; otherwise the controller goes first.
    if (teardown == Teardown::componentFirst)
        releaseComponent();

    releaseController();
    releaseComponent();
}

//==============================================================================
Bytes Plugin::getState()
{
    // The component writes into a sizeable stream, whose bytes become the result.
    auto stream = owned (new MemoryStream (StreamKind::sizeable));

    // A refused getState gives empty bytes, the same result as an empty state.
    if (component->getState (stream.get()) != kResultOk)
        return {};

    return stream->bytes();
}

// Each half reads the chunk from its own stream, starting at position 0 and offered the same
// interfaces; only the component's result is returned.
tresult Plugin::setState (const Bytes& chunk, StreamKind kind)
{
    auto componentStream = owned (new MemoryStream (kind, chunk));
    const auto result = component->setState (componentStream.get());

    auto controllerStream = owned (new MemoryStream (kind, chunk));
    // The controller's answer is ignored.
    controller->setComponentState (controllerStream.get());
    return result;
}

std::optional<ParamID> Plugin::findParameter (std::string_view utf8Title) const
{
    // The first published parameter with that exact UTF-8 title wins.
    for (const auto& parameter : published)
        if (parameter.title == utf8Title)
            return parameter.id;

    return std::nullopt;
}

// The first published parameter whose isBypass holds.
std::optional<ParamID> Plugin::bypassParameter() const
{
    for (const auto& parameter : published)
        if (parameter.isBypass())
            return parameter.id;

    return std::nullopt;
}

//==============================================================================
tresult Plugin::setupProcessing (double sampleRate, int32 maxSamplesPerBlock)
{
    // Setup is always realtime with 32-bit samples, matching what process sends.
    Vst::ProcessSetup setup {};
    setup.processMode = Vst::kRealtime;
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = maxSamplesPerBlock;
    setup.sampleRate = sampleRate;

    // Kept for the ProcessContext that process builds.
    currentSampleRate = sampleRate;
    return processor->setupProcessing (setup);
}

tresult Plugin::setActive (bool shouldBeActive)
{
    const auto result = component->setActive (shouldBeActive);
    // The flag follows the request even if the plug-in refused, so teardown still tries to undo
    // it.
    active = shouldBeActive;
    return result;
}

tresult Plugin::setProcessing (bool shouldProcess)
{
    const auto result = processor->setProcessing (shouldProcess);
    // Recorded the same way as active, whatever the plug-in answered.
    processing = shouldProcess;
    return result;
}

// The pointers are rebuilt on each call because resizing a channel can move its storage.
void Plugin::sizeOutput (int32 numSamples)
{
    outputPointers.clear();

    // A negative count gets no samples, but never a null channel pointer.
    for (auto& channel : output)
    {
        channel.assign ((size_t) std::max (numSamples, 0), 0.0f);
        // Reserving at least one element gives even an empty channel allocated storage, so data()
        // is not null; -3 samples leave every channel empty but pointed to.
        channel.reserve (1);
        outputPointers.push_back (channel.data());
    }
}

// Each call resets the output buffers, input changes, input events and output changes, so nothing
// carries over between blocks.
tresult Plugin::process (int32 numSamples, const std::vector<ParameterPoint>& points, const std::vector<Vst::Event>& events)
{
    sizeOutput (numSamples);

    auto& changes = changesOf (inputChanges);
    changes.clear();

    for (const auto& point : points)
    {
        int32 index = 0;

        // Points with the same id go into one queue in the order given; the index written back is
        // not used.
        if (auto* queue = changes.addParameterData (point.id, index))
            queue->addPoint (point.sampleOffset, point.value, index);
    }

    // The events are copied, but a sysex event still points at its caller's bytes.
    eventsOf (inputEvents).assign (events);
    // Emptied before the call, so only this block's reports are collected.
    changesOf (outputChangeList).clear();

    Vst::AudioBusBuffers outputBus;
    outputBus.numChannels = (int32) outputPointers.size();
    outputBus.channelBuffers32 = outputPointers.data();

    // Only the sample rate is set; every other context field stays zero.
    Vst::ProcessContext context {};
    context.sampleRate = currentSampleRate;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    // One output bus and no audio inputs; the sample count is passed as given, even a negative
    // one.
    data.numOutputs = 1;
    data.outputs = &outputBus;
    data.inputParameterChanges = inputChanges.get();
    data.outputParameterChanges = outputChangeList.get();
    data.inputEvents = inputEvents.get();
    data.processContext = &context;

    const auto result = processor->process (data);
    // Runs whatever the plug-in returned, so outputChanges always reflects this call.
    collectReportedChanges();
    return result;
}

// Flattens the reported changes queue by queue, and within each queue point by point, into
// outputChanges.
void Plugin::collectReportedChanges()
{
    outputChanges.clear();
    auto& changes = changesOf (outputChangeList);

    for (int32 i = 0; i < changes.getParameterCount(); ++i)
    {
        auto* queue = changes.getParameterData (i);

        for (int32 p = 0; p < queue->getPointCount(); ++p)
        {
            ParameterPoint point;
            point.id = queue->getParameterId();
            queue->getPoint (p, point.sampleOffset, point.value);
            outputChanges.push_back (point);
        }
    }
}

//==============================================================================
int32 Plugin::getBusCount (Vst::MediaType type, Vst::BusDirection direction) { return component->getBusCount (type, direction); }

tresult Plugin::getBusInfo (Vst::MediaType type, Vst::BusDirection direction, int32 index, Vst::BusInfo& info)
{
    return component->getBusInfo (type, direction, index, info);
}

tresult Plugin::activateBus (Vst::MediaType type, Vst::BusDirection direction, int32 index, TBool state)
{
    return component->activateBus (type, direction, index, state);
}

tresult Plugin::getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo) { return component->getRoutingInfo (inInfo, outInfo); }

tresult Plugin::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns, Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    const auto result = processor->setBusArrangements (inputs, numIns, outputs, numOuts);
    // The host's channels follow whatever the bus now reports, whether or not the arrangement was
    // accepted.
    sizeOutputBus();
    return result;
}

tresult Plugin::getBusArrangement (Vst::BusDirection direction, int32 index, Vst::SpeakerArrangement& arrangement)
{
    return processor->getBusArrangement (direction, index, arrangement);
}

//==============================================================================
int32 Plugin::getParameterCount() { return controller->getParameterCount(); }
tresult Plugin::getParameterInfo (int32 index, Vst::ParameterInfo& info) { return controller->getParameterInfo (index, info); }

tresult Plugin::setParamNormalized (ParamID id, double value) { return controller->setParamNormalized (id, value); }
double Plugin::getParamNormalized (ParamID id) { return controller->getParamNormalized (id); }

tresult Plugin::getParamStringByValue (ParamID id, double normalizedValue, Vst::String128 text)
{
    return controller->getParamStringByValue (id, normalizedValue, text);
}

tresult Plugin::getParamValueByString (ParamID id, const char16_t* text, double& normalizedValue)
{
    // The interface takes a non-const pointer, so the caller's const text is passed through
    // const_cast.
    return controller->getParamValueByString (id, const_cast<Vst::TChar*> (text), normalizedValue);
}

double Plugin::normalizedParamToPlain (ParamID id, double normalizedValue) { return controller->normalizedParamToPlain (id, normalizedValue); }
double Plugin::plainParamToNormalized (ParamID id, double plainValue) { return controller->plainParamToNormalized (id, plainValue); }

tresult Plugin::getMidiControllerAssignment (int32 busIndex, int16 channel, Vst::CtrlNumber controllerNumber, ParamID& id)
{
    // kNotImplemented when the controller has no IMidiMapping.
    if (midiMapping == nullptr)
        return kNotImplemented;

    return midiMapping->getMidiControllerAssignment (busIndex, channel, controllerNumber, id);
}

// A borrowed pointer that is null when that half has no IUnitInfo; it stays valid while this
// Plugin holds it.
Vst::IUnitInfo* Plugin::unitInfo (Half half) const
{
    return (half == Half::component ? componentUnitInfo : controllerUnitInfo).get();
}

// kNotImplemented when the controller has no channel-context listener.
tresult Plugin::setChannelContextInfos (const std::u16string& trackName)
{
    if (infoListener == nullptr)
        return kNotImplemented;

    // The class id and interface id are the same IAttributeList id, as
    // HostApplication::createInstance requires.
    TUID attributeListClass {};
    Vst::IAttributeList::iid.toTUID (attributeListClass);

    void* created = nullptr;
    require (host->createInstance (attributeListClass, attributeListClass, &created) == kResultOk && created != nullptr,
             "the host application made no attribute list");
    const auto list = owned (static_cast<Vst::IAttributeList*> (created));

    // Only the channel name is set; the track name's UTF-16 units are passed as TChar.
    list->setString (Vst::ChannelContext::kChannelNameKey, reinterpret_cast<const Vst::TChar*> (trackName.c_str()));
    return infoListener->setChannelContextInfos (list.get());
}

// Valid because handler is always created as a ComponentHandler.
const HandlerActivity& Plugin::handlerActivity() const { return static_cast<ComponentHandler*> (handler.get())->activity; }

//==============================================================================
Vst::Event noteOnEvent (int16 pitch, float velocity, int16 channel, int32 sampleOffset)
{
    Vst::Event e {};
    e.type = Vst::Event::kNoteOnEvent;
    e.sampleOffset = sampleOffset;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    // -1 marks a note without an id; every field not set here stays zero.
    e.noteOn.noteId = -1;
    return e;
}

Vst::Event noteOffEvent (int16 pitch, float velocity, int16 channel, int32 sampleOffset)
{
    Vst::Event e {};
    e.type = Vst::Event::kNoteOffEvent;
    e.sampleOffset = sampleOffset;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = -1;
    return e;
}

Vst::Event sysExEvent (const std::uint8_t* bytes, uint32 size, int32 sampleOffset)
{
    Vst::Event e {};
    e.type = Vst::Event::kDataEvent;
    e.sampleOffset = sampleOffset;
    e.data.type = Vst::DataEvent::kMidiSysEx;
    // Only the pointer is stored, so the bytes must outlive the process call that carries the
    // event.
    e.data.bytes = bytes;
    e.data.size = size;
    return e;
}

std::string toUtf8 (const Vst::String128 text)
{
    size_t length = 0;

    // Stops at 128 units, so an unterminated buffer is not read past its end.
    while (length < 128 && text[length] != 0)
        ++length;

    // The UTF-16 units are converted to UTF-8 through the framework's string class.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)), length)
        .toStdString();
}
} // namespace RawVst3
