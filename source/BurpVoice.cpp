#include "BurpVoice.h"

#include <algorithm>
#include <array>

float pitchWheelToSemitones (int wheel) noexcept
{
    return ((static_cast<float> (wheel) - 8192.0f) * 0x1p-13f) * 2.0f;
}

namespace
{
struct BurpSound final : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// Sings one burp note with its own burp model.
class BurpSynthVoice final : public juce::SynthesiserVoice
{
public:
    explicit BurpSynthVoice (const BurpParams* snapshot) : params (snapshot) {}

    bool canPlaySound (juce::SynthesiserSound* sound) override
    {
        return dynamic_cast<BurpSound*> (sound) != nullptr;
    }

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override
    {
        // Before the host has told us a sample rate there is no time base: the
        // model would divide by zero. Such a note is dropped, not half-played.
        const double rate = getSampleRate();

        if (! (rate > 0.0))
        {
            stopAtOnce();
            return;
        }

        ++noteCounter;

        BurpEngine::NoteStart start;
        start.note = midiNoteNumber;
        start.velocity = velocity;
        start.pitchBendSemitones = pitchWheelToSemitones (currentPitchWheelPosition);
        start.noteCount = noteCounter;
        start.sampleRate = static_cast<float> (rate);

        engine.startNote (*params, start);
        pan = stereoGainsForNote (midiNoteNumber);
    }

    void stopNote (float, bool allowTailOff) override
    {
        if (! allowTailOff)
            stopAtOnce();
        else if (! engine.noteOneShot) // "Einmalig" ignores the key: it plays its length out
            engine.released = true;
    }

    void pitchWheelMoved (int newPitchWheelValue) override
    {
        engine.pitchBend = pitchWheelToSemitones (newPitchWheelValue);
    }

    // The mod wheel arrives through the parameter snapshot instead.
    void controllerMoved (int, int) override {}

    void setCurrentPlaybackSampleRate (double newRate) override
    {
        SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);

        if (newRate > 0.0)
            engine.sampleRate = static_cast<float> (newRate);
    }

    using SynthesiserVoice::renderNextBlock;

    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override
    {
        if (! engine.active)
            return;

        engine.takeParameters (*params);

        if (numSamples <= 0)
            return;

        const auto out = outputFor (outputBuffer);
        std::array<float, renderChunk> rendered;

        for (int i = startSample; i < startSample + numSamples;)
        {
            const int count = engine.render (rendered.data(), std::min (startSample + numSamples - i, renderChunk));

            for (int k = 0; k < count; ++k, ++i)
            {
                if (out.left != nullptr)
                    out.left[i] += rendered[(size_t) k] * out.leftGain;

                if (out.right != nullptr)
                    out.right[i] += rendered[(size_t) k] * out.rightGain;
            }

            // The sample in which the release faded out is still written.
            if (! engine.active)
            {
                clearCurrentNote();
                return;
            }
        }
    }

private:
    static constexpr int renderChunk = 64;

    struct Output
    {
        float* left = nullptr;
        float* right = nullptr;
        float leftGain = 0.0f;
        float rightGain = 0.0f;
    };

    // Stereo and wider buffers get the note's placement in the first two
    // channels; a mono buffer gets the centre gain whatever the note.
    Output outputFor (juce::AudioBuffer<float>& buffer) const
    {
        Output out;

        if (buffer.getNumChannels() >= 2)
            out = { buffer.getWritePointer (0), buffer.getWritePointer (1), pan.left, pan.right };
        else if (buffer.getNumChannels() == 1)
            out = { buffer.getWritePointer (0), nullptr, burp::centreGain, 0.0f };

        return out;
    }

    void stopAtOnce()
    {
        engine.active = false;
        clearCurrentNote();
    }

    const BurpParams* params;
    BurpEngine engine;
    std::uint32_t noteCounter = 0;
    StereoGains pan;
};
} // namespace

void BurpSynthesiser::addBurpVoices (const BurpParams& params)
{
    for (int i = 0; i < numVoices; ++i)
        addVoice (new BurpSynthVoice (&params));

    addSound (new BurpSound());
    setNoteStealingEnabled (true);
}

void BurpSynthesiser::allNotesOff (int midiChannel, bool allowTailOff)
{
    const juce::ScopedLock sl (lock);

    Synthesiser::allNotesOff (midiChannel, allowTailOff);
    const bool everyChannel = midiChannel <= 0;

    for (auto* voice : voices)
        if (everyChannel || voice->isPlayingChannel (midiChannel))
            voice->setSustainPedalDown (false);

    if (everyChannel)
        sustainPedalsDown.reset();
    else if (midiChannel <= 16)
        sustainPedalsDown.reset ((size_t) midiChannel);

    // Press the other channels' pedals again for the framework; their voices
    // never let go, so this changes nothing for them.
    for (int channel = 1; channel <= 16; ++channel)
        if (sustainPedalsDown[(size_t) channel])
            Synthesiser::handleSustainPedal (channel, true);
}

void BurpSynthesiser::handleSustainPedal (int midiChannel, bool isDown)
{
    const juce::ScopedLock sl (lock);

    Synthesiser::handleSustainPedal (midiChannel, isDown);

    if (midiChannel >= 1 && midiChannel <= 16)
        sustainPedalsDown.set ((size_t) midiChannel, isDown);
}

juce::SynthesiserVoice* BurpSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                                           int midiChannel,
                                                           int midiNoteNumber) const
{
    // Only reachable if someone adds voices beyond ours; correctness over thrift then.
    if (voices.size() > numVoices)
        return Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    std::array<juce::SynthesiserVoice*, numVoices> candidates {};
    int numCandidates = 0;

    // The lowest and the highest held note are protected (released notes are not).
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        jassert (voice->isVoiceActive()); // only called when no voice is free

        candidates[(size_t) numCandidates++] = voice;

        if (! voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    const auto first = candidates.begin();
    const auto last = first + numCandidates;

    std::sort (first, last, [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b)
               { return a->wasStartedBefore (*b); });

    // With a single held note, that note counts as the low one.
    if (top == low)
        top = nullptr;

    const auto isProtected = [low, top] (const juce::SynthesiserVoice* voice) { return voice == low || voice == top; };

    // Oldest first, in falling order of preference.
    for (auto it = first; it != last; ++it)
        if ((*it)->getCurrentlyPlayingNote() == midiNoteNumber)
            return *it;

    for (auto it = first; it != last; ++it)
        if (! isProtected (*it) && (*it)->isPlayingButReleased())
            return *it;

    for (auto it = first; it != last; ++it)
        if (! isProtected (*it) && ! (*it)->isKeyDown())
            return *it;

    for (auto it = first; it != last; ++it)
        if (! isProtected (*it))
            return *it;

    jassert (low != nullptr);
    return top != nullptr ? top : low;
}
