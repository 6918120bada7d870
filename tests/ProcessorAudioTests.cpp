// What a listener hears from the processor around the voices: the output
// level and its ramp, the soft clipper, the cellar reverb, the modulation
// wheel, the on-screen keyboard, and what happens on prepareToPlay.

#include "AllocationCounter.h"
#include "BurpTestSupport.h"

#include <gtest/gtest.h>

using support::allFiniteWithinOne;
using support::appliedFactor;
using support::isBitIdentical;
using support::peak;
using support::usableForFactor;

TEST (OutputLevel, RampsLinearlyOverTwentyMillisecondsAndRestartsFromWhereItIs)
{
    constexpr double rate = 44100.0;
    constexpr int block = 441;
    TestHost reference (rate, block), host (rate, block);

    // juce::Reverb glides from its own defaults after its first preparation;
    // preparing every compared host again gives them the same history.
    for (auto* h : { &reference, &host })
    {
        h->setParameter (ParamIds::pressure, 0.3f);
        h->prepare();
    }

    const auto events = std::vector<TimedMidi> { noteOn (0, 57, 0.7f) };
    const auto unityBefore = reference.render (block * 2, events);
    const auto before = host.render (block * 2, events);
    ASSERT_TRUE (isBitIdentical (unityBefore, before));

    // Down to -6 dB: the factor falls from 1 to 0.501187 over 882 samples, the
    // same factor for both channels of a frame.
    host.setParameter (ParamIds::gain, -6.0f);
    const auto unityDuring = reference.render (block);
    const auto during = host.render (block);

    const float target = juce::Decibels::decibelsToGain (-6.0f);
    const float step = (target - 1.0f) / 882.0f;
    int checked = 0;

    for (int i = 0; i < block; ++i)
        for (int channel = 0; channel < 2; ++channel)
            if (usableForFactor (unityDuring, channel, i))
            {
                EXPECT_NEAR (appliedFactor (unityDuring, during, channel, i), 1.0f + step * (float) (i + 1), 2.0e-3f) << i;
                ++checked;
            }

    ASSERT_GT (checked, 100);

    // Half-way, back to 0 dB: a new ramp of 882 samples from the factor reached.
    host.setParameter (ParamIds::gain, 0.0f);
    const auto unityAfter = reference.render (block * 3);
    const auto after = host.render (block * 3);

    const float reached = 1.0f + step * (float) block;
    const float backStep = (1.0f - reached) / 882.0f;
    checked = 0;

    for (int i = 0; i < block * 3; ++i)
        for (int channel = 0; channel < 2; ++channel)
            if (usableForFactor (unityAfter, channel, i))
            {
                const float expected = i < 882 ? reached + backStep * (float) (i + 1) : 1.0f;
                EXPECT_NEAR (appliedFactor (unityAfter, after, channel, i), expected, 2.0e-3f) << i;
                ++checked;
            }

    ASSERT_GT (checked, 100);
}

TEST (OutputLevel, PrepareJumpsStraightToTheLevelWithoutARamp)
{
    TestHost reference (48000.0), host (48000.0);
    host.setParameter (ParamIds::gain, -12.0f);
    reference.prepare();
    host.prepare();

    const auto events = std::vector<TimedMidi> { noteOn (0, 50, 0.5f) };
    const auto unity = reference.render (4096, events);
    const auto quiet = host.render (4096, events);

    int checked = 0;

    for (int i = 0; i < 4096; ++i)
        if (usableForFactor (unity, 0, i))
        {
            EXPECT_NEAR (appliedFactor (unity, quiet, 0, i), 0.251189f, 1.0e-3f) << i;
            ++checked;
        }

    EXPECT_GT (checked, 100);
}

