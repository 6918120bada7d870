// What a listener hears beyond the pitch: where a note sits in the stereo
// field, and what sets the four burp types apart.

#include "BurpTestSupport.h"
#include "BurpVoice.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>

using namespace support;

namespace
{
// Every render and every seconds-to-samples conversion in this file uses this rate, so the frame
// lengths below depend on it: 480 samples are 10 ms, and 138 samples are about three periods of
// note 84.
constexpr double rate = 48000.0;

// Renders one note that starts at the first sample and is held for the whole duration. The test's
// own settings are added after dryAndQuiet and heldEndlessly.
juce::AudioBuffer<float> renderHeldNote (int channels, int note, float velocity, const Settings& settings, double seconds)
{
    TestHost host (rate, 512, channels);
    // The combined settings are applied to the host before anything is rendered, so the note
    // starts with them already in place.
    applySettings (host, dryAndQuiet + heldEndlessly + settings);
    // The note-on is the only event. The length is seconds times rate, rounded: 1.0 s gives 48000
    // samples and 2.5 s gives 120000.
    return host.render (analysis::toSamples (seconds, rate), { noteOn (0, note, velocity) });
}

// Returns the sum of all channels between two times. Both ends are rounded to samples separately
// and the length is their difference, so 0.5 to 2.5 s is samples 24000 up to 120000, 96000 long.
analysis::Signal stretch (const juce::AudioBuffer<float>& rendered, double fromSeconds, double toSeconds)
{
    const int from = analysis::toSamples (fromSeconds, rate);
    return analysis::monoSum (rendered, from, analysis::toSamples (toSeconds, rate) - from);
}

// The type goes in as a float parameter value. Types 0 to 3 also index typeNames in the failure
// messages below.
Settings ofType (int type, Settings more = {})
{
    return Settings { { ParamIds::type, (float) type } } + more;
}
} // namespace

TEST (SoundCharacter, LowNotesLeanLeftHighNotesRightAndMonoGetsTheCentreGain)
{
    struct PlacementCase
    {
        int note;
        double left, right;
    };

    // Maps a placement d to a left and right gain. At d = 0 the angle is pi/4, cos and sin are
    // both about 0.7071, and times sqrt 2 times 0.42 each gain is 0.42. At d = -1 the angle is
    // 0.65 x pi/4 = 0.5105 rad, which gives 0.518236 left and 0.290226 right.
    const auto gainsAt = [] (double d)
    {
        const double angle = (d * 0.35 + 1.0) * juce::MathConstants<double>::pi * 0.25;
        return std::pair { std::cos (angle) * std::sqrt (2.0) * 0.42, std::sin (angle) * std::sqrt (2.0) * 0.42 };
    };

    // The hard-coded pairs are gainsAt (-1) and gainsAt (+1). Notes 0 and 12 share one pair and
    // notes 108 and 127 share the other, so placement stops changing at both ends, with 36 and 84
    // halfway out.
    const PlacementCase cases[] = {
        { 0, 0.518236, 0.290226 },
        { 12, 0.518236, 0.290226 },
        { 36, gainsAt (-0.5).first, gainsAt (-0.5).second },
        { 60, 0.42, 0.42 },
        { 84, gainsAt (0.5).first, gainsAt (0.5).second },
        { 108, 0.290226, 0.518236 },
        { 127, 0.290226, 0.518236 },
    };

    for (const auto& c : cases)
    {
        // The same note is rendered once in stereo and once in mono, and the mono channel serves
        // as the centre reference.
        const auto stereo = renderHeldNote (2, c.note, 0.3f, {}, 1.0);
        const auto mono = renderHeldNote (1, c.note, 0.3f, {}, 1.0);

        // After the reverb's and the level's first glides.
        const int from = analysis::toSamples (0.1, rate);
        // With no length given, channel takes everything from 0.1 s to the end of the one-second
        // render.
        const double left = analysis::rms (analysis::channel (stereo, 0, from));
        const double right = analysis::rms (analysis::channel (stereo, 1, from));
        const double centre = analysis::rms (analysis::channel (mono, 0, from));

        // Only the left-to-right ratio is checked, within 0.2 % of itself, so the overall level
        // does not matter. For note 0 that ratio is 0.518236 / 0.290226, about 1.786.
        EXPECT_NEAR (left / right, c.left / c.right, 0.002 * c.left / c.right) << "note " << c.note;
        // The mono level relative to the stereo left must be 0.42 over the left gain, which means
        // mono gets the centre gain. That is 1 for note 60 and about 0.810 for notes 0 and 12.
        EXPECT_NEAR (centre / left, 0.42 / c.left, 0.002 * 0.42 / c.left) << "note " << c.note;
    }
}

