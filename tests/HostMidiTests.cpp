// MIDI the way hosts really send it: events in blocks of no samples, and
// all-notes-off on one channel of several.

#include "AllocationCounter.h"
#include "BurpTestSupport.h"

#include <gtest/gtest.h>

using namespace support;

namespace
{
// Every seconds-to-samples conversion here uses this rate, so the 4800 samples that endLevel
// inspects are 0.1 s.
constexpr double rate = 48000.0;

// Dry, so that a note's end is exact silence, and held until its key goes up.
const Settings heldAndDry = heldEndlessly + dryAndQuiet + Settings { { ParamIds::release, 0.05f } };

// A block of no samples carrying host events, as a VST3 host may send one.
void emptyBlock (TestHost& host, const std::vector<juce::MidiMessage>& messages)
{
    // The buffer has the host's channel count but zero samples, so processBlock receives the
    // events with nothing to render.
    juce::AudioBuffer<float> noSamples (host.numChannels, 0);
    juce::MidiBuffer midi;

    // Every event goes at sample position 0, the only position a zero-length block has.
    for (const auto& message : messages)
        midi.addEvent (message, 0);

    host.processor.processBlock (noSamples, midi);
    // processBlock gets the MidiBuffer by reference, so an empty buffer afterwards shows the
    // events were taken in and nothing was written back out.
    EXPECT_TRUE (midi.isEmpty()) << "the instrument sends no MIDI";
}

// Joins two renders sample by sample, so a render split around an empty block can be compared with
// a reference as one signal; b needs at least a's channel count.
juce::AudioBuffer<float> concatenated (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    juce::AudioBuffer<float> both (a.getNumChannels(), a.getNumSamples() + b.getNumSamples());

    for (int c = 0; c < a.getNumChannels(); ++c)
    {
        both.copyFrom (c, 0, a, c, 0, a.getNumSamples());
        both.copyFrom (c, a.getNumSamples(), b, c, 0, b.getNumSamples());
    }

    return both;
}

// The peak over the last 4800 samples (0.1 s at 48 kHz) tells whether a note still sounds at the
// end; every caller renders at least 0.5 s, so the start index never goes negative.
float endLevel (const juce::AudioBuffer<float>& rendered)
{
    return peak (rendered, rendered.getNumSamples() - 4800);
}
} // namespace

TEST (EmptyBlock, HostEventsActAsIfAtTheStartOfTheNextBlock)
{
    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> events;
        // Whether key 60, held by the dry settings, must be silent by the end of the second
        // render.
        bool noteEnds;
    };

    // (The keyboard state itself lets all-sound-off pass; a note-off and an
    // all-notes-off let go of its key.)
    const Case cases[] = {
        { "note-off", { juce::MidiMessage::noteOff (1, 60) }, true },
        { "all-notes-off", { juce::MidiMessage::allNotesOff (1) }, true },
        { "all-sound-off", { juce::MidiMessage::allSoundOff (1) }, true },
        { "pitch wheel", { juce::MidiMessage::pitchWheel (1, 12000) }, false },
        { "modulation wheel", { juce::MidiMessage::controllerEvent (1, 1, 127) }, false },
        { "a second note", { juce::MidiMessage::noteOn (1, 67, 0.8f) }, false },
        { "pedal, then the key goes up", { juce::MidiMessage::controllerEvent (1, 64, 127), juce::MidiMessage::noteOff (1, 60) }, false },
        { "several at once", { juce::MidiMessage::pitchWheel (1, 4000), juce::MidiMessage::noteOn (1, 48, 1.0f), juce::MidiMessage::noteOff (1, 60) }, false },
    };

    // Each case renders on two fresh hosts: once with the events in an empty block, once with the
    // same events at sample 0 of the next render. Bit-identical output means the empty block
    // neither drops them nor handles them differently.
    for (const auto& c : cases)
    {
        // Shared so both hosts get the same settings and the same 0.3 s of key 60 (14400 samples)
        // before the events.
        const auto before = [] (TestHost& host)
        {
            applySettings (host, heldAndDry);
            return host.render (analysis::toSamples (0.3, rate), { noteOn (0, 60) });
        };

        TestHost withEmptyBlock (rate);
        const auto start = before (withEmptyBlock);
        emptyBlock (withEmptyBlock, c.events);
        const auto rendered = concatenated (start, withEmptyBlock.render (analysis::toSamples (1.0, rate)));

        // The reference timing: the same events at sample 0 of the following block.
        std::vector<TimedMidi> atNextBlock;

        for (const auto& event : c.events)
            atNextBlock.push_back ({ 0, event });

        TestHost reference (rate);
        const auto referenceStart = before (reference);
        const auto expected = concatenated (referenceStart, reference.render (analysis::toSamples (1.0, rate), atNextBlock));

        EXPECT_TRUE (isBitIdentical (rendered, expected)) << c.what;

        if (c.noteEnds)
        {
            EXPECT_EQ (endLevel (rendered), 0.0f) << c.what;
            // Each ending case holds a single event, so events[0] picks it; only all-sound-off
            // leaves key 60 down in the keyboard state.
            EXPECT_EQ (withEmptyBlock.processor.keyboardState.isNoteOn (1, 60), c.events[0].isAllSoundOff()) << c.what;
        }
        else
        {
            EXPECT_GT (endLevel (rendered), 0.001f) << c.what;
        }
    }
}

