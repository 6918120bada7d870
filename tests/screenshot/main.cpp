// Renders the editor at its design size, without a display, into a PNG file:
// gorvanda_screenshot [output.png]

#include "BarCounter.h"
#include "PluginProcessor.h"

#include <iostream>

namespace
{
BarCounter* findBarCounter (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* counter = dynamic_cast<BarCounter*> (child))
            return counter;

        if (auto* found = findBarCounter (*child))
            return found;
    }

    return nullptr;
}

// A chord held on the keyboard, so that the picture shows drinks awake: the
// counter's timer is ticked by hand, as no message loop runs here.
void holdChord (GorvandaProcessor& processor, juce::Component& editor)
{
    for (const int note : { 31, 55, 64, 79 })
        processor.keyboardState.noteOn (1, note, 1.0f);

    if (auto* counter = findBarCounter (editor))
        for (int tick = 0; tick < 12; ++tick)
            static_cast<juce::Timer&> (*counter).timerCallback();
}

juce::Image renderEditor (GorvandaProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setSize (980, 680);
    holdChord (processor, *editor);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    processor.editorBeingDeleted (editor.get());
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto path = juce::String (argc > 1 ? argv[1] : "docs/editor.png");
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    GorvandaProcessor processor;
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    processor.prepareToPlay (44100.0, 512);

    if (! writePng (renderEditor (processor), file))
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << file.getFullPathName() << std::endl;
    return 0;
}