TEST (OutputLevel, GainDrivesTheSoftClipperWhichKeepsEverySampleWithinOne)
{
    TestHost reference, loud;
    loud.setParameter (ParamIds::gain, 6.0f);

    std::vector<TimedMidi> chord;

    for (int note = 40; note < 72; ++note)
        chord.push_back (noteOn (0, note, 1.0f));

    for (auto* h : { &reference, &loud })
    {
        h->setParameter (ParamIds::pressure, 1.0f);
        h->prepare();
    }

    const auto unity = reference.render (24000, chord);
    const auto driven = loud.render (24000, chord);

    EXPECT_TRUE (allFiniteWithinOne (unity));
    EXPECT_TRUE (allFiniteWithinOne (driven));
    EXPECT_GT (peak (driven), 0.9f) << "a loud chord at +6 dB should drive the clipper";

    int checked = 0;

    for (int i = 0; i < 24000; i += 7)
        if (usableForFactor (unity, 1, i) && std::abs (driven.getSample (1, i)) < 0.99f)
        {
            EXPECT_NEAR (appliedFactor (unity, driven, 1, i), 1.99526f, 5.0e-3f) << i;
            ++checked;
        }

    EXPECT_GT (checked, 50);
}

TEST (CellarReverb, IsSetOnTheFirstBlockAfterPreparing)
{
    // Dry only at cellar 0: once the note is over the output is exactly silent.
    // Had the reverb kept its own defaults, a tail would ring on.
    auto tailAfterShortNote = [] (float cellar)
    {
        TestHost host (48000.0, 512, 2, TestHost::Start::unprepared);
        host.setParameter (ParamIds::cellar, cellar);
        host.setParameter (ParamIds::length, 0.2f);
        host.setParameter (ParamIds::mode, 1.0f);
        host.setParameter (ParamIds::release, 0.01f);
        host.prepare();
        // 0.2 s of note, then about a second of release.
        const auto out = host.render (96000, { noteOn (0, 60) });
        return peak (out, 84000, 12000);
    };

    EXPECT_EQ (tailAfterShortNote (0.0f), 0.0f);
    EXPECT_GT (tailAfterShortNote (0.8f), 1.0e-4f);
}

TEST (CellarReverb, PreparingAgainStopsTheTailAtOnce)
{
    TestHost host;
    host.setParameter (ParamIds::cellar, 1.0f);
    host.setParameter (ParamIds::length, 0.2f);
    host.setParameter (ParamIds::mode, 1.0f);
    host.setParameter (ParamIds::release, 0.01f);

    // The note is over after about 1.2 s; the cellar rings on.
    const auto ringing = host.render (72000, { noteOn (0, 60) });
    ASSERT_GT (peak (ringing, 68000, 4000), 1.0e-4f);

    host.prepare();
    EXPECT_EQ (peak (host.render (4800)), 0.0f);
}

TEST (ModulationWheel, TheLastControllerOneOfABlockSetsItForTheWholeBlock)
{
    auto renderWith = [] (std::vector<TimedMidi> events)
    {
        TestHost host (48000.0, 4096);
        host.setParameter (ParamIds::roughness, 0.0f);
        events.push_back (noteOn (0, 57));
        auto first = host.render (4096, events);
        auto rest = host.render (48000 - 4096);
        juce::AudioBuffer<float> all (2, 48000);

        for (int channel = 0; channel < 2; ++channel)
        {
            all.copyFrom (channel, 0, first, channel, 0, 4096);
            all.copyFrom (channel, 4096, rest, channel, 0, 48000 - 4096);
        }

        return all;
    };

    const auto fullWheel = renderWith ({ controller (0, 1, 64) });
    const auto noWheel = renderWith ({});

    ASSERT_GT (peak (noWheel), 0.01f);
    EXPECT_FALSE (isBitIdentical (fullWheel, noWheel)) << "the wheel must be audible as vibrato";

    EXPECT_TRUE (isBitIdentical (renderWith ({ controller (10, 1, 0), controller (100, 1, 64) }), fullWheel));
    EXPECT_TRUE (isBitIdentical (renderWith ({ controller (10, 1, 64), controller (100, 1, 0) }), noWheel));
    EXPECT_TRUE (isBitIdentical (renderWith ({ controller (3000, 1, 64, 16) }), fullWheel)) << "any channel counts";
    EXPECT_TRUE (isBitIdentical (renderWith ({ controller (0, 33, 127) }), noWheel)) << "the fine byte is not the wheel";
}

