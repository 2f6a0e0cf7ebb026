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

/** True when the framework's XML reader would parse this stored value: its first
    character after blanks is "<". The reader gives up at once on any other value, so
    such a value (a file name holding "<!" or "<?") reaches none of its faults. */
bool reachesXmlReader (const juce::String& value);

/** True when every stored value that reaches the framework's XML reader is text the
    reader survives. */
bool valuesAreSafe (const juce::StringPairArray& values);

/** True when a stored "filterState" value is a state the processor takes: the framework's
    text form of a memory block exactly as it writes it (the length in decimal digits, a
    dot, then exactly as many characters as that length needs), with the length no larger
    than the state blob's bound, holding a readable state document. */
bool isReadableState (const juce::String& storedValue);

/** Gives the file the name it is asked to take, or the first of "<name>2", "<name>3"
    and so on that no file has, never replacing a file: two programs setting files aside
    at the same moment cannot pick one name. Returns the name the file now has, or an
    empty file when it could not be moved. */
juce::File moveToFreeName (const juce::File& source, const juce::File& wantedName);

/** The name a damaged file is first set aside under: "<name>.damaged". */
juce::File setAsideNameFor (const juce::File& file);

/** Moves a damaged file aside, or with keepOriginal puts a copy of it there, under
    "<name>.damaged", then "<name>.damaged2", "<name>.damaged3" and so on, never
    replacing an earlier one. A copy shows under its name only once it is complete.
    Returns the file set aside, or an empty file when that failed. */
juce::File setAside (const juce::File& file, bool keepOriginal);
} // namespace settingscheck
