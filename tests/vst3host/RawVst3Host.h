#pragma once

// A bare VST3 host for the built plug-in. It reaches the plug-in only through
// the VST3 interfaces and hands every value over exactly as it is given: no
// clamping, no tidying, no checks a careful host would add. That is the point:
// a host in the wild may pass anything, and the tests and the fuzz program use
// this one to pass exactly that.
//
// Every call is made from the thread that created the instance, which plays
// the host's message thread. The plug-in's framework runs its own message
// thread inside the module and may call the component handler from there.

#include <juce_core/juce_core.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include "ProjectChunk.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace RawVst3
{
using Steinberg::tresult;
using Steinberg::Vst::ParamID;


// One value for one parameter at a place in the block, as the host's
// automation would send it.
struct ParameterPoint
{
    ParamID id = 0;
    double value = 0.0;
    Steinberg::int32 sampleOffset = 0;
};

// What the controller publishes about one parameter.
struct PublishedParameter
{
    ParamID id = 0;
    std::string title; // UTF-8
    Steinberg::int32 flags = 0;
    Steinberg::int32 stepCount = 0;
    double defaultNormalizedValue = 0.0;

    bool isBypass() const { return (flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0; }
};

// How a state reaches the plug-in: through a stream that tells its size (the
// fast path hosts usually take), or one that can only be read to its end.
enum class StreamKind { sizeable, plain };

// The order in which a host lets go of an instance's two halves. Hosts
// usually terminate the controller first; some release the component first
// and terminate the controller afterwards.
enum class Teardown { controllerFirst, componentFirst };

// Which half of an instance a call goes to, for interfaces both may offer.
enum class Half { component, controller };

// Counts what the plug-in reports back; safe to read from any thread.
struct HandlerActivity
{
    std::atomic<int> edits { 0 };
    std::atomic<int> restarts { 0 };
};

// The module, opened once and kept for the life of the process: modules are
// often not safe to unload, and the framework's hosting may hold it too.
class Module
{
public:
    // Opens the binary and calls its entry point, once per path; throws
    // std::runtime_error when it cannot.
    static Module& load (const std::string& binaryPath);

    Steinberg::IPluginFactory& factory() const { return *pluginFactory; }
    const Steinberg::TUID& componentClass() const { return audioModuleClass; }

private:
    explicit Module (const std::string& binaryPath);

    Steinberg::IPluginFactory* pluginFactory = nullptr; // never released: lives as long as the module
    Steinberg::TUID audioModuleClass {};
};

// One instance of the plug-in: its component and its controller, wired the
// way a host wires them. Not copyable; tears down cleanly when destroyed.
class Plugin
{
public:
    // Creates, initialises and connects both halves; throws
    // std::runtime_error naming the step that failed.
    explicit Plugin (const std::string& binaryPath);
    ~Plugin();

    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;

    // How the destructor lets go; the controller first unless told otherwise.
    void setTeardown (Teardown order) { teardown = order; }

    //==============================================================================
    // Saving and restoring a project.
    Bytes getState();

    // IComponent::setState, then IEditController::setComponentState with the
    // same bytes, as a host opening a project does. Returns the component's
    // result.
    tresult setState (const Bytes& chunk, StreamKind kind = StreamKind::sizeable);

    //==============================================================================
    // The published parameters, as listed when the instance was made.
    const std::vector<PublishedParameter>& parameters() const { return published; }
    std::optional<ParamID> findParameter (std::string_view utf8Title) const;
    std::optional<ParamID> bypassParameter() const;

    // The controller's parameter list, called straight through with any index.
    Steinberg::int32 getParameterCount();
    tresult getParameterInfo (Steinberg::int32 index, Steinberg::Vst::ParameterInfo& info);

    //==============================================================================
    // Processing. Output goes into a stereo buffer the host owns, cleared
    // before every call.
    tresult setupProcessing (double sampleRate, Steinberg::int32 maxSamplesPerBlock);
    tresult setActive (bool shouldBeActive);
    tresult setProcessing (bool shouldProcess);

    tresult process (Steinberg::int32 numSamples,
                     const std::vector<ParameterPoint>& points = {},
                     const std::vector<Steinberg::Vst::Event>& events = {});

    int numOutputChannels() const { return (int) output.size(); }
    // The samples of the last process call; as many as it asked for (none
    // for a negative count).
    const std::vector<float>& outputChannel (int channel) const { return output[(size_t) channel]; }
    // What the last process call reported in its output parameter changes.
    const std::vector<ParameterPoint>& reportedChanges() const { return outputChanges; }

    //==============================================================================
    // Buses and their arrangements, called straight through. Like a host, it
    // gives the main output bus as many channels as the plug-in reports for
    // it after setBusArrangements, whatever that call answered.
    Steinberg::int32 getBusCount (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection);
    tresult getBusInfo (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection, Steinberg::int32 index,
                        Steinberg::Vst::BusInfo& info);
    tresult activateBus (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection, Steinberg::int32 index,
                         Steinberg::TBool state);
    tresult getRoutingInfo (Steinberg::Vst::RoutingInfo& inInfo, Steinberg::Vst::RoutingInfo& outInfo);
    tresult setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts);
    tresult getBusArrangement (Steinberg::Vst::BusDirection, Steinberg::int32 index,
                               Steinberg::Vst::SpeakerArrangement& arrangement);

    //==============================================================================
    // The controller, called straight through.
    tresult setParamNormalized (ParamID id, double value);
    double getParamNormalized (ParamID id);
    tresult getParamStringByValue (ParamID id, double normalizedValue, Steinberg::Vst::String128 text);
    tresult getParamValueByString (ParamID id, const char16_t* text, double& normalizedValue);
    double normalizedParamToPlain (ParamID id, double normalizedValue);
    double plainParamToNormalized (ParamID id, double plainValue);

    // IMidiMapping on the controller; kNotImplemented where it has none.
    tresult getMidiControllerAssignment (Steinberg::int32 busIndex, Steinberg::int16 channel,
                                         Steinberg::Vst::CtrlNumber controller, ParamID& id);

    // IUnitInfo of either half, for calling straight through; nullptr where
    // that half offers none.
    Steinberg::Vst::IUnitInfo* unitInfo (Half) const;

    // IInfoListener::setChannelContextInfos with an attribute list from the
    // host application (the SDK's Vst::HostAttributeList) holding this track
    // name as it is given; kNotImplemented where the controller listens for
    // none.
    tresult setChannelContextInfos (const std::u16string& trackName);

    const HandlerActivity& handlerActivity() const;

    //==============================================================================
    // Terminates and releases the component while the controller lives on,
    // as a host closing a track may. Only controller calls may follow;
    // destroying the instance then releases the controller.
    void releaseComponent();

    //==============================================================================
    // The two halves themselves, for interfaces this class does not wrap.
    Steinberg::Vst::IComponent& audioComponent() const { return *component; }
    Steinberg::Vst::IEditController& editController() const { return *controller; }

private:
    void createComponent (Module&);
    void createController (Module&);
    void connectHalves();
    void activateBuses();
    void showControllerTheComponentState();
    void listParameters();
    bool sizeOutputBus();
    void sizeOutput (Steinberg::int32 numSamples);
    void collectReportedChanges();
    void tearDown();
    void stopAndDisconnect();
    void releaseController();

    Steinberg::IPtr<Steinberg::Vst::IHostApplication> host;
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler> handler;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IMidiMapping> midiMapping;
    Steinberg::IPtr<Steinberg::Vst::ChannelContext::IInfoListener> infoListener;
    Steinberg::IPtr<Steinberg::Vst::IUnitInfo> componentUnitInfo, controllerUnitInfo;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
    Steinberg::IPtr<Steinberg::Vst::IParameterChanges> inputChanges, outputChangeList;
    Steinberg::IPtr<Steinberg::Vst::IEventList> inputEvents;

    bool componentInitialised = false, controllerInitialised = false, connected = false;
    bool active = false, processing = false;
    Teardown teardown = Teardown::controllerFirst;
    double currentSampleRate = 44100.0;

    std::vector<PublishedParameter> published;
    std::vector<std::vector<float>> output;
    std::vector<float*> outputPointers;
    std::vector<ParameterPoint> outputChanges;
};

//==============================================================================
// Events as a host builds them, with every field as given.
Steinberg::Vst::Event noteOnEvent (Steinberg::int16 pitch, float velocity,
                                   Steinberg::int16 channel = 0, Steinberg::int32 sampleOffset = 0);
Steinberg::Vst::Event noteOffEvent (Steinberg::int16 pitch, float velocity,
                                    Steinberg::int16 channel = 0, Steinberg::int32 sampleOffset = 0);
Steinberg::Vst::Event sysExEvent (const std::uint8_t* bytes, Steinberg::uint32 size,
                                  Steinberg::int32 sampleOffset = 0);

// A parameter title as UTF-8.
std::string toUtf8 (const Steinberg::Vst::String128 text);

// A host's String128 with guard bytes after it, so that a text written past
// its 128 characters shows even without a sanitizer.
struct GuardedString128
{
    static constexpr char16_t unwritten = u'\x2592';
    static constexpr std::uint8_t guardByte = 0xa5;

    GuardedString128()
    {
        std::fill (std::begin (text), std::end (text), unwritten);
        std::fill (std::begin (guard), std::end (guard), guardByte);
    }

    bool guardIsIntact() const
    {
        return std::all_of (std::begin (guard), std::end (guard), [] (auto b) { return b == guardByte; });
    }

    bool isTerminated() const { return std::find (std::begin (text), std::end (text), 0) != std::end (text); }

    Steinberg::Vst::String128 text;
    std::uint8_t guard[4096];
};
} // namespace RawVst3
