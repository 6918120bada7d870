/*
 * A single-voice burp synthesiser. startNote seeds a per-note random generator, resets all state
 * and evaluates the control values once at time zero. render then produces samples in runs: each
 * sample is built in synthesiseUntilSaturation, all tanh calls of a run are done in one pass, and
 * finishSample completes the mix and removes DC. update recomputes pitch, formant and modulation
 * values every burp::controlInterval samples. Cached keys skip recomputing coefficients whose
 * inputs did not change. Once the released envelope drops below burp::silenceThreshold the voice
 * goes inactive, and render returns fewer samples than requested.
 */
#include "BurpEngine.h"

#include <algorithm>
#include <cmath>

// Maps 0..1 to indices 0..4 in quarter steps: 0.3 gives lround(1.2) = 1, 0.4 gives 2, and anything
// from 2 up gives 4.
int vowelIndexFor (float value) noexcept
{
    if (std::isnan (value))
        return 0;

    // Limit first so that lround never sees a value it cannot represent.
    const float limited = std::clamp (value, -1.0f, 2.0f);
    return (int) std::clamp (std::lround (limited * 4.0f), 0L, 4L);
}

std::uint32_t seedForNote (int note, std::uint32_t noteCount) noexcept
{
    // Wraps modulo 2^32, so each note and note count gives its own random stream. A seed of zero
    // is replaced by burp::defaultRandomState.
    const auto seed = static_cast<std::uint32_t> (note) + 1u + noteCount * 0x9E3779B1u;
    return seed != 0 ? seed : burp::defaultRandomState;
}

StereoGains stereoGainsForNote (int note) noexcept
{
    // d runs from −1 to 1 across notes 12..108 and is clamped outside them. At note 60 the angle
    // is π/4, so both gains equal centreGain. The cos/sin pair keeps the summed power the same
    // across the range.
    float d = (static_cast<float> (note) - 60.0f) / 48.0f;
    d = d < -1.0f ? -1.0f : std::min (1.0f, d);

    const float angle = ((d * 0.35f) + 1.0f) * burp::pi * 0.25f;
    return { std::cos (angle) * 1.4142135f * burp::centreGain,
             std::sin (angle) * 1.4142135f * burp::centreGain };
}

void StateVariableFilter::setCoefficients (float frequency, float q, float sampleRate) noexcept
{
    float fc = frequency;

    // Cutoff is kept within 10 Hz..0.45·fs (21600 Hz at 48 kHz), so tan's argument stays below
    // π/2.
    if (fc > 0.45f * sampleRate)
        fc = 0.45f * sampleRate;
    else if (fc < 10.0f)
        fc = 10.0f;

    // g is the prewarped cutoff gain and k = 1/q the damping. a1..a3 are reused on every tick, so
    // they are computed only here.
    const float g = std::tan (fc * burp::pi / sampleRate);
    k = 1.0f / q;
    a1 = 1.0f / ((k + g) * g + 1.0f);
    a2 = a1 * g;
    a3 = a2 * g;
}

//==============================================================================
namespace
{
// Clamps with the upper bound tested first, so a value above hi never ends up at lo.
inline float limit (float value, float lo, float hi) noexcept
{
    // NaN fails both tests and is returned unchanged.
    if (value > hi)
        return hi;

    return value < lo ? lo : value;
}

inline float unitRandom (BurpEngine& engine) noexcept { return toUnit (engine.nextRandom()); }
inline float bipolarRandom (BurpEngine& engine) noexcept { return toBipolar (engine.nextRandom()); }
} // namespace

// oneShot is copied here, but update reads noteOneShot, which only startNote sets. Toggling it
// mid-note therefore does not change whether the note is endless.
void BurpEngine::takeParameters (const BurpParams& params) noexcept
{
    type = params.type;
    oneShot = params.oneShot;
    pressure = params.pressure;
    length = params.length;
    roughness = params.roughness;
    fizz = params.fizz;
    vowel = params.vowel;
    opening = params.opening;
    throat = params.throat;
    release = params.release;
    modWheel = params.modWheel;
}

