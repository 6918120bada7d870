// The instrument as a host relies on it: the same samples however the audio
// is cut into blocks, and, whatever is played and set, finite output within
// -1..1 without a single heap call on the audio thread.

#include "AllocationCounter.h"
#include "BurpTestSupport.h"
#include "BurpVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace support;

namespace
{
// A melody with chords, overlapping strokes, more notes than voices, wheel
// moves and an all-notes-off. Events lie at least 32 samples apart (the
// synthesiser may move closer ones within a block) and there is no mod wheel
// (its last message in a block sets the whole block).
std::vector<TimedMidi> busyMelody (double rate, int numNotes)
{
    // A fixed seed makes every call with the same rate and count return the same events, which the
    // comparisons between separate hosts depend on.
    std::mt19937 random (7);
    std::vector<TimedMidi> events;
    int at = 0;

    for (int i = 0; i < numNotes; ++i)
    {
        // Note numbers run from 24 to 107; velocities from 0.2 to 0.992 in steps of 0.008.
        const int note = 24 + (int) (random() % 84);
        const float velocity = 0.2f + 0.8f * (float) (random() % 100) / 100.0f;
        events.push_back (noteOn (at, note, velocity));
        // Each note lasts 40 samples plus up to 0.3 s; at 44100 Hz that is random() % 13230. The
        // next onset comes only 32 samples plus up to 0.03 s later, so notes overlap and outnumber
        // the voices.
        events.push_back (noteOff (at + 40 + (int) (random() % (unsigned) (rate * 0.3)), note));

        // A pitch-wheel move over the full 14-bit range follows the notes with i = 4, 13, 22 and
        // so on, 32 samples after the onset.
        if (i % 9 == 4)
            events.push_back (pitchWheel (at + 32, (int) (random() % 16384)));

        at += 32 + (int) (random() % (unsigned) (rate * 0.03));
    }

    // Controller 123 is the MIDI all-notes-off message, sent after the last onset.
    events.push_back (controller (at + 64, 123, 0));
    // The note-offs and wheel moves were pushed out of time order, and the spacing pass below
    // needs a sorted list.
    std::sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });

    // Keep every event at least 32 samples after the one before it.
    for (size_t i = 1; i < events.size(); ++i)
        events[i].sample = std::max (events[i].sample, events[i - 1].sample + 32);

    return events;
}

// Renders in host blocks of changing sizes, as some hosts do.
juce::AudioBuffer<float> renderInSlices (TestHost& host, int numSamples, const std::vector<TimedMidi>& events,
                                         const std::vector<int>& sliceSizes)
{
    juce::AudioBuffer<float> output (host.numChannels, numSamples);
    size_t nextSlice = 0;

    for (int start = 0; start < numSamples;)
    {
        // The slice sizes are used in turn and repeat, and the last slice is cut to what is left.
        // For example, 0.9 s at 44100 Hz is 39690 samples.
        const int length = std::min (sliceSizes[nextSlice++ % sliceSizes.size()], numSamples - start);
        std::vector<TimedMidi> local;

        // Each slice gets only its own events, with times made relative to the slice start.
        for (const auto& event : events)
            if (event.sample >= start && event.sample < start + length)
                local.push_back ({ event.sample - start, event.message });

        // The block size equals the slice length, so each slice reaches the processor as one
        // block.
        const auto slice = host.render (length, local, length);

        for (int c = 0; c < host.numChannels; ++c)
            output.copyFrom (c, start, slice, c, 0, length);

        start += length;
    }

    return output;
}

// These settings are chosen to be clearly audible; the test asserts a peak above 0.1 so that
// silence cannot match silence.
const Settings busyButAudible { { ParamIds::mode, 1.0f }, { ParamIds::length, 1.5f }, { ParamIds::fizz, 0.8f },
                                { ParamIds::roughness, 0.7f }, { ParamIds::type, 2.0f } };
} // namespace

TEST (Robustness, BlockSizeAndHostSlicingDoNotChangeASingleSample)
{
    struct RateCase
    {
        double rate;
        std::vector<int> blockSizes;
    };

    // The sizes lie on either side of 32, the minimum event spacing, and reach up to the 4096 each
    // host is prepared for.
    const RateCase cases[] = { { 44100.0, { 1, 7, 31, 32, 33, 100, 511, 4096 } }, { 96000.0, { 1, 33, 4096 } } };

    for (const auto& [rate, blockSizes] : cases)
    {
        const int length = analysis::toSamples (0.9, rate);
        const auto events = busyMelody (rate, 40);

        // The reference renders in blocks of 512; every other render must match it bit for bit.
        TestHost reference (rate, 4096);
        applySettings (reference, busyButAudible);
        const auto expected = reference.render (length, events, 512);
        ASSERT_GT (peak (expected), 0.1f);

        for (const int blockSize : blockSizes)
        {
            TestHost host (rate, 4096);
            applySettings (host, busyButAudible);
            EXPECT_TRUE (isBitIdentical (host.render (length, events, blockSize), expected))
                << "blocks of " << blockSize << " at " << rate << " Hz";
        }

        TestHost sliced (rate, 4096);
        applySettings (sliced, busyButAudible);
        // Changing slice sizes, including single samples and slices as large as the prepared
        // maximum, must also reproduce the reference.
        EXPECT_TRUE (isBitIdentical (renderInSlices (sliced, length, events, { 1, 300, 17, 4096, 64, 2, 999 }), expected))
            << "changing slices at " << rate << " Hz";
    }
}

