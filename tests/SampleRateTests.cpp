// The sample rate and block size a host announces. Every rate from
// GorvandaProcessor::lowestSampleRate to highestSampleRate plays the
// instrument as it is meant to sound; any other value, whatever a host passes
// on, gives silence until it prepares again at a usable rate. The announced
// block size changes nothing at all.

#include "AllocationCounter.h"
#include "BurpTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

using namespace support;

namespace
{
constexpr double usableRates[] = { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0 };

static_assert (usableRates[0] == GorvandaProcessor::lowestSampleRate);
static_assert (usableRates[std::size (usableRates) - 1] == GorvandaProcessor::highestSampleRate);

struct HeldNote
{
    double frequency;
    double level;           // RMS of the analysed stretch
    bool finiteWithinOne;   // over the whole render
};

// Means of successive groups of samples: a gentle low-pass and a lower rate
// in one, which keeps the period search as short at 768 kHz as at 48 kHz.
analysis::Signal averagedDown (const analysis::Signal& x, int factor)
{
    analysis::Signal y;

    for (size_t start = 0; start + (size_t) factor <= x.size(); start += (size_t) factor)
    {
        double sum = 0.0;

        for (size_t i = start; i < start + (size_t) factor; ++i)
            sum += x[i];

        y.push_back ((float) (sum / factor));
    }

    return y;
}

// A steady, dry, held note, measured once its scoop has settled.
HeldNote playHeldNote (TestHost& host, int note)
{
    const double rate = host.sampleRate;
    const double expected = analysis::noteFrequency (note);
    const double settled = 0.7;
    const double analysed = std::max (0.25, 8.0 / expected);

    applySettings (host, dryAndQuiet + steadyTone + heldEndlessly);
    const auto rendered = host.render (analysis::toSamples (settled + analysed, rate), { noteOn (0, note, 0.9f) });
    const auto tone = analysis::monoSum (rendered, analysis::toSamples (settled, rate));

    const int factor = std::max (1, (int) std::lround (rate / 48000.0));
    const double analysisRate = rate / factor;
    const auto flattened = analysis::levelFlattened (averagedDown (tone, factor), (int) (2.0 * analysisRate / expected));

    return { analysis::fundamentalFrequency (flattened, analysisRate, expected / 2.2, expected * 2.2),
             analysis::rms (tone), allFiniteWithinOne (rendered) };
}

std::string describeRate (double rate)
{
    std::ostringstream text;
    text << rate << " Hz";
    return text.str();
}

struct UnusableStretch
{
    float loudest = 0.0f;
    long heapCalls = 0;
    bool emittedMidi = false;
};

// Plays at the processor as a host and a player would while its rate is
// unusable: note-ons, a held pedal, both wheels and on-screen clicks, in
// full blocks that arrive holding garbage and in empty blocks.
UnusableStretch playWhileUnusable (GorvandaProcessor& processor)
{
    juce::AudioBuffer<float> block (2, 512), empty (2, 0);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    UnusableStretch stretch;

    for (int round = 0; round < 24; ++round)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + round, 1.0f), round);
        midi.addEvent (juce::MidiMessage::noteOn (2 + round % 15, 90 - round, 0.5f), 100);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 4);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 5);
        processor.keyboardState.noteOn (1, 60 + round % 12, 1.0f);

        for (int c = 0; c < block.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.5f, block.getNumSamples());

        auto& buffer = round % 3 == 1 ? empty : block;

        {
            ScopedHeapCounter counter;
            processor.processBlock (buffer, midi);
            stretch.heapCalls += counter.allocations() + counter.frees();
        }

        stretch.loudest = std::max (stretch.loudest, peak (buffer));
        stretch.emittedMidi = stretch.emittedMidi || ! midi.isEmpty();
    }

    return stretch;
}

