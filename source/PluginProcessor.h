#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "BurpEngine.h"
#include "BurpVoice.h"

// One parameter's raw value as the audio thread reads it: never NaN or
// infinite, always inside the parameter's range. A value that is not finite
// is replaced by the last good one (the default before any).
class GuardedValue
{
public:
    GuardedValue (juce::AudioProcessorValueTreeState& state, const char* parameterId);

    float read() noexcept;

private:
    const std::atomic<float>* raw;
    float minimum, maximum, lastGood;
};

class GorvandaProcessor : public juce::AudioProcessor
{
public:
    // The sample rates the instrument plays at. A host may announce any value
    // at all; outside this range, or if it is not a number, the instrument
    // stays silent and starts no note until it is prepared at a rate inside it.
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 768000.0;

    static bool isUsableSampleRate (double sampleRate) noexcept;

    GorvandaProcessor();
    ~GorvandaProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void prepareForRate (double sampleRate);
    void stopSoundingAtOnce() noexcept;
    void forgetHeldKeys() noexcept;
    void playNothing (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) noexcept;

    void updateParameters() noexcept;
    void takeBlockMidi (juce::MidiBuffer& midiMessages, int numSamples);
    void playHeldClicks (juce::AudioBuffer<float>& buffer);
    void readModulationWheel (const juce::MidiBuffer& midiMessages) noexcept;
    void applyReverb (juce::AudioBuffer<float>& buffer) noexcept;
    void applyGainAndSoftClip (juce::AudioBuffer<float>& buffer) noexcept;

    // False until the first prepareToPlay, and after any with an unusable rate.
    bool rateIsUsable = false;

    BurpSynthesiser synth;
    juce::Reverb reverb;
    BurpParams params;
    float lastCellar = -1.0f;
    juce::SmoothedValue<float> outputGain;

    // On-screen keyboard clicks that arrived with an empty block.
    static constexpr int parkedClickPosition = std::numeric_limits<int>::min();
    juce::MidiBuffer heldClicks;

    GuardedValue typeValue, modeValue, pressureValue, lengthValue, roughnessValue, fizzValue,
                 vowelValue, openingValue, throatValue, releaseValue, cellarValue, gainValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GorvandaProcessor)
};
