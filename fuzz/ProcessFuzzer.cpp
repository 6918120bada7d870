// Plays the instrument the way a careless host might: any bus layout, sample
// rate changes, blocks of any size (empty ones too), every kind of short MIDI
// message at any place in a block, and parameter values that are not numbers
// or lie outside 0..1. Every sample that comes out must be finite and within
// -1..1.
//
// The bytes are read as a layout byte, a rate (one byte, or a marker byte and
// the eight bytes of any double), then steps; each step's first byte says what
// it is. A step that runs out of bytes reads zeros.

#include "FuzzSupport.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr double sampleRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0 };
constexpr int largestBlock = 2048;

// Bounds the work per input, so that the fuzzer gets through many inputs a
// second: about a second of sound at 48 kHz, and a few preparations.
constexpr int samplesPerInput = 48000;
constexpr int preparationsPerInput = 4;

// Controllers the instrument or the framework act on, offered more often than
// their share of 128.
constexpr std::uint8_t notableControllers[] = { 1, 64, 120, 121, 123, 7, 0, 66 };

enum class Step { render, setParameter, prepare, screenKeyboard, numSteps };

class Session
{
public:
    explicit Session (FuzzBytes& input) : bytes (input)
    {
        channels = (bytes.nextByte() & 1) != 0 ? 2 : 1;

        if (channels == 1)
            FUZZ_CHECK (processor.setBusesLayout ({ {}, { juce::AudioChannelSet::mono() } }));

        prepare();
    }

    void run()
    {
        while (! bytes.isEmpty() && samplesLeft > 0)
        {
            switch ((Step) (bytes.nextByte() % (int) Step::numSteps))
            {
                case Step::render:         render(); break;
                case Step::setParameter:   setParameter(); break;
                case Step::prepare:        prepare(); break;
                case Step::screenKeyboard: pressScreenKey(); break;
                case Step::numSteps:       break;
            }
        }
    }

private:
    // Mostly the rates hosts use; now and then any double at all, which the
    // instrument must survive and answer with silence where it cannot play.
    double nextSampleRate()
    {
        const auto choice = bytes.nextByte();

        if ((choice & 0x80) != 0)
            return bytes.nextDoubleBits();

        return sampleRates[choice % std::size (sampleRates)];
    }

    void prepare()
    {
        const auto rate = nextSampleRate();

        if (preparationsLeft-- <= 0)
            return;

        processor.setRateAndBufferSizeDetails (rate, largestBlock);
        processor.prepareToPlay (rate, largestBlock);
    }

    void render()
    {
        const int numSamples = std::min ((int) (bytes.nextUint16() % (largestBlock + 1)), samplesLeft);
        const int numEvents = bytes.nextByte() % 9;

        midi.clear();

        for (int i = 0; i < numEvents; ++i)
            addMidiEvent (numSamples);

        // A host may hand over a buffer holding anything.
        buffer.setSize (channels, numSamples, false, false, true);

        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), std::numeric_limits<float>::quiet_NaN(), numSamples);

        processor.processBlock (buffer, midi);
        samplesLeft -= numSamples;

        checkOutput();
    }

    void addMidiEvent (int numSamples)
    {
        const auto kind = bytes.nextByte();
        const auto channel = (std::uint8_t) (kind & 0x0f);
        const auto first = (std::uint8_t) (bytes.nextByte() & 0x7f);
        const auto second = (std::uint8_t) (bytes.nextByte() & 0x7f);
        const auto position = numSamples > 0 ? bytes.nextUint16() % numSamples : 0;

        std::uint8_t message[3] = { 0, first, second };

        switch ((kind >> 4) % 6)
        {
            case 0:  message[0] = (std::uint8_t) (0x90 | channel); break;
            case 1:  message[0] = (std::uint8_t) (0x80 | channel); break;
            case 2:  message[0] = (std::uint8_t) (0xb0 | channel);
                     message[1] = notableControllers[first % std::size (notableControllers)]; break;
            case 3:  message[0] = (std::uint8_t) (0xb0 | channel); break;
            case 4:  message[0] = (std::uint8_t) (0xe0 | channel); break;
            default: message[0] = anyShortStatus (bytes.nextByte()); break;
        }

        const int length = juce::MidiMessage::getMessageLengthFromFirstByte (message[0]);
        midi.addEvent (message, length, position);
    }

    // Any status byte but the start and end of a system exclusive message,
    // whose length is not known from their first byte.
    static std::uint8_t anyShortStatus (std::uint8_t byte)
    {
        const auto status = (std::uint8_t) (byte | 0x80);
        return status == 0xf0 || status == 0xf7 ? (std::uint8_t) 0xfe : status;
    }

    void setParameter()
    {
        auto& parameter = parameterFor (processor, allParameterIds[bytes.nextByte() % allParameterIds.size()]);
        const float value = bytes.nextFloatBits();

        // The framework asserts on a value outside 0..1: that is this
        // careless host's fault, and exactly what the instrument must survive.
        if (value >= 0.0f && value <= 1.0f)
        {
            parameter.setValueNotifyingHost (value);
        }
        else
        {
            const ScopedExpectedAssertions hostBreaksTheRules;
            parameter.setValueNotifyingHost (value);
        }
    }

    // The on-screen keyboard, played from the message thread between blocks.
    void pressScreenKey()
    {
        const auto key = bytes.nextByte();
        const int note = key & 0x7f;

        if ((key & 0x80) != 0)
            processor.keyboardState.noteOn (1, note, (float) bytes.nextByte() / 255.0f);
        else
            processor.keyboardState.noteOff (1, note, 0.0f);
    }

    void checkOutput() const
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto* samples = buffer.getReadPointer (c);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (samples[i]) || std::abs (samples[i]) > 1.0f)
                    failFuzzCheck ((juce::String ("sample ") + juce::String (i) + " of channel " + juce::String (c)
                                    + " is " + juce::String (samples[i])).toRawUTF8(),
                                   __FILE__, __LINE__);
        }
    }

    FuzzBytes& bytes;
    GorvandaProcessor processor;
    juce::AudioBuffer<float> buffer { 2, largestBlock };
    juce::MidiBuffer midi;
    int channels = 2;
    int samplesLeft = samplesPerInput;
    int preparationsLeft = preparationsPerInput;
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFrameworkForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzBytes bytes (data, size);
    Session session (bytes);
    session.run();
    return 0;
}
