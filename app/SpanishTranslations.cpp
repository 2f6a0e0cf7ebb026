#include "SpanishTranslations.h"

#include "BinaryData.h"

namespace spanishtranslations
{
juce::String tableText()
{
    return juce::String::fromUTF8 (BinaryData::spanish_translations_txt, BinaryData::spanish_translations_txtSize);
}

std::unique_ptr<juce::LocalisedStrings> makeMappings()
{
    // Case-sensitive: a framework text that differs from a key only in case stays English.
    return std::make_unique<juce::LocalisedStrings> (tableText(), false);
}

void install()
{
    juce::LocalisedStrings::setCurrentMappings (makeMappings().release());
}
} // namespace spanishtranslations
