// The burp model's building blocks on their own, without a processor or a window.

#include "BurpEngine.h"
#include "BurpVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

// Trivial copyability lets a started engine be returned by value and branched into a second copy,
// as the clock test does with `running`, so two copies can run on from the same state.
static_assert (std::is_trivially_copyable_v<BurpEngine>, "a voice's whole state is plain data");

// Checks the random helpers: one xorshift32 step, both ends and the midpoint of the maps onto
// -1..1 and 0..1, and that a fresh engine's draw equals one step from its fixed starting state.
TEST (Engine, RandomNumbersCoverBothEndsExactly)
{
    EXPECT_EQ (xorshift32 (1u), 270369u); // the generator's well-known first step

    // The midpoint 2^31 maps to exactly 0, so the bipolar map is centred on the middle of the
    // unsigned range.
    EXPECT_EQ (toBipolar (0x80000000u), 0.0f);
    EXPECT_EQ (toBipolar (0xFFFFFFFFu), 1.0f); // rounds up to 2^32 before scaling
    EXPECT_EQ (toUnit (0xFFFFFFFFu), 1.0f);
    EXPECT_EQ (toBipolar (0u), -1.0f);
    EXPECT_EQ (toUnit (0u), 0.0f);

    BurpEngine engine;
    EXPECT_EQ (engine.rngState, 0x9E3779B9u);
    const auto drawn = engine.nextRandom();
    EXPECT_EQ (drawn, xorshift32 (0x9E3779B9u));
    // nextRandom returns the new state and also keeps it, so the next draw continues from the
    // drawn value.
    EXPECT_EQ (engine.rngState, drawn);
}

// seedForNote (note, count) is note + 1 + count * 0x9E3779B1 modulo 2^32; for example note 60 with
// count 1 gives 61 plus the multiplier.
TEST (Engine, SeedsFollowNoteAndNoteCountAndAreNeverZero)
{
    EXPECT_EQ (seedForNote (60, 1), 61u + 0x9E3779B1u);
    EXPECT_EQ (seedForNote (0, 2), 1u + 2u * 0x9E3779B1u); // wraps modulo 2^32

    // The count that makes note 60's seed come out as 0: the generator would
    // stay at 0 for ever, so the fixed state takes its place.
    std::uint32_t inverse = 0x9E3779B1u; // Newton's iteration for the inverse modulo 2^32

    // Any odd x satisfies x*x = 1 modulo 8, so starting from the multiplier itself gives 3 correct
    // low bits; each step doubles them (6, 12, 24, 48, 96), and five steps cover all 32.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 0x9E3779B1u * inverse;

    // With inverse * 0x9E3779B1 = 1, this count makes count * 0x9E3779B1 equal -61, so 61 plus it
    // wraps to exactly 0.
    const std::uint32_t zeroingCount = (0u - 61u) * inverse;
    EXPECT_EQ (61u + zeroingCount * 0x9E3779B1u, 0u);
    EXPECT_EQ (seedForNote (60, zeroingCount), 0x9E3779B9u);
}

// setCoefficients clamps the frequency to 10 Hz at the bottom and, at 48 kHz, to 21600 Hz (0.45 of
// the rate) at the top; 1000 Hz is inside and passes unchanged.
TEST (Engine, FilterFrequenciesAreHeldInsideTheUsableRange)
{
    struct ClampCase
    {
        float asked, used;
    };

    for (const auto& c : { ClampCase { 5.0f, 10.0f }, ClampCase { -300.0f, 10.0f }, ClampCase { 30000.0f, 21600.0f },
                           ClampCase { 1000.0f, 1000.0f } })
    {
        StateVariableFilter asked, used;
        asked.setCoefficients (c.asked, 5.0f, 48000.0f);
        used.setCoefficients (c.used, 5.0f, 48000.0f);
        // memcmp over the whole filter demands bit-identical coefficients and states, not merely
        // close values.
        EXPECT_EQ (std::memcmp (&asked, &used, sizeof (asked)), 0) << c.asked << " Hz";
        // k is the reciprocal of the second argument (5 gives 0.2) and does not depend on the
        // clamped frequency.
        EXPECT_EQ (asked.k, 1.0f / 5.0f);
    }

    // Unset coefficients pass the (empty) states through: silence until tuned.
    StateVariableFilter untuned;
    untuned.tick (1.0f);
    EXPECT_EQ (untuned.band, 0.0f);
    EXPECT_EQ (untuned.low, 0.0f);
}

