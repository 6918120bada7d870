#pragma once

// The burp model of one voice: plain data and free functions, no framework
// types, so it can be run and tested on its own. The model is defined in single
// precision with every expression evaluated in the order written; the build
// keeps the compiler from fusing multiply-adds, which would change the sound.

#include <array>
#include <cstdint>
#include <cstring>

// The parameter snapshot the processor takes once per block and every voice reads
// at note-on and at the start of each rendered stretch. Plain values in the
// parameters' own units.
struct BurpParams
{
    std::int32_t type = 0;   // burp type 0..3
    bool oneShot = false;    // true for "Einmalig"
    float pressure = 0.6f;
    float length = 2.5f;     // seconds
    float roughness = 0.35f;
    float fizz = 0.3f;
    float vowel = 0.5f;
    float opening = 0.4f;
    float throat = 0.0f;     // -1..1
    float release = 0.2f;    // seconds
    float modWheel = 0.0f;   // 0..1, vibrato depth
};

// Vowel value 0..1 to the vowel index 0..4 (U, O, Ö, A, Ä): value times 4,
// halves rounded away from zero, clamped.
int vowelIndexFor (float value) noexcept;

//==============================================================================
namespace burp
{
inline constexpr float pi = 3.1415927f;
inline constexpr float halfPi = 1.5707964f;
inline constexpr float twoPi = 6.2831855f;

// Samples between two control-rate updates, whatever the sample rate.
inline constexpr int controlInterval = 16;

// Below this level a released note is over and a bubble is silent.
inline constexpr float silenceThreshold = 0.0001f;

// Gain of either output channel for a centred voice, and of the mono output.
inline constexpr float centreGain = 0.42f;

inline constexpr std::uint32_t defaultRandomState = 0x9E3779B9u;
} // namespace burp

