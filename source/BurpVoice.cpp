#include "BurpVoice.h"

namespace
{
struct BurpSound final : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// Placeholder until the burp model lands: takes notes, renders silence.
class BurpSynthVoice final : public juce::SynthesiserVoice
{
public:
    explicit BurpSynthVoice (const BurpParams* snapshot) : params (snapshot) {}

    bool canPlaySound (juce::SynthesiserSound* sound) override { return dynamic_cast<BurpSound*> (sound) != nullptr; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    using SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}

private:
    [[maybe_unused]] const BurpParams* params;
};
} // namespace

void BurpSynthesiser::addBurpVoices (const BurpParams& params)
{
    for (int i = 0; i < numVoices; ++i)
        addVoice (new BurpSynthVoice (&params));

    addSound (new BurpSound());
    setNoteStealingEnabled (true);
}
