// How long a note lasts: play modes, length, release, and the events that end
// a note early or not at all.

#include "BurpTestSupport.h"
#include "BurpVoice.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace support;

namespace
{
constexpr double rate = 48000.0;

// When a released note falls silent: its level drops from full by a factor of
// 10^4 (the end of the note) with a time constant of a third of the release
// setting, at least 5 ms after a key release and 100 ms after the length ran out.
double silentAfter (double releaseStart, float releaseSetting, bool endedByLength)
{
    const double timeConstant = std::max ((double) releaseSetting / 3.0, endedByLength ? 0.1 : 0.005);
    return releaseStart + timeConstant * std::log (1.0e4);
}

double secondsUntilSilent (const juce::AudioBuffer<float>& rendered)
{
    return (analysis::lastNonZeroSample (rendered) + 1) / rate;
}

std::vector<TimedMidi> atSeconds (std::initializer_list<std::pair<double, juce::MidiMessage>> events)
{
    std::vector<TimedMidi> timed;

    for (const auto& [seconds, message] : events)
        timed.push_back ({ analysis::toSamples (seconds, rate), message });

    return timed;
}

const auto on60 = juce::MidiMessage::noteOn (1, 60, 0.9f);
const auto off60 = juce::MidiMessage::noteOff (1, 60);
const auto allNotesOff = juce::MidiMessage::allNotesOff (1);
} // namespace

TEST (NoteLife, EachPlayModeEndsANoteWhenItShould)
{
    struct LifeCase
    {
        const char* what;
        float mode, length, release;
        std::vector<TimedMidi> events;
        double expectedEnd;
    };

    const LifeCase cases[] = {
        { "Halten: the key release starts the release", 0.0f, 2.5f, 0.3f,
          atSeconds ({ { 0.0, on60 }, { 0.5, off60 } }), silentAfter (0.5, 0.3f, false) },
        { "Halten: the length runs out before the key is let go", 0.0f, 0.5f, 0.3f,
          atSeconds ({ { 0.0, on60 }, { 3.0, off60 } }), silentAfter (0.5, 0.3f, true) },
        { "Halten: the shortest release after a key release", 0.0f, 1.0f, 0.01f,
          atSeconds ({ { 0.0, on60 }, { 0.4, off60 } }), silentAfter (0.4, 0.01f, false) },
        { "Halten: the shortest release after the length ran out", 0.0f, 1.0f, 0.01f,
          atSeconds ({ { 0.0, on60 } }), silentAfter (1.0, 0.01f, true) },
        { "Halten: a long release", 0.0f, 3.0f, 1.5f,
          atSeconds ({ { 0.0, on60 }, { 0.5, off60 } }), silentAfter (0.5, 1.5f, false) },
        { "Halten: all-notes-off releases like a key", 0.0f, 2.5f, 0.3f,
          atSeconds ({ { 0.0, on60 }, { 0.5, allNotesOff } }), silentAfter (0.5, 0.3f, false) },
        { "Halten: endlos lasts until the key is let go", 0.0f, 8.0f, 0.2f,
          atSeconds ({ { 0.0, on60 }, { 9.0, off60 } }), silentAfter (9.0, 0.2f, false) },
        { "Einmalig: the key release is ignored", 1.0f, 1.0f, 0.3f,
          atSeconds ({ { 0.0, on60 }, { 0.1, off60 } }), silentAfter (1.0, 0.3f, true) },
        { "Einmalig: all-notes-off is ignored", 1.0f, 1.0f, 0.3f,
          atSeconds ({ { 0.0, on60 }, { 0.2, allNotesOff } }), silentAfter (1.0, 0.3f, true) },
        { "Einmalig: the longest length is 8 s, not endless", 1.0f, 8.0f, 0.2f,
          atSeconds ({ { 0.0, on60 }, { 0.5, off60 } }), silentAfter (8.0, 0.2f, true) },
        { "Einmalig: a second stroke plays its own full length", 1.0f, 1.0f, 0.3f,
          atSeconds ({ { 0.0, on60 }, { 0.05, off60 }, { 0.5, on60 }, { 0.55, off60 } }), silentAfter (1.5, 0.3f, true) },
    };

    for (const auto& c : cases)
    {
        TestHost host (rate, 512);
        applySettings (host, { { ParamIds::cellar, 0.0f }, { ParamIds::mode, c.mode },
                               { ParamIds::length, c.length }, { ParamIds::release, c.release } });

        const auto rendered = host.render (analysis::toSamples (c.expectedEnd + 0.5, rate), c.events);

        // Within 2 ms (the control rate is 1/3 ms) plus the rounding of a long decay.
        const double tolerance = 0.002 + 0.001 * c.expectedEnd;
        EXPECT_NEAR (secondsUntilSilent (rendered), c.expectedEnd, tolerance) << c.what;
    }
}