TEST (OnScreenKeyboard, NotesReachTheSynthesiserInTheNextBlockAndNeverTheMidiOutput)
{
    TestHost host;
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    host.processor.processBlock (block, midi);
    ASSERT_EQ (peak (block), 0.0f);

    host.processor.keyboardState.noteOn (1, 60, 1.0f);

    // An empty block must leave the queued note for the next real block.
    juce::AudioBuffer<float> empty (2, 0);
    host.processor.processBlock (empty, midi);
    EXPECT_TRUE (midi.isEmpty());

    host.processor.processBlock (block, midi);
    EXPECT_TRUE (midi.isEmpty()) << "the processor produces no MIDI";
    EXPECT_GT (peak (block), 0.0f) << "the note sounds in this block";
    EXPECT_TRUE (host.processor.keyboardState.isNoteOn (1, 60));

    host.processor.keyboardState.noteOff (1, 60, 0.0f);
    host.processor.processBlock (block, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_FALSE (host.processor.keyboardState.isNoteOn (1, 60));
}

TEST (Prepare, ReleasesNotesWhoseKeysItForgets)
{
    for (const float mode : { 0.0f, 1.0f })
    {
        TestHost host;
        host.setParameter (ParamIds::mode, mode);
        host.setParameter (ParamIds::length, 8.0f);
        host.setParameter (ParamIds::cellar, 0.0f);
        host.setParameter (ParamIds::release, 0.05f);
        host.processor.keyboardState.noteOn (1, 60, 1.0f);
        ASSERT_GT (peak (host.render (4800)), 0.0f);

        host.prepare();

        // The key is let go after the keyboard state forgot it: no note-off
        // can follow, yet a held note must still come to an end.
        host.processor.keyboardState.noteOff (1, 60, 0.0f);
        const auto after = host.render (48000 * 10);

        if (mode == 0.0f)
            EXPECT_EQ (peak (after, 48000, 48000), 0.0f) << "Halten: released at the prepare";
        else
            EXPECT_GT (peak (after, 48000, 48000), 0.0f) << "Einmalig: plays its full length";

        EXPECT_EQ (peak (after, 48000 * 9 + 24000, 24000), 0.0f) << "every note ends";
    }
}

// A host may hand the framework a NaN, which then sits in the raw value the
// audio thread reads; the framework itself only asserts. Put it there directly.
TEST (Robustness, NonFiniteParameterValuesNeverReachTheSound)
{
    TestHost host;

    auto poisonEveryParameter = [&] (float value)
    {
        for (auto* parameter : host.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                host.processor.apvts.getRawParameterValue (ranged->paramID)->store (value);
    };

    poisonEveryParameter (std::numeric_limits<float>::quiet_NaN());
    auto out = host.render (24000, { noteOn (0, 60), noteOn (100, 72) });
    EXPECT_TRUE (allFiniteWithinOne (out));
    EXPECT_GT (peak (out), 0.01f) << "the last good values (the defaults) keep playing";

    poisonEveryParameter (std::numeric_limits<float>::infinity());
    out = host.render (24000, { noteOn (0, 48) });
    EXPECT_TRUE (allFiniteWithinOne (out));

    poisonEveryParameter (-std::numeric_limits<float>::infinity());
    out = host.render (24000, { noteOn (0, 36) });
    EXPECT_TRUE (allFiniteWithinOne (out));
    EXPECT_GT (peak (out), 0.01f);
}

TEST (Robustness, ProcessBlockMakesNoHeapCall)
{
    TestHost host (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // Warm up once: the first block may settle framework state.
    host.processor.processBlock (block, midi);

    long allocations = 0, frees = 0;

    for (int round = 0; round < 200; ++round)
    {
        midi.clear();

        for (int k = 0; k < 6; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1 + (round % 16), 24 + (round * 7 + k * 5) % 80, 0.9f), k * 40);

        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, round % 128), 5);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (round * 997) % 16384), 9);
        midi.addEvent (juce::MidiMessage::noteOff (1, 24 + round % 80), 200);

        if (round % 10 == 0)
            host.processor.keyboardState.noteOn (1, 30 + round % 50, 1.0f);

        host.setParameter (ParamIds::cellar, (float) (round % 10) / 10.0f);
        host.setParameter (ParamIds::gain, (float) (round % 30) - 24.0f);
        host.setParameter (ParamIds::type, (float) (round % 4));

        ScopedHeapCounter counter;
        host.processor.processBlock (block, midi);
        allocations += counter.allocations();
        frees += counter.frees();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}
