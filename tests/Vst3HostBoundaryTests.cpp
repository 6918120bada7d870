// The shipped VST3 bundle as a careless or hostile host meets it: through the
// bare VST3 interfaces, with damaged project chunks, odd sample rates and
// block sizes, values that are not numbers, and out-of-range arguments. Each
// test checks what a host would notice: it survives, a project opens in
// bounded time with the saved parameters, the sound is finite and within
// -1..1, texts fit the host's buffer, and no exception comes back.
//
// Every case is its own test, so that one that brings the program down does
// not hide the others (CTest runs each in its own process).

#include "HostBoundarySupport.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

namespace
{
using namespace HostBoundarySupport;
using HostBoundarySupport::inf;
using HostBoundarySupport::nan; // rather than the C library's nan()

// How long a host waits for a project to open before it counts as frozen;
// an intact chunk opens in milliseconds, sanitizers included.
constexpr std::chrono::seconds promptly { 5 };

// Far more than an instance ever needs; a claimed count that turns into an
// allocation of many gigabytes shows up as address space.
constexpr long long addressSpaceAllowanceKiB = 1024LL * 1024LL;

// Projects open on a thread with the stack a host's message thread has on
// other systems (1 MiB on Windows). Nothing the instrument saves needs more;
// a reader that does would crash in such a host.
constexpr std::size_t hostThreadStackBytes = 1024 * 1024;

//==============================================================================
// Runs a call on a thread of its own with the given stack, and waits for it.
void onThreadWithStack (std::size_t stackBytes, const std::function<void()>& call)
{
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, stackBytes);

    pthread_t thread;
    auto* callCopy = new std::function<void()> (call);
    const auto created = pthread_create (&thread, &attributes, [] (void* c) -> void*
    {
        const std::unique_ptr<std::function<void()>> function (static_cast<std::function<void()>*> (c));
        (*function)();
        return nullptr;
    }, callCopy);

    pthread_attr_destroy (&attributes);

    if (created != 0)
    {
        delete callCopy;
        ADD_FAILURE() << "cannot start a thread";
        return;
    }

    pthread_join (thread, nullptr);
}

// The largest the process's address space has ever been, in KiB.
long long peakAddressSpaceKiB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmPeak:", 0) == 0)
            return std::atoll (line.c_str() + 7);

    return 0;
}
} // namespace

//==============================================================================
TEST_F (HostBoundary, PublishesTheInstrumentParametersBypassAndMidiControllers)
{
    EXPECT_EQ (instrumentParameters (*plugin).size(), std::size (instrumentTitles));
    EXPECT_TRUE (plugin->bypassParameter().has_value());
    EXPECT_FALSE (parametersOf (*plugin, Group::midiControllers).empty());
    EXPECT_TRUE (everyPublishedValueIsFiniteWithinUnit (*plugin));
}

TEST_F (HostBoundary, PlaysANoteAtAUsualRate)
{
    startPlaying (*plugin, 48000.0);
    EXPECT_GT (playNote (*plugin, 20), 0.001f);
}

//==============================================================================
// Project chunks. The saved one has settings away from the defaults, bypass
// on, and the framework's trailer after the instrument's own blob.
namespace
{
using RawVst3::hasTrailer;
using RawVst3::layoutOf;
using RawVst3::trailerMagic;
using RawVst3::trailerMagicSize;
using RawVst3::withPrivateData;
using RawVst3::withSizeField;

struct SavedProject
{
    Bytes chunk;
    std::map<ParamID, double> instrument;
};

const SavedProject& savedProject()
{
    static const SavedProject saved = []
    {
        SavedProject project;
        Plugin plugin (GORVANDA_VST3_BINARY);

        const bool settingsTaken = setByText (plugin, gainTitle, "-6 dB") && setByText (plugin, "Typ", "Hickser")
                                   && plugin.setParamNormalized (*plugin.bypassParameter(), 1.0) == Steinberg::kResultOk;
        EXPECT_TRUE (settingsTaken);

        project.chunk = plugin.getState();
        project.instrument = instrumentValues (plugin);
        return project;
    }();

    return saved;
}

//==============================================================================
// The framework's binary tree format, written byte by byte so that a tree can
// claim what it does not hold.
class TreeBytes
{
public:
    TreeBytes& text (const std::string& s)
    {
        bytes.insert (bytes.end(), s.begin(), s.end());
        bytes.push_back (0);
        return *this;
    }

    // A byte giving the count of the little-endian bytes that follow (top
    // bit: negative), then those bytes.
    TreeBytes& compressedInt (std::int64_t value)
    {
        auto magnitude = (std::uint64_t) (value < 0 ? -value : value);
        Bytes digits;

        for (; magnitude > 0; magnitude >>= 8)
            digits.push_back ((std::uint8_t) magnitude);

        bytes.push_back ((std::uint8_t) (digits.size() | (value < 0 ? 0x80u : 0u)));
        bytes.insert (bytes.end(), digits.begin(), digits.end());
        return *this;
    }

    TreeBytes& raw (std::initializer_list<std::uint8_t> values)
    {
        bytes.insert (bytes.end(), values.begin(), values.end());
        return *this;
    }

    TreeBytes& boolValue (bool value) { return compressedInt (1).raw ({ (std::uint8_t) (value ? 2 : 3) }); }

    // An array value's head: its byte size is only checked to be positive.
    TreeBytes& arrayHead (std::int64_t claimedElements) { return compressedInt (1).raw ({ 7 }).compressedInt (claimedElements); }

    TreeBytes& append (const Bytes& more)
    {
        bytes.insert (bytes.end(), more.begin(), more.end());
        return *this;
    }

