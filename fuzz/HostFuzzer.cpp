// Drives the built, sanitized VST3 plug-in through the bare VST3 interfaces
// with whatever a host could pass. The plug-in is loaded once, in
// LLVMFuzzerInitialize, so that libFuzzer counts its coverage; each input
// then starts from the same default project (restored again only after an
// input that may have changed it, which keeps inputs cheap).
//
// The first byte picks what the input does:
//
// 0  a project chunk, into IComponent::setState and then
//    IEditController::setComponentState. The next byte picks its kind (bit 7:
//    through a stream that does not tell its size): the rest as a whole chunk;
//    a real saved chunk cut after a 32-bit position; with its trailer's size
//    field set to a 64-bit value; with its private data replaced by the rest;
//    or its instrument blob followed by the rest. Every published parameter
//    must then read finite within 0..1, and saving, restoring the result in a
//    second instance and saving again must give the same bytes.
// 1  playing: a sample rate (a byte choosing a usual one, or eight bytes of
//    any double), an announced block size (a byte choosing a usual one, or
//    four bytes of any int32), then blocks, each of a 16-bit sample count up
//    to what was announced (at most 8192), parameter points of any double on
//    any published or unpublished id at any offset, note events with any
//    pitch, velocity, channel and offset, and data events (empty and null
//    ones too). Every sample must be finite and within -1..1.
// 2  the controller: values of any double set, shown as text and converted;
//    text of any UTF-16 read as values; MIDI controller assignments asked for
//    any bus, channel and controller. Values must read back finite within
//    0..1, texts must fit the host's 128 characters, a text read as a value
//    must give a finite one, and an assignment must name a published id.
// 3  a fresh instance, made for this input beside the one that lives on and
//    destroyed after it (bit 7 of the next byte: the host releases the
//    component before it terminates the controller). Its first save must list
//    every parameter with its value; the rest of that byte picks what it
//    gets: one of the inputs above, or
//    3  the rest of the VST3 surface: parameter infos, buses, routing and
//       unit and program infos by any index or id, speaker arrangements of
//       any bits, the factory's class infos by any index, and track names of
//       any UTF-16 as the SDK's attribute list hands them over (at most 128
//       units, without a terminator when they fill it). No exception may
//       reach the host, and afterwards the instance must still play finite
//       sound and save what it restores.
//    4  the editor view: made with a plain frame or one that offers the
//       host's run loop, attached to a window of its own where a display is
//       there (the one the test scripts start, named in
//       GORVANDA_TEST_DISPLAY, else $DISPLAY), then sizes, size checks and
//       content scales of any value, and time for the plug-in to paint. Every
//       size the view reports or asks its frame for must fit the editor, and
//       afterwards the instance must still play and save what it restores.
//
// A crash, a sanitizer report, a hang, an exception that reaches the host or
// a failed property stops the fuzzer. A framework assertion does not: hosts
// never see them.

#include "FuzzInput.h"
#include "RawVst3Host.h"
#include "RawVst3View.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
using RawVst3::Bytes;
using RawVst3::ParameterPoint;
using RawVst3::Plugin;
using Steinberg::Vst::ParamID;

// Bounds the work per input, so that the fuzzer gets through hundreds of
// inputs a second.
constexpr Steinberg::int32 largestBlock = 8192;
constexpr int samplesPerInput = 16384;
constexpr int controllerCallsPerInput = 64;

constexpr double usualRates[] = { 48000.0, 44100.0, 96000.0, 8000.0, 768000.0, 22050.0, 192000.0, 7999.0 };
constexpr Steinberg::int32 usualBlocks[] = { 512, 64, 1, 4096, 8192, 0, 1024, 256 };


//==============================================================================
struct Session
{
    std::unique_ptr<Plugin> plugin, second;
    Bytes defaultChunk, savedChunk;
    std::vector<ParamID> ownParameters, midiControllerParameters, allParameters;
    std::size_t savedParameterCount = 0;

    // Whether the last input may have left the project away from the default.
    bool projectChanged = false;

    // Whether editor views can be shown in a window.
    bool hasDisplay = false;
};

