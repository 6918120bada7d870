/*
 * Loads the built VST3 bundle afresh for each test through the HostBoundary fixture, under a
 * watchdog thread that ends the process if the test overruns. Parameters are found by their
 * published titles or by group, read or set as normalized values, and checked to be finite within
 * 0..1, as are output samples. startPlaying must come before process calls, and stopPlaying undoes
 * it in reverse order. The fixture creates the watchdog before loading and removes it after
 * unloading, so both are covered by the limit.
 */
#pragma once

// What the tests that host the built VST3 bundle through the bare VST3
// interfaces share: a fresh instance per test under a deadline, the published
// parameters by group, and the checks a host would make of values and sound.

#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace HostBoundarySupport
{
using RawVst3::Bytes;
using RawVst3::ParameterPoint;
using RawVst3::Plugin;
using Steinberg::Vst::ParamID;

// bypassValue reports nan when the plugin publishes no bypass parameter.
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

// Any single test; a host call that never comes back ends the program here
// instead of freezing the whole run.
inline constexpr std::chrono::seconds wholeTestLimit { 120 };

// Default block length for startPlaying's maximum and for playNote.
inline constexpr int blockSize = 512;


// UTF-8 titles, in the order in which instrumentParameters returns their IDs.
inline const char* const instrumentTitles[] = {
    "Typ", "Spiel", "Druck", "L\xc3\xa4nge", "Rauheit", "Kohlens\xc3\xa4ure",
    "Vokal", "Aufrei\xc3\x9f\x65n", "Kehle", "Ausklang", "Keller", "Lautst\xc3\xa4rke",
};

// The same bytes as the last instrument title.
inline const char* const gainTitle = "Lautst\xc3\xa4rke";
inline const char* const midiControllerTitlePrefix = "MIDI CC ";

//==============================================================================
// Ends the program when a host call does not return in time. The call stays
// on the test's own thread, the host's message thread.
class Deadline
{
public:
    // The thread starts in the initializer list. name, lock, wake and done are declared before
    // watcher, so they already exist when watch runs.
    Deadline (std::string callName, std::chrono::seconds limit)
        : name (std::move (callName)), watcher ([this, limit] { watch (limit); })
    {
    }

    // done is set under the lock so the waiting predicate sees it; join then waits for the watcher
    // to leave.
    ~Deadline()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            done = true;
        }

        wake.notify_one();
        watcher.join();
    }

    // Not copyable, because the thread holds this object's address.
    Deadline (const Deadline&) = delete;
    Deadline& operator= (const Deadline&) = delete;

private:
    // wait_for with the predicate ignores spurious wakeups and returns true only if done was set
    // in time. Otherwise _Exit ends the process without destructors or exit handlers, so a call
    // hung on the test thread cannot hold up the exit.
    void watch (std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> guard (lock);

        if (wake.wait_for (guard, limit, [this] { return done; }))
            return;

        std::fprintf (stderr, "FAILED: %s did not return within %lld s: the host is frozen\n",
                      name.c_str(), (long long) limit.count());
        std::fflush (stderr);
        std::_Exit (EXIT_FAILURE);
    }

    const std::string name;
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    std::thread watcher;
};


//==============================================================================
inline std::u16string utf16 (const std::string& utf8)
{
    // The zero-terminated UTF-16 text is copied up to its terminator.
    const auto text = juce::String::fromUTF8 (utf8.c_str());
    const auto* chars = reinterpret_cast<const char16_t*> (text.toUTF16().getAddress());
    return std::u16string (chars);
}

inline bool isMidiControllerParameter (const RawVst3::PublishedParameter& parameter)
{
    // rfind from position 0 only matches a prefix at the very start of the title.
    return parameter.title.rfind (midiControllerTitlePrefix, 0) == 0;
}

enum class Group { instrument, bypass, midiControllers };

inline const char* nameOf (Group group)
{
    switch (group)
    {
        case Group::instrument:      return "Instrument";
        case Group::bypass:          return "Bypass";
        case Group::midiControllers: return "MidiControllers";
    }

    // Reached only for a value outside the three enumerators.
    return "";
}

// Titles the plugin does not publish are skipped, so the list may be shorter than
// instrumentTitles.
inline std::vector<ParamID> instrumentParameters (const Plugin& plugin)
{
    std::vector<ParamID> ids;

    for (const auto* title : instrumentTitles)
        if (const auto id = plugin.findParameter (title))
            ids.push_back (*id);

    return ids;
}

inline std::vector<ParamID> parametersOf (const Plugin& plugin, Group group)
{
    std::vector<ParamID> ids;

    switch (group)
    {
        case Group::instrument:
            return instrumentParameters (plugin);

        case Group::bypass:
            if (const auto id = plugin.bypassParameter())
                ids.push_back (*id);
            break;

        case Group::midiControllers:
            for (const auto& parameter : plugin.parameters())
                if (isMidiControllerParameter (parameter))
                    ids.push_back (parameter.id);
            break;
    }

    return ids;
}

inline std::map<ParamID, double> instrumentValues (Plugin& plugin)
{
    std::map<ParamID, double> values;

    for (const auto id : instrumentParameters (plugin))
        values[id] = plugin.getParamNormalized (id);

    return values;
}