// The expected indices follow rounding value * 4 half away from zero: 0.124 gives 0.496 and index
// 0, while 0.125 gives 0.5 and index 1, and 0.625 gives 2.5 and index 3. Values outside 0..1 clamp
// to 0 or 4, and NaN gives 0.
TEST (Engine, VowelIndexRoundsHalvesAwayFromZeroAndClamps)
{
    struct VowelCase
    {
        float value;
        int index;
    };

    const VowelCase cases[] = {
        { 0.0f, 0 }, { 0.124f, 0 }, { 0.125f, 1 }, { 0.5f, 2 }, { 0.625f, 3 }, { 0.875f, 4 }, { 1.0f, 4 },
        { -0.3f, 0 }, { 1.7f, 4 }, { 1.0e30f, 4 }, { -1.0e30f, 0 }, { std::nanf (""), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vowelIndexFor (c.value), c.index) << c.value;
}

// Note 60 sits in the middle with equal gains. Notes 108 and 127 share one extreme pair, and notes
// 12 and 0 share the same pair mirrored, so the spread stops growing beyond those notes. The wheel
// maps 8192 to 0 and 16383 to 8191 / 8192 * 2 semitones.
TEST (Engine, PlacementAndWheelMappingReachTheirEnds)
{
    struct PlacementCase
    {
        int note;
        float left, right;
    };

    for (const auto& c : { PlacementCase { 60, 0.42f, 0.42f }, PlacementCase { 108, 0.290226f, 0.518236f },
                           PlacementCase { 127, 0.290226f, 0.518236f }, PlacementCase { 12, 0.518236f, 0.290226f },
                           PlacementCase { 0, 0.518236f, 0.290226f } })
    {
        const auto gains = stereoGainsForNote (c.note);
        EXPECT_NEAR (gains.left, c.left, 1.0e-6f) << "note " << c.note;
        EXPECT_NEAR (gains.right, c.right, 1.0e-6f) << "note " << c.note;
    }

    EXPECT_EQ (pitchWheelToSemitones (0), -2.0f);
    EXPECT_EQ (pitchWheelToSemitones (8192), 0.0f);
    EXPECT_EQ (pitchWheelToSemitones (16383), 1.99975586f);
}

namespace
{
// Fields of NoteStart not set here keep their defaults; the started engine comes back by value.
BurpEngine startedEngine (const BurpParams& params, int note, float sampleRate, float velocity = 0.8f)
{
    BurpEngine engine;
    BurpEngine::NoteStart start;
    start.note = note;
    start.velocity = velocity;
    start.sampleRate = sampleRate;
    engine.startNote (params, start);
    return engine;
}

// Runs the engine until it releases by itself (or gives up) and says when.
float secondsUntilReleased (BurpEngine& engine, float limitSeconds)
{
    for (int i = 0; i < (int) (limitSeconds * engine.sampleRate) && ! engine.released; ++i)
        engine.nextSample();

    return engine.released ? engine.time : -1.0f;
}
} // namespace

// startNote already runs one control update, so the vibrato has moved one step while time stays 0.
// phaseInc starts at its target, so there is no glide into the first cycle.
TEST (Engine, NoteStartAndFirstSampleSetTheClock)
{
    const auto engine = startedEngine ({}, 60, 48000.0f);

    EXPECT_EQ (engine.time, 0.0f);
    // One control step is 16 samples; at 48 kHz and 5 cycles per second the vibrato phase moves 16
    // / 48000 * 5.
    EXPECT_EQ (engine.vibratoPhase, 16.0f / 48000.0f * 5.0f);
    EXPECT_EQ (engine.phaseInc, engine.phaseIncTarget);
    EXPECT_TRUE (engine.active);
    EXPECT_EQ (engine.meanSquare, 0.25f);

    auto running = engine;
    // The counter is 0 after the start, so the first sample drops it below zero, runs a
    // non-initial update that advances time by one step, and reloads 16.
    running.nextSample();
    EXPECT_EQ (running.time, 16.0f / 48000.0f);
    EXPECT_EQ (running.controlCounter, 16);

    // Above 0.45 of the sample rate the pitch is capped, and the pulse shape with it.
    const auto capped = startedEngine ({}, 127, 22050.0f);
    EXPECT_EQ (capped.phaseIncTarget, 0.45f);
    EXPECT_EQ (capped.pulseClose, 0.9f);
}

TEST (Engine, LengthEndsNotesInBothModesExceptEndlessHolding)
{
    struct LengthCase
    {
        bool oneShot;
        float length;
        float releasedAt; // seconds of note age, -1 for never (within 10 s)
    };

    const LengthCase cases[] = {
        { true, 8.0f, 8.0f },   // "Einmalig": even the longest length ends
        { false, 8.0f, -1.0f }, // "Halten": "endlos" until the key is let go
        { false, 7.99f, -1.0f },
        { false, 2.5f, 2.5f },
        { true, 0.05f, 0.2f },  // below the shortest length: the shortest
    };

    for (const auto& c : cases)
    {
        BurpParams params;
        params.oneShot = c.oneShot;
        params.length = c.length;
        auto engine = startedEngine (params, 60, 8000.0f); // a low rate keeps this quick
        const float releasedAt = secondsUntilReleased (engine, 10.0f);

        // A negative expectation means the note must still be held after 10 s, which
        // secondsUntilReleased reports as -1.
        if (c.releasedAt < 0.0f)
        {
            EXPECT_EQ (releasedAt, -1.0f) << c.length;
        }
        else
        {
            EXPECT_NEAR (releasedAt, c.releasedAt, 16.0f / 8000.0f) << c.length;
            EXPECT_TRUE (engine.endedByLength);
        }
    }
}

// With fizz 0, the bubble rate, crackle and gurgle depth, all scaled by fizzFactor * fizz, are
// zero, while bubbleLevel depends only on velocity and stays positive. Only type 3 expects a
// hiccup depth; for example note 54 gives lowNote 0.5 and 0.92 * 0.9.
TEST (Engine, OnlyHicksersHiccupAndWithoutFizzNothingBubbles)
{
    for (int type = 0; type < 4; ++type)
    {
        BurpParams params;
        params.type = type;
        params.fizz = 0.0f;

        for (int note : { 30, 54, 90 })
        {
            const auto engine = startedEngine (params, note, 48000.0f);
            const float lowNote = 1.0f - std::clamp ((float) (note - 36) / 36.0f, 0.0f, 1.0f);
            EXPECT_FLOAT_EQ (engine.hiccupDepth, type == 3 ? 0.92f * (1.0f - 0.2f * lowNote) : 0.0f);
            EXPECT_EQ (engine.bubbleRate, 0.0f);
            EXPECT_EQ (engine.crackleLevel, 0.0f);
            EXPECT_EQ (engine.gurgleDepth, 0.0f);
            EXPECT_GT (engine.bubbleLevel, 0.0f);
        }
    }
}

//==============================================================================
namespace
{
// The model written out plainly, step by step and with nothing cached or
// skipped: what the engine must match bit for bit.
namespace plain
{
// The upper bound is tested first, so a NaN fails both comparisons and comes back unchanged.
float clampHighFirst (float v, float lo, float hi) { return v > hi ? hi : (v < lo ? lo : v); }

// oneShot is copied here, but update reads noteOneShot, which only startNote sets. A mid-note
// change of play mode therefore never makes a note endless or ends one.
void copyParameters (BurpEngine& e, const BurpParams& p)
{
    e.type = p.type; e.oneShot = p.oneShot; e.pressure = p.pressure; e.length = p.length; e.roughness = p.roughness;
    e.fizz = p.fizz; e.vowel = p.vowel; e.opening = p.opening; e.throat = p.throat; e.release = p.release;
    e.modWheel = p.modWheel;
}

// Control-rate refresh, run once at note start with initial true (the clock not advanced) and then
// every 16 samples. From the note age it recomputes the breath curve, pitch, pulse shape,
// roughness amounts, formant and body filters, modulation, fizz, drive and envelope rates.
void update (BurpEngine& e, bool initial)
{
    const float dt = 16.0f / e.sampleRate;
    if (! initial) e.time += dt;
    // Type values outside 1..3 fall back to profile 0.
    const auto& t = burpTypeProfiles[(e.type >= 1 && e.type <= 3) ? (size_t) e.type : 0];

    // When endless, b sinks from 1 toward 0.85 with a 3 s time constant and length never releases.
    // Otherwise length is held to 0.2..8 s, b falls linearly to 0.7 over it, and the note releases
    // once time reaches it; length 2.5 at time 1.25 gives b = 0.85.
    const bool endless = e.length >= 7.99f && ! e.noteOneShot;
    float len = e.length > 8.0f ? 8.0f : e.length;
    len = len < 0.2f ? 0.2f : len;
    float b;
    if (endless) b = 1.0f - (1.0f - expf (-e.time / 3.0f)) * 0.15f;
    else
    {
        if (! e.released && e.time >= len) { e.released = true; e.endedByLength = true; }
        b = 1.0f - fminf (e.time / len, 1.0f) * 0.3f;
    }
    const float effPressure = e.pressure * b;

    e.driftCounter -= 1;
    // The counter starts at 0, so the first update draws a target at once, right after the phase
    // draw in startNote. The reload is in control steps: at 48 kHz it is 600 steps of 16 samples,
    // about 0.2 s.
    if (e.driftCounter <= 0) { e.driftTarget = toBipolar (e.nextRandom()); e.driftCounter = (int) (e.sampleRate * 0.2f * 0.0625f); }
    e.vibratoPhase += dt * 5.0f;
    e.drift += (e.driftTarget - e.drift) * 0.02f;
    if (e.vibratoPhase >= 1.0f) e.vibratoPhase -= 1.0f;

    // The note starts below pitch by (pressure * 3 + 1) * (velocity * 0.5 + 0.5) semitones and
    // rises back with a 60 ms time constant; pressure 0.5 at velocity 1 starts 2.5 semitones low.
    const float scoop = expf (-e.time / 0.06f) * (-(e.pressure * 3.0f + 1.0f) * (e.velocity * 0.5f + 0.5f));
    const float vib = sinf (e.vibratoPhase * 6.2831855f) * (e.modWheel * 0.9f);
    // During release the pitch sinks by 1.5 * releaseProgress^1.5 semitones, so by 1.5 at full
    // progress.
    const float drop = sqrtf (e.releaseProgress) * (e.releaseProgress * 1.5f);
    // The brackets fix the order of the float additions, which the engine must reproduce to match
    // bit for bit.
    const float semis = ((((scoop + ((float) e.note + e.pitchBend)) + e.roughness * e.drift * 0.1f) + vib) - drop);
    const float P = powf (2.0f, (semis - 69.0f) / 12.0f) * 440.0f;
    e.phaseIncTarget = fminf (P / e.sampleRate, 0.45f);

    // The pulse close point comes from pressure and roughness, held to 0.35..0.9. High pitches may
    // raise it through phaseIncTarget * 8, and the open point is always 0.62 of it.
    const float s = clampHighFirst (0.75f - e.pressure * 0.25f + e.roughness * 0.1f, 0.35f, 0.9f);
    e.pulseClose = fmaxf (fminf (e.phaseIncTarget * 8.0f, 0.9f), s);
    e.pulseOpen = e.pulseClose * 0.62f;
    // R is 1 at or below note 36 and 0 at or above 72, linear between (note 54 gives 0.5). It
    // softens jitter and hiccup depth and raises body gain on low notes.
    const float R = 1.0f - clampHighFirst (((float) e.note - 36.0f) / 36.0f, 0.0f, 1.0f);

    e.shimmerAmount = e.roughness * 0.4f * t.roughFactor;
    e.jitterAmount = (1.0f - R * 0.6f) * (e.roughness * 0.004f * t.roughFactor);
    e.alternateAttenuation = fminf (e.roughness * 0.32f * t.alternateFactor, 0.3f);
    e.aspiration = (e.roughness + 0.6f) * t.aspirationLevel * (effPressure + 0.5f);
    e.derivativeBlend = clampHighFirst ((effPressure * 0.45f + 0.25f) * t.noiseFactor, 0.0f, 0.85f);

    // G opens the mouth with a 0.35 s time constant, scaled by opening and halved at full release.
    // Capping idx at 3 lets I = 4 read rows 3 and 4 with frac 1 without leaving the table; H = 0.6
    // gives I = 2.4, rows 2 and 3, frac 0.4.
    const float G = (1.0f - expf (-e.time / 0.35f)) * e.opening * (1.0f - e.releaseProgress * 0.5f);
    const float H = fminf (G * 0.55f + e.vowel, 1.0f);
    const float I = clampHighFirst (H, 0.0f, 1.0f) * 4.0f;
    int idx = (int) I;
    idx = idx > 3 ? 3 : idx;
    const float frac = I - (float) idx;
    float F[3];
    for (int c = 0; c < 3; ++c) F[c] = (formantTable[idx + 1][c] - formantTable[idx][c]) * frac + formantTable[idx][c];
    // O moves the formants down by 0.35 octave per unit of throat, while the body filter's floor
    // of 250 / O moves up.
    const float O = powf (2.0f, e.throat * -0.35f);

    // Each formant filter is kept above a multiple of the pitch, so on high notes the resonances
    // stay above the fundamental. The second arguments 5, 8 and 12 set k as their reciprocals.
    e.filters[1].setCoefficients (fmaxf (P * 1.05f, (G * 0.15f + 1.0f) * (F[0] * O)), 5.0f, e.sampleRate);
    e.filters[2].setCoefficients (fmaxf (P * 1.5f, F[1] * O), 8.0f, e.sampleRate);
    e.filters[3].setCoefficients (fmaxf (P * 2.2f, F[2] * O), 12.0f, e.sampleRate);
    e.filters[0].setCoefficients (fmaxf (P * 1.8f, 250.0f / O), 0.7f, e.sampleRate);
    e.bodyGain = (e.throat + 1.0f) * 0.25f + (R * 0.9f + 0.25f);
    e.filters[4].setCoefficients (t.noiseFactor * 2200.0f, 0.7f, e.sampleRate);

    // Flutter runs at P / 3, held between 4 Hz and 26 + 6 * roughness Hz, and its depth fades from
    // the onset. Hiccup runs at P / 7, held between 2 Hz and 5 + 3 * pressure Hz.
    e.flutterInc = fminf (fmaxf (P / 3.0f, 4.0f), e.roughness * 6.0f + 26.0f) / e.sampleRate;
    e.flutterDepth = fminf (expf (-e.time / (e.roughness * 0.06f + 0.05f)) * ((e.pressure * 0.5f + 0.25f) * t.flutterFactor), 0.85f);
    e.hiccupInc = fminf (fmaxf (P / 7.0f, 2.0f), e.pressure * 3.0f + 5.0f) / e.sampleRate;
    e.hiccupDepth = (1.0f - R * 0.2f) * t.hiccupFactor;

    const float Y = t.fizzFactor * e.fizz;
    e.gurgleDepth = fminf (Y * 0.35f, 0.85f);
    // One-pole smoothing coefficient with an 8 ms time constant for the gurgle level.
    e.gurgleCoeff = 1.0f - expf (-1.0f / (e.sampleRate * 0.008f));
    // Per-sample chance of a new bubble: (pressure * 0.6 + 0.4) * fizzFactor * fizz * 14 per
    // second, divided by the rate.
    e.bubbleRate = (e.pressure * 0.6f + 0.4f) * (Y * 14.0f) / e.sampleRate;
    e.bubbleLevel = (e.velocity * 0.5f + 0.5f) * 0.2f;
    e.crackleLevel = Y * 0.05f;
    e.filters[6].setCoefficients (5500.0f, 1.2f, e.sampleRate);
    e.filters[5].setCoefficients (1800.0f, 0.7f, e.sampleRate);

    e.drive = (e.pressure + e.pressure) * e.velocity + 1.0f + e.roughness * 1.5f * t.roughFactor;
    e.breathBurst = e.pressure * e.velocity * 0.35f * expf (-e.time / 0.03f);
    // Linear attack lasting 35 ms at pressure 0, down to 6 ms at pressure 1.
    e.attackInc = 1.0f / ((0.035f - e.pressure * 0.029f) * e.sampleRate);
    // Per-sample release decay with time constant release / 3 seconds, floored at 0.1 s after a
    // length ending and at 5 ms otherwise.
    e.releaseMul = expf (-1.0f / (fmaxf (e.release / 3.0f, e.endedByLength ? 0.1f : 0.005f) * e.sampleRate));
    e.followerCoeff = 1.0f - expf (-1.0f / (e.sampleRate * 0.05f));
    // Maps b from 0.7..1 onto a gain of 0.91..1.
    e.lengthFadeGain = b * 0.3f + 0.7f;
    e.velocityGain = e.velocity * 0.65f * e.velocity + 0.35f;
}

// Mirrors the engine's note start: filter states and bubbles are cleared while coefficients are
// left for update to set. The seed matches seedForNote. The phase draw must come before update's
// drift draw so both use the random sequence in the same order.
void startNote (BurpEngine& e, const BurpParams& p, int note, float velocity, float bend, std::uint32_t count, float rate)
{
    e.active = false;
    e.sampleRate = rate;
    e.pitchBend = bend;
    e.modWheel = p.modWheel;
    e.note = note;
    // Velocity is clamped to 0..1 before anything derives from it.
    e.velocity = velocity > 1.0f ? 1.0f : (velocity < 0.0f ? 0.0f : velocity);
    copyParameters (e, p);
    e.noteOneShot = p.oneShot;
    const std::uint32_t seed = (std::uint32_t) note + 1u + count * 0x9E3779B1u;
    e.rngState = seed != 0 ? seed : 0x9E3779B9u;

    for (auto& f : e.filters) { f.ic1eq = 0.0f; f.ic2eq = 0.0f; }
    for (auto& bubble : e.bubbles) bubble = Bubble {};
    e.prevPulse = 0.0f; e.pulseAmp = 1.0f; e.jitter = 0.0f;
    e.active = true; e.released = false; e.endedByLength = false; e.alternatePulse = false;
    e.flutterPhase = 0.0f; e.hiccupPhase = 0.0f;
    e.gurgleLevel = 0.0f; e.gurgleTarget = 0.0f; e.gurgleCounter = 0;
    e.drift = 0.0f; e.driftTarget = 0.0f; e.vibratoPhase = 0.0f; e.time = 0.0f; e.driftCounter = 0;
    e.env = 0.0f; e.releaseProgress = 0.0f; e.meanSquare = 0.25f; e.dcPrevIn = 0.0f; e.dcPrevOut = 0.0f;
    e.controlCounter = 0;

    e.phase = toUnit (e.nextRandom()) * 0.2f;
    update (e, true);
    e.phaseInc = e.phaseIncTarget;
}

// Each sample runs the due control update, glides phaseInc 8% toward its target, and advances the
// phase with jitter. On each wrap it starts a new pulse, attenuating every other one and drawing
// shimmer and jitter from two draws in a fixed order.
float nextSample (BurpEngine& e)
{
    e.controlCounter -= 1;
    if (e.controlCounter <= 0) { update (e, false); e.controlCounter = 16; }

    e.phaseInc = (e.phaseIncTarget - e.phaseInc) * 0.08f + e.phaseInc;
    e.phase = (e.jitter + 1.0f) * e.phaseInc + e.phase;
    if (e.phase >= 1.0f)
    {
        e.phase -= 1.0f;
        const float g0 = e.alternatePulse ? 1.0f : 1.0f - e.alternateAttenuation;
        e.alternatePulse = ! e.alternatePulse;
        const auto s1 = e.nextRandom();
        const auto s2 = e.nextRandom();
        e.pulseAmp = (1.0f - toUnit (s1) * e.shimmerAmount) * g0;
        e.jitter = toBipolar (s2) * e.jitterAmount;
    }

    float shape;
    // Raised-cosine rise from 0 to 1 over [0, pulseOpen), quarter-cosine fall back to 0 by
    // pulseClose, then closed; pulseClose 0.8 opens at 0.496.
    if (e.phase < e.pulseOpen) shape = 0.5f - cosf (e.phase * 3.1415927f / e.pulseOpen) * 0.5f;
    else if (e.phase < e.pulseClose) shape = cosf ((e.phase - e.pulseOpen) * 1.5707964f / (e.pulseClose - e.pulseOpen));
    else shape = 0.0f;
    const float pulse = shape * e.pulseAmp;
    // Dividing the per-sample change by phaseInc gives the change per cycle, so the slope does not
    // shrink at low pitch; the 0.0001 floor avoids dividing by zero.
    const float deriv = (pulse - e.prevPulse) / fmaxf (0.0001f, e.phaseInc) * 0.12f;
    e.prevPulse = pulse;

    // One noise sample per step feeds the aspiration (4), breath (5) and crackle (6) filters
    // alike.
    const float n = toBipolar (e.nextRandom());
    e.filters[4].tick (n);
    const float asp = (pulse + 0.2f) * e.filters[4].low * e.aspiration;
    const float ex = (1.0f - e.derivativeBlend) * pulse + e.derivativeBlend * deriv + asp;
    e.filters[3].tick (ex);
    e.filters[2].tick (ex);
    e.filters[1].tick (ex);
    e.filters[0].tick (asp + pulse);
    float mix = e.filters[1].band * e.filters[1].k + e.filters[0].low * e.bodyGain
              + e.filters[2].band * e.filters[2].k * 0.55f + e.filters[3].band * e.filters[3].k * 0.25f;

    // The follower has a 50 ms time constant, and the gain pulls the RMS toward 0.5 within 0.3..5.
    // The starting 0.25 gives gain 1, and meanSquare 0.0025 would ask for 10 and get 5.
    e.meanSquare = (mix * mix - e.meanSquare) * e.followerCoeff + e.meanSquare;
    mix = mix * clampHighFirst (0.5f / sqrtf (e.meanSquare + 0.000000001f), 0.3f, 5.0f);

    e.flutterPhase += e.flutterInc;
    if (e.flutterPhase >= 1.0f) e.flutterPhase -= 1.0f;
    // At the cosine's peak the level drops by flutterDepth; at its trough it is untouched.
    mix = (1.0f - (cosf (e.flutterPhase * 6.2831855f) * 0.5f + 0.5f) * e.flutterDepth) * mix;

    e.hiccupPhase += e.hiccupInc;
    if (e.hiccupPhase >= 1.0f) e.hiccupPhase -= 1.0f;
    const float c = 0.5f - cosf (e.hiccupPhase * 6.2831855f) * 0.5f;
    // c runs 0..1 over each cycle, so the level dips to 1 - hiccupDepth at the cycle's start and
    // is untouched mid-cycle.
    mix = (1.0f - (1.0f - c * c) * e.hiccupDepth) * mix;

    e.gurgleCounter -= 1;
    if (e.gurgleCounter <= 0)
    {
        const auto g1 = e.nextRandom();
        const auto g2 = e.nextRandom();
        e.gurgleTarget = toUnit (g1) * toUnit (g1);
        // Squaring one draw skews the target toward small values; the second draw holds it for
        // 20..70 ms.
        e.gurgleCounter = (int) ((toUnit (g2) * 0.05f + 0.02f) * e.sampleRate);
    }
    e.gurgleLevel = (e.gurgleTarget - e.gurgleLevel) * e.gurgleCoeff + e.gurgleLevel;

    e.filters[5].tick (n);
    const float x = (1.0f - e.gurgleLevel * e.gurgleDepth) * mix * e.drive;
    // Dividing by tanh(drive) makes a mix of 1 with no gurgle come out at exactly 1; a noise burst
    // decaying over 30 ms is added.
    float out = tanhf (x) / tanhf (e.drive) + e.filters[5].low * e.breathBurst;

    // A draw is taken every sample even when bubbleRate is 0, keeping the sequence aligned. The
    // quietest of the four slots is reused, with ties going to the lowest index.
    if (e.bubbleRate > toUnit (e.nextRandom()))
    {
        int slot = 0;
        for (int i = 1; i < 4; ++i) if (e.bubbles[(size_t) i].amp < e.bubbles[(size_t) slot].amp) slot = i;
        auto& bubble = e.bubbles[(size_t) slot];
        const auto c1 = e.nextRandom();
        const auto c2 = e.nextRandom();
        const auto c3 = e.nextRandom();
        bubble.phase = 0.0f;
        // Start pitch is 380..1680 Hz, lowered half an octave per unit of throat. It rises an
        // octave every 3 * dur seconds with inc capped at 0.45, while amplitude decays with time
        // constant dur (4..18 ms).
        bubble.inc = powf (2.0f, e.throat * -0.5f) * (toUnit (c1) * 1300.0f + 380.0f) / e.sampleRate;
        const float dur = toUnit (c2) * 0.014f + 0.004f;
        bubble.amp = (toUnit (c3) * 0.65f + 0.35f) * e.bubbleLevel;
        bubble.ampMul = expf (-1.0f / (dur * e.sampleRate));
        bubble.incMul = powf (2.0f, 1.0f / (dur * 3.0f * e.sampleRate));
    }

    for (auto& bubble : e.bubbles)
    {
        // Bubbles below 0.0001 are neither heard nor advanced.
        if (bubble.amp < 0.0001f) continue;
        out += sinf (bubble.phase * 6.2831855f) * bubble.amp;
        bubble.phase += bubble.inc;
        if (bubble.phase >= 1.0f) bubble.phase -= 1.0f;
        bubble.amp *= bubble.ampMul;
        bubble.inc = fminf (bubble.inc * bubble.incMul, 0.45f);
    }

    // About 2% of samples crackle at 6 instead of 0.4.
    const float v = toUnit (e.nextRandom());
    e.filters[6].tick (n);
    const float y = e.filters[6].band * e.filters[6].k * e.crackleLevel * (v < 0.02f ? 6.0f : 0.4f) + out;

    // In release, env decays by releaseMul and releaseProgress closes the same fraction of its gap
    // to 1; the voice ends once env falls below 0.0001.
    if (e.released)
    {
        e.env *= e.releaseMul;
        e.releaseProgress = (1.0f - e.releaseProgress) * (1.0f - e.releaseMul) + e.releaseProgress;
        if (e.env < 0.0001f) e.active = false;
    }
    else
    {
        e.env = fminf (e.env + e.attackInc, 1.0f);
    }

    const float s = e.env * y * e.velocityGain * e.lengthFadeGain;
    // One-pole DC blocker; 0.9985 sets how slowly its output settles.
    const float o = (s - e.dcPrevIn) + e.dcPrevOut * 0.9985f;
    e.dcPrevIn = s;
    e.dcPrevOut = o;
    return o;
}
} // namespace plain

// Aggregate order matters for the table: what, params, note, velocity, bend, rate, seconds, then
// release, change and changed parameters. Negative times mean the event never happens.
struct Scenario
{
    const char* what;
    BurpParams params;
    int note;
    float velocity, bend, sampleRate, seconds;
    float releaseAt = -1.0f;          // key let go ("Halten"), seconds
    float changeAt = -1.0f;           // parameters changed, seconds
    BurpParams changed {};
};

// Starts from default parameters and sets float fields through member pointers; a repeated field
// takes its last value.
BurpParams withValues (std::initializer_list<std::pair<float BurpParams::*, float>> values, int type = 0, bool oneShot = false)
{
    BurpParams params;
    params.type = type;
    params.oneShot = oneShot;

    for (const auto& [field, value] : values)
        params.*field = value;

    return params;
}

// Compares representations, so +0 and -0 differ and NaNs with equal bits match.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// Plays a scenario on the engine and on the plain model side by side, with
// the parameters refreshed every 64 samples as a host's blocks would; returns
// the first sample where they differ, or -1.
int firstDifference (const Scenario& s)
{
    BurpEngine engine, model;
    // Both sides use count 3, so their seeds and random sequences agree.
    BurpEngine::NoteStart start { s.note, s.velocity, s.bend, 3u, s.sampleRate };
    engine.startNote (s.params, start);
    plain::startNote (model, s.params, s.note, s.velocity, s.bend, 3u, s.sampleRate);

    const int total = (int) (s.seconds * s.sampleRate);
    const int releaseSample = s.releaseAt < 0.0f ? -1 : (int) (s.releaseAt * s.sampleRate);
    const int changeSample = s.changeAt < 0.0f ? -1 : (int) (s.changeAt * s.sampleRate);
    BurpParams current = s.params;

    // The engine renders in stretches that end at every refresh, change and
    // release, as the synthesiser hands them over; the model goes sample by sample.
    for (int i = 0; i < total && engine.active;)
    {
        // Events take effect at the start of the stretch that begins at their sample; the
        // splitting below makes such a stretch exist.
        if (i == changeSample)
            current = s.changed;

        if (i == releaseSample)
            engine.released = model.released = true;

        // The engine receives parameters through takeParameters and the model through
        // copyParameters, both on the same samples.
        if (i % 64 == 0)
        {
            engine.takeParameters (current);
            plain::copyParameters (model, current);
        }

        // A stretch ends at the next multiple of 64, at the end, or at the next event: at i = 100
        // with a release at 120 it is min(28, 20) = 20.
        int stretch = std::min (64 - i % 64, total - i);

        for (const int event : { changeSample, releaseSample })
            if (event > i)
                stretch = std::min (stretch, event - i);

        // 64 is enough because no stretch crosses a refresh boundary.
        std::array<float, 64> rendered {};
        const int count = engine.render (rendered.data(), stretch);

        for (int k = 0; k < count; ++k)
        {
            const float fromModel = plain::nextSample (model);

            // Fails if the model went silent before the engine's last rendered sample.
            if (! sameBits (rendered[(size_t) k], fromModel) || (! model.active && k < count - 1))
                return i + k;
        }

        // Afterwards both must agree on active, and an engine that rendered short while still
        // active also counts as a difference at the stretch's last sample.
        if (engine.active != model.active || (count < stretch && engine.active))
            return i + count - 1;

        i += count;
    }

    return -1;
}
} // namespace

// The scenarios cover all four types, both play modes, rates from 8000 to 768000, the lowest and
// topmost notes, bends, key releases and mid-note parameter changes.
TEST (Engine, RendersBitForBitWhatThePlainModelRenders)
{
    using P = BurpParams;
    const auto hickserLater = withValues ({ { &P::throat, -1.0f }, { &P::release, 1.3f }, { &P::modWheel, 1.0f },
                                            { &P::pressure, 0.9f } }, 3);
    const auto roughKnurrerLater = withValues ({ { &P::roughness, 0.9f }, { &P::length, 8.0f } }, 1);

    const Scenario scenarios[] = {
        { "defaults, held and let go", withValues ({ { &P::length, 8.0f } }), 60, 0.8f, 0.0f, 48000.0f, 3.0f, 2.5f },
        { "rough Knurrer running out of length", withValues ({ { &P::roughness, 1.0f }, { &P::fizz, 1.0f },
                                                               { &P::length, 1.0f } }, 1, true),
          36, 1.0f, 0.0f, 44100.0f, 2.5f },
        { "bubbly Blubberer, wide throat, open mouth", withValues ({ { &P::fizz, 1.0f }, { &P::throat, 1.0f },
                                                                     { &P::vowel, 1.0f }, { &P::opening, 1.0f } }, 2),
          96, 0.6f, -2.0f, 22050.0f, 2.0f, 1.5f },
        { "hiccuping at full pressure", withValues ({ { &P::pressure, 1.0f }, { &P::length, 4.0f } }, 3),
          72, 0.9f, 1.5f, 96000.0f, 1.5f },
        { "steady tone long enough for the roll to die away", withValues ({ { &P::roughness, 0.0f }, { &P::fizz, 0.0f },
                                                                           { &P::length, 8.0f } }),
          48, 0.7f, 0.0f, 48000.0f, 4.0f },
        { "type, throat, release and vibrato changed mid-note", withValues ({ { &P::length, 8.0f } }),
          55, 0.8f, 0.0f, 48000.0f, 3.0f, 2.0f, 1.0f, hickserLater },
        { "type and roughness changed mid-note, pressure kept", withValues ({ { &P::length, 8.0f } }),
          62, 0.8f, 0.0f, 44100.0f, 2.0f, -1.0f, 0.7f, roughKnurrerLater },
        { "the topmost note at the lowest rate", withValues ({ { &P::opening, 0.0f }, { &P::vowel, 0.0f } }),
          127, 1.0f, 2.0f, 22050.0f, 1.0f },
        { "the lowest note at the highest rate", withValues ({ { &P::roughness, 1.0f } }, 1),
          0, 0.3f, -2.0f, 192000.0f, 1.0f },
        { "a bass note let go at the highest usable rate", withValues ({ { &P::length, 8.0f }, { &P::fizz, 1.0f } }, 2),
          24, 0.9f, 0.0f, 768000.0f, 0.6f, 0.4f },
        { "the topmost note at the lowest usable rate", withValues ({ { &P::fizz, 1.0f } }, 3),
          127, 1.0f, 2.0f, 8000.0f, 1.0f },
    };

    // Each pass runs engine and model on the same thread under the same floating-point mode, so
    // the match must hold with and without denormal flushing.
    for (const bool flushDenormals : { false, true })
    {
        // The guard lives until the end of its pass, then restores the previous mode.
        std::unique_ptr<juce::ScopedNoDenormals> noDenormals;

        if (flushDenormals)
            noDenormals = std::make_unique<juce::ScopedNoDenormals>();

        for (const auto& scenario : scenarios)
            EXPECT_EQ (firstDifference (scenario), -1) << scenario.what << (flushDenormals ? " (denormals flushed)" : "");
    }
}