TEST (Robustness, TwoFreshInstancesRenderTheSameSamples)
{
    const double rate = 48000.0;
    const auto events = busyMelody (rate, 60);
    std::array<juce::AudioBuffer<float>, 2> renders;

    for (auto& rendered : renders)
    {
        // Each pass builds a fresh host, so any state kept between instances would show up as a
        // difference.
        TestHost host (rate, 512);
        applySettings (host, busyButAudible);
        rendered = host.render (analysis::toSamples (2.0, rate), events);

        // Parameters and the mod wheel moved between blocks count too.
        applySettings (host, { { ParamIds::type, 3.0f }, { ParamIds::throat, -1.0f }, { ParamIds::vowel, 1.0f } });
        // The mod wheel is set to 100 at sample 0, then note 50 starts at sample 64.
        const auto more = host.render (analysis::toSamples (2.0, rate), { controller (0, 1, 100), noteOn (64, 50) });
        // keepExisting is true, so the first 2 s are kept and the second render is copied in after
        // them.
        rendered.setSize (2, rendered.getNumSamples() + more.getNumSamples(), true);

        for (int c = 0; c < 2; ++c)
            rendered.copyFrom (c, analysis::toSamples (2.0, rate), more, c, 0, more.getNumSamples());
    }

    EXPECT_GT (peak (renders[0]), 0.1f);
    EXPECT_TRUE (isBitIdentical (renders[0], renders[1]));
}

TEST (Robustness, ExtremeSettingsAndHeavyPlayingStayFiniteBoundedAndAllocationFree)
{
    struct Extreme
    {
        const char* what;
        Settings settings;
    };

    // Sets every parameter to its low or its high end at once, with the type and mode given.
    const auto everything = [] (bool high, float type, float mode)
    {
        const auto pick = [high] (float low, float top) { return high ? top : low; };
        return Settings { { ParamIds::type, type }, { ParamIds::mode, mode },
                          { ParamIds::pressure, pick (0.0f, 1.0f) }, { ParamIds::length, pick (0.2f, 8.0f) },
                          { ParamIds::roughness, pick (0.0f, 1.0f) }, { ParamIds::fizz, pick (0.0f, 1.0f) },
                          { ParamIds::vowel, pick (0.0f, 1.0f) }, { ParamIds::opening, pick (0.0f, 1.0f) },
                          { ParamIds::throat, pick (-1.0f, 1.0f) }, { ParamIds::release, pick (0.01f, 2.0f) },
                          { ParamIds::cellar, pick (0.0f, 1.0f) }, { ParamIds::gain, pick (-24.0f, 6.0f) } };
    };

    const double rates[] = { 22050.0, 44100.0, 96000.0, 192000.0 };
    const int blockSizes[] = { 1, 37, 512, 4096 };
    int combination = 0;

    for (const bool high : { true, false })
    {
        for (int type = 0; type < 4; ++type)
        {
            for (const float mode : { 0.0f, 1.0f })
            {
                // The rate changes every step and the block size every second step. For example,
                // combination 5 gives 44100 Hz with blocks of 512.
                const double rate = rates[combination % 4];
                const int blockSize = blockSizes[(combination / 2) % 4];
                ++combination;

                TestHost host (rate, 4096);
                applySettings (host, everything (high, (float) type, mode));

                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                midi.ensureSize (2048);
                // The seed is taken after the increment, so it runs from 1 to 16: a different seed
                // for each case, yet repeatable.
                std::mt19937 random ((unsigned) combination);
                long heapCalls = 0;
                bool finite = true, bounded = true, normal = true;

                // About 0.6 s of audio is played; because whole blocks are added, the last one may
                // run past that mark.
                for (int done = 0; done < (int) (rate * 0.6); done += blockSize)
                {
                    // Loud notes, many more than voices, on every note number;
                    // wheels at their ends; pedals; all-notes-off now and then.
                    midi.clear();

                    // One event slot every 32 samples: blocks of 1 get a slot at 0 only, and
                    // blocks of 37 get slots at 0 and 32.
                    for (int position = 0; position < blockSize; position += 32)
                    {
                        const auto dice = random() % 100;
                        const int note = (int) (random() % 128);

                        // Per slot: 30% note-on at velocity 127 on any of 16 channels, 15%
                        // note-off, 5% pitch wheel at an end, 5% mod wheel, 2% sustain pedal, 1%
                        // all-notes-off, otherwise nothing.
                        if (dice < 30)
                            midi.addEvent (juce::MidiMessage::noteOn (1 + (int) (random() % 16), note, (juce::uint8) 127), position);
                        else if (dice < 45)
                            midi.addEvent (juce::MidiMessage::noteOff (1, note), position);
                        else if (dice < 50)
                            midi.addEvent (juce::MidiMessage::pitchWheel (1, random() % 2 == 0 ? 0 : 16383), position);
                        else if (dice < 55)
                            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random() % 2 == 0 ? 0 : 127), position);
                        else if (dice < 57)
                            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, random() % 2 == 0 ? 0 : 127), position);
                        else if (dice < 58)
                            midi.addEvent (juce::MidiMessage::allNotesOff (1), position);
                    }

                    {
                        // The counter covers only processBlock, so building events and checking
                        // samples are not counted.
                        ScopedHeapCounter counter;
                        host.processor.processBlock (buffer, midi);
                        heapCalls += counter.allocations() + counter.frees();
                    }

                    for (int c = 0; c < 2; ++c)
                    {
                        for (int i = 0; i < blockSize; ++i)
                        {
                            const float sample = buffer.getSample (c, i);
                            finite = finite && std::isfinite (sample);
                            bounded = bounded && std::abs (sample) <= 1.0f;
                            // Subnormal samples fail the test too, not just infinities and NaN.
                            normal = normal && std::fpclassify (sample) != FP_SUBNORMAL;
                        }
                    }
                }

                const auto label = juce::String (high ? "highest" : "lowest") + " settings, " + typeNames[type]
                                 + (mode > 0.5f ? ", Einmalig, " : ", Halten, ") + juce::String (rate) + " Hz, blocks of "
                                 + juce::String (blockSize);
                EXPECT_TRUE (finite) << label;
                EXPECT_TRUE (bounded) << label;
                EXPECT_TRUE (normal) << label;
                EXPECT_EQ (heapCalls, 0) << label;
            }
        }
    }
}

