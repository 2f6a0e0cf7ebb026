#pragma once

#include <juce_core/juce_core.h>

/*
    Reading a state file the user chose with "Cargar estado…". The framework's own load
    reads any file whole, however large, and hands whatever it read to the processor,
    which ignores what is not a state without a word. Here a file is read only up to the
    state blob's bound and is judged before the processor sees it, so that the window can
    tell the user when a file is refused.
*/
namespace statefile
{
enum class Verdict
{
    state,       // a state the processor takes; the blob holds the file's bytes
    notAState,   // not a state of this program: read and refused, larger than any
                 // state, or no regular file (a pipe, a device)
    unreadable   // missing, a folder, or not readable
};

/** Reads the file into blob when it is a state: within the bound (a larger file is
    refused before a byte of it is read), in the state blob's layout, with a state
    document the processor reads. Message thread. */
Verdict read (const juce::File& file, juce::MemoryBlock& blob);

/** The message of the box that says a file was refused; in English, like the
    framework's own state-file boxes. */
inline const char* const notAStateMessage = "The specified file is not a saved state of Zeq Quellor!";
} // namespace statefile
