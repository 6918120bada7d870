#include "PluginProcessor.h"

#include "Parameters.h"
#include "PluginEditor.h"
#include "StateBlob.h"
#include "StateRestore.h"

namespace
{
juce::Reverb::Parameters cellarReverbSettings (float cellar) noexcept
{
    juce::Reverb::Parameters settings;
    settings.roomSize = 0.62f;
    settings.damping = 0.6f;
    settings.wetLevel = cellar * 0.6f;
    settings.dryLevel = 1.0f - cellar * 0.35f;
    settings.width = 0.85f;
    settings.freezeMode = 0.0f;
    return settings;
}

float gainFactor (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels);
}

constexpr int modulationWheelController = 1;
} // namespace

//==============================================================================
GuardedValue::GuardedValue (juce::AudioProcessorValueTreeState& state, const char* parameterId)
    : raw (state.getRawParameterValue (parameterId))
{
    auto* parameter = state.getParameter (parameterId);
    const auto& range = parameter->getNormalisableRange();
    minimum = range.start;
    maximum = range.end;
    lastGood = range.convertFrom0to1 (parameter->getDefaultValue());
}

float GuardedValue::read() noexcept
{
    const float value = raw->load (std::memory_order_relaxed);

    if (std::isfinite (value))
        lastGood = juce::jlimit (minimum, maximum, value);

    return lastGood;
}

//==============================================================================
GorvandaProcessor::GorvandaProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "GORVANDA", createLayout()),
      typeValue (apvts, ParamIds::type),
      modeValue (apvts, ParamIds::mode),
      pressureValue (apvts, ParamIds::pressure),
      lengthValue (apvts, ParamIds::length),
      roughnessValue (apvts, ParamIds::roughness),
      fizzValue (apvts, ParamIds::fizz),
      vowelValue (apvts, ParamIds::vowel),
      openingValue (apvts, ParamIds::opening),
      throatValue (apvts, ParamIds::throat),
      releaseValue (apvts, ParamIds::release),
      cellarValue (apvts, ParamIds::cellar),
      gainValue (apvts, ParamIds::gain)
{
    synth.addBurpVoices (params);

    // Room for far more clicks than fit between two blocks, so that holding
    // them never allocates on the audio thread.
    heldClicks.ensureSize (4096);
}

GorvandaProcessor::~GorvandaProcessor() = default;

const juce::String GorvandaProcessor::getName() const { return "Gorvanda"; }

//==============================================================================
bool GorvandaProcessor::isUsableSampleRate (double sampleRate) noexcept
{
    // Written so that NaN fails too.
    return sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate;
}

// The announced block size is ignored on purpose: blocks of any size render
// the same samples, and a host may announce a size it never keeps to.
void GorvandaProcessor::prepareToPlay (double sampleRate, int)
{
    rateIsUsable = isUsableSampleRate (sampleRate);

    // The voices, the cellar and the level ramp size themselves from the rate;
    // an unusable one is never handed to them, they keep the last good one.
    if (rateIsUsable)
        prepareForRate (sampleRate);
    else
        stopSoundingAtOnce();

    forgetHeldKeys();
    updateParameters();
}

void GorvandaProcessor::prepareForRate (double sampleRate)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);

    reverb.setSampleRate (sampleRate);
    reverb.reset();
    lastCellar = -1.0f;

    outputGain.reset (sampleRate, 0.02);
    outputGain.setCurrentAndTargetValue (gainFactor (gainValue.read()));
}

// Nothing renders until a usable rate arrives, so no release or cellar tail
// could ever play out: end them now rather than have them resume later.
void GorvandaProcessor::stopSoundingAtOnce() noexcept
{
    synth.allNotesOff (0, false);
    reverb.reset();
}

void GorvandaProcessor::forgetHeldKeys() noexcept
{
    // Held keys are forgotten here, so a key let go later would send no
    // note-off: release what is sounding now instead of leaving it hanging.
    keyboardState.reset();
    heldClicks.clear();
    synth.allNotesOff (0, true);
}

void GorvandaProcessor::releaseResources() {}