TEST (EmptyBlock, OnScreenClicksWaitForTheNextBlock)
{
    // A fresh host for each count, run for 512 samples, then clicked, then given that many empty
    // blocks before a 0.5 s render.
    const auto renderAfterClicks = [] (int emptyBlocks)
    {
        TestHost host (rate);
        applySettings (host, heldAndDry);
        host.render (512);

        // Two keys pressed on the on-screen keyboard, one let go again.
        host.processor.keyboardState.noteOn (1, 60, 1.0f);
        host.processor.keyboardState.noteOn (1, 64, 1.0f);
        // Key 64 goes down and up before any block runs, so it must leave no lasting note.
        host.processor.keyboardState.noteOff (1, 64, 0.0f);

        for (int i = 0; i < emptyBlocks; ++i)
            emptyBlock (host, {});

        const auto rendered = host.render (analysis::toSamples (0.5, rate));
        EXPECT_TRUE (host.processor.keyboardState.isNoteOn (1, 60));
        EXPECT_FALSE (host.processor.keyboardState.isNoteOn (1, 64));
        return rendered;
    };

    // With no empty blocks, this render is the reference.
    const auto direct = renderAfterClicks (0);
    EXPECT_GT (endLevel (direct), 0.001f) << "the held click sounds";

    // One and three empty blocks must both match it bit for bit, so held clicks are neither lost
    // nor played twice across several empty blocks.
    for (const int emptyBlocks : { 1, 3 })
        EXPECT_TRUE (isBitIdentical (renderAfterClicks (emptyBlocks), direct)) << emptyBlocks << " empty blocks";
}

TEST (EmptyBlock, PreparingDropsClicksHeldOverFromAnEmptyBlock)
{
    TestHost host (rate);
    applySettings (host, heldAndDry);
    host.processor.keyboardState.noteOn (1, 60, 1.0f);
    emptyBlock (host, {});

    // After prepare, 4800 samples (0.1 s) must be silent, so the click stored by the empty block
    // did not outlive it.
    host.prepare();
    EXPECT_EQ (peak (host.render (4800)), 0.0f);
}