    const Bytes& get() const { return bytes; }

private:
    Bytes bytes;
};

constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();
const std::initializer_list<std::uint8_t> int32MinAsCompressedInt { 0x84, 0x00, 0x00, 0x00, 0x80 };

// Each hostile tree starts as the real one does, with "Bypass" on, and then
// claims what it does not hold.
TreeBytes privateTreeWithBypassOn()
{
    TreeBytes tree;
    tree.text (trailerMagic);
    return tree;
}

Bytes claimsPropertiesItLacks()
{
    return privateTreeWithBypassOn().compressedInt (int32Max).text ("Bypass").boolValue (true).get();
}

Bytes claimsArrayElementsItLacks()
{
    return privateTreeWithBypassOn().compressedInt (1).text ("Bypass").arrayHead (int32Max).get();
}

Bytes claimsChildren (std::int64_t count)
{
    return privateTreeWithBypassOn().compressedInt (1).text ("Bypass").boolValue (true).compressedInt (count)
        .text ("c").compressedInt (0).compressedInt (0).get();
}

Bytes propertyCountOfInt32Min()
{
    return privateTreeWithBypassOn().raw (int32MinAsCompressedInt).text ("Bypass").boolValue (true).compressedInt (0).get();
}

Bytes childCountOfInt32Min()
{
    return privateTreeWithBypassOn().compressedInt (1).text ("Bypass").boolValue (true).raw (int32MinAsCompressedInt).get();
}

Bytes arrayLengthOfInt32Min()
{
    return privateTreeWithBypassOn().compressedInt (1).text ("Bypass").compressedInt (1).raw ({ 7 })
        .raw (int32MinAsCompressedInt).compressedInt (0).get();
}

Bytes childrenNested (int depth)
{
    auto tree = privateTreeWithBypassOn().compressedInt (1).text ("Bypass").boolValue (true).compressedInt (1);

    for (int level = 0; level < depth; ++level)
        tree.text ("c").compressedInt (0).compressedInt (level + 1 < depth ? 1 : 0);

    return tree.get();
}

Bytes arraysNested (int depth)
{
    auto tree = privateTreeWithBypassOn().compressedInt (2).text ("Bypass").boolValue (true).text ("deep");

    for (int level = 0; level < depth; ++level)
        tree.arrayHead (1);

    return tree.boolValue (true).compressedInt (0).get();
}

//==============================================================================
struct DamagedChunk
{
    const char* name;
    Bytes (*damage) (const Bytes& saved);
};

// A size field that makes the private data reach back to the chunk's first byte.
std::uint64_t sizeFieldReachingTheStart (const Bytes& saved) { return layoutOf (saved).sizeFieldStart; }

const DamagedChunk damagedChunks[] = {
    // The trailer's size field, pointing before the chunk or past its parts.
    { "SizeFieldOneBeforeTheChunk", [] (const Bytes& c) { return withSizeField (c, sizeFieldReachingTheStart (c) + 1); } },
    { "SizeFieldEightBeforeTheChunk", [] (const Bytes& c) { return withSizeField (c, sizeFieldReachingTheStart (c) + 8); } },
    { "SizeFieldChunkSizePlusOne", [] (const Bytes& c) { return withSizeField (c, c.size() + 1); } },
    { "SizeFieldTwoToThe63", [] (const Bytes& c) { return withSizeField (c, std::uint64_t { 1 } << 63); } },
    { "SizeFieldAllOnes", [] (const Bytes& c) { return withSizeField (c, ~std::uint64_t { 0 }); } },
    { "SizeFieldTakingTheWholeFront", [] (const Bytes& c) { return withSizeField (c, sizeFieldReachingTheStart (c)); } },
    { "SizeFieldLeavingNoRoomForTheLeadingZero", [] (const Bytes& c) { return withSizeField (c, sizeFieldReachingTheStart (c) - 4); } },

    // The chunk cut short inside the trailer.
    { "CutBeforeTheLastByte", [] (const Bytes& c) { return Bytes (c.begin(), c.end() - 1); } },
    { "CutBeforeTheMagic", [] (const Bytes& c) { return Bytes (c.begin(), c.end() - (std::ptrdiff_t) trailerMagicSize); } },
    { "CutInsideTheSizeField", [] (const Bytes& c) { return Bytes (c.begin(), c.begin() + (std::ptrdiff_t) layoutOf (c).sizeFieldStart + 4); } },
    { "CutBeforeTheSizeField", [] (const Bytes& c) { return Bytes (c.begin(), c.begin() + (std::ptrdiff_t) layoutOf (c).sizeFieldStart); } },
    { "CutInsideThePrivateData", [] (const Bytes& c)
      {
          const auto layout = layoutOf (c);
          return Bytes (c.begin(), c.begin() + (std::ptrdiff_t) (layout.privateDataStart + layout.privateDataSize() / 2));
      } },
    { "CutInsideTheLeadingZero", [] (const Bytes& c) { return Bytes (c.begin(), c.begin() + (std::ptrdiff_t) layoutOf (c).blobEnd + 4); } },
    { "CutRightAfterTheInstrumentBlob", [] (const Bytes& c) { return Bytes (c.begin(), c.begin() + (std::ptrdiff_t) layoutOf (c).blobEnd); } },

    // The private data replaced by trees that claim more than they hold, or
    // nest deeper than any saved one.
    { "PrivateTreeClaimingTwoToThe31Properties", [] (const Bytes& c) { return withPrivateData (c, claimsPropertiesItLacks()); } },
    { "PrivateArrayClaimingTwoToThe31Elements", [] (const Bytes& c) { return withPrivateData (c, claimsArrayElementsItLacks()); } },
    { "PrivateTreeClaiming1point4e9Children", [] (const Bytes& c) { return withPrivateData (c, claimsChildren (1400000000)); } },
    { "PrivateTreeClaimingTwoToThe31Children", [] (const Bytes& c) { return withPrivateData (c, claimsChildren (int32Max)); } },
    { "PrivateTreePropertyCountOfInt32Min", [] (const Bytes& c) { return withPrivateData (c, propertyCountOfInt32Min()); } },
    { "PrivateTreeChildCountOfInt32Min", [] (const Bytes& c) { return withPrivateData (c, childCountOfInt32Min()); } },
    { "PrivateArrayLengthOfInt32Min", [] (const Bytes& c) { return withPrivateData (c, arrayLengthOfInt32Min()); } },
    { "PrivateTreeNested15000Deep", [] (const Bytes& c) { return withPrivateData (c, childrenNested (15000)); } },
    { "PrivateTreeNested20000Deep", [] (const Bytes& c) { return withPrivateData (c, childrenNested (20000)); } },
    { "PrivateArraysNested40000Deep", [] (const Bytes& c) { return withPrivateData (c, arraysNested (40000)); } },
};

class DamagedProject : public HostBoundaryTable<DamagedChunk>
{
protected:
    // Opens the chunk in this test's fresh instance, as a host opening a
    // project does; fails if it freezes or balloons.
    void open (const Bytes& chunk)
    {
        const auto addressSpaceBefore = peakAddressSpaceKiB();
        {
            const Deadline opening ("setState", promptly);
            onThreadWithStack (hostThreadStackBytes, [&] { plugin->setState (chunk); });
        }
        EXPECT_LT (peakAddressSpaceKiB() - addressSpaceBefore, addressSpaceAllowanceKiB)
            << "opening the project took gigabytes of address space";
    }
};
} // namespace

