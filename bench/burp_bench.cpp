// How much of one core 32 sounding voices take: renders through the real
// processor at 48 kHz in 512-sample blocks, once idle and once per burp type.

#include "Parameters.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numVoices = 32;
constexpr int warmUpBlocks = 200;    // about 2 s: attacks and scoops over
constexpr int measuredBlocks = 94;   // about 1 s per run
constexpr int repetitions = 12;      // the best run is the least disturbed one

struct Figures
{
    double bestSeconds = 0.0;    // render time of the measured stretch, best run
    double medianSeconds = 0.0;  // and median run
};

void setPlainValue (GorvandaProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A processor with 32 held notes in "Halten" at length "endlos", so every
// voice sounds for the whole run; with type < 0 no note is played.
std::unique_ptr<GorvandaProcessor> makeProcessor (int type)
{
    auto processor = std::make_unique<GorvandaProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);

    if (type >= 0)
    {
        setPlainValue (*processor, ParamIds::type, (float) type);
        setPlainValue (*processor, ParamIds::mode, 0.0f);
        setPlainValue (*processor, ParamIds::length, 8.0f);
    }

    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

Figures run (int type)
{
    auto processor = makeProcessor (type);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    if (type >= 0)
        for (int i = 0; i < numVoices; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + i, 0.8f), 0);

    for (int block = 0; block < warmUpBlocks; ++block)
        processor->processBlock (buffer, midi);

    Figures figures;
    std::array<double, repetitions> seconds {};

    for (auto& runSeconds : seconds)
    {
        const auto start = std::chrono::steady_clock::now();

        for (int block = 0; block < measuredBlocks; ++block)
            processor->processBlock (buffer, midi);

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        runSeconds = elapsed.count();
    }

    std::sort (seconds.begin(), seconds.end());
    figures.bestSeconds = seconds.front();
    figures.medianSeconds = seconds[repetitions / 2];
    return figures;
}

void print (const char* name, const Figures& figures, int voices)
{
    const double audioSeconds = (double) measuredBlocks * blockSize / sampleRate;
    const double voiceSamples = (double) measuredBlocks * blockSize * voices;
    const auto perVoiceSample = [&] (double seconds)
    {
        return voices > 0 ? juce::String (seconds * 1.0e9 / voiceSamples, 1) + " ns/voice-sample" : juce::String ("no voices");
    };

    std::printf ("%-10s %20s %6.2f %% of one core   (median run: %20s %6.2f %%)\n", name,
                 perVoiceSample (figures.bestSeconds).toRawUTF8(), figures.bestSeconds / audioSeconds * 100.0,
                 perVoiceSample (figures.medianSeconds).toRawUTF8(), figures.medianSeconds / audioSeconds * 100.0);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;

    std::printf ("32 voices, %.0f Hz, %d-sample blocks, best of %d runs of %.2f s audio each\n",
                 sampleRate, blockSize, repetitions, (double) measuredBlocks * blockSize / sampleRate);

    print ("idle", run (-1), 0);

    const char* typeNames[] = { "Bierbass", "Knurrer", "Blubberer", "Hickser" };

    for (int type = 0; type < 4; ++type)
        print (typeNames[type], run (type), numVoices);

    return 0;
}