void BurpEngine::startNote (const BurpParams& params, const NoteStart& start) noexcept
{
    active = false;
    sampleRate = start.sampleRate;
    pitchBend = start.pitchBendSemitones;
    note = start.note;
    velocity = limit (start.velocity, 0.0f, 1.0f);
    takeParameters (params);
    noteOneShot = params.oneShot;
    // Seeded before any random draw, so the start phase below depends only on the note and the
    // note count.
    rngState = seedForNote (start.note, start.noteCount);

    resetForNote();

    // The first period starts somewhere in its first fifth, so chords of the
    // same type do not click in on the same sample.
    phase = unitRandom (*this) * 0.2f;
    // update(true) leaves time at zero. Starting phaseInc at its target means the first period has
    // no glide up from zero.
    update (true);
    phaseInc = phaseIncTarget;
}

void BurpEngine::tuneFilter (int index, float frequency, float q) noexcept
{
    // Coefficients are recomputed only when changeTo returns true for the frequency, q and rate
    // triple.
    if (filterKeys[(std::size_t) index].changeTo ({ frequency, q, sampleRate }))
        filters[(std::size_t) index].setCoefficients (frequency, q, sampleRate);
}

void BurpEngine::resetForNote() noexcept
{
    for (auto& filter : filters)
        filter.clearState();

    bubbles.fill (Bubble {});
    prevPulse = 0.0f;
    pulseAmp = 1.0f;
    jitter = 0.0f;
    active = true;
    released = endedByLength = alternatePulse = false;
    flutterPhase = hiccupPhase = 0.0f;
    gurgleLevel = gurgleTarget = 0.0f;
    gurgleCounter = 0;
    // time restarts at zero, so the scoop, bursts, mouth opening and length countdown all count
    // from note-on.
    drift = driftTarget = vibratoPhase = time = 0.0f;
    driftCounter = 0;
    env = releaseProgress = 0.0f;
    meanSquare = 0.25f; // the loudness normaliser starts at unity gain
    dcPrevIn = dcPrevOut = 0.0f;
    // Zero makes the first sample call update(false) at once.
    controlCounter = 0;
}

