#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <memory>
#include <string_view>

/**
    Reading and writing the processor's state blob safely. A blob may come from any file
    the user picks: damaged text is refused before the framework's XML reader sees it,
    and a restored tree is cleaned before it reaches the parameters. Message thread.
*/
namespace storedstate
{
inline const juce::Identifier stateType { "PARAMS" };
inline const juce::Identifier paramElementType { "PARAM" };
inline const juce::Identifier paramIdKey { "id" };
inline const juce::Identifier paramValueKey { "value" };

/** A number as the framework writes a double under the classic locale. */
juce::String classicNumberText (double value);

/** The largest state blob read or written. A full state (seven parameters, eight fixed
    notches, the zoom) takes about 530 bytes, so this leaves room for one over a hundred
    times over; a larger blob comes from a damaged or foreign file, and taking it would
    keep it, and write it again with every save of the settings file. */
constexpr int maxBlobBytes = 64 * 1024;

/** The state document of a blob, or nothing when the blob is larger than maxBlobBytes,
    its layout is wrong, its text would hang or crash the framework's XML reader or is
    malformed, or its root is not a stateType element. */
std::unique_ptr<juce::XmlElement> readDocument (const void* data, int sizeInBytes);

/** Removes the attributes the program does not write itself: on the root those not
    named in rootKeys, on the parameters all but the id and the value. */
void keepOnlyKnownAttributes (juce::XmlElement& state, std::initializer_list<juce::Identifier> rootKeys);

/** Keeps only the first copy of each repeated property, the one that is read. */
void dropRepeatedProperties (juce::ValueTree& tree);

/** Keeps only the parameters' own elements, and gives a parameter with a missing or
    non-numeric value its current value. */
void keepOnlyUsableValues (juce::ValueTree& tree, juce::AudioProcessor& processor);
} // namespace storedstate
