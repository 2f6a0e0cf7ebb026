#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string_view>

/**
    Reading and writing the processor's state blob safely. A blob may come from any file
    the user picks: damaged text is refused before the framework's XML reader sees it,
    and a restored tree is cleaned before it reaches the parameters. Message thread.
*/
namespace storedstate
{
inline const juce::Identifier paramElementType { "PARAM" };
inline const juce::Identifier paramIdKey { "id" };
inline const juce::Identifier paramValueKey { "value" };

/** A number as the framework writes a double under the classic locale. */
juce::String classicNumberText (double value);

/** The XML text of a blob in the framework's binary layout; empty when the layout is wrong. */
std::string_view xmlText (const void* data, int sizeInBytes);

/** False for text the framework's XML reader would hang or crash on. */
bool isSafeForXmlReader (std::string_view text);

/** Keeps only the first copy of each repeated property, the one that is read. */
void dropRepeatedProperties (juce::ValueTree& tree);

/** Keeps only the parameters' own elements, and gives a parameter with a missing or
    non-numeric value its current value. */
void keepOnlyUsableValues (juce::ValueTree& tree, juce::AudioProcessor& processor);
} // namespace storedstate
