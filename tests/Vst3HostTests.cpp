// The shipped VST3 bundle, loaded through the framework's own VST3 hosting the
// way a digital audio workstation loads it.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// The three getParentDirectory calls climb from the binary to its platform folder, then to
// Contents, then to the bundle directory, which is the path the VST3 format scans.
juce::File builtBundle()
{
    // The binary sits in Gorvanda.vst3/Contents/x86_64-linux/.
    return juce::File (GORVANDA_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

// Linear search comparing each parameter's name, truncated to 100 characters, against the exact
// string; returns the first match, or nullptr when none matches.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

class Vst3Bundle : public ::testing::Test
{
protected:
    // Fatal assertions here abort the test before its body runs, so every test starts with exactly
    // one scanned description of an existing bundle.
    void SetUp() override
    {
        ASSERT_TRUE (builtBundle().isDirectory()) << builtBundle().getFullPathName();

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, builtBundle().getFullPathName());
        ASSERT_EQ (found.size(), 1);
        // The description is copied out of the owning array, so later load calls still have it
        // after found is destroyed.
        description = *found[0];
    }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a void function;
    // callers check the returned pointer themselves.
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
} // namespace

TEST_F (Vst3Bundle, DescribesItselfAsTheInstrument)
{
    EXPECT_EQ (description.name, "Gorvanda");
    EXPECT_EQ (description.manufacturerName, "Torvel Soft");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (Vst3Bundle, ShowsItsParametersWithGermanNamesAndTexts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    // Each test gets a freshly loaded instance, so these are the texts shown before any parameter
    // is changed.
    const std::pair<juce::String, juce::String> defaults[] = {
        { "Typ", "Bierbass" },
        { "Spiel", "Halten" },
        { "Druck", "60 %" },
        { juce::String (juce::CharPointer_UTF8 ("L\xc3\xa4nge")), "2.5 s" },
        { "Rauheit", "35 %" },
        { juce::String (juce::CharPointer_UTF8 ("Kohlens\xc3\xa4ure")), "30 %" },
        { "Vokal", juce::String (juce::CharPointer_UTF8 ("\xc3\x96")) },
        { juce::String (juce::CharPointer_UTF8 ("Aufrei\xc3\x9f" "en")), "40 %" },
        { "Kehle", "Normal" },
        { "Ausklang", "200 ms" },
        { "Keller", "20 %" },
        { juce::String (juce::CharPointer_UTF8 ("Lautst\xc3\xa4rke")), "0.0 dB" },
    };

    for (const auto& [name, text] : defaults)
    {
        auto* parameter = findParameter (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        // Comparing displayed text checks both the default value and its formatting, such as the
        // single decimal in the dB text.
        EXPECT_EQ (parameter->getCurrentValueAsText(), text) << name;
    }
}

TEST_F (Vst3Bundle, RendersFiniteAudioForNotes)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The note-on sits at sample 0 of the first block only; clearing the MIDI buffer after each
    // block keeps it from being sent again.
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, 1.0f), 0);
    float peak = 0.0f;

    // 40 blocks of 512 samples is 20480 samples, about 0.43 s at 48 kHz.
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        plugin->processBlock (buffer, midi);
        midi.clear();

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto sample = buffer.getSample (channel, i);
                ASSERT_TRUE (std::isfinite (sample));
                ASSERT_LE (std::abs (sample), 1.0f);
                peak = std::max (peak, std::abs (sample));
            }
    }

    // A peak above 0.001 shows the note actually produced sound, not just silence that passes the
    // finiteness checks.
    EXPECT_GT (peak, 0.001f);
    plugin->releaseResources();
}

TEST_F (Vst3Bundle, StateRoundTripsThroughAFreshInstance)
{
    auto first = load();
    ASSERT_NE (first, nullptr);

    auto* gain = findParameter (*first, juce::String (juce::CharPointer_UTF8 ("Lautst\xc3\xa4rke")));
    auto* type = findParameter (*first, "Typ");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (type, nullptr);

    // getValueForText turns the typed text into a normalized value, and the displayed text comes
    // back as "-6.0 dB".
    gain->setValueNotifyingHost (gain->getValueForText ("-6 dB"));
    type->setValueNotifyingHost (type->getValueForText ("Hickser"));
    EXPECT_EQ (gain->getCurrentValueAsText(), "-6.0 dB");

    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto second = load();
    ASSERT_NE (second, nullptr);
    // The second instance starts from defaults, so matching texts afterwards can only come from
    // the restored state.
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (findParameter (*second, juce::String (juce::CharPointer_UTF8 ("Lautst\xc3\xa4rke")))->getCurrentValueAsText(), "-6.0 dB");
    EXPECT_EQ (findParameter (*second, "Typ")->getCurrentValueAsText(), "Hickser");

    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    // Saving the restored state again must give identical bytes, so a restore followed by a save
    // does not drift.
    EXPECT_EQ (savedAgain, saved);
}

TEST_F (Vst3Bundle, ANoteOffInABlockOfNoSamplesEndsTheNote)
{
    // With "Halten" and "endlos" only the note-off can end the note.
    const auto levelAfterRelease = [this] (bool sendNoteOff)
    {
        auto plugin = load();
        EXPECT_NE (plugin, nullptr);

        // Returning -1 when loading fails makes both later expectations fail instead of
        // dereferencing a null instance.
        if (plugin == nullptr)
            return -1.0f;

        const std::pair<juce::String, juce::String> settings[] = {
            { "Spiel", "Halten" },
            { juce::String (juce::CharPointer_UTF8 ("L\xc3\xa4nge")), "endlos" },
            { "Keller", "0 %" },
        };

        // Settings are applied before prepareToPlay, so they are in effect from the first rendered
        // block.
        for (const auto& [name, text] : settings)
        {
            auto* parameter = findParameter (*plugin, name);
            EXPECT_NE (parameter, nullptr) << name;

            if (parameter != nullptr)
                parameter->setValueNotifyingHost (parameter->getValueForText (text));
        }

        plugin->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // getMagnitude covers all channels, and only the last block's value is returned, so the
        // result is the level at the end of the run.
        const auto play = [&] (int blocks)
        {
            float level = 0.0f;

            for (int block = 0; block < blocks; ++block)
            {
                buffer.clear();
                plugin->processBlock (buffer, midi);
                midi.clear();
                level = buffer.getMagnitude (0, buffer.getNumSamples());
            }

            return level;
        };

        midi.addEvent (juce::MidiMessage::noteOn (1, 57, 1.0f), 0);
        // 20 blocks is 10240 samples, about 0.21 s, so the note is sounding before any note-off
        // arrives.
        EXPECT_GT (play (20), 0.01f);

        if (sendNoteOff)
        {
            // A zero-length buffer carries the note-off alone, which checks that events are still
            // handled when a block has no samples to render.
            juce::AudioBuffer<float> noSamples (2, 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);
            plugin->processBlock (noSamples, midi);
            midi.clear();
        }

        // 94 blocks of 512 samples is 48128 samples, just over one second at 48 kHz.
        const auto level = play (94); // about a second
        plugin->releaseResources();
        return level;
    };

    EXPECT_GT (levelAfterRelease (false), 0.01f);
    // Without the note-off the note keeps sounding, while with it the last block must be exactly
    // silent, so the difference can only come from the zero-sample block.
    EXPECT_EQ (levelAfterRelease (true), 0.0f);
}