//==============================================================================
// Marsaglia's 32-bit xorshift (13, 17, 5). The state must never be 0.
constexpr std::uint32_t xorshift32 (std::uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// A generator state as a float in -1..1, both ends included: the unsigned value
// is rounded to the nearest float first, so 0xFFFFFFFF lands exactly on 1.
inline float toBipolar (std::uint32_t x) noexcept
{
    return static_cast<float> (x) * 0x1p-31f - 1.0f;
}

// A generator state as a float in 0..1, both ends included.
inline float toUnit (std::uint32_t x) noexcept
{
    return toBipolar (x) * 0.5f + 0.5f;
}

// The generator state for a voice's noteCount-th note (counting from 1).
std::uint32_t seedForNote (int note, std::uint32_t noteCount) noexcept;

//==============================================================================
// Topology-preserving state-variable filter: stays stable however fast its
// coefficients move, which the formants need while the mouth opens.
struct StateVariableFilter
{
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 1.0f;     // 1 / Q; band * k has unit gain at the centre
    float band = 0.0f;
    float low = 0.0f;

    // Frequency is held inside 10 Hz..0.45 x sampleRate (the top tested first).
    void setCoefficients (float frequency, float q, float sampleRate) noexcept;

    void tick (float x) noexcept
    {
        const float d = x - ic2eq;
        band = a1 * ic1eq + a2 * d;
        low = (a2 * ic1eq + ic2eq) + a3 * d;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
    }

    void clearState() noexcept { ic1eq = ic2eq = 0.0f; }
};

// One carbonation bubble: a decaying sine whose pitch rises.
struct Bubble
{
    float phase = 0.0f;  // cycles
    float inc = 0.0f;    // cycles per sample, at most 0.45
    float amp = 0.0f;
    float ampMul = 0.0f;
    float incMul = 1.0f;

    bool isSounding() const noexcept { return amp >= burp::silenceThreshold; }
};

//==============================================================================
// The constants that make one burp type sound like itself.
struct BurpTypeProfile
{
    float fizzFactor;
    float flutterFactor;
    float noiseFactor;
    float aspirationLevel;
    float roughFactor;
    float alternateFactor;
    float hiccupFactor;
};

inline constexpr std::array<BurpTypeProfile, 4> burpTypeProfiles { {
    { 1.0f, 1.0f, 1.0f,  0.07f, 0.45f, 0.15f, 0.0f },   // "Bierbass"
    { 0.6f, 1.6f, 1.25f, 0.22f, 1.0f,  1.0f,  0.0f },   // "Knurrer"
    { 2.6f, 0.8f, 0.85f, 0.12f, 0.55f, 0.2f,  0.0f },   // "Blubberer"
    { 0.6f, 0.5f, 1.1f,  0.1f,  0.45f, 0.1f,  0.92f },  // "Hickser"
} };

// Any type outside 1..3 plays as "Bierbass".
constexpr const BurpTypeProfile& burpTypeProfileFor (int type) noexcept
{
    return (type >= 1 && type <= 3) ? burpTypeProfiles[(std::size_t) type] : burpTypeProfiles[0];
}

// Formant frequencies F1, F2, F3 in Hz, one row per vowel U, O, Ö, A, Ä.
inline constexpr float formantTable[5][3] = {
    { 320.0f,  800.0f, 2240.0f },
    { 450.0f,  830.0f, 2600.0f },
    { 400.0f, 1450.0f, 2350.0f },
    { 720.0f, 1150.0f, 2500.0f },
    { 600.0f, 1750.0f, 2500.0f },
};

//==============================================================================
// Remembers the exact bits of the inputs a cached result was computed from.
// A pure function given the same bits returns the same bits, so a control-rate
// result recomputed only when an input has changed sounds exactly the same.
template <std::size_t numInputs>
struct InputKey
{
    // True (and the new inputs remembered) when any input differs from last time.
    bool changeTo (const std::array<float, numInputs>& inputs) noexcept
    {
        std::array<std::uint32_t, numInputs> newBits {};
        std::memcpy (newBits.data(), inputs.data(), sizeof (newBits));

        if (valid && newBits == bits)
            return false;

        bits = newBits;
        valid = true;
        return true;
    }

    std::array<std::uint32_t, numInputs> bits {};
    bool valid = false;
};

//==============================================================================
// Where a note sits in the stereo field: lower notes lean left, higher right,
// with equal power, and note 60 in the middle.
struct StereoGains
{
    float left = burp::centreGain;
    float right = burp::centreGain;
};

StereoGains stereoGainsForNote (int note) noexcept;

//==============================================================================
// Everything one voice's burp needs: a fixed-size record, so starting,
// stealing and rendering a note never touches the heap.
struct BurpEngine
{
    // What a note-on hands over.
    struct NoteStart
    {
        int note = 60;
        float velocity = 1.0f;             // clamped to 0..1 here
        float pitchBendSemitones = 0.0f;
        std::uint32_t noteCount = 1;       // the voice's notes so far, this one included
        float sampleRate = 44100.0f;       // must be above 0
    };

    // Filter roles, the index into filters.
    enum FilterIndex
    {
        bodyFilter = 0,
        formant1Filter,
        formant2Filter,
        formant3Filter,
        aspirationFilter,
        breathFilter,
        crackleFilter,
        numFilters
    };

    static constexpr int numBubbles = 4;

    BurpEngine() noexcept = default;

    // Parameter copies (type .. release) and the mod wheel, refreshed at note-on
    // and at every rendered stretch.
    void takeParameters (const BurpParams& params) noexcept;

    // Resets the record for a new note, draws its start phase and computes the
    // first coefficients.
    void startNote (const BurpParams& params, const NoteStart& start) noexcept;

    // Control-rate update: coefficients from parameters, note age and wheels.
    void update (bool initial) noexcept;

    // Renders up to numSamples mono output samples into out and returns how many
    // it rendered: fewer only when the release fades out on the way, after which
    // active is false. The last sample rendered is the one in which it faded.
    int render (float* out, int numSamples) noexcept;

    // One sample of render().
    float nextSample() noexcept;

    std::uint32_t nextRandom() noexcept
    {
        rngState = xorshift32 (rngState);
        return rngState;
    }

    //==============================================================================
    std::int32_t type = 0;
    bool oneShot = false;      // refreshed copy; the note's mode is noteOneShot
    float pressure = 0.6f;
    float length = 2.5f;
    float roughness = 0.35f;
    float fizz = 0.3f;
    float vowel = 0.5f;
    float opening = 0.4f;
    float throat = 0.0f;
    float release = 0.2f;
    bool noteOneShot = false;
    std::uint32_t rngState = burp::defaultRandomState;
    std::array<StateVariableFilter, numFilters> filters {};
    std::array<Bubble, numBubbles> bubbles {};
    float sampleRate = 44100.0f;
    std::int32_t note = 60;
    float velocity = 1.0f;
    float pitchBend = 0.0f;    // semitones
    float modWheel = 0.0f;
    bool active = false;
    bool released = false;
    bool endedByLength = false;
    bool alternatePulse = false;
    float phase = 0.0f;
    float phaseInc = 0.0f;
    float phaseIncTarget = 0.0f;
    float pulseOpen = 0.4f;
    float pulseClose = 0.6f;
    float prevPulse = 0.0f;
    float pulseAmp = 1.0f;
    float jitter = 0.0f;
    float shimmerAmount = 0.0f;
    float jitterAmount = 0.0f;
    float alternateAttenuation = 0.0f;
    float flutterPhase = 0.0f;
    float flutterInc = 0.0f;
    float flutterDepth = 0.0f;
    float hiccupPhase = 0.0f;
    float hiccupInc = 0.0f;
    float hiccupDepth = 0.0f;
    float gurgleLevel = 0.0f;
    float gurgleTarget = 0.0f;
    float gurgleDepth = 0.0f;
    float gurgleCoeff = 0.01f;
    std::int32_t gurgleCounter = 0;
    float drift = 0.0f;
    float driftTarget = 0.0f;
    float vibratoPhase = 0.0f;
    float time = 0.0f;         // age of the note in seconds
    std::int32_t driftCounter = 0;
    std::int32_t controlCounter = 0;
    float aspiration = 0.0f;
    float derivativeBlend = 0.3f;
    float bodyGain = 0.5f;
    float bubbleRate = 0.0f;
    float bubbleLevel = 0.0f;
    float crackleLevel = 0.0f;
    float breathBurst = 0.0f;
    float drive = 1.0f;
    float env = 0.0f;
    float attackInc = 0.01f;
    float releaseMul = 0.999f;
    float releaseProgress = 0.0f;
    float velocityGain = 1.0f;
    float lengthFadeGain = 1.0f;
    float meanSquare = 0.0f;
    float followerCoeff = 0.001f;
    float dcPrevIn = 0.0f;
    float dcPrevOut = 0.0f;

    // tanhf (drive): drive only moves at control rate, and dividing by the
    // same value gives the same bits as recomputing it every sample.
    float driveTanh = 0.7615942f;

    // Flutter depths this small leave the mix exactly as it is (see applyFlutterAndHiccup).
    static constexpr float inaudibleFlutterDepth = 0x1p-25f;

private:
    // A sample synthesised up to its saturation, waiting for tanhf: everything
    // the rest of the sample adds, in the order it is added.
    struct PendingSample
    {
        float x;                   // what the saturation receives
        float driveTanh;
        float breath;
        std::array<float, numBubbles> bubbleValues;
        int numBubbleValues;
        float crackle;
        float env;
        float velocityGain;
        float lengthFadeGain;
    };

    // Samples synthesised before their saturations are taken. tanhf dominates
    // the cost of a voice, and a run of independent calls overlaps in the
    // processor where calls interleaved with the rest of the model would wait
    // for each other; the arithmetic and its order stay exactly the same.
    static constexpr int samplesPerRun = 32;

    int renderRun (float* out, int numSamples) noexcept;
    void synthesiseUntilSaturation (PendingSample&) noexcept;
    float finishSample (const PendingSample&, float saturated) noexcept;

    // Exact inputs behind the costly control-rate results that rarely change.
    std::array<InputKey<3>, numFilters> filterKeys {};
    InputKey<1> driveKey;
    InputKey<1> throatKey;
    InputKey<1> rateKey;
    InputKey<3> releaseKey;
    float throatScale = 1.0f;

    void tuneFilter (int index, float frequency, float q) noexcept;
    void resetForNote() noexcept;
    float advanceGlottalPulse() noexcept;
    float normaliseLoudness (float mix) noexcept;
    float applyFlutterAndHiccup (float mix) noexcept;
    void advanceGurgle() noexcept;
    void maybeStartBubble() noexcept;
    void advanceBubbles (PendingSample&) noexcept;
    void advanceEnvelope() noexcept;
};