long heapCallsOfPreparing (GorvandaProcessor& processor, double rate)
{
    processor.setRateAndBufferSizeDetails (rate, 512);

    ScopedHeapCounter counter;
    processor.prepareToPlay (rate, 512);
    return counter.allocations() + counter.frees();
}
} // namespace

TEST (SampleRate, EveryUsableRatePlaysANoteInTune)
{
    struct RateCase
    {
        double rate;
        int note;
    };

    // Both ends of the range and the common rates between, bass notes and treble ones.
    const RateCase cases[] = { { 8000.0, 24 },  { 8000.0, 76 },  { 11025.0, 64 },  { 22050.0, 88 },
                               { 44100.0, 69 }, { 48000.0, 45 }, { 96000.0, 93 },  { 192000.0, 36 },
                               { 384000.0, 100 }, { 768000.0, 24 }, { 768000.0, 108 } };

    for (const auto& c : cases)
    {
        TestHost host (c.rate, 512);
        const auto heard = playHeldNote (host, c.note);
        const double expected = analysis::noteFrequency (c.note);
        const auto label = describeRate (c.rate) + ", note " + std::to_string (c.note);

        EXPECT_TRUE (heard.finiteWithinOne) << label;
        EXPECT_GT (heard.level, 0.004) << label; // the quiet settings, and at 768 kHz the DC blocker thins the lowest notes
        EXPECT_NEAR (analysis::centsBetween (heard.frequency, expected), 0.0, 3.0)
            << label << ": " << heard.frequency << " Hz instead of " << expected;
    }
}

TEST (SampleRate, TheCellarRingsOnAndTheLevelGlidesForTwentyMillisecondsAtEveryUsableRate)
{
    const Settings loudShortChord { { ParamIds::cellar, 1.0f }, { ParamIds::mode, 1.0f }, { ParamIds::length, 0.2f },
                                    { ParamIds::release, 0.01f }, { ParamIds::pressure, 1.0f } };

    // The lowest and the highest note too: both meet the model's limits at one end of the range.
    const std::vector<TimedMidi> chord { noteOn (0, 0), noteOn (0, 60), noteOn (0, 127) };
    const float quieter = juce::Decibels::decibelsToGain (-12.0f);

    for (const double rate : usableRates)
    {
        TestHost reference (rate, 512), ramped (rate, 512);

        for (auto* host : { &reference, &ramped })
            applySettings (*host, loudShortChord);

        const int lead = analysis::toSamples (0.1, rate);
        const auto before = reference.render (lead, chord);
        ASSERT_TRUE (isBitIdentical (ramped.render (lead, chord), before)) << rate << " Hz";

        ramped.setParameter (ParamIds::gain, -12.0f);
        const int rampLength = (int) std::floor (0.02 * rate);
        const auto unity = reference.render (2 * rampLength);
        const auto glided = ramped.render (2 * rampLength);
        int checkedDuring = 0, checkedAfter = 0;

        for (int i = 0; i < 2 * rampLength; ++i)
            for (int channel = 0; channel < 2; ++channel)
                if (usableForFactor (unity, channel, i))
                {
                    const float expected = 1.0f + (quieter - 1.0f) * (float) std::min (i + 1, rampLength) / (float) rampLength;
                    EXPECT_NEAR (appliedFactor (unity, glided, channel, i), expected, 2.0e-3f) << rate << " Hz, sample " << i;
                    ++(i < rampLength ? checkedDuring : checkedAfter);
                }

        EXPECT_GT (checkedDuring, 50) << rate << " Hz";
        EXPECT_GT (checkedAfter, 50) << rate << " Hz";

        // The notes end by their length and release at about 1.2 s; the cellar rings on.
        const auto rest = reference.render (analysis::toSamples (1.7, rate));
        const auto restStart = analysis::toSamples (1.5, rate) - lead - 2 * rampLength;
        EXPECT_GT (peak (rest, restStart, analysis::toSamples (0.2, rate)), 1.0e-4f) << rate << " Hz";

        for (const auto* rendered : { &before, &unity, &glided, &rest })
            EXPECT_TRUE (allFiniteWithinOne (*rendered)) << rate << " Hz";
    }
}