inline double bypassValue (Plugin& plugin)
{
    const auto id = plugin.bypassParameter();
    return id ? plugin.getParamNormalized (*id) : nan;
}

// False if the title is unknown, the plugin cannot parse the text, or setting the parsed value
// fails.
inline bool setByText (Plugin& plugin, const char* title, const char* text)
{
    const auto id = plugin.findParameter (title);
    double value = -1.0;

    if (! id || plugin.getParamValueByString (*id, utf16 (text).c_str(), value) != Steinberg::kResultOk)
        return false;

    return plugin.setParamNormalized (*id, value) == Steinberg::kResultOk;
}

// Covers every published parameter, including bypass and the MIDI controller ones.
inline ::testing::AssertionResult everyPublishedValueIsFiniteWithinUnit (Plugin& plugin)
{
    for (const auto& parameter : plugin.parameters())
    {
        const auto value = plugin.getParamNormalized (parameter.id);

        if (! std::isfinite (value) || value < 0.0 || value > 1.0)
            return ::testing::AssertionFailure() << "\"" << parameter.title << "\" reads " << value;
    }

    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult valuesAre (Plugin& plugin, const std::map<ParamID, double>& expected)
{
    for (const auto& [id, value] : expected)
    {
        const auto actual = plugin.getParamNormalized (id);

        // The negated comparison also fails when the reading is NaN.
        if (! (std::abs (actual - value) <= 1.0e-6))
            return ::testing::AssertionFailure() << "parameter " << id << " reads " << actual << " instead of " << value;
    }

    return ::testing::AssertionSuccess();
}

//==============================================================================
inline ::testing::AssertionResult outputIsFiniteWithinUnit (const Plugin& plugin)
{
    // Reports only the first NaN, infinity or sample beyond ±1.
    for (int channel = 0; channel < plugin.numOutputChannels(); ++channel)
    {
        const auto& samples = plugin.outputChannel (channel);

        for (size_t i = 0; i < samples.size(); ++i)
            if (! std::isfinite (samples[i]) || std::abs (samples[i]) > 1.0f)
                return ::testing::AssertionFailure() << "sample " << i << " of channel " << channel << " is " << samples[i];
    }

    return ::testing::AssertionSuccess();
}

inline float outputPeak (const Plugin& plugin)
{
    float peak = 0.0f;

    for (int channel = 0; channel < plugin.numOutputChannels(); ++channel)
        for (const auto sample : plugin.outputChannel (channel))
            peak = std::max (peak, std::abs (sample));

    return peak;
}

// setupProcessing, then setActive, then setProcessing; stopPlaying undoes the last two in reverse.
inline void startPlaying (Plugin& plugin, double sampleRate, Steinberg::int32 maxBlock = blockSize)
{
    plugin.setupProcessing (sampleRate, maxBlock);
    plugin.setActive (true);
    plugin.setProcessing (true);
}

inline void stopPlaying (Plugin& plugin)
{
    plugin.setProcessing (false);
    plugin.setActive (false);
}

// Plays a held note for a number of blocks; the loudest sample, or -1 once a
// block is not finite within -1..1 (which the test has then reported).
inline float playNote (Plugin& plugin, int numBlocks, Steinberg::int32 numSamples = blockSize)
{
    // Note 57 at full velocity starts in block 0 and is never released, so later blocks carry no
    // events.
    float peak = 0.0f;

    for (int block = 0; block < numBlocks; ++block)
    {
        std::vector<Steinberg::Vst::Event> events;

        if (block == 0)
            events.push_back (RawVst3::noteOnEvent (57, 1.0f));

        plugin.process (numSamples, {}, events);
        const auto output = outputIsFiniteWithinUnit (plugin);
        EXPECT_TRUE (output) << "block " << block;

        if (! output)
            return -1.0f;

        peak = std::max (peak, outputPeak (plugin));
    }

    return peak;
}

//==============================================================================
// Every test gets a fresh instance, and a limit on how long it may take.
class HostBoundary : public ::testing::Test
{
protected:
    // The deadline starts before loading, so a hanging load is caught too; if loading fails,
    // ASSERT_NE ends SetUp and the test body is skipped.
    void SetUp() override
    {
        deadline = std::make_unique<Deadline> ("the test", wholeTestLimit);
        plugin = load();
        ASSERT_NE (plugin, nullptr);
    }

    // The plugin goes first, so unloading still runs under the deadline.
    void TearDown() override
    {
        plugin.reset();
        deadline.reset();
    }

    // A throwing Plugin constructor becomes a test failure and a null plugin.
    static std::unique_ptr<Plugin> load()
    {
        try
        {
            return std::make_unique<Plugin> (GORVANDA_VST3_BINARY);
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << e.what();
            return nullptr;
        }
    }

    std::unique_ptr<Deadline> deadline;
    std::unique_ptr<Plugin> plugin;
};

// Table-driven tests with one Row per case, sharing HostBoundary's fresh instance and limit.
template <typename Row>
class HostBoundaryTable : public HostBoundary, public ::testing::WithParamInterface<Row>
{
};
} // namespace HostBoundarySupport