Session* session = nullptr;

bool hasMidiControllerTitle (const RawVst3::PublishedParameter& parameter)
{
    return parameter.title.rfind ("MIDI CC ", 0) == 0;
}

// A project away from the defaults, with bypass on, as the source of the
// damaged chunks.
Bytes savedProjectChunk (Plugin& plugin)
{
    for (const auto id : session->ownParameters)
        plugin.setParamNormalized (id, 0.25);

    if (const auto bypass = plugin.bypassParameter())
        plugin.setParamNormalized (*bypass, 1.0);

    auto chunk = plugin.getState();
    plugin.setState (session->defaultChunk);
    return chunk;
}

// How many parameters the chunk's instrument state lists, each of which must
// come with its value.
std::size_t savedParameterCountOf (const Bytes& chunk)
{
    const auto saved = RawVst3::savedParametersOf (chunk);
    FUZZ_CHECK (saved.has_value());

    for (const auto& parameter : *saved)
        FUZZ_CHECK (parameter.value.has_value());

    return saved->size();
}

void startSession()
{
    session = new Session(); // never freed: libFuzzer ends the process with exit()

    // Before the plug-in first starts: its framework reads the display then.
    session->hasDisplay = ! RawVst3::HostWindow::prepareTestDisplay().has_value();
    session->plugin = std::make_unique<Plugin> (GORVANDA_VST3_BINARY);
    session->second = std::make_unique<Plugin> (GORVANDA_VST3_BINARY);

    for (const auto& parameter : session->plugin->parameters())
    {
        (hasMidiControllerTitle (parameter) ? session->midiControllerParameters : session->ownParameters).push_back (parameter.id);
        session->allParameters.push_back (parameter.id);
    }

    session->defaultChunk = session->plugin->getState();
    session->savedParameterCount = savedParameterCountOf (session->defaultChunk);
    session->savedChunk = savedProjectChunk (*session->plugin);

    FUZZ_CHECK (RawVst3::hasTrailer (session->savedChunk));
}

//==============================================================================
void checkValuesAreFiniteWithinUnit (Plugin& plugin, const std::vector<ParamID>& ids)
{
    for (const auto id : ids)
    {
        const auto value = plugin.getParamNormalized (id);

        if (! (std::isfinite (value) && value >= 0.0 && value <= 1.0))
            failFuzzCheck ((juce::String ("parameter ") + juce::String (id) + " reads " + juce::String (value)).toRawUTF8(),
                           __FILE__, __LINE__);
    }
}

void checkEveryPublishedValueIsFiniteWithinUnit (Plugin& plugin) { checkValuesAreFiniteWithinUnit (plugin, session->allParameters); }

