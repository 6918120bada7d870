#pragma once

// Drives a GorvandaProcessor the way a host does: prepares it, feeds timed
// MIDI, pulls audio block by block and moves parameters.

#include "PluginProcessor.h"

#include <vector>

struct TimedMidi
{
    int sample;              // position from the start of the render call
    juce::MidiMessage message;
};

inline TimedMidi noteOn (int sample, int note, float velocity = 1.0f, int channel = 1)
{
    return { sample, juce::MidiMessage::noteOn (channel, note, velocity) };
}

inline TimedMidi noteOff (int sample, int note, int channel = 1)
{
    return { sample, juce::MidiMessage::noteOff (channel, note) };
}

inline TimedMidi controller (int sample, int number, int value, int channel = 1)
{
    return { sample, juce::MidiMessage::controllerEvent (channel, number, value) };
}

inline TimedMidi pitchWheel (int sample, int position, int channel = 1)
{
    return { sample, juce::MidiMessage::pitchWheel (channel, position) };
}

class TestHost
{
public:
    enum class Start { prepared, unprepared };

    explicit TestHost (double rate = 48000.0, int blockSize = 512, int channels = 2, Start start = Start::prepared)
        : sampleRate (rate), maxBlock (blockSize), numChannels (channels)
    {
        if (channels == 1)
            processor.setBusesLayout ({ {}, { juce::AudioChannelSet::mono() } });

        processor.setRateAndBufferSizeDetails (rate, blockSize);

        if (start == Start::prepared)
            prepare();
    }

    void prepare() { processor.prepareToPlay (sampleRate, maxBlock); }

    // Sets a parameter to a plain value, as host automation does.
    void setParameter (const char* id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float parameterValue (const char* id) const
    {
        return processor.apvts.getRawParameterValue (id)->load();
    }

    // Renders numSamples more samples in blocks of the given size (the host's
    // block size by default), delivering every event inside its block.
    juce::AudioBuffer<float> render (int numSamples, std::vector<TimedMidi> events = {}, int blockSize = 0)
    {
        if (blockSize <= 0)
            blockSize = maxBlock;

        juce::AudioBuffer<float> output (numChannels, numSamples);
        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int length = std::min (blockSize, numSamples - start);
            block.setSize (numChannels, length, false, false, true);
            midi.clear();

            for (const auto& event : events)
            {
                if (event.sample >= start && event.sample < start + length)
                    midi.addEvent (event.message, event.sample - start);
            }

            processor.processBlock (block, midi);

            for (int channel = 0; channel < numChannels; ++channel)
                output.copyFrom (channel, start, block, channel, 0, length);
        }

        return output;
    }

    GorvandaProcessor processor;
    const double sampleRate;
    const int maxBlock;
    const int numChannels;
};