TEST (SoundCharacter, AVoiceAddsIntoTheFirstTwoChannelsOnly)
{
    // A fresh synthesiser on each call means both renders start from the same state. The only
    // difference between them is the constant the buffer is filled with beforehand.
    const auto renderOnto = [] (float alreadyThere)
    {
        BurpParams params;
        BurpSynthesiser synth;
        synth.addBurpVoices (params);
        synth.setCurrentPlaybackSampleRate (rate);

        // Three channels, so one is left over beyond the first two. 4800 samples are 0.1 s at the
        // test rate.
        juce::AudioBuffer<float> buffer (3, 4800);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), alreadyThere, buffer.getNumSamples());

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 84, 1.0f), 0);
        synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
        return buffer;
    };

    const auto ontoSilence = renderOnto (0.0f);
    const auto ontoSomething = renderOnto (0.25f);
    // Without this check, a voice that stayed silent would pass the additivity check below
    // trivially.
    EXPECT_GT (ontoSilence.getMagnitude (0, 0, 4800), 0.1f);

    // Exact float equality holds only if the voice adds its output onto what the buffer already
    // held, and its own sound does not depend on that content.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4800; ++i)
            ASSERT_EQ (ontoSomething.getSample (c, i), 0.25f + ontoSilence.getSample (c, i)) << "channel " << c << ", sample " << i;

    // The third channel must stay untouched: exactly zero after the silent render and exactly 0.25
    // everywhere after the other.
    EXPECT_EQ (ontoSilence.getMagnitude (2, 0, 4800), 0.0f);
    EXPECT_EQ (ontoSomething.findMinMax (2, 0, 4800), juce::Range<float> (0.25f, 0.25f));
}

TEST (SoundCharacter, NoTypeLeavesADcOffset)
{
    // The glottal pulse only pushes one way and the body filter passes that on;
    // the output must still swing around zero.
    for (int type = 0; type < 4; ++type)
    {
        for (int note : { 24, 36, 60 })
        {
            // Each type is rendered at notes 24, 36 and 60 with full velocity, pressure and
            // throat.
            const auto rendered = renderHeldNote (2, note, 1.0f, ofType (type, { { ParamIds::pressure, 1.0f },
                                                                                 { ParamIds::throat, 1.0f } }), 2.5);
            const auto steady = stretch (rendered, 0.5, 2.5);
            // accumulate starts from 0.0, so the sum is taken in double rather than float over the
            // 96000 samples.
            const double mean = std::accumulate (steady.begin(), steady.end(), 0.0) / (double) steady.size();
            // The mean must stay under 1 % of the stretch's own RMS, so the limit scales with how
            // loud each type and note is.
            EXPECT_LT (std::abs (mean), 0.01 * analysis::rms (steady)) << typeNames[type] << ", note " << note;
        }
    }
}

TEST (SoundCharacter, HickserComesInHiccupBurstsTheOthersFlow)
{
    // Note 60 at pressure 0.6: the gate runs at min (f0 / 7, 5 + 3 x 0.6) = 6.8 Hz.
    for (int type = 0; type < 4; ++type)
    {
        const auto rendered = renderHeldNote (2, 60, 0.9f, ofType (type, steadyTone), 3.0);
        // Two seconds in 10 ms frames gives 200 levels, a level signal sampled at 100 Hz.
        const auto levels = analysis::frameLevels (stretch (rendered, 0.5, 2.5), 480); // 10 ms frames
        const auto [quietest, loudest] = std::minmax_element (levels.begin(), levels.end());
        // The ratio of the quietest frame to the loudest: near 0 when the sound gates off, near 1
        // when it flows.
        const double dip = *quietest / *loudest;

        // Type 3 is the type expected to come in bursts.
        if (type == 3)
        {
            EXPECT_LT (dip, 0.3) << typeNames[type];
            // The level sequence is treated as a 100 Hz signal and searched from 1 to 20 Hz in
            // 0.05 Hz steps for its strongest rhythm, which must land within 0.1 Hz of the gate
            // rate.
            EXPECT_NEAR (analysis::dominantFrequency (levels, 1.0, 20.0, 0.05, 100.0), 6.8, 0.1) << typeNames[type];
        }
        else
        {
            // For the other types, every 10 ms frame must stay above 80 % of the loudest one.
            EXPECT_GT (dip, 0.8) << typeNames[type];
        }
    }
}