//==============================================================================
void BurpEngine::update (bool initial) noexcept
{
    // dt is seconds per control interval. The initial call leaves time at zero.
    const float dt = static_cast<float> (burp::controlInterval) / sampleRate;

    if (! initial)
        time += dt;

    const auto& profile = burpTypeProfileFor (type);

    // Length: "endlos" holds in "Halten" until the key is let go; otherwise the
    // note releases itself once its age reaches the length.
    const bool endless = (length >= 7.99f) && ! noteOneShot;
    // Length is limited to 0.2..8 s. For a 2 s length the note releases at time 2, and b falls
    // linearly from 1 to 0.7. An endless note's b eases from 1 toward 0.85 with a 3 s time
    // constant.
    const float len = std::max (std::min (length, 8.0f), 0.2f);
    float b;

    if (endless)
    {
        b = 1.0f - (1.0f - std::exp (-time / 3.0f)) * 0.15f;
    }
    else
    {
        // Set only once. endedByLength raises the minimum release time below from 5 ms to 0.1 s.
        if (! released && time >= len)
            released = endedByLength = true;

        b = 1.0f - std::min (time / len, 1.0f) * 0.3f;
    }

    const float effPressure = pressure * b;

    driftCounter -= 1;

    if (driftCounter <= 0)
    {
        driftTarget = bipolarRandom (*this);
        // Counted in update calls: at 48 kHz a new drift target is drawn every 600 calls.
        driftCounter = static_cast<std::int32_t> (sampleRate * 0.2f * 0.0625f);
    }

    // dt is in seconds, so the vibrato cycles at 5 Hz.
    vibratoPhase += dt * 5.0f;
    drift += (driftTarget - drift) * 0.02f;

    if (vibratoPhase >= 1.0f)
        vibratoPhase -= 1.0f;

    // Pitch: a scoop up from below, wheel, drift, vibrato, and a drop while releasing.
    const float scoop = std::exp (-time / 0.06f) * (-(pressure * 3.0f + 1.0f) * (velocity * 0.5f + 0.5f));
    const float vib = std::sin (vibratoPhase * burp::twoPi) * (modWheel * 0.9f);
    // releaseProgress^1.5 · 1.5, so the pitch falls by up to 1.5 semitones by the end of the
    // release.
    const float drop = std::sqrt (releaseProgress) * (releaseProgress * 1.5f);
    const float semis = ((((scoop + (static_cast<float> (note) + pitchBend)) + roughness * drift * 0.1f) + vib) - drop);
    const float P = std::pow (2.0f, (semis - 69.0f) / 12.0f) * 440.0f;
    // At most 0.45 cycles per sample. Note 69 at 48 kHz gives 440/48000 ≈ 0.0092.
    phaseIncTarget = std::min (P / sampleRate, 0.45f);

    const float s = limit (0.75f - pressure * 0.25f + roughness * 0.1f, 0.35f, 0.9f);
    // The pulse closes no earlier than s, nor earlier than 8 increments into the period, so high
    // notes keep a usable pulse. It opens over the first 62% of that span.
    pulseClose = std::max (std::min (phaseIncTarget * 8.0f, 0.9f), s);
    pulseOpen = pulseClose * 0.62f;

    // Low notes (36 and below) get a steadier pulse and more body.
    const float R = 1.0f - limit ((static_cast<float> (note) - 36.0f) / 36.0f, 0.0f, 1.0f);

    shimmerAmount = roughness * 0.4f * profile.roughFactor;
    jitterAmount = (1.0f - R * 0.6f) * (roughness * 0.004f * profile.roughFactor);
    alternateAttenuation = std::min (roughness * 0.32f * profile.alternateFactor, 0.3f);
    aspiration = (roughness + 0.6f) * profile.aspirationLevel * (effPressure + 0.5f);
    derivativeBlend = limit ((effPressure * 0.45f + 0.25f) * profile.noiseFactor, 0.0f, 0.85f);

    // Mouth: opens during the note, half closes in the release, and the opening
    // pushes the vowel toward the end of the table.
    const float G = (1.0f - std::exp (-time / 0.35f)) * opening * (1.0f - releaseProgress * 0.5f);
    const float H = std::min (G * 0.55f + vowel, 1.0f);
    // With H = 0.6, I = 2.4: rows 2 and 3 are mixed with frac 0.4. idx is capped at 3, so H = 1
    // uses row 3 with frac 1, which is exactly row 4.
    const float I = limit (H, 0.0f, 1.0f) * 4.0f;
    const int idx = std::min (static_cast<int> (I), 3);
    const float frac = I - static_cast<float> (idx);
    const auto& row = formantTable[idx];
    const auto& nextRow = formantTable[idx + 1];
    const float F1 = (nextRow[0] - row[0]) * frac + row[0];
    const float F2 = (nextRow[1] - row[1]) * frac + row[1];
    const float F3 = (nextRow[2] - row[2]) * frac + row[2];

    if (throatKey.changeTo ({ throat }))
        throatScale = std::pow (2.0f, throat * -0.35f);

    const float O = throatScale;

    // No formant sits below its multiple of the fundamental, so high notes keep ringing.
    tuneFilter (formant1Filter, std::max (P * 1.05f, (G * 0.15f + 1.0f) * (F1 * O)), 5.0f);
    tuneFilter (formant2Filter, std::max (P * 1.5f, F2 * O), 8.0f);
    tuneFilter (formant3Filter, std::max (P * 2.2f, F3 * O), 12.0f);
    // The body resonance rises as the throat scale falls: 250/0.785 ≈ 318 Hz at throat 1.
    tuneFilter (bodyFilter, std::max (P * 1.8f, 250.0f / O), 0.7f);
    bodyGain = (throat + 1.0f) * 0.25f + (R * 0.9f + 0.25f);
    tuneFilter (aspirationFilter, profile.noiseFactor * 2200.0f, 0.7f);

    // Flutter follows P/3, but stays at least 4 Hz and at most 26 + 6·roughness Hz. It is stored
    // in cycles per sample.
    flutterInc = std::min (std::max (P / 3.0f, 4.0f), roughness * 6.0f + 26.0f) / sampleRate;
    flutterDepth = std::min (std::exp (-time / (roughness * 0.06f + 0.05f)) * ((pressure * 0.5f + 0.25f) * profile.flutterFactor), 0.85f);

    // Hiccup follows P/7, but stays at least 2 Hz and at most 5 + 3·pressure Hz.
    hiccupInc = std::min (std::max (P / 7.0f, 2.0f), pressure * 3.0f + 5.0f) / sampleRate;
    hiccupDepth = (1.0f - R * 0.2f) * profile.hiccupFactor;

    const float Y = profile.fizzFactor * fizz;
    gurgleDepth = std::min (Y * 0.35f, 0.85f);

    if (rateKey.changeTo ({ sampleRate }))
    {
        // These depend only on the rate: one-pole coefficients with 8 ms and 50 ms time constants.
        gurgleCoeff = 1.0f - std::exp (-1.0f / (sampleRate * 0.008f));
        followerCoeff = 1.0f - std::exp (-1.0f / (sampleRate * 0.05f));
    }

    // Probability per sample of a new bubble. With Y = 1 and pressure 1 that is about 14 bubbles a
    // second.
    bubbleRate = (pressure * 0.6f + 0.4f) * (Y * 14.0f) / sampleRate;
    bubbleLevel = (velocity * 0.5f + 0.5f) * 0.2f;
    crackleLevel = Y * 0.05f;

    tuneFilter (crackleFilter, 5500.0f, 1.2f);
    tuneFilter (breathFilter, 1800.0f, 0.7f);

    // drive is at least 1. finishSample divides tanh(mix·drive) by tanh(drive), which keeps a unit
    // signal near unity at any drive.
    drive = (pressure + pressure) * velocity + 1.0f + roughness * 1.5f * profile.roughFactor;

    if (driveKey.changeTo ({ drive }))
        driveTanh = std::tanh (drive);

    breathBurst = pressure * velocity * 0.35f * std::exp (-time / 0.03f);

    // The attack lasts 35 ms at pressure 0 and 6 ms at pressure 1. attackInc is the per-sample
    // step of the linear ramp.
    attackInc = 1.0f / ((0.035f - pressure * 0.029f) * sampleRate);
    const float minimumReleaseTime = endedByLength ? 0.1f : 0.005f;

    if (releaseKey.changeTo ({ release, minimumReleaseTime, sampleRate }))
        releaseMul = std::exp (-1.0f / (std::max (release / 3.0f, minimumReleaseTime) * sampleRate));

    // lengthFadeGain runs from 0.7 to 1. velocityGain is 0.35 + 0.65·v², so velocity 0 still
    // sounds at 0.35.
    lengthFadeGain = b * 0.3f + 0.7f;
    velocityGain = velocity * 0.65f * velocity + 0.35f;
}

