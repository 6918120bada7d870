// Every note sings at its own pitch: measured from the rendered audio.

#include "BurpTestSupport.h"

#include <gtest/gtest.h>

using namespace support;

namespace
{
constexpr double scoopSettled = 0.7; // seconds: the 60 ms scoop is far below a cent by then

// A sample rate and the MIDI note number played at it.
struct PitchCase
{
    double sampleRate;
    int note;
};

// The measured fundamental of one held note, after the scoop.
double measuredPitch (int type, const PitchCase& c, const std::vector<TimedMidi>& extraEvents = {}, double start = scoopSettled)
{
    // Blocks of 512 samples. The shared settings give a dry, steady, endlessly held tone, combined
    // with the type under test.
    TestHost host (c.sampleRate, 512);
    applySettings (host, dryAndQuiet + steadyTone + heldEndlessly + Settings { { ParamIds::type, (float) type } });

    const double expected = analysis::noteFrequency (c.note);
    // The analysed span is at least 0.25 s and at least eight periods. Note 21 (27.5 Hz) needs 8 /
    // 27.5 = 0.29 s, while note 60 (261.6 Hz) needs only 0.031 s, so it gets 0.25 s.
    const double analysedSeconds = std::max (0.25, 8.0 / expected);
    // A copy, so the caller's events stay unchanged. Events given at sample 0 come ahead of the
    // note-on in the list.
    auto events = extraEvents;
    events.push_back (noteOn (0, c.note, 0.9f));

    const auto rendered = host.render (analysis::toSamples (start + analysedSeconds, c.sampleRate), events);
    // Only samples from start on are analysed, leaving the scoop out. The window is two periods in
    // samples: at 48000 Hz and 440 Hz, (int) (2 * 48000 / 440) = 218.
    const auto tone = analysis::levelFlattened (analysis::monoSum (rendered, analysis::toSamples (start, c.sampleRate)),
                                                (int) (2.0 * c.sampleRate / expected));
    // The search band reaches well past an octave either way. An octave error would then be found,
    // show as ±1200 cents and fail the 3-cent check.
    return analysis::fundamentalFrequency (tone, c.sampleRate, expected / 2.2, expected * 2.2);
}
} // namespace

TEST (Pitch, EveryTypeSingsThePlayedNoteAtEverySampleRate)
{
    // Notes kept below a tenth of the sample rate so a period spans ten samples
    // or more; above 0.45 x rate the model caps the pitch (tested below).
    const PitchCase cases[] = {
        { 22050.0, 36 }, { 22050.0, 60 }, { 22050.0, 93 },
        { 44100.0, 24 }, { 44100.0, 69 }, { 44100.0, 100 },
        { 48000.0, 21 }, { 48000.0, 33 }, { 48000.0, 48 }, { 48000.0, 57 }, { 48000.0, 64 },
        { 48000.0, 72 }, { 48000.0, 81 }, { 48000.0, 96 }, { 48000.0, 105 },
        { 96000.0, 40 }, { 96000.0, 77 }, { 96000.0, 110 },
        { 192000.0, 36 }, { 192000.0, 66 }, { 192000.0, 116 },
    };

    // Types 0 to 3, named by typeNames in the failure message.
    for (int type = 0; type < 4; ++type)
    {
        for (const auto& c : cases)
        {
            const double expected = analysis::noteFrequency (c.note);
            const double measured = measuredPitch (type, c);
            EXPECT_NEAR (analysis::centsBetween (measured, expected), 0.0, 3.0)
                << typeNames[type] << ", note " << c.note << " at " << c.sampleRate << " Hz: " << measured
                << " Hz instead of " << expected;
        }
    }
}

TEST (Pitch, WheelBendsTwoSemitonesEitherWayBeforeAndDuringANote)
{
    struct WheelCase
    {
        int wheel;
        double semitones;
        bool movedDuringTheNote;
    };

    // The wheel is 14 bits with 8192 at rest, and the bend is (wheel - 8192) / 4096 semitones. So
    // 0 gives -2, 4096 gives -1, and 16383 gives 8191 / 4096 = 1.999756.
    const WheelCase cases[] = {
        { 0, -2.0, false },
        { 16383, 1.999756, false },
        { 8192, 0.0, false },
        { 0, -2.0, true },
        { 16383, 1.999756, true },
        { 4096, -1.0, true },
    };

    const PitchCase note60 { 48000.0, 60 };

    for (const auto& c : cases)
    {
        // Moved at 0.3 s into the note, or sent just ahead of it.
        const int wheelAt = c.movedDuringTheNote ? analysis::toSamples (0.3, note60.sampleRate) : 0;
        const std::vector<TimedMidi> wheel { pitchWheel (wheelAt, c.wheel) };
        const double measured = measuredPitch (0, note60, wheel);
        const double expected = analysis::noteFrequency (60.0 + c.semitones);

        EXPECT_NEAR (analysis::centsBetween (measured, expected), 0.0, 1.0)
            << "wheel " << c.wheel << (c.movedDuringTheNote ? " moved during the note" : " set before the note");
    }
}

TEST (Pitch, ModWheelSingsAFiveHertzVibratoUpToNineTenthsOfASemitone)
{
    struct VibratoCase
    {
        int controllerValue;
        double depthCents;
    };

    // Depth grows linearly with the controller: 64 gives 90 * 64 / 127 = 45.35 cents.
    const VibratoCase cases[] = { { 0, 0.0 }, { 64, 90.0 * 64.0 / 127.0 }, { 127, 90.0 } };
    const double rate = 48000.0;
    const int note = 69;

    for (const auto& c : cases)
    {
        TestHost host (rate, 512);
        applySettings (host, dryAndQuiet + steadyTone + heldEndlessly);

        // The controller is sent at sample 0, and the note starts 64 samples later.
        const auto rendered = host.render (analysis::toSamples (2.0, rate),
                                           { controller (0, 1, c.controllerValue), noteOn (64, note, 0.9f) });
        const auto tone = analysis::monoSum (rendered, analysis::toSamples (scoopSettled, rate));

        // Frames of six periods, 2 ms apart.
        const double framesPerSecond = rate / 96.0;
        // At 48000 Hz an A4 period is 109.09 samples, so 654 samples hold six periods. Frames step
        // 96 samples, which is 2 ms or 500 frames per second.
        const auto cents = analysis::pitchTrack (tone, rate, analysis::noteFrequency (note), 654, 96);
        const analysis::Signal track (cents.begin(), cents.end());

        const double vibratoRate = analysis::dominantFrequency (track, 2.0, 10.0, 0.05, framesPerSecond);
        const double depth = 4.0 * analysis::magnitudeAt (track, 5.0, framesPerSecond);

        EXPECT_NEAR (depth, c.depthCents, 2.0) << "controller 1 at " << c.controllerValue;

        // With no vibrato there is no rate to measure, so only the depth is checked.
        if (c.depthCents > 0.0)
        {
            EXPECT_NEAR (vibratoRate, 5.0, 0.1) << "controller 1 at " << c.controllerValue;
        }
    }
}
