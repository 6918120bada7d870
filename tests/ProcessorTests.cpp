// The processor as a host sees it: identity, buses, programs, block processing.

#include "BurpTestSupport.h"

#include <gtest/gtest.h>

using support::peak;

// The test expects a single program that cannot be changed and has no name, for any index.
TEST (Processor, AnswersTheHostsIdentityQuestions)
{
    GorvandaProcessor processor;

    EXPECT_EQ (processor.getName(), "Gorvanda");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 3.0);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Index 5 lies past the one program, and the current program must still read 0 afterwards, so
    // an out-of-range request is not stored.
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Indices outside the one program (-1, 1 and 7) must give an empty name just as 0 does.
    for (int index : { -1, 0, 1, 7 })
        EXPECT_TRUE (processor.getProgramName (index).isEmpty());
}

TEST (Processor, DeclaresOneStereoOutputBusAndNoInput)
{
    GorvandaProcessor processor;

    EXPECT_EQ (processor.getBusCount (true), 0);
    // ASSERT rather than EXPECT, because the lines below dereference getBus (false, 0), which
    // would have nothing to point at if no output bus existed.
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST (Processor, AcceptsExactlyMonoOrStereoOutput)
{
    GorvandaProcessor processor;

    struct Case
    {
        juce::AudioChannelSet output;
        bool supported;
    };

    // A one-channel discrete set is rejected while mono is accepted, so the answer depends on the
    // channel set itself and not only on its channel count.
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::disabled(), false },
        { juce::AudioChannelSet::canonicalChannelSet (3), false },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::discreteChannels (1), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        // The layout is first checked with no input bus, matching the zero inputs declared.
        // isBusesLayoutSupported is then asked again with a stereo input added, and must give the
        // same answer.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported) << c.output.getDescription();

        // Input buses play no part in the answer.
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported) << c.output.getDescription();
    }
}

TEST (Processor, IsSilentWithoutNotesAndEmitsNoMidi)
{
    TestHost host;
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    // Without a note the peak must come out exactly 0, which holds only if this earlier 0.8 is
    // overwritten rather than added to.
    buffer.setSample (0, 3, 0.8f); // stale content must be discarded

    juce::MidiBuffer midi;
    // Controller 7 on channel 1 goes in, and the MIDI buffer must be empty afterwards, so incoming
    // non-note events are not passed back to the host.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    host.processor.processBlock (buffer, midi);

    EXPECT_EQ (peak (buffer), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
}