//==============================================================================
int BurpEngine::render (float* out, int numSamples) noexcept
{
    int rendered = 0;

    // Stops early once the voice goes inactive. The return value tells the caller how much of out
    // was written.
    while (rendered < numSamples && active)
        rendered += renderRun (out + rendered, std::min (numSamples - rendered, samplesPerRun));

    return rendered;
}

float BurpEngine::nextSample() noexcept
{
    float out = 0.0f;
    render (&out, 1);
    return out;
}

int BurpEngine::renderRun (float* out, int numSamples) noexcept
{
    // A run is at most samplesPerRun samples, the size of the stack arrays. Each pending sample
    // carries the driveTanh and gains from its own synthesis, so deferring the finish changes no
    // value.
    std::array<PendingSample, samplesPerRun> pending;
    int count = 0;

    while (count < numSamples)
    {
        synthesiseUntilSaturation (pending[(std::size_t) count++]);

        // The sample that deactivated the voice is still finished and counted.
        if (! active)
            break;
    }

    std::array<float, samplesPerRun> saturated;

    for (int i = 0; i < count; ++i)
        saturated[(std::size_t) i] = std::tanh (pending[(std::size_t) i].x);

    for (int i = 0; i < count; ++i)
        out[i] = finishSample (pending[(std::size_t) i], saturated[(std::size_t) i]);

    return count;
}