TEST (SoundCharacter, KnurrerRollsItsRAtTheOnsetAndCreaksAnOctaveBelow)
{
    struct Character
    {
        double onsetRoll = 0.0;     // level tremolo at the flutter rate in the first 150 ms
        double laterRoll = 0.0;     // the same a second later
        double subharmonic = 0.0;   // strongest partial around f0 / 2 relative to f0
    };

    // One measurement per type, indexed by type number and compared only after all four are
    // rendered.
    std::array<Character, 4> character;

    for (int type = 0; type < 4; ++type)
    {
        // A high note keeps pitch periods short against the 27.8 Hz roll; soft
        // playing at full pressure keeps the saturation from flattening it.
        const auto rolled = renderHeldNote (2, 84, 0.05f, ofType (type, { { ParamIds::roughness, 0.3f }, { ParamIds::fizz, 0.0f },
                                                                         { ParamIds::pressure, 1.0f } }), 1.5);
        // Note 84 is about 1046.5 Hz, a period of about 45.87 samples at 48 kHz, and three periods
        // come to 137.6 samples. Frames of whole periods keep the pitch cycle out of the level
        // sequence.
        const int frame = 138; // three periods of note 84
        // About 347.8 level frames per second, which is the sample rate of the level sequence.
        const double framesPerSecond = rate / frame;
        // 0.3 x 6 + 26 = 27.8 Hz. The 0.3 matches the roughness set for this render.
        const double rollRate = 0.3 * 6.0 + 26.0;
        const auto levels = analysis::frameLevels (stretch (rolled, 0.0, 1.5), frame);
        const auto tremolo = [&] (double fromSeconds)
        {
            // About 48 frames (0.14 s) from the frame at fromSeconds: frame 3 for 0.01 s, and
            // frame 347 for 1.0 s.
            const auto window = analysis::slice (levels, (size_t) (fromSeconds * framesPerSecond), (size_t) (0.14 * framesPerSecond));
            // magnitudeAt gives a / 4 for a sine of amplitude a, so four times it is the tremolo
            // amplitude. Dividing by the window's RMS makes it a depth relative to the level.
            return 4.0 * analysis::magnitudeAt (window, rollRate, framesPerSecond) / analysis::rms (window);
        };

        character[(size_t) type].onsetRoll = tremolo (0.01);
        character[(size_t) type].laterRoll = tremolo (1.0);

        // Every second glottal pulse weaker: a partial an octave below the note.
        const auto creaky = renderHeldNote (2, 48, 0.9f, ofType (type, { { ParamIds::roughness, 1.0f }, { ParamIds::fizz, 0.0f } }), 2.0);
        // Only 0.5 to 2.0 s is analysed, so the onset is left out.
        const auto steady = stretch (creaky, 0.5, 2.0);
        // Note 48 is about 130.81 Hz. The subharmonic search spans about 58.9 to 71.9 Hz and the
        // fundamental search about 117.7 to 143.9 Hz.
        const double f0 = analysis::noteFrequency (48);
        character[(size_t) type].subharmonic = analysis::peakMagnitudeBetween (steady, f0 * 0.45, f0 * 0.55, rate)
                                             / analysis::peakMagnitudeBetween (steady, f0 * 0.9, f0 * 1.1, rate);
    }

    // Index 1 is the type the test's name calls the knurrer.
    const auto& knurrer = character[1];
    // The roll must fade: at the onset it must be more than three times as deep as one second
    // later.
    EXPECT_GT (knurrer.onsetRoll, 3.0 * knurrer.laterRoll);

    for (int other : { 0, 2, 3 })
    {
        // Against each other type, the knurrer needs 1.3 times the onset roll and 3 times the
        // relative subharmonic.
        EXPECT_GT (knurrer.onsetRoll, 1.3 * character[(size_t) other].onsetRoll) << typeNames[other];
        EXPECT_GT (knurrer.subharmonic, 3.0 * character[(size_t) other].subharmonic) << typeNames[other];
    }
}

TEST (SoundCharacter, BlubbererBubblesMostAndFizzFeedsTheBubbles)
{
    // Bubbles start between 380 and 1680 Hz; below note 96 (2093 Hz) the voice
    // itself has only breath noise, so what sounds there between 300 and 900 Hz
    // is mostly carbonation.
    const auto bubbling = [] (int type, float fizz)
    {
        // Each type is rendered at note 96 with roughness 0 and the given fizz, from 0.5 s to 2.0
        // s.
        const auto rendered = renderHeldNote (2, 96, 0.9f, ofType (type, { { ParamIds::roughness, 0.0f }, { ParamIds::fizz, fizz } }), 2.0);
        const auto steady = stretch (rendered, 0.5, 2.0);
        // The band is sampled at 61 points, 300 to 900 Hz in 10 Hz steps. Dividing by the RMS
        // makes the measure independent of how loud each type plays.
        return analysis::bandMagnitude (steady, 300.0, 900.0, 10.0, rate) / analysis::rms (steady);
    };

    // Type 2 at full fizz is the reference value for both comparisons that follow.
    const double blubberer = bubbling (2, 1.0f);
    // For the same type, turning fizz off must cut the band by more than a factor of five.
    EXPECT_GT (blubberer, 5.0 * bubbling (2, 0.0f));

    // At equal fizz, every other type must bubble less than 1 / 1.8 as much.
    for (int other : { 0, 1, 3 })
        EXPECT_GT (blubberer, 1.8 * bubbling (other, 1.0f)) << typeNames[other];
}