void GorvandaProcessor::updateParameters() noexcept
{
    params.type = (int) typeValue.read();
    params.oneShot = modeValue.read() > 0.5f;
    params.pressure = pressureValue.read();
    params.length = lengthValue.read();
    params.roughness = roughnessValue.read();
    params.fizz = fizzValue.read();
    params.vowel = vowelValue.read();
    params.opening = openingValue.read();
    params.throat = throatValue.read();
    params.release = releaseValue.read();

    const float cellar = cellarValue.read();

    if (! juce::approximatelyEqual (cellar, lastCellar))
    {
        lastCellar = cellar;
        reverb.setParameters (cellarReverbSettings (cellar));
    }

    outputGain.setTargetValue (gainFactor (gainValue.read()));
}

void GorvandaProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    if (! rateIsUsable)
    {
        playNothing (buffer, midiMessages);
        return;
    }

    const int numSamples = buffer.getNumSamples();

    juce::ScopedNoDenormals noDenormals;

    updateParameters();
    takeBlockMidi (midiMessages, numSamples);
    readModulationWheel (midiMessages);

    if (numSamples > 0)
    {
        buffer.clear();
        playHeldClicks (buffer);
        synth.renderNextBlock (buffer, midiMessages, 0, numSamples);
        applyReverb (buffer);
        applyGainAndSoftClip (buffer);
    }
    else
    {
        // Renders nothing, but hands every event to the voices: a note-off
        // or an all-notes-off in an empty block must still end its notes.
        synth.renderNextBlock (buffer, midiMessages, 0, 0);
    }

    midiMessages.clear();
}

// Without a usable rate there is no time base to play anything in. The block's
// events are dropped rather than kept, so nothing asked for now sounds later;
// on-screen clicks wait in the keyboard state, which the next prepare clears.
void GorvandaProcessor::playNothing (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) noexcept
{
    buffer.clear();
    midiMessages.clear();
}

void GorvandaProcessor::takeBlockMidi (juce::MidiBuffer& midiMessages, int numSamples)
{
    if (numSamples > 0)
    {
        keyboardState.processNextMidiBuffer (midiMessages, 0, numSamples, true);
        return;
    }

    // The keyboard state hands over its queued clicks whenever it takes a
    // block's events. An empty block has no sample to play them at, so they
    // are parked before the block, where the synthesiser does not look, and
    // held for the next block.
    keyboardState.processNextMidiBuffer (midiMessages, parkedClickPosition, 1, true);

    for (const auto event : midiMessages)
        if (event.samplePosition == parkedClickPosition)
            heldClicks.addEvent (event.data, event.numBytes, 0);
}

// Clicks held over from empty blocks came before anything this block brings.
void GorvandaProcessor::playHeldClicks (juce::AudioBuffer<float>& buffer)
{
    if (heldClicks.isEmpty())
        return;

    synth.renderNextBlock (buffer, heldClicks, 0, 0);
    heldClicks.clear();
}

void GorvandaProcessor::readModulationWheel (const juce::MidiBuffer& midiMessages) noexcept
{
    // Read the raw bytes: building MidiMessage objects could allocate.
    for (const auto event : midiMessages)
    {
        const auto* bytes = event.data;

        if (event.numBytes >= 3 && (bytes[0] & 0xf0) == 0xb0 && bytes[1] == modulationWheelController)
            params.modWheel = (float) bytes[2] / 127.0f;
    }
}

void GorvandaProcessor::applyReverb (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() >= 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    else if (buffer.getNumChannels() == 1)
        reverb.processMono (buffer.getWritePointer (0), numSamples);
}

void GorvandaProcessor::applyGainAndSoftClip (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float gain = outputGain.getNextValue();

        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] = std::tanh (gain * channels[channel][i]);
    }
}

//==============================================================================
double GorvandaProcessor::getTailLengthSeconds() const { return 3.0; }
bool GorvandaProcessor::acceptsMidi() const { return true; }
bool GorvandaProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* GorvandaProcessor::createEditor() { return new GorvandaEditor (*this); }
bool GorvandaProcessor::hasEditor() const { return true; }

int GorvandaProcessor::getNumPrograms() { return 1; }
int GorvandaProcessor::getCurrentProgram() { return 0; }
void GorvandaProcessor::setCurrentProgram (int) {}
const juce::String GorvandaProcessor::getProgramName (int) { return {}; }
void GorvandaProcessor::changeProgramName (int, const juce::String&) {}

bool GorvandaProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
void GorvandaProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    writeMissingParameterValues (state, apvts);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void GorvandaProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto document = parseStateBlob (data, sizeInBytes);

    if (! document || ! juce::String (document->root.name).equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    apvts.replaceState (restoredParameterTree (*document, apvts));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GorvandaProcessor();
}