void BurpEngine::synthesiseUntilSaturation (PendingSample& sample) noexcept
{
    controlCounter -= 1;

    if (controlCounter <= 0)
    {
        update (false);
        controlCounter = burp::controlInterval;
    }

    const float pulse = advanceGlottalPulse();
    // The pulse slope per unit of phase. phaseInc is floored at 0.0001, so a near-zero increment
    // cannot blow it up.
    const float deriv = (pulse - prevPulse) / std::max (0.0001f, phaseInc) * 0.12f;
    prevPulse = pulse;

    // One white noise sample feeds aspiration, breath and crackle alike.
    const float n = bipolarRandom (*this);

    filters[aspirationFilter].tick (n);
    // Aspiration noise swells with each pulse, but the +0.2 keeps it from vanishing between
    // pulses.
    const float asp = (pulse + 0.2f) * filters[aspirationFilter].low * aspiration;
    const float e = (1.0f - derivativeBlend) * pulse + derivativeBlend * deriv + asp;

    filters[formant3Filter].tick (e);
    filters[formant2Filter].tick (e);
    filters[formant1Filter].tick (e);
    filters[bodyFilter].tick (asp + pulse);

    // Each band output is scaled by its k, that is divided by its q, before the formants are
    // weighted 1, 0.55 and 0.25.
    float mix = filters[formant1Filter].band * filters[formant1Filter].k
              + filters[bodyFilter].low * bodyGain
              + filters[formant2Filter].band * filters[formant2Filter].k * 0.55f
              + filters[formant3Filter].band * filters[formant3Filter].k * 0.25f;

    mix = normaliseLoudness (mix);
    mix = applyFlutterAndHiccup (mix);
    advanceGurgle();

    filters[breathFilter].tick (n);
    // Gurgle cuts the mix by up to gurgleDepth.
    sample.x = (1.0f - gurgleLevel * gurgleDepth) * mix * drive;
    sample.driveTanh = driveTanh;
    sample.breath = filters[breathFilter].low * breathBurst;

    maybeStartBubble();
    advanceBubbles (sample);

    const float v = unitRandom (*this);
    filters[crackleFilter].tick (n);
    const float f = v < 0.02f ? 6.0f : 0.4f; // sparse loud clicks in quiet noise
    sample.crackle = filters[crackleFilter].band * filters[crackleFilter].k * crackleLevel * f;

    advanceEnvelope();
    sample.env = env;
    sample.velocityGain = velocityGain;
    sample.lengthFadeGain = lengthFadeGain;
}

float BurpEngine::finishSample (const PendingSample& sample, float saturated) noexcept
{
    float out = saturated / sample.driveTanh + sample.breath;

    for (int i = 0; i < sample.numBubbleValues; ++i)
        out += sample.bubbleValues[(std::size_t) i];

    const float y = sample.crackle + out;
    const float s = sample.env * y * sample.velocityGain * sample.lengthFadeGain;
    // One-pole DC blocker with its pole at 0.9985. It keeps its own state across samples, so
    // samples must be finished in order.
    const float o = (s - dcPrevIn) + dcPrevOut * 0.9985f;
    dcPrevIn = s;
    dcPrevOut = o;
    return o;
}

float BurpEngine::advanceGlottalPulse() noexcept
{
    // phaseInc glides 8% of the way to its target on each sample. Jitter stretches each step by a
    // random fraction.
    phaseInc = (phaseIncTarget - phaseInc) * 0.08f + phaseInc;
    phase = (jitter + 1.0f) * phaseInc + phase;

    if (phase >= 1.0f)
    {
        phase -= 1.0f;

        // Every second period comes out weaker: the first one after note-on.
        const float g0 = alternatePulse ? 1.0f : 1.0f - alternateAttenuation;
        alternatePulse = ! alternatePulse;

        const std::uint32_t s1 = nextRandom();
        const std::uint32_t s2 = nextRandom();
        // Shimmer lowers each period's amplitude by a random fraction of up to shimmerAmount.
        pulseAmp = (1.0f - toUnit (s1) * shimmerAmount) * g0;
        jitter = toBipolar (s2) * jitterAmount;
    }

    float shape = 0.0f;

    // A raised-cosine rise over 0..pulseOpen, then a quarter-cosine fall that reaches 0 at
    // pulseClose. The pulse stays at 0 for the rest of the period.
    if (phase < pulseOpen)
        shape = 0.5f - std::cos (phase * burp::pi / pulseOpen) * 0.5f;
    else if (phase < pulseClose)
        shape = std::cos ((phase - pulseOpen) * burp::halfPi / (pulseClose - pulseOpen));

    return shape * pulseAmp;
}

float BurpEngine::normaliseLoudness (float mix) noexcept
{
    meanSquare = (mix * mix - meanSquare) * followerCoeff + meanSquare;
    // Aims the RMS at 0.5, within gains of 0.3..5. The initial meanSquare of 0.25 gives a gain of
    // exactly 1. The tiny offset keeps silence from dividing by zero.
    const float gain = limit (0.5f / std::sqrt (meanSquare + 0.000000001f), 0.3f, 5.0f);
    return mix * gain;
}

