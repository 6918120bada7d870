#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "StateBlob.h"

// The parameter tree to hand to the framework for a restored document. Every
// child that names a parameter gets its "value" as a number: the text read
// strictly, the current value where the text is no number, the default where
// the child has no value. Every parameter the document leaves out keeps its
// current value, in a child appended in id order. The framework alone would
// reset a missing parameter to its default and read a broken value text as
// NaN or as whatever number it starts with.
juce::ValueTree restoredParameterTree (const StateDocument& document, const juce::AudioProcessorValueTreeState& state);

// Gives every child of a tree about to be saved that names a parameter but
// holds no value the parameter's current value. The framework writes a value
// into the tree only when it has seen the parameter change, so a child can
// lack one whatever the parameter holds; saved that way, it would reload as
// the default.
void writeMissingParameterValues (juce::ValueTree& saved, const juce::AudioProcessorValueTreeState& state);