TEST_F (HostBoundary, AnIntactChunkRoundTripsByteForByte)
{
    const auto& saved = savedProject();
    ASSERT_TRUE (hasTrailer (saved.chunk));

    const int restartsBefore = plugin->handlerActivity().restarts;
    plugin->setState (saved.chunk);
    EXPECT_GT (plugin->handlerActivity().restarts, restartsBefore) << "the host was not told to read the restored values";
    EXPECT_TRUE (valuesAre (*plugin, saved.instrument));
    EXPECT_EQ (bypassValue (*plugin), 1.0);
    EXPECT_EQ (plugin->getState(), saved.chunk);
}

TEST_P (DamagedProject, OpensPromptlyWithTheSavedInstrumentSettingsAndBypassUntouched)
{
    const auto& saved = savedProject();
    ASSERT_TRUE (hasTrailer (saved.chunk));
    ASSERT_NE (saved.instrument, instrumentValues (*plugin)) << "the saved settings must differ from the defaults";

    const auto bypassBefore = bypassValue (*plugin);
    ASSERT_NE (bypassBefore, 1.0);

    open (GetParam().damage (saved.chunk));

    EXPECT_TRUE (valuesAre (*plugin, saved.instrument));
    EXPECT_EQ (bypassValue (*plugin), bypassBefore) << "bypass was taken from a damaged trailer";
    EXPECT_TRUE (everyPublishedValueIsFiniteWithinUnit (*plugin));

    // What it saves next opens with the same settings elsewhere.
    const auto resaved = plugin->getState();
    auto other = load();
    ASSERT_NE (other, nullptr);
    other->setState (resaved);
    EXPECT_TRUE (valuesAre (*other, saved.instrument));
    EXPECT_EQ (bypassValue (*other), bypassBefore);
}

INSTANTIATE_TEST_SUITE_P (Chunks, DamagedProject, ::testing::ValuesIn (damagedChunks), rowName<DamagedChunk>);

//==============================================================================
// Sample rates no one can play at: silence, and the next usable rate plays.
namespace
{
struct OddRate
{
    const char* name;
    double sampleRate;
};

const OddRate oddRates[] = {
    { "Zero", 0.0 },
    { "NegativeZero", -0.0 },
    { "Negative48000", -48000.0 },
    { "One", 1.0 },
    { "Hundred", 100.0 },
    { "Hundred50", 150.0 },
    { "Hundred96", 196.0 },
    { "NaN", nan },
    { "PlusInfinity", inf },
    { "MinusInfinity", -inf },
    { "OnePoint3MHz", 1.3e6 },
    { "TenToThe300", 1.0e300 },
    { "Denormal", std::numeric_limits<double>::denorm_min() },
};

class OddSampleRate : public HostBoundaryTable<OddRate>
{
};
} // namespace

TEST_P (OddSampleRate, IsSilentAndAUsableRateAfterItPlaysAgain)
{
    startPlaying (*plugin, GetParam().sampleRate);
    EXPECT_EQ (playNote (*plugin, 20), 0.0f) << "sound at a rate no one can play at";
    stopPlaying (*plugin);

    startPlaying (*plugin, 48000.0);
    EXPECT_GT (playNote (*plugin, 20), 0.001f);
}

INSTANTIATE_TEST_SUITE_P (Rates, OddSampleRate, ::testing::ValuesIn (oddRates), rowName<OddRate>);

//==============================================================================
// Announced block sizes: any int may come, then blocks up to what was announced.
namespace
{
struct AnnouncedBlock
{
    const char* name;
    Steinberg::int32 maxSamplesPerBlock;
};

const AnnouncedBlock announcedBlocks[] = {
    { "Int32Min", std::numeric_limits<Steinberg::int32>::min() },
    { "MinusOne", -1 },
    { "Zero", 0 },
    { "One", 1 },
    { "Int32Max", std::numeric_limits<Steinberg::int32>::max() },
};

constexpr Steinberg::int32 largestBlockPlayed = 4096;

class AnnouncedBlockSize : public HostBoundaryTable<AnnouncedBlock>
{
};
} // namespace

TEST_P (AnnouncedBlockSize, CostsNoGigabytesAndBlocksUpToItPlayFinite)
{
    const auto announced = GetParam().maxSamplesPerBlock;
    const auto addressSpaceBefore = peakAddressSpaceKiB();
    startPlaying (*plugin, 48000.0, announced);
    EXPECT_LT (peakAddressSpaceKiB() - addressSpaceBefore, addressSpaceAllowanceKiB);

    const auto longest = std::min (std::max (announced, 0), largestBlockPlayed);

    for (const Steinberg::int32 numSamples : { 0, 1, 64, largestBlockPlayed })
        if (numSamples <= longest)
        {
            EXPECT_GE (playNote (*plugin, 8, numSamples), 0.0f) << numSamples << "-sample blocks";
        }
}

INSTANTIATE_TEST_SUITE_P (Sizes, AnnouncedBlockSize, ::testing::ValuesIn (announcedBlocks), rowName<AnnouncedBlock>);

