#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*
    The Spanish texts for the framework's own words: the audio device selector's labels
    and the message boxes' "OK". The table is the UTF-8 resource spanish_translations.txt,
    in the framework's translation-file format, with case-sensitive keys.
*/
namespace spanishtranslations
{
/** The table's text exactly as compiled in. Any thread. */
juce::String tableText();

/** A fresh set of mappings parsed from the table. Any thread. */
std::unique_ptr<juce::LocalisedStrings> makeMappings();

/** Makes the table the framework's current mappings (the previous ones are deleted).
    Message thread, before any window exists. */
void install();
} // namespace spanishtranslations