TEST (SampleRate, AnUnusableRateSilencesTheInstrumentUntilAUsableOneArrives)
{
    const double unusableRates[] = { 0.0, -0.0, -48000.0, 1.0, 100.0, 196.0, 7999.0,
                                     std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(), 768001.0, 1.3e6, 1.0e300,
                                     std::numeric_limits<double>::denorm_min() };

    // "Einmalig" and the longest length: a note that had started, or had not
    // been stopped, would still be sounding after the usable prepare.
    const Settings notesThatPlayOn { { ParamIds::mode, 1.0f }, { ParamIds::length, 8.0f } };

    for (const double rate : unusableRates)
    {
        for (const bool wasPlaying : { true, false })
        {
            const auto label = describeRate (rate) + (wasPlaying ? " while playing" : " as the first rate");
            TestHost host (48000.0, 512, 2, wasPlaying ? TestHost::Start::prepared : TestHost::Start::unprepared);
            applySettings (host, dryAndQuiet + notesThatPlayOn);

            if (wasPlaying)
            {
                host.processor.keyboardState.noteOn (1, 55, 1.0f);
                ASSERT_GT (peak (host.render (4800, { noteOn (0, 48), controller (10, 64, 127) })), 0.0f) << label;
            }
            else
            {
                const auto beforeAnyPrepare = playWhileUnusable (host.processor);
                EXPECT_EQ (beforeAnyPrepare.loudest, 0.0f) << label;
                EXPECT_EQ (beforeAnyPrepare.heapCalls, 0) << label;
            }

            EXPECT_EQ (heapCallsOfPreparing (host.processor, rate), 0) << label;

            const auto unusable = playWhileUnusable (host.processor);
            EXPECT_EQ (unusable.loudest, 0.0f) << label;
            EXPECT_EQ (unusable.heapCalls, 0) << label;
            EXPECT_FALSE (unusable.emittedMidi) << label;

            const long heapCallsBack = heapCallsOfPreparing (host.processor, 48000.0);

            if (wasPlaying)
            {
                EXPECT_EQ (heapCallsBack, 0) << label << ": back at the rate it had before";
            }

            EXPECT_EQ (peak (host.render (analysis::toSamples (0.5, 48000.0))), 0.0f)
                << label << ": nothing from before or from the unusable stretch may sound";

            const auto heard = playHeldNote (host, 69);
            EXPECT_TRUE (heard.finiteWithinOne) << label;
            EXPECT_GT (heard.level, 0.01) << label;
            EXPECT_NEAR (analysis::centsBetween (heard.frequency, 440.0), 0.0, 3.0) << label;
        }
    }
}

TEST (BlockSize, WhateverSizeTheHostAnnouncesTheSamplesStayTheSame)
{
    const std::vector<TimedMidi> melody { noteOn (0, 48), noteOn (300, 60, 0.6f), controller (4000, 1, 90),
                                          noteOff (5000, 48), noteOn (9000, 67), pitchWheel (15000, 12000) };

    // Blocks of 700 samples whatever was announced: hosts do not always keep to it.
    const auto renderAnnouncing = [&] (int announced)
    {
        TestHost host (48000.0, 512);
        host.processor.setRateAndBufferSizeDetails (48000.0, announced);
        host.processor.prepareToPlay (48000.0, announced);
        return host.render (analysis::toSamples (0.5, 48000.0), melody, 700);
    };

    const auto expected = renderAnnouncing (512);
    ASSERT_GT (peak (expected), 0.05f);

    for (const int announced : { INT_MIN, -1, 0, 1, INT_MAX })
        EXPECT_TRUE (isBitIdentical (renderAnnouncing (announced), expected)) << "announced " << announced;
}