TEST (EmptyBlock, TakesEventsAndHoldsClicksWithoutTouchingTheHeap)
{
    TestHost host (rate);
    applySettings (host, heldAndDry);

    // Two channels either way: noSamples has zero samples, block has 256.
    juce::AudioBuffer<float> noSamples (2, 0), block (2, 256);
    juce::MidiBuffer midi;
    // Reserves room up front for the four events added each round.
    midi.ensureSize (2048);
    long heapCalls = 0;

    // Fifty rounds vary everything: clicks cycle over keys 40 to 69, note-ons over channels 1 to
    // 16.
    for (int round = 0; round < 50; ++round)
    {
        // Clicks come from the message thread, outside the audio callback.
        host.processor.keyboardState.noteOn (1, 40 + round % 30, 1.0f);
        host.processor.keyboardState.noteOff (1, 40 + (round + 7) % 30, 0.0f);

        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1 + round % 16, 60 + round % 20, 1.0f), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60 + (round + 5) % 20), 0);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, round * 300), 0);
        // Every third round sends controller 123, which in MIDI is all-notes-off; the other rounds
        // send controller 1.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, round % 3 == 0 ? 123 : 1, round), 0);

        {
            // Only the three calls inside this scope are counted: two empty blocks, then one
            // 256-sample block, all with the same MidiBuffer.
            ScopedHeapCounter counter;
            host.processor.processBlock (noSamples, midi);
            host.processor.processBlock (noSamples, midi);
            host.processor.processBlock (block, midi);
            heapCalls += counter.allocations() + counter.frees();
        }
    }

    // Sound in the last block shows the processor really rendered, so zero heap calls does not
    // come from doing nothing.
    EXPECT_GT (peak (block), 0.0f);
    EXPECT_EQ (heapCalls, 0);
}

TEST (AllNotesOff, OnOneChannelLeavesNotesThatAnotherChannelsPedalHolds)
{
    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        // True when the message is not for channel 1, so channel 1's pedal must keep its note
        // after its key goes up.
        bool channelOneNoteHeld;
    };

    const Case cases[] = {
        { "all-notes-off on channel 2", juce::MidiMessage::allNotesOff (2), true },
        { "all-sound-off on channel 2", juce::MidiMessage::allSoundOff (2), true },
        { "all-notes-off on channel 16", juce::MidiMessage::allNotesOff (16), true },
        { "all-notes-off on channel 1", juce::MidiMessage::allNotesOff (1), false },
    };

    for (const auto& c : cases)
    {
        TestHost host (rate);
        applySettings (host, heldAndDry);

        // Channel 1: a key held with the pedal down, a channel-2 note beside it;
        // then the message, and both keys go up, channel 1's under its pedal.
        const auto held = host.render (analysis::toSamples (1.0, rate),
                                       { noteOn (0, 60, 1.0f, 1), controller (100, 64, 127, 1), noteOn (200, 67, 1.0f, 2),
                                         { 4800, c.message }, noteOff (9600, 60, 1), noteOff (9700, 67, 2) });
        // Key 60 goes up at 9600 (0.2 s); the level is read over the last 0.1 s of the 1 s render.
        const float level = endLevel (held);

        if (c.channelOneNoteHeld)
        {
            EXPECT_GT (level, 0.001f) << c.what;

            // Its own pedal going up ends it.
            const auto released = host.render (analysis::toSamples (0.5, rate), { controller (0, 64, 0, 1) });
            // With a 0.05 s release, the note is silent well before the last 0.1 s of this 0.5 s
            // render.
            EXPECT_EQ (endLevel (released), 0.0f) << c.what;
        }
        else
        {
            // An all-notes-off on channel 1 itself ends the pedalled note.
            EXPECT_EQ (level, 0.0f) << c.what;
        }
    }
}

TEST (AllNotesOff, LiftsTheAddressedChannelsPedalForNotesPlayedAfterIt)
{
    TestHost host (rate);
    applySettings (host, heldAndDry);

    // The pedal of channel 1 counts as up after channel 1's all-notes-off, so a
    // later note ends with its key, until the pedal is pressed again.
    const auto rendered = host.render (analysis::toSamples (1.0, rate),
                                       { controller (0, 64, 127, 1), noteOn (100, 60, 1.0f, 1), controller (2000, 123, 0, 1),
                                         noteOn (4800, 62, 1.0f, 1), noteOff (9600, 62, 1) });
    // Key 62 is pressed after controller 123 at sample 2000 and released at 9600; the pedal went
    // down at 0, yet the note is silent by the end.
    EXPECT_EQ (endLevel (rendered), 0.0f);

    // Pressing the pedal again makes it hold once more: key 64 still sounds at the end after going
    // up at 4800.
    const auto heldAgain = host.render (analysis::toSamples (1.0, rate),
                                        { controller (0, 64, 127, 1), noteOn (100, 64, 1.0f, 1), noteOff (4800, 64, 1) });
    EXPECT_GT (endLevel (heldAgain), 0.001f);
}
