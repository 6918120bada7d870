#include "StateRestore.h"

#include "NumberText.h"

namespace
{
const juce::Identifier& idProperty()
{
    static const juce::Identifier id ("id");
    return id;
}

const juce::Identifier& valueProperty()
{
    static const juce::Identifier value ("value");
    return value;
}

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

juce::ValueTree treeOf (const StateElement& element)
{
    juce::ValueTree tree { juce::Identifier (fromUtf8 (element.name)) };

    for (const auto& attribute : element.attributes)
        tree.setProperty (juce::Identifier (fromUtf8 (attribute.name)), fromUtf8 (attribute.value), nullptr);

    return tree;
}

float defaultValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

// The value the framework would save for the parameter now.
float currentValue (const juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    const auto current = state.getRawParameterValue (id)->load();

    if (std::isfinite (current))
        return current;

    return defaultValue (*state.getParameter (id));
}

// The value as the parameter will hold it, snapped to its step and clamped to
// its range. The tree gets this rather than the text's own value: where the
// parameter already holds it, the framework sees no change and would leave the
// text in the tree, so the next save would disagree with what plays.
float heldValue (const juce::RangedAudioParameter& parameter, float value)
{
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (value));
}

// A child without a value stands for the default. Writing it out keeps the
// saved child complete even when the parameter does not move.
float restoredValue (const juce::ValueTree& child, const juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    const auto& parameter = *state.getParameter (id);

    if (! child.hasProperty (valueProperty()))
        return heldValue (parameter, defaultValue (parameter));

    if (const auto typed = parseDecimal (child[valueProperty()].toString()))
        return heldValue (parameter, *typed);

    return currentValue (state, id);
}

juce::StringArray sortedParameterIds (const juce::AudioProcessorValueTreeState& state)
{
    juce::StringArray ids;

    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->paramID);

    ids.sort (false);
    return ids;
}
} // namespace

juce::ValueTree restoredParameterTree (const StateDocument& document, const juce::AudioProcessorValueTreeState& state)
{
    auto restored = treeOf (document.root);

    for (const auto& element : document.children)
        restored.appendChild (treeOf (element), nullptr);

    for (auto child : restored)
    {
        const auto id = child[idProperty()].toString();

        if (state.getParameter (id) != nullptr)
            child.setProperty (valueProperty(), (double) restoredValue (child, state, id), nullptr);
    }

    for (const auto& id : sortedParameterIds (state))
    {
        if (restored.getChildWithProperty (idProperty(), id).isValid())
            continue;

        juce::ValueTree added ("PARAM");
        added.setProperty (idProperty(), id, nullptr);
        added.setProperty (valueProperty(), (double) currentValue (state, id), nullptr);
        restored.appendChild (added, nullptr);
    }

    return restored;
}

void writeMissingParameterValues (juce::ValueTree& saved, const juce::AudioProcessorValueTreeState& state)
{
    for (auto child : saved)
    {
        const auto id = child[idProperty()].toString();

        if (! child.hasProperty (valueProperty()) && state.getParameter (id) != nullptr)
            child.setProperty (valueProperty(), (double) currentValue (state, id), nullptr);
    }
}