namespace
{
// Asks both the framework's and our voice stealer for their pick.
class StealInspector : public BurpSynthesiser
{
public:
    // findVoiceToSteal here is the BurpSynthesiser override, while the Synthesiser:: qualification
    // below calls the framework's own version. Both are asked about sound 0 on channel 1.
    juce::SynthesiserVoice* oursFor (int note) const { return findVoiceToSteal (getSound (0).get(), 1, note); }
    juce::SynthesiserVoice* frameworksFor (int note) const { return Synthesiser::findVoiceToSteal (getSound (0).get(), 1, note); }

    // The two stealers are compared only in this state, when every voice is busy.
    bool allVoicesBusy() const
    {
        for (int i = 0; i < getNumVoices(); ++i)
            if (! getVoice (i)->isVoiceActive())
                return false;

        return true;
    }
};
} // namespace

TEST (Robustness, StealsTheSameVoiceAsTheFrameworkWithoutTouchingTheHeap)
{
    for (const bool oneShot : { false, true })
    {
        BurpParams params;
        params.oneShot = oneShot;
        // The longest length keeps notes sounding, so the voices fill up often.
        params.length = 8.0f;

        StealInspector synth;
        synth.addBurpVoices (params);
        synth.setCurrentPlaybackSampleRate (48000.0);

        std::mt19937 random (oneShot ? 11u : 5u);
        int comparisons = 0;

        for (int step = 0; step < 3000; ++step)
        {
            const auto dice = random() % 100;
            const int note = 30 + (int) (random() % 60);

            // 55% note-on, 35% note-off allowing a tail-off, 10% sustain pedal down or up.
            if (dice < 55)
                synth.noteOn (1, note, 0.8f);
            else if (dice < 90)
                synth.noteOff (1, note, 0.0f, true);
            else
                synth.handleSustainPedal (1, random() % 2 == 0);

            if (! synth.allVoicesBusy())
                continue;

            // Targets are the note just played, the range ends 30 and 89, the middle note 60, and
            // any MIDI note.
            for (int target : { note, 30, 60, 89, (int) (random() % 128) })
            {
                juce::SynthesiserVoice* ours = nullptr;

                {
                    // Only our stealer is counted; the framework's pick is taken outside the
                    // counter.
                    ScopedHeapCounter counter;
                    ours = synth.oursFor (target);
                    EXPECT_EQ (counter.allocations() + counter.frees(), 0);
                }

                // ASSERT ends this mode at the first mismatch and reports the step and note.
                ASSERT_EQ (ours, synth.frameworksFor (target)) << "step " << step << ", note " << target;
                ++comparisons;
            }
        }

        // More than 1000 comparisons shows that the random playing really reached the
        // all-voices-busy state often.
        EXPECT_GT (comparisons, 1000) << (oneShot ? "Einmalig" : "Halten");
    }
}