TEST (NoteLife, ANoteKeepsThePlayModeItStartedWith)
{
    struct ModeCase
    {
        float modeAtNoteOn, modeAtNoteOff;
        double expectedEnd;
    };

    // Note-on at 0, the mode switched at 0.2 s, the key let go at 0.4 s.
    const ModeCase cases[] = {
        { 1.0f, 0.0f, silentAfter (1.0, 0.3f, true) },   // started "Einmalig": plays its length
        { 0.0f, 1.0f, silentAfter (0.4, 0.3f, false) },  // started "Halten": the key release counts
    };

    for (const auto& c : cases)
    {
        TestHost host (rate, 480);
        applySettings (host, { { ParamIds::cellar, 0.0f }, { ParamIds::mode, c.modeAtNoteOn },
                               { ParamIds::length, 1.0f }, { ParamIds::release, 0.3f } });

        const int switchAt = analysis::toSamples (0.2, rate);
        const auto before = host.render (switchAt, { noteOn (0, 60) });
        host.setParameter (ParamIds::mode, c.modeAtNoteOff);
        const auto after = host.render (analysis::toSamples (2.5, rate), { noteOff (analysis::toSamples (0.2, rate), 60) });

        EXPECT_GT (peak (before), 0.0f);
        EXPECT_NEAR ((switchAt + analysis::lastNonZeroSample (after) + 1) / rate, c.expectedEnd, 0.003)
            << "started with mode " << c.modeAtNoteOn;
    }
}

TEST (NoteLife, ASampleRateChangeStopsEveryVoiceAndNewNotesPlayInTune)
{
    struct RateCase
    {
        double newRate;
        bool keepsSounding;
    };

    // "Einmalig" notes ignore the release the processor sends with every prepare,
    // so only the rate change itself can stop them.
    for (const auto& c : { RateCase { 48000.0, true }, RateCase { 44100.0, false }, RateCase { 96000.0, false } })
    {
        TestHost host (rate, 512);
        applySettings (host, dryAndQuiet + steadyTone + Settings { { ParamIds::mode, 1.0f }, { ParamIds::length, 8.0f } });

        std::vector<TimedMidi> chord;

        for (int note : { 48, 55, 60, 64, 67 })
            chord.push_back (noteOn (0, note));

        host.render (analysis::toSamples (0.5, rate), chord);
        host.processor.prepareToPlay (c.newRate, 512);

        const auto after = host.render (analysis::toSamples (0.5, c.newRate));
        EXPECT_EQ (peak (after) > 0.0f, c.keepsSounding) << c.newRate << " Hz";

        if (! c.keepsSounding)
        {
            const auto note = host.render (analysis::toSamples (1.0, c.newRate), { noteOn (0, 69) });
            const auto tone = analysis::monoSum (note, analysis::toSamples (0.7, c.newRate));
            const double measured = analysis::fundamentalFrequency (tone, c.newRate, 200.0, 1000.0);
            EXPECT_NEAR (analysis::centsBetween (measured, 440.0), 0.0, 1.0) << c.newRate << " Hz";
        }
    }
}

TEST (NoteLife, ANoteBeforeAnySampleRateIsKnownStaysSilent)
{
    BurpParams params;
    BurpSynthesiser synth;
    synth.addBurpVoices (params);

    // No prepare yet: the synthesiser and its voices have no sample rate.
    synth.noteOn (1, 60, 1.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();

    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        auto* voice = synth.getVoice (i);
        EXPECT_FALSE (voice->isVoiceActive()) << "voice " << i;
        voice->renderNextBlock (buffer, 0, buffer.getNumSamples());
    }

    EXPECT_EQ (peak (buffer), 0.0f);

    // Once the rate arrives, nothing of that note is left, and new notes sound.
    synth.setCurrentPlaybackSampleRate (48000.0);
    synth.renderNextBlock (buffer, {}, 0, buffer.getNumSamples());
    EXPECT_EQ (peak (buffer), 0.0f);

    synth.noteOn (1, 60, 1.0f);
    synth.renderNextBlock (buffer, {}, 0, buffer.getNumSamples());
    EXPECT_GT (peak (buffer), 0.0f);
    EXPECT_TRUE (std::isfinite (buffer.getRMSLevel (0, 0, buffer.getNumSamples())));
}