bool isMidiControllerParameter (ParamID id)
{
    const auto& ids = session->midiControllerParameters;
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

bool isPublished (ParamID id)
{
    const auto& all = session->allParameters;
    return std::find (all.begin(), all.end(), id) != all.end();
}

// Mostly the instrument's and the framework's own parameters, often a MIDI
// controller one, sometimes any id at all.
ParamID anyParameterId (FuzzBytes& bytes)
{
    const auto choice = bytes.nextByte();

    if (choice < 128)
        return session->ownParameters[choice % session->ownParameters.size()];

    if (choice < 224)
        return session->midiControllerParameters[bytes.nextUint16() % session->midiControllerParameters.size()];

    return bytes.nextUint32();
}

//==============================================================================
// Project chunks.
enum class ChunkKind { whole, cut, sizeField, privateData, trailer, numKinds };

Bytes restOf (FuzzBytes& bytes) { return Bytes (bytes.rest(), bytes.rest() + bytes.remaining()); }

Bytes chunkFrom (FuzzBytes& bytes, ChunkKind kind)
{
    const auto& saved = session->savedChunk;

    switch (kind)
    {
        case ChunkKind::whole:
            return restOf (bytes);

        case ChunkKind::cut:
            return Bytes (saved.begin(), saved.begin() + (std::ptrdiff_t) (bytes.nextUint32() % (saved.size() + 1)));

        case ChunkKind::sizeField:
            return RawVst3::withSizeField (saved, bytes.nextUint64());

        case ChunkKind::privateData:
            return RawVst3::withPrivateData (saved, restOf (bytes));

        case ChunkKind::trailer:
        case ChunkKind::numKinds:
            break;
    }

    return RawVst3::withTrailer (saved, restOf (bytes));
}

// What the instance saves, a second instance restores with finite values
// and saves as the same bytes.
void checkSecondInstanceRestoresTheSave (Plugin& plugin)
{
    const auto saved = plugin.getState();
    auto& second = *session->second;
    second.setState (saved);
    checkEveryPublishedValueIsFiniteWithinUnit (second);
    FUZZ_CHECK (second.getState() == saved);
}

void openProject (FuzzBytes& bytes, Plugin& plugin)
{
    const auto choice = bytes.nextByte();
    const auto streamKind = (choice & 0x80) != 0 ? RawVst3::StreamKind::plain : RawVst3::StreamKind::sizeable;
    const auto chunk = chunkFrom (bytes, (ChunkKind) ((choice & 0x7f) % (int) ChunkKind::numKinds));

    session->projectChanged = true;
    plugin.setState (chunk, streamKind);
    checkEveryPublishedValueIsFiniteWithinUnit (plugin);
    checkSecondInstanceRestoresTheSave (plugin);
}

//==============================================================================
// Playing.
void checkOutput (const Plugin& plugin)
{
    for (int channel = 0; channel < plugin.numOutputChannels(); ++channel)
    {
        const auto& samples = plugin.outputChannel (channel);

        for (size_t i = 0; i < samples.size(); ++i)
            if (! std::isfinite (samples[i]) || std::abs (samples[i]) > 1.0f)
                failFuzzCheck ((juce::String ("sample ") + juce::String ((int) i) + " of channel " + juce::String (channel)
                                + " is " + juce::String (samples[i])).toRawUTF8(),
                               __FILE__, __LINE__);
    }
}

class Performance
{
public:
    Performance (FuzzBytes& input, Plugin& instance) : bytes (input), plugin (instance) {}

    void run()
    {
        const auto rate = sampleRate();
        announced = announcedBlockSize();

        plugin.setupProcessing (rate, announced);
        plugin.setActive (true);
        plugin.setProcessing (true);

        for (int samplesLeft = samplesPerInput; samplesLeft > 0 && ! bytes.isEmpty();)
            samplesLeft -= playBlock();

        plugin.setProcessing (false);
        plugin.setActive (false);
        checkValuesAreFiniteWithinUnit (plugin, session->ownParameters);
    }

private:
    double sampleRate()
    {
        const auto choice = bytes.nextByte();
        return choice < 128 ? usualRates[choice % std::size (usualRates)] : bytes.nextDoubleBits();
    }

    Steinberg::int32 announcedBlockSize()
    {
        const auto choice = bytes.nextByte();
        return choice < 128 ? usualBlocks[choice % std::size (usualBlocks)] : bytes.nextInt32();
    }

    int playBlock()
    {
        const auto longest = std::min (std::max (announced, 0), largestBlock);
        const auto numSamples = (Steinberg::int32) (bytes.nextUint16() % (longest + 1));

        points.clear();
        events.clear();
        dataBytes.clear();

        for (int i = bytes.nextByte() % 8; --i >= 0;)
            points.push_back ({ anyParameterId (bytes), anyValue(), anyOffset (numSamples) });

        // Points on the MIDI controller parameters only become MIDI messages.
        for (const auto& point : points)
            session->projectChanged |= ! isMidiControllerParameter (point.id);

        for (int i = bytes.nextByte() % 8; --i >= 0;)
            events.push_back (anyEvent (numSamples));

        plugin.process (numSamples, points, events);
        checkOutput (plugin);
        return std::max (numSamples, 1);
    }

    // Mostly values a host sends, often any bit pattern at all.
    double anyValue()
    {
        const auto choice = bytes.nextByte();
        return choice < 128 ? (double) choice / 127.0 : bytes.nextDoubleBits();
    }

    Steinberg::int32 anyOffset (Steinberg::int32 numSamples)
    {
        const auto choice = bytes.nextByte();
        return choice < 192 ? (Steinberg::int32) (bytes.nextUint16() % std::max (numSamples, 1)) : bytes.nextInt32();
    }

    Steinberg::Vst::Event anyEvent (Steinberg::int32 numSamples)
    {
        const auto kind = bytes.nextByte() % 4;
        const auto offset = anyOffset (numSamples);

        if (kind == 3)
            return dataEvent (offset);

        const auto pitch = bytes.nextByte() < 192 ? (Steinberg::int16) (bytes.nextByte() & 0x7f) : bytes.nextInt16();
        const auto velocity = bytes.nextByte() < 192 ? (float) bytes.nextByte() / 255.0f : bytes.nextFloatBits();
        const auto channel = bytes.nextByte() < 192 ? (Steinberg::int16) (bytes.nextByte() & 0x0f) : bytes.nextInt16();

        return kind == 2 ? RawVst3::noteOffEvent (pitch, velocity, channel, offset)
                         : RawVst3::noteOnEvent (pitch, velocity, channel, offset);
    }

    // The bytes stay with the host until the block is processed.
    Steinberg::Vst::Event dataEvent (Steinberg::int32 offset)
    {
        size_t size = 0;
        const auto* start = bytes.take (bytes.nextByte() % 16, size);

        if (size == 0)
            return RawVst3::sysExEvent (nullptr, 0, offset);

        dataBytes.push_back (std::make_unique<Bytes> (start, start + size));
        return RawVst3::sysExEvent (dataBytes.back()->data(), (Steinberg::uint32) size, offset);
    }

    FuzzBytes& bytes;
    Plugin& plugin;
    Steinberg::int32 announced = 0;
    std::vector<ParameterPoint> points;
    std::vector<Steinberg::Vst::Event> events;
    std::vector<std::unique_ptr<Bytes>> dataBytes;
};

//==============================================================================
// The controller.
using RawVst3::GuardedString128;

enum class ControllerCall { setValue, valueAsText, textAsValue, plainAndNormalized, midiAssignment, numCalls };

void setValue (FuzzBytes& bytes, Plugin& plugin)
{
    const auto id = anyParameterId (bytes);
    session->projectChanged = true;
    plugin.setParamNormalized (id, bytes.nextDoubleBits());

    if (isPublished (id))
    {
        const auto value = plugin.getParamNormalized (id);
        FUZZ_CHECK (std::isfinite (value) && value >= 0.0 && value <= 1.0);
    }
}

void valueAsText (FuzzBytes& bytes, Plugin& plugin)
{
    const auto id = anyParameterId (bytes);
    const auto buffer = std::make_unique<GuardedString128>();

    if (plugin.getParamStringByValue (id, bytes.nextDoubleBits(), buffer->text) == Steinberg::kResultOk)
        FUZZ_CHECK (buffer->isTerminated());

    FUZZ_CHECK (buffer->guardIsIntact());
}

void textAsValue (FuzzBytes& bytes, Plugin& plugin)
{
    const auto id = anyParameterId (bytes);
    std::u16string text;

    for (int length = bytes.nextByte(); --length >= 0 && ! bytes.isEmpty();)
        text.push_back ((char16_t) bytes.nextUint16());

    double value = 0.0;

    if (plugin.getParamValueByString (id, text.c_str(), value) == Steinberg::kResultOk)
        FUZZ_CHECK (std::isfinite (value));
}

void plainAndNormalized (FuzzBytes& bytes, Plugin& plugin)
{
    const auto id = anyParameterId (bytes);
    plugin.normalizedParamToPlain (id, bytes.nextDoubleBits());
    plugin.plainParamToNormalized (id, bytes.nextDoubleBits());
}

void midiAssignment (FuzzBytes& bytes, Plugin& plugin)
{
    const auto bus = bytes.nextByte() < 192 ? 0 : bytes.nextInt32();
    const auto channel = bytes.nextByte() < 128 ? (Steinberg::int16) (bytes.nextByte() & 0x0f) : bytes.nextInt16();
    const auto controller = bytes.nextByte() < 128 ? (Steinberg::int16) (bytes.nextByte() % 130) : bytes.nextInt16();

    ParamID id = Steinberg::Vst::kNoParamId;

    if (plugin.getMidiControllerAssignment (bus, channel, controller, id) == Steinberg::kResultOk)
        FUZZ_CHECK (isPublished (id));
}

void callController (FuzzBytes& bytes, Plugin& plugin)
{
    for (int calls = 0; calls < controllerCallsPerInput && ! bytes.isEmpty(); ++calls)
    {
        switch ((ControllerCall) (bytes.nextByte() % (int) ControllerCall::numCalls))
        {
            case ControllerCall::setValue:           setValue (bytes, plugin); break;
            case ControllerCall::valueAsText:        valueAsText (bytes, plugin); break;
            case ControllerCall::textAsValue:        textAsValue (bytes, plugin); break;
            case ControllerCall::plainAndNormalized: plainAndNormalized (bytes, plugin); break;
            case ControllerCall::midiAssignment:     midiAssignment (bytes, plugin); break;
            case ControllerCall::numCalls:           break;
        }
    }

    if (session->projectChanged)
        checkEveryPublishedValueIsFiniteWithinUnit (plugin);
}

//==============================================================================
// The rest of the surface.
enum class SurfaceCall
{
    parameterInfo, busInfo, activateBus, busArrangement, setArrangements,
    routing, unitInfo, programs, trackName, classInfo, numCalls
};

constexpr int surfaceCallsPerInput = 32;

// Mostly around the list (one before it to one past it), often anything.
Steinberg::int32 anyIndex (FuzzBytes& bytes, Steinberg::int32 count)
{
    if (bytes.nextByte() < 160)
        return (Steinberg::int32) (bytes.nextUint16() % ((std::uint32_t) std::max (count, 0) + 2)) - 1;

    return bytes.nextInt32();
}

Steinberg::Vst::MediaType anyMediaType (FuzzBytes& bytes)
{
    const auto choice = bytes.nextByte();
    return choice < 224 ? (Steinberg::Vst::MediaType) (choice % 2) : bytes.nextInt32();
}

Steinberg::Vst::BusDirection anyDirection (FuzzBytes& bytes)
{
    const auto choice = bytes.nextByte();
    return choice < 224 ? (Steinberg::Vst::BusDirection) (choice % 2) : bytes.nextInt32();
}

Steinberg::Vst::SpeakerArrangement anyArrangement (FuzzBytes& bytes)
{
    constexpr Steinberg::Vst::SpeakerArrangement usual[] = { 1, 3, 7, 0x33, 0 };
    const auto choice = bytes.nextByte();
    return choice < 128 ? usual[choice % std::size (usual)] : (Steinberg::Vst::SpeakerArrangement) bytes.nextUint64();
}

void callUnitInfo (FuzzBytes& bytes, Plugin& plugin, bool programs)
{
    auto* units = plugin.unitInfo (bytes.nextByte() % 2 == 0 ? RawVst3::Half::component : RawVst3::Half::controller);

    if (units == nullptr)
        return;

    Steinberg::Vst::String128 text {};

    if (! programs)
    {
        Steinberg::Vst::UnitInfo info {};
        Steinberg::Vst::UnitID unit = 0;
        units->getUnitInfo (anyIndex (bytes, units->getUnitCount()), info);
        units->selectUnit (bytes.nextInt32());
        units->getSelectedUnit();
        units->getUnitByBus (anyMediaType (bytes), anyDirection (bytes), bytes.nextInt32(), bytes.nextInt32(), unit);
        return;
    }

    Steinberg::Vst::ProgramListInfo list {};
    const auto listIndex = anyIndex (bytes, units->getProgramListCount());

    if (units->getProgramListInfo (listIndex, list) != Steinberg::kResultTrue)
        list.id = bytes.nextInt32();

    const auto program = anyIndex (bytes, list.programCount);
    units->getProgramName (list.id, program, text);
    units->getProgramInfo (list.id, program, "name", text);
    units->hasProgramPitchNames (list.id, program);
    units->getProgramPitchName (list.id, program, bytes.nextInt16(), text);
    units->setUnitProgramData (list.id, program, nullptr);
}

void setArrangements (FuzzBytes& bytes, Plugin& plugin)
{
    Steinberg::Vst::SpeakerArrangement inputs[3] {}, outputs[3] {};
    const auto numInputs = bytes.nextByte() % 4;
    const auto numOutputs = bytes.nextByte() % 4;

    for (auto& arrangement : inputs)
        arrangement = anyArrangement (bytes);

    for (auto& arrangement : outputs)
        arrangement = anyArrangement (bytes);

    plugin.setBusArrangements (numInputs > 0 ? inputs : nullptr, numInputs, numOutputs > 0 ? outputs : nullptr, numOutputs);
}

// A track name as the SDK's attribute list passes it on: cut to 128 units.
void nameTrack (FuzzBytes& bytes, Plugin& plugin)
{
    std::u16string name;

    for (int length = bytes.nextByte() < 128 ? bytes.nextByte() % 140 : bytes.nextUint16() % 400;
         --length >= 0 && ! bytes.isEmpty();)
        name.push_back ((char16_t) bytes.nextUint16());

    name.erase (std::remove (name.begin(), name.end(), u'\0'), name.end());
    plugin.setChannelContextInfos (name);
}

void classInfo (FuzzBytes& bytes)
{
    auto& factory = RawVst3::Module::load (GORVANDA_VST3_BINARY).factory();
    const auto index = anyIndex (bytes, factory.countClasses());
    Steinberg::PClassInfo info {};
    factory.getClassInfo (index, &info);

    Steinberg::IPluginFactory3* unicode = nullptr;

    if (factory.queryInterface (Steinberg::IPluginFactory3::iid, (void**) &unicode) == Steinberg::kResultOk && unicode != nullptr)
    {
        Steinberg::PClassInfo2 info2 {};
        Steinberg::PClassInfoW infoW {};
        unicode->getClassInfo2 (index, &info2);
        unicode->getClassInfoUnicode (index, &infoW);
        unicode->release();
    }
}

// Still an instrument: it plays finite sound, and what it saves restores.
void checkStillPlaysAndSaves (Plugin& plugin)
{
    plugin.setupProcessing (48000.0, 512);
    plugin.setActive (true);
    plugin.setProcessing (true);
    plugin.process (512, {}, { RawVst3::noteOnEvent (57, 1.0f) });
    checkOutput (plugin);
    plugin.setProcessing (false);
    plugin.setActive (false);

    checkSecondInstanceRestoresTheSave (plugin);
}

void callSurface (FuzzBytes& bytes, Plugin& plugin)
{
    using namespace Steinberg::Vst;

    for (int calls = 0; calls < surfaceCallsPerInput && ! bytes.isEmpty(); ++calls)
    {
        switch ((SurfaceCall) (bytes.nextByte() % (int) SurfaceCall::numCalls))
        {
            case SurfaceCall::parameterInfo:
            {
                ParameterInfo info {};

                if (plugin.getParameterInfo (anyIndex (bytes, plugin.getParameterCount()), info) == Steinberg::kResultOk)
                    FUZZ_CHECK (isPublished (info.id));

                break;
            }

            case SurfaceCall::busInfo:
            {
                BusInfo info {};
                const auto type = anyMediaType (bytes);
                const auto direction = anyDirection (bytes);
                plugin.getBusInfo (type, direction, anyIndex (bytes, plugin.getBusCount (type, direction)), info);
                break;
            }

            case SurfaceCall::activateBus:
            {
                const auto type = anyMediaType (bytes);
                const auto direction = anyDirection (bytes);
                const auto index = anyIndex (bytes, plugin.getBusCount (type, direction));
                plugin.activateBus (type, direction, index, bytes.nextByte() % 2 == 0);
                break;
            }

            case SurfaceCall::busArrangement:
            {
                SpeakerArrangement arrangement = 0;
                const auto direction = anyDirection (bytes);
                plugin.getBusArrangement (direction, anyIndex (bytes, plugin.getBusCount (kAudio, direction)), arrangement);
                break;
            }

            case SurfaceCall::setArrangements: setArrangements (bytes, plugin); break;

            case SurfaceCall::routing:
            {
                RoutingInfo in {}, out {};
                in.mediaType = anyMediaType (bytes);
                in.busIndex = bytes.nextInt32();
                in.channel = bytes.nextInt32();
                plugin.getRoutingInfo (in, out);
                break;
            }

            case SurfaceCall::unitInfo:  callUnitInfo (bytes, plugin, false); break;
            case SurfaceCall::programs:  callUnitInfo (bytes, plugin, true); break;
            case SurfaceCall::trackName: nameTrack (bytes, plugin); break;
            case SurfaceCall::classInfo: classInfo (bytes); break;
            case SurfaceCall::numCalls:  break;
        }
    }

    checkStillPlaysAndSaves (plugin);
}

//==============================================================================
// The editor view.
using RawVst3::View;
using Steinberg::ViewRect;

enum class ViewCall { onSize, getSize, checkSizeConstraint, contentScale, letItWork, numCalls };

constexpr int viewCallsPerInput = 16;

// The editor's largest size at a content scale of 1, and the scales taken.
constexpr double largestWidth = 1960.0, largestHeight = 1360.0;
constexpr float largestScale = 5.0f;

Steinberg::int32 anyExtent (FuzzBytes& bytes)
{
    const auto choice = bytes.nextByte();
    return choice < 160 ? (Steinberg::int32) bytes.nextUint16() % 2500 - 100 : bytes.nextInt32();
}

ViewRect anyRect (FuzzBytes& bytes)
{
    ViewRect rect;
    rect.left = bytes.nextByte() < 192 ? 0 : anyExtent (bytes);
    rect.top = bytes.nextByte() < 192 ? 0 : anyExtent (bytes);
    rect.right = anyExtent (bytes);
    rect.bottom = anyExtent (bytes);
    return rect;
}

float anyScale (FuzzBytes& bytes)
{
    constexpr float usual[] = { 1.0f, 1.25f, 1.5f, 2.0f, 0.5f, 0.25f, 5.0f, 8.0f };
    const auto choice = bytes.nextByte();
    return choice < 160 ? usual[choice % std::size (usual)] : bytes.nextFloatBits();
}

// A size the view reports or asks for must be one the editor can have at a
// scale it took; the largest taken stands for all, as a size asked for
// before a scale changed may arrive after it. Sizes pass between the window
// and the editor through the scale and are rounded to whole pixels each way:
// the editor may end a unit beyond its largest (1961 at a scale like
// 1.0000076), which a later scale multiplies, and its window a pixel beyond.
void checkFitsTheEditor (const ViewRect& rect, float scale)
{
    const auto width = (std::int64_t) rect.right - rect.left;
    const auto height = (std::int64_t) rect.bottom - rect.top;
    const auto widest = (std::int64_t) std::ceil ((largestWidth + 1.0) * scale) + 1;
    const auto highest = (std::int64_t) std::ceil ((largestHeight + 1.0) * scale) + 1;

    if (width < 0 || height < 0 || width > widest || height > highest)
        failFuzzCheck ((juce::String (width) + " x " + juce::String (height) + " is beyond 0 x 0 to "
                        + juce::String (widest) + " x " + juce::String (highest) + " at scale " + juce::String (scale, 9))
                           .toRawUTF8(),
                       __FILE__, __LINE__);
}

void showView (FuzzBytes& bytes, Plugin& plugin)
{
    const auto choice = bytes.nextByte();
    View view (plugin, (choice & 1) != 0 ? RawVst3::FrameKind::runLoop : RawVst3::FrameKind::plain);

    std::unique_ptr<RawVst3::HostWindow> window;

    if (session->hasDisplay && (choice & 6) != 0)
    {
        window = std::make_unique<RawVst3::HostWindow> (980, 680);
        FUZZ_CHECK (view.attachedTo (*window) == Steinberg::kResultTrue);
    }

    float largestScaleTaken = 1.0f;

    for (int calls = 0; calls < viewCallsPerInput && ! bytes.isEmpty(); ++calls)
    {
        switch ((ViewCall) (bytes.nextByte() % (int) ViewCall::numCalls))
        {
            case ViewCall::onSize: view.onSize (anyRect (bytes)); break;

            case ViewCall::getSize:
            {
                ViewRect size;

                if (view.getSize (size) == Steinberg::kResultTrue)
                    checkFitsTheEditor (size, largestScaleTaken);

                break;
            }

            case ViewCall::checkSizeConstraint:
            {
                auto rect = anyRect (bytes);

                if (view.checkSizeConstraint (rect) == Steinberg::kResultTrue)
                    checkFitsTheEditor (rect, largestScaleTaken);

                break;
            }

            case ViewCall::contentScale:
            {
                const auto scale = anyScale (bytes);

                if (view.setContentScaleFactor (scale) == Steinberg::kResultTrue)
                {
                    FUZZ_CHECK (std::isfinite (scale) && scale <= largestScale);
                    largestScaleTaken = std::max (largestScaleTaken, scale);
                }

                break;
            }

            case ViewCall::letItWork: view.runEventLoop (std::chrono::milliseconds (bytes.nextByte() % 8)); break;
            case ViewCall::numCalls:  break;
        }
    }

    if (window != nullptr)
    {
        view.runEventLoop (std::chrono::milliseconds (5));
        FUZZ_CHECK (view.removed() == Steinberg::kResultTrue);
    }

    for (const auto& request : view.resizeRequests())
        checkFitsTheEditor (request, largestScaleTaken);

    view.release();
    checkStillPlaysAndSaves (plugin);
}

//==============================================================================
enum class Mode { project, playing, controller, freshInstance, numModes };

// What a fresh instance may get.
enum class InstanceInput { project, playing, controller, surface, view, numInputs };

void run (Mode mode, FuzzBytes& bytes, Plugin& plugin)
{
    switch (mode)
    {
        case Mode::project:    openProject (bytes, plugin); break;
        case Mode::playing:    Performance (bytes, plugin).run(); break;
        case Mode::controller: callController (bytes, plugin); break;
        case Mode::freshInstance:
        case Mode::numModes:   break;
    }
}

void run (InstanceInput input, FuzzBytes& bytes, Plugin& plugin)
{
    switch (input)
    {
        case InstanceInput::project:    run (Mode::project, bytes, plugin); break;
        case InstanceInput::playing:    run (Mode::playing, bytes, plugin); break;
        case InstanceInput::controller: run (Mode::controller, bytes, plugin); break;
        case InstanceInput::surface:    callSurface (bytes, plugin); break;
        case InstanceInput::view:       showView (bytes, plugin); break;
        case InstanceInput::numInputs:  break;
    }
}

void withFreshInstance (FuzzBytes& bytes)
{
    const auto choice = bytes.nextByte();

    Plugin fresh (GORVANDA_VST3_BINARY);
    fresh.setTeardown ((choice & 0x80) != 0 ? RawVst3::Teardown::componentFirst : RawVst3::Teardown::controllerFirst);
    FUZZ_CHECK (savedParameterCountOf (fresh.getState()) == session->savedParameterCount);

    run ((InstanceInput) ((choice & 0x7f) % (int) InstanceInput::numInputs), bytes, fresh);

    // The instance that lives on was not touched.
    session->projectChanged = false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzBytes bytes (data, size);

    // The same starting point for every input, whatever the last one left.
    if (session->projectChanged)
        session->plugin->setState (session->defaultChunk);

    session->projectChanged = false;

    const auto mode = (Mode) (bytes.nextByte() % (int) Mode::numModes);

    if (mode == Mode::freshInstance)
        withFreshInstance (bytes);
    else
        run (mode, bytes, *session->plugin);

    return 0;
}
