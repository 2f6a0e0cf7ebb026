#include "StateFile.h"

#include "engine/StoredState.h"

#include <sys/stat.h>

namespace statefile
{
Verdict read (const juce::File& file, juce::MemoryBlock& blob)
{
    blob.reset();

    // Only a regular file can hold a state, and only one is opened: opening a pipe
    // waits for a writer, and reading a terminal waits for its user.
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISDIR (info.st_mode))
        return Verdict::unreadable;
    if (! S_ISREG (info.st_mode))
        return Verdict::notAState;

    constexpr auto bound = static_cast<size_t> (storedstate::maxBlobBytes);
    if (info.st_size > static_cast<off_t> (bound))
        return Verdict::notAState;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return Verdict::unreadable;

    // One byte more than the bound tells a file that grew after its size was read.
    juce::MemoryBlock bytes;
    const auto count = stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (bound + 1));
    if (stream.getStatus().failed())
        return Verdict::unreadable;
    if (count > bound)
        return Verdict::notAState;

    if (storedstate::readDocument (bytes.getData(), static_cast<int> (count)) == nullptr)
        return Verdict::notAState;

    blob = std::move (bytes);
    return Verdict::state;
}
} // namespace statefile
