#pragma once

#include <juce_data_structures/juce_data_structures.h>

/*
    What the framework may be given of a settings file. Its properties file reads the
    file with the framework's XML reader, parses stored values with it again (the device
    set-up at start, every value at each save), and the standalone holder decodes the
    stored state with a length it takes on trust. A file or a value that would hang or
    crash one of them is refused here first.
*/
namespace settingscheck
{
/** The largest settings file read. This program's own file, with a state at the state
    blob's bound, stays under 100 kB. */
constexpr juce::int64 maxFileBytes = 1024 * 1024;

/** The key under which the framework's standalone holder keeps the processor state. */
inline const char* const stateKey = "filterState";

/** True when the file's bytes may be handed to the framework's properties file: within
    the bound, not one of its binary formats (this program writes XML only), and text its
    XML reader survives. */
bool isSafeToRead (const juce::MemoryBlock& bytes);

/** The same for a file, which is read only when it is within the bound. */
bool isSafeToRead (const juce::File& file);

/** True when every stored value is text the framework's XML reader survives. */
bool valuesAreSafe (const juce::StringPairArray& values);

/** True when a stored "filterState" value is a state the processor takes: the framework's
    text form of a memory block exactly as it writes it (the length in decimal digits, a
    dot, then exactly as many characters as that length needs), with the length no larger
    than the state blob's bound, holding a readable state document. */
bool isReadableState (const juce::String& storedValue);

/** A name beside the file that says it was set aside and is used by no other file:
    "<name>.damaged", then "<name>.damaged2", "<name>.damaged3" and so on. */
juce::File setAsideFileFor (const juce::File& file);
} // namespace settingscheck