float BurpEngine::applyFlutterAndHiccup (float mix) noexcept
{
    flutterPhase += flutterInc;

    if (flutterPhase >= 1.0f)
        flutterPhase -= 1.0f;

    // Once the flutter has died away to at most 2^-25, 1 - y rounds to exactly 1
    // for every y between 0 and the depth, so skipping the cosine changes no bit.
    if (! (flutterDepth >= 0.0f && flutterDepth <= inaudibleFlutterDepth))
        mix = (1.0f - (std::cos (flutterPhase * burp::twoPi) * 0.5f + 0.5f) * flutterDepth) * mix;

    hiccupPhase += hiccupInc;

    if (hiccupPhase >= 1.0f)
        hiccupPhase -= 1.0f;

    // With no hiccup the gate factor is exactly 1, so the cosine can be skipped
    // without changing a bit; the phase still runs in case the type changes.
    if (hiccupDepth != 0.0f)
    {
        const float c = 0.5f - std::cos (hiccupPhase * burp::twoPi) * 0.5f;
        // c goes 0..1 over each cycle. The gain is 1 where c = 1 and drops to 1 − hiccupDepth
        // where c = 0.
        mix = (1.0f - (1.0f - c * c) * hiccupDepth) * mix;
    }

    return mix;
}

void BurpEngine::advanceGurgle() noexcept
{
    gurgleCounter -= 1;

    if (gurgleCounter <= 0)
    {
        const std::uint32_t g1 = nextRandom();
        const std::uint32_t g2 = nextRandom();
        // Squaring biases targets toward low levels. Each target is held for 20..70 ms.
        gurgleTarget = toUnit (g1) * toUnit (g1);
        gurgleCounter = static_cast<std::int32_t> ((toUnit (g2) * 0.05f + 0.02f) * sampleRate);
    }

    gurgleLevel = (gurgleTarget - gurgleLevel) * gurgleCoeff + gurgleLevel;
}

void BurpEngine::maybeStartBubble() noexcept
{
    // Negated, so a NaN rate starts no bubble.
    if (! (bubbleRate > unitRandom (*this)))
        return;

    // A silent slot if there is one, otherwise the quietest bubble is cut off.
    auto* slot = &bubbles[0];

    // Only a strictly lower amp replaces the candidate, so ties keep the earliest slot.
    for (auto& bubble : bubbles)
        if (bubble.amp < slot->amp)
            slot = &bubble;

    const std::uint32_t c1 = nextRandom();
    const std::uint32_t c2 = nextRandom();
    const std::uint32_t c3 = nextRandom();

    // Bubbles last 4..18 ms and start at 380..1680 Hz, lowered half an octave per unit of throat.
    // The amplitude falls by a factor of e over dur, and the pitch doubles over 3·dur.
    const float dur = toUnit (c2) * 0.014f + 0.004f;
    slot->phase = 0.0f;
    slot->inc = std::pow (2.0f, throat * -0.5f) * (toUnit (c1) * 1300.0f + 380.0f) / sampleRate;
    slot->amp = (toUnit (c3) * 0.65f + 0.35f) * bubbleLevel;
    slot->ampMul = std::exp (-1.0f / (dur * sampleRate));
    slot->incMul = std::pow (2.0f, 1.0f / (dur * 3.0f * sampleRate));
}

// Each sounding bubble's value in slot order, taken before it advances; they
// are added to the sample in that order once its saturation is known.
void BurpEngine::advanceBubbles (PendingSample& sample) noexcept
{
    sample.numBubbleValues = 0;

    for (auto& bubble : bubbles)
    {
        if (! bubble.isSounding())
            continue;

        sample.bubbleValues[(std::size_t) sample.numBubbleValues++] = std::sin (bubble.phase * burp::twoPi) * bubble.amp;
        bubble.phase += bubble.inc;

        if (bubble.phase >= 1.0f)
            bubble.phase -= 1.0f;

        bubble.amp *= bubble.ampMul;
        // Capped at 0.45 cycles per sample.
        bubble.inc = std::min (bubble.inc * bubble.incMul, 0.45f);
    }
}

void BurpEngine::advanceEnvelope() noexcept
{
    if (released)
    {
        env *= releaseMul;
        // (1 − progress) shrinks by the same factor as env, so progress is 1 minus env relative to
        // its level at release.
        releaseProgress = (1.0f - releaseProgress) * (1.0f - releaseMul) + releaseProgress;

        if (env < burp::silenceThreshold)
            active = false;
    }
    else
    {
        // A linear ramp that reaches 1 after 1/attackInc samples and then holds there.
        env = std::min (env + attackInc, 1.0f);
    }
}