namespace
{
struct UnannouncedBlock
{
    const char* name;
    Steinberg::int32 numSamples;
};

const UnannouncedBlock unannouncedBlocks[] = {
    { "OneMoreThanAnnounced", blockSize + 1 },
    { "EightTimesTheAnnounced", 8 * blockSize },
    { "MinusOne", -1 },
    { "Int32Min", std::numeric_limits<Steinberg::int32>::min() },
};

class UnannouncedBlockSize : public HostBoundaryTable<UnannouncedBlock>
{
};
} // namespace

TEST_P (UnannouncedBlockSize, IsSurvivedWithFiniteOutput)
{
    startPlaying (*plugin, 48000.0);
    EXPECT_GE (playNote (*plugin, 4, GetParam().numSamples), 0.0f);
    EXPECT_GT (playNote (*plugin, 20), 0.001f) << "blocks of the announced size no longer play";
}

INSTANTIATE_TEST_SUITE_P (Sizes, UnannouncedBlockSize, ::testing::ValuesIn (unannouncedBlocks), rowName<UnannouncedBlock>);

//==============================================================================
// Automation points that are not values between 0 and 1, on every published
// parameter: the instrument's, the framework's bypass and its MIDI controllers.
namespace
{
struct OddValue
{
    const char* name;
    double value;
};

const OddValue oddPointValues[] = {
    { "NaN", nan }, { "PlusInfinity", inf }, { "MinusInfinity", -inf },
    { "TenToThe300", 1.0e300 }, { "MinusOne", -1.0 }, { "Two", 2.0 },
};

struct ValueForGroup
{
    std::string name;
    double value;
    Group group;
};

std::vector<ValueForGroup> valuesForEveryGroup (const OddValue* values, size_t numValues)
{
    std::vector<ValueForGroup> rows;

    for (const auto group : { Group::instrument, Group::bypass, Group::midiControllers })
        for (size_t i = 0; i < numValues; ++i)
            rows.push_back ({ std::string (nameOf (group)) + "_" + values[i].name, values[i].value, group });

    return rows;
}

class OddParameterPoint : public HostBoundaryTable<ValueForGroup>
{
};
} // namespace

TEST_P (OddParameterPoint, LeavesFiniteSoundAndValuesThatSurviveASave)
{
    const auto ids = parametersOf (*plugin, GetParam().group);
    ASSERT_FALSE (ids.empty());

    std::vector<ParameterPoint> points;

    for (const auto id : ids)
        points.push_back ({ id, GetParam().value, 0 });

    startPlaying (*plugin, 48000.0);
    plugin->process (blockSize, points, { RawVst3::noteOnEvent (57, 1.0f) });
    EXPECT_TRUE (outputIsFiniteWithinUnit (*plugin));
    EXPECT_GE (playNote (*plugin, 10), 0.0f);

    EXPECT_TRUE (everyPublishedValueIsFiniteWithinUnit (*plugin));

    for (const auto& reported : plugin->reportedChanges())
        EXPECT_TRUE (std::isfinite (reported.value) && reported.value >= 0.0 && reported.value <= 1.0)
            << "reported parameter " << reported.id << " as " << reported.value;

    stopPlaying (*plugin);
    const auto saved = plugin->getState();

    // Reopened where it was saved, and in a fresh instance.
    plugin->setState (saved);
    EXPECT_TRUE (everyPublishedValueIsFiniteWithinUnit (*plugin));

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setState (saved);
    EXPECT_TRUE (everyPublishedValueIsFiniteWithinUnit (*restored));
}

INSTANTIATE_TEST_SUITE_P (Points, OddParameterPoint,
                          ::testing::ValuesIn (valuesForEveryGroup (oddPointValues, std::size (oddPointValues))),
                          rowName<ValueForGroup>);

//==============================================================================
// The controller told a value that is no number at all.
namespace
{
const OddValue nonFiniteValues[] = { { "NaN", nan }, { "PlusInfinity", inf }, { "MinusInfinity", -inf } };

std::vector<ValueForGroup> nonFiniteForInstrumentAndBypass()
{
    std::vector<ValueForGroup> rows;

    for (const auto& row : valuesForEveryGroup (nonFiniteValues, std::size (nonFiniteValues)))
        if (row.group != Group::midiControllers)
            rows.push_back (row);

    return rows;
}

class NonFiniteControllerValue : public HostBoundaryTable<ValueForGroup>
{
};
} // namespace

TEST_P (NonFiniteControllerValue, IsIgnored)
{
    const auto ids = parametersOf (*plugin, GetParam().group);
    ASSERT_FALSE (ids.empty());
    const auto before = plugin->getState();

    for (const auto id : ids)
    {
        plugin->setParamNormalized (id, GetParam().value);
        const auto value = plugin->getParamNormalized (id);
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0 && value <= 1.0) << "parameter " << id << " reads " << value;
    }

    EXPECT_EQ (plugin->getState(), before);
}

INSTANTIATE_TEST_SUITE_P (Values, NonFiniteControllerValue, ::testing::ValuesIn (nonFiniteForInstrumentAndBypass()),
                          rowName<ValueForGroup>);

//==============================================================================
// MIDI controller assignments asked for channels and controllers that do not exist.
namespace
{
struct MidiAssignmentQuery
{
    std::string name;
    Steinberg::int16 channel;
    Steinberg::Vst::CtrlNumber controller;
};

std::string signedName (int value) { return value < 0 ? "Minus" + std::to_string (-value) : std::to_string (value); }

std::vector<MidiAssignmentQuery> outOfRangeAssignmentQueries()
{
    const Steinberg::int16 channels[] = { 0, -1, 16, 32767, -32768 };
    const Steinberg::Vst::CtrlNumber controllers[] = { 1, -1, 130, 32767 };
    std::vector<MidiAssignmentQuery> rows;

    for (const auto channel : channels)
        for (const auto controller : controllers)
            if (channel != 0 || controller != 1)
                rows.push_back ({ "Channel" + signedName (channel) + "_Controller" + signedName (controller), channel, controller });

    return rows;
}

class OutOfRangeMidiAssignment : public HostBoundaryTable<MidiAssignmentQuery>
{
};

bool isPublished (const Plugin& plugin, ParamID id)
{
    const auto& all = plugin.parameters();
    return std::any_of (all.begin(), all.end(), [id] (const auto& parameter) { return parameter.id == id; });
}
} // namespace

TEST_F (HostBoundary, AssignsTheModulationWheelToAPublishedParameter)
{
    ParamID id = Steinberg::Vst::kNoParamId;
    ASSERT_EQ (plugin->getMidiControllerAssignment (0, 0, 1, id), Steinberg::kResultOk);
    EXPECT_TRUE (isPublished (*plugin, id));
}

TEST_P (OutOfRangeMidiAssignment, IsRefusedOrNamesAPublishedParameter)
{
    ParamID id = Steinberg::Vst::kNoParamId;
    const auto result = plugin->getMidiControllerAssignment (0, GetParam().channel, GetParam().controller, id);

    if (result == Steinberg::kResultOk)
    {
        EXPECT_TRUE (isPublished (*plugin, id)) << "assigned to unpublished id " << id;
    }
}

INSTANTIATE_TEST_SUITE_P (Queries, OutOfRangeMidiAssignment, ::testing::ValuesIn (outOfRangeAssignmentQueries()),
                          rowName<MidiAssignmentQuery>);

//==============================================================================
// Events with fields no keyboard sends.
namespace
{
struct OddEvent
{
    const char* name;
    Steinberg::Vst::Event (*make)();
};

Steinberg::Vst::Event noteWithPitch (Steinberg::int16 pitch) { return RawVst3::noteOnEvent (pitch, 1.0f); }
Steinberg::Vst::Event noteWithVelocity (float velocity) { return RawVst3::noteOnEvent (57, velocity); }
Steinberg::Vst::Event noteOnChannel (Steinberg::int16 channel) { return RawVst3::noteOnEvent (57, 1.0f, channel); }
Steinberg::Vst::Event noteAt (Steinberg::int32 offset) { return RawVst3::noteOnEvent (57, 1.0f, 0, offset); }

const OddEvent oddEvents[] = {
    { "SysExOfNoBytesAtNull", [] { return RawVst3::sysExEvent (nullptr, 0); } },
    { "PitchMinusOne", [] { return noteWithPitch (-1); } },
    { "Pitch128", [] { return noteWithPitch (128); } },
    { "Pitch32767", [] { return noteWithPitch (32767); } },
    { "PitchMinus32768", [] { return noteWithPitch (-32768); } },
    { "VelocityNaN", [] { return noteWithVelocity (std::numeric_limits<float>::quiet_NaN()); } },
    { "VelocityPlusInfinity", [] { return noteWithVelocity (std::numeric_limits<float>::infinity()); } },
    { "VelocityMinusInfinity", [] { return noteWithVelocity (-std::numeric_limits<float>::infinity()); } },
    { "VelocityMinusOne", [] { return noteWithVelocity (-1.0f); } },
    { "VelocityTwo", [] { return noteWithVelocity (2.0f); } },
    { "ChannelMinusOne", [] { return noteOnChannel (-1); } },
    { "Channel16", [] { return noteOnChannel (16); } },
    { "Channel100", [] { return noteOnChannel (100); } },
    { "OffsetMinusOne", [] { return noteAt (-1); } },
    { "OffsetAtTheBlockEnd", [] { return noteAt (blockSize); } },
    { "OffsetFarPastTheBlock", [] { return noteAt (1000000); } },
    { "OffsetInt32Min", [] { return noteAt (std::numeric_limits<Steinberg::int32>::min()); } },
};

class OddNoteEvent : public HostBoundaryTable<OddEvent>
{
};

// The same event as a note-off, where it is a note-on.
Steinberg::Vst::Event endOf (Steinberg::Vst::Event e)
{
    if (e.type == Steinberg::Vst::Event::kNoteOnEvent)
        return RawVst3::noteOffEvent (e.noteOn.pitch, e.noteOn.velocity, e.noteOn.channel, e.sampleOffset);

    return e;
}
} // namespace

TEST_P (OddNoteEvent, LeavesFiniteSound)
{
    startPlaying (*plugin, 48000.0);
    const auto event = GetParam().make();

    for (int block = 0; block < 24; ++block)
    {
        std::vector<Steinberg::Vst::Event> events;

        if (block == 0)
            events.push_back (event);
        else if (block == 12)
            events.push_back (endOf (event));

        plugin->process (blockSize, {}, events);
        ASSERT_TRUE (outputIsFiniteWithinUnit (*plugin)) << "block " << block;
    }

    EXPECT_GT (playNote (*plugin, 20), 0.001f) << "an ordinary note no longer plays";
}

INSTANTIATE_TEST_SUITE_P (Events, OddNoteEvent, ::testing::ValuesIn (oddEvents), rowName<OddEvent>);

//==============================================================================
// Values shown as text for values no parameter holds: the text must fit the
// host's 128 characters. Guard bytes after the buffer catch a longer write
// even without a sanitizer.
namespace
{
const OddValue hugeValues[] = {
    { "TenToThe123", 1.0e123 }, { "TenToThe308", 1.0e308 }, { "PlusInfinity", inf },
    { "NaN", nan }, { "MinusTenToThe300", -1.0e300 },
};

using RawVst3::GuardedString128;

class HugeValueAsText : public HostBoundaryTable<ValueForGroup>
{
};
} // namespace

TEST_P (HugeValueAsText, FitsTheHostsBuffer)
{
    const auto ids = parametersOf (*plugin, GetParam().group);
    ASSERT_FALSE (ids.empty());

    for (const auto id : ids)
    {
        const auto buffer = std::make_unique<GuardedString128>();
        const auto result = plugin->getParamStringByValue (id, GetParam().value, buffer->text);

        ASSERT_TRUE (buffer->guardIsIntact()) << "parameter " << id << " wrote past the host's 128 characters";

        if (result == Steinberg::kResultOk)
        {
            ASSERT_TRUE (buffer->isTerminated()) << "parameter " << id << " left its text unterminated";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Values, HugeValueAsText,
                          ::testing::ValuesIn (valuesForEveryGroup (hugeValues, std::size (hugeValues))),
                          rowName<ValueForGroup>);

//==============================================================================
// Text typed into a host's value box that is no value, or no valid UTF-16.
namespace
{
struct OddText
{
    const char* name;
    std::u16string text;
};

constexpr char16_t loneHigh = 0xd800;
constexpr char16_t loneLow = 0xdc00;

const OddText oddTexts[] = {
    { "LoneHighSurrogateFirst", std::u16string (1, loneHigh) + u"50" },
    { "LoneHighSurrogateInside", u"5" + std::u16string (1, loneHigh) + u"0" },
    { "LoneHighSurrogateLast", u"50" + std::u16string (1, loneHigh) },
    { "LoneLowSurrogateFirst", std::u16string (1, loneLow) + u"50" },
    { "LoneLowSurrogateInside", u"5" + std::u16string (1, loneLow) + u"0" },
    { "LoneLowSurrogateLast", u"50" + std::u16string (1, loneLow) },
    { "Empty", u"" },
    { "SeventyThousandDigits", std::u16string (70000, u'9') },
    { "SeventyThousandLetters", std::u16string (70000, u'x') },
    { "NotANumber", u"nan" },
    { "Infinity", u"inf" },
    { "BeyondTheLargestDouble", u"-1e400" },
};

struct TextForGroup
{
    std::string name;
    const std::u16string* text;
    Group group;
};

std::vector<TextForGroup> textsForEveryGroup()
{
    std::vector<TextForGroup> rows;

    for (const auto group : { Group::instrument, Group::bypass, Group::midiControllers })
        for (const auto& row : oddTexts)
            rows.push_back ({ std::string (nameOf (group)) + "_" + row.name, &row.text, group });

    return rows;
}

class OddValueText : public HostBoundaryTable<TextForGroup>
{
};

// The MIDI-controller parameters are two thousand of one kind: a spread of
// them reads a text as all of them would, in a fiftieth of the time (which
// counts for texts of 70 000 characters under a sanitizer).
std::vector<ParamID> spreadOf (const std::vector<ParamID>& ids, size_t most = 40)
{
    if (ids.size() <= most)
        return ids;

    std::vector<ParamID> spread;

    for (size_t i = 0; i < most; ++i)
        spread.push_back (ids[i * (ids.size() - 1) / (most - 1)]);

    return spread;
}
} // namespace

TEST_P (OddValueText, ReturnsWithoutExceptionAndOnlyFiniteValues)
{
    const auto ids = spreadOf (parametersOf (*plugin, GetParam().group));
    ASSERT_FALSE (ids.empty());

    for (const auto id : ids)
    {
        double value = 0.5;
        Steinberg::tresult result = Steinberg::kResultFalse;
        ASSERT_NO_THROW (result = plugin->getParamValueByString (id, GetParam().text->c_str(), value)) << "parameter " << id;

        if (result == Steinberg::kResultOk)
        {
            ASSERT_TRUE (std::isfinite (value)) << "parameter " << id << " read the text as " << value;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Texts, OddValueText, ::testing::ValuesIn (textsForEveryGroup()), rowName<TextForGroup>);

//==============================================================================
// What a host notices after a call it should not have made: the instance still
// plays a note, and what it saves opens in a fresh instance that saves the
// same bytes again.
namespace
{
using Steinberg::int32;
using Steinberg::tresult;

void expectStillPlaysAndRoundTrips (Plugin& plugin)
{
    startPlaying (plugin, 48000.0);
    EXPECT_GT (playNote (plugin, 20), 0.001f) << "a note no longer plays";
    stopPlaying (plugin);

    const auto saved = plugin.getState();
    ASSERT_FALSE (saved.empty()) << "nothing was saved";

    Plugin reopened (GORVANDA_VST3_BINARY);
    reopened.setState (saved);
    EXPECT_EQ (reopened.getState(), saved) << "what was saved does not reopen to the same bytes";
}
} // namespace

//==============================================================================
// Indices outside the lists a host asks about: refused with an error code,
// never an exception or a read outside the list.
namespace
{
using RawVst3::Half;

struct OutOfRange
{
    const char* name;
    int32 (*from) (int32 count);
};

const OutOfRange outOfRangeIndices[] = {
    { "MinusOne", [] (int32) { return int32 { -1 }; } },
    { "Count", [] (int32 count) { return count; } },
    { "CountPlusOne", [] (int32 count) { return count + 1; } },
    { "Int32Min", [] (int32) { return std::numeric_limits<int32>::min(); } },
    { "Int32Max", [] (int32) { return std::numeric_limits<int32>::max(); } },
};

// A call taking an index: how many indices it has, and the answer to one
// outside them (for most the one they have always given).
struct IndexedCall
{
    std::string name;
    tresult refusal;
    std::optional<Half> half; // for IUnitInfo, which both halves offer
    std::function<int32 (Plugin&)> count;
    std::function<tresult (Plugin&, int32)> call;
};

Steinberg::IPluginFactory& factory() { return RawVst3::Module::load (GORVANDA_VST3_BINARY).factory(); }

template <typename Interface>
Steinberg::IPtr<Interface> factoryAs()
{
    Interface* result = nullptr;

    if (factory().queryInterface (Interface::iid, (void**) &result) != Steinberg::kResultOk || result == nullptr)
        throw std::runtime_error ("the factory offers no later interface");

    return Steinberg::owned (result);
}

Steinberg::Vst::ProgramListInfo firstProgramList (Plugin& plugin, Half half)
{
    Steinberg::Vst::ProgramListInfo info {};

    if (plugin.unitInfo (half)->getProgramListInfo (0, info) != Steinberg::kResultTrue)
        info.id = Steinberg::Vst::kNoProgramListId;

    return info;
}

std::vector<IndexedCall> makeIndexedCalls()
{
    using namespace Steinberg;
    using namespace Steinberg::Vst;

    const auto audioOutputs = [] (Plugin& p) { return p.getBusCount (kAudio, kOutput); };
    const auto audioInputs = [] (Plugin& p) { return p.getBusCount (kAudio, kInput); };
    const auto eventInputs = [] (Plugin& p) { return p.getBusCount (kEvent, kInput); };
    const auto factoryClasses = [] (Plugin&) { return factory().countClasses(); };

    std::vector<IndexedCall> calls {
        { "GetParameterInfo", kInvalidArgument, {}, [] (Plugin& p) { return p.getParameterCount(); },
          [] (Plugin& p, int32 i) { ParameterInfo info {}; return p.getParameterInfo (i, info); } },

        { "GetBusInfoAudioOutput", kResultFalse, {}, audioOutputs,
          [] (Plugin& p, int32 i) { BusInfo info {}; return p.getBusInfo (kAudio, kOutput, i, info); } },
        { "GetBusInfoAudioInput", kResultFalse, {}, audioInputs,
          [] (Plugin& p, int32 i) { BusInfo info {}; return p.getBusInfo (kAudio, kInput, i, info); } },
        { "GetBusInfoEventInput", kResultFalse, {}, eventInputs,
          [] (Plugin& p, int32 i) { BusInfo info {}; return p.getBusInfo (kEvent, kInput, i, info); } },
        { "ActivateAudioOutputBus", kResultFalse, {}, audioOutputs,
          [] (Plugin& p, int32 i) { return p.activateBus (kAudio, kOutput, i, true); } },
        { "ActivateEventInputBus", kResultFalse, {}, eventInputs,
          [] (Plugin& p, int32 i) { return p.activateBus (kEvent, kInput, i, true); } },
        { "GetRoutingInfo", kNotImplemented, {}, audioOutputs, [] (Plugin& p, int32 i)
          {
              RoutingInfo in {};
              in.mediaType = kAudio;
              in.busIndex = i;
              in.channel = i;
              RoutingInfo out {};
              return p.getRoutingInfo (in, out);
          } },
        { "GetBusArrangementOutput", kResultFalse, {}, audioOutputs,
          [] (Plugin& p, int32 i) { SpeakerArrangement arrangement = 0; return p.getBusArrangement (kOutput, i, arrangement); } },
        { "GetBusArrangementInput", kResultFalse, {}, audioInputs,
          [] (Plugin& p, int32 i) { SpeakerArrangement arrangement = 0; return p.getBusArrangement (kInput, i, arrangement); } },

        { "GetClassInfo", kInvalidArgument, {}, factoryClasses,
          [] (Plugin&, int32 i) { PClassInfo info {}; return factory().getClassInfo (i, &info); } },
        { "GetClassInfo2", kInvalidArgument, {}, factoryClasses,
          [] (Plugin&, int32 i) { PClassInfo2 info {}; return factoryAs<IPluginFactory2>()->getClassInfo2 (i, &info); } },
        { "GetClassInfoUnicode", kInvalidArgument, {}, factoryClasses,
          [] (Plugin&, int32 i) { PClassInfoW info {}; return factoryAs<IPluginFactory3>()->getClassInfoUnicode (i, &info); } },
    };

    for (const auto half : { Half::component, Half::controller })
    {
        const std::string on = half == Half::component ? "OnTheComponent" : "OnTheController";
        const auto programs = [half] (Plugin& p) { return firstProgramList (p, half).programCount; };

        calls.push_back ({ "GetUnitInfo" + on, kResultFalse, half,
                           [half] (Plugin& p) { return p.unitInfo (half)->getUnitCount(); },
                           [half] (Plugin& p, int32 i) { UnitInfo info {}; return p.unitInfo (half)->getUnitInfo (i, info); } });
        calls.push_back ({ "GetProgramListInfo" + on, kResultFalse, half,
                           [half] (Plugin& p) { return p.unitInfo (half)->getProgramListCount(); },
                           [half] (Plugin& p, int32 i) { ProgramListInfo info {}; return p.unitInfo (half)->getProgramListInfo (i, info); } });
        calls.push_back ({ "GetProgramName" + on, kResultFalse, half, programs, [half] (Plugin& p, int32 i)
                           {
                               String128 name {};
                               return p.unitInfo (half)->getProgramName (firstProgramList (p, half).id, i, name);
                           } });
        calls.push_back ({ "GetProgramInfo" + on, kNotImplemented, half, programs, [half] (Plugin& p, int32 i)
                           {
                               String128 value {};
                               return p.unitInfo (half)->getProgramInfo (firstProgramList (p, half).id, i, "Name", value);
                           } });
        calls.push_back ({ "HasProgramPitchNames" + on, kNotImplemented, half, programs, [half] (Plugin& p, int32 i)
                           { return p.unitInfo (half)->hasProgramPitchNames (firstProgramList (p, half).id, i); } });
        calls.push_back ({ "GetProgramPitchName" + on, kNotImplemented, half, programs, [half] (Plugin& p, int32 i)
                           {
                               String128 name {};
                               return p.unitInfo (half)->getProgramPitchName (firstProgramList (p, half).id, i, 57, name);
                           } });
        calls.push_back ({ "SetUnitProgramData" + on, kNotImplemented, half, programs, [half] (Plugin& p, int32 i)
                           { return p.unitInfo (half)->setUnitProgramData (firstProgramList (p, half).id, i, nullptr); } });
        // Every bus, real or not, belongs to the root unit.
        calls.push_back ({ "GetUnitByBus" + on, kResultOk, half, audioOutputs, [half] (Plugin& p, int32 i)
                           {
                               UnitID unit = kNoParentUnitId;
                               return p.unitInfo (half)->getUnitByBus (kAudio, kOutput, i, 0, unit);
                           } });
    }

    return calls;
}

const std::vector<IndexedCall>& indexedCalls()
{
    static const auto calls = makeIndexedCalls();
    return calls;
}

struct IndexedCallRow
{
    std::string name;
    const IndexedCall* call;
    const OutOfRange* index;
};

std::vector<IndexedCallRow> indexedCallRows()
{
    std::vector<IndexedCallRow> rows;

    for (const auto& call : indexedCalls())
        for (const auto& index : outOfRangeIndices)
            rows.push_back ({ call.name + "_" + index.name, &call, &index });

    return rows;
}

class OutOfRangeIndex : public HostBoundaryTable<IndexedCallRow>
{
};
} // namespace

TEST_P (OutOfRangeIndex, IsRefusedWithoutAnExceptionAndTheInstrumentStillPlays)
{
    const auto& call = *GetParam().call;

    if (call.half)
    {
        ASSERT_NE (plugin->unitInfo (*call.half), nullptr) << "no IUnitInfo";
    }

    const auto count = call.count (*plugin);
    const auto index = GetParam().index->from (count);

    tresult result = Steinberg::kInternalError;
    ASSERT_NO_THROW (result = call.call (*plugin, index)) << "index " << index << " of " << count;
    EXPECT_EQ (result, call.refusal) << "index " << index << " of " << count;

    expectStillPlaysAndRoundTrips (*plugin);
}

INSTANTIATE_TEST_SUITE_P (Calls, OutOfRangeIndex, ::testing::ValuesIn (indexedCallRows()), rowName<IndexedCallRow>);

//==============================================================================
// Speaker arrangements for the output bus: every single speaker bit, defined
// or not, the top one among them, all of them, none, and the two the
// instrument plays. Alone, only the centre and the mono speaker make a bus it
// plays; it takes those, refuses the rest, and keeps a bus it can play.
namespace
{
using Steinberg::Vst::SpeakerArrangement;

struct ArrangementRow
{
    std::string name;
    SpeakerArrangement arrangement;
    tresult answer;
};

constexpr SpeakerArrangement topSpeakerBit = SpeakerArrangement { 1 } << 63;

std::vector<ArrangementRow> outputArrangements()
{
    using namespace Steinberg::Vst;
    using Steinberg::kResultFalse;
    using Steinberg::kResultTrue;

    std::vector<ArrangementRow> rows {
        { "Empty", SpeakerArr::kEmpty, kResultFalse },
        { "Mono", SpeakerArr::kMono, kResultTrue },
        { "Stereo", SpeakerArr::kStereo, kResultTrue },
        { "StereoWithTheTopBit", SpeakerArr::kStereo | topSpeakerBit, kResultFalse },
        { "AllBits", ~SpeakerArrangement { 0 }, kResultFalse },
    };

    for (int bit = 0; bit < 64; ++bit)
    {
        const auto speaker = SpeakerArrangement { 1 } << bit;
        const auto playable = speaker == kSpeakerC || speaker == kSpeakerM;
        rows.push_back ({ "Bit" + std::to_string (bit), speaker, playable ? kResultTrue : kResultFalse });
    }

    return rows;
}

class OutputArrangement : public HostBoundaryTable<ArrangementRow>
{
};
} // namespace

TEST_P (OutputArrangement, IsAnsweredAndTheInstrumentPlaysTheBusItReports)
{
    using namespace Steinberg::Vst;

    auto arrangement = GetParam().arrangement;
    tresult result = Steinberg::kInternalError;
    ASSERT_NO_THROW (result = plugin->setBusArrangements (nullptr, 0, &arrangement, 1));
    EXPECT_EQ (result, GetParam().answer);

    SpeakerArrangement reported = SpeakerArr::kEmpty;
    ASSERT_EQ (plugin->getBusArrangement (kOutput, 0, reported), Steinberg::kResultTrue);
    EXPECT_TRUE (reported == SpeakerArr::kMono || reported == SpeakerArr::kStereo) << "reports arrangement " << reported;
    EXPECT_EQ (plugin->numOutputChannels(), SpeakerArr::getChannelCount (reported));

    if (result == Steinberg::kResultTrue)
    {
        EXPECT_EQ (SpeakerArr::getChannelCount (reported), SpeakerArr::getChannelCount (arrangement));
    }

    expectStillPlaysAndRoundTrips (*plugin);
}

INSTANTIATE_TEST_SUITE_P (Arrangements, OutputArrangement, ::testing::ValuesIn (outputArrangements()),
                          rowName<ArrangementRow>);

//==============================================================================
// Track names from a host's channel context, through the SDK's own attribute
// list, which cuts a name of 128 characters or more to 128 without a
// terminator.
namespace
{
struct TrackNameRow
{
    const char* name;
    size_t length;
};

const TrackNameRow trackNames[] = {
    { "Short", 5 }, { "Of127", 127 }, { "Of128", 128 }, { "Of129", 129 }, { "Of200", 200 }, { "Of1000", 1000 },
};

std::u16string trackNameOf (size_t length)
{
    const std::u16string syllables = u"R\u00fclpser ";
    std::u16string name;

    while (name.size() < length)
        name += syllables[name.size() % syllables.size()];

    return name;
}

// The plug-in passes a name on to its processor on its own message thread,
// some time after the call: closing several tracks at once gives that thread
// several chances to come late.
constexpr int closingTracks = 8;

class TrackName : public HostBoundaryTable<TrackNameRow>
{
};
} // namespace

TEST_P (TrackName, IsTakenAndTheInstrumentStillPlays)
{
    tresult result = Steinberg::kInternalError;
    ASSERT_NO_THROW (result = plugin->setChannelContextInfos (trackNameOf (GetParam().length)));
    EXPECT_EQ (result, Steinberg::kResultOk);

    expectStillPlaysAndRoundTrips (*plugin);
}

// A host closing tracks may release each component first, then tell its
// controller the track's name and release that too.
TEST_P (TrackName, GivenToControllersThatOutliveTheirComponentsIsSurvived)
{
    std::vector<std::unique_ptr<Plugin>> closing;

    for (int track = 0; track < closingTracks; ++track)
    {
        closing.push_back (load());
        ASSERT_NE (closing.back(), nullptr);
        closing.back()->releaseComponent();
    }

    for (auto& track : closing)
    {
        tresult result = Steinberg::kInternalError;
        ASSERT_NO_THROW (result = track->setChannelContextInfos (trackNameOf (GetParam().length)));
        EXPECT_EQ (result, Steinberg::kResultOk);
        track.reset();
    }

    expectStillPlaysAndRoundTrips (*plugin);
}

INSTANTIATE_TEST_SUITE_P (Names, TrackName, ::testing::ValuesIn (trackNames), rowName<TrackNameRow>);
