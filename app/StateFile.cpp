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

    juce::MemoryBlock bytes (bound + 1);
    size_t count = 0;
    while (count < bytes.getSize())
    {
        const auto got = stream.read (static_cast<char*> (bytes.getData()) + count, static_cast<int> (bytes.getSize() - count));
        if (got <= 0)
            break;
        count += static_cast<size_t> (got);
    }
    if (stream.getStatus().failed())
        return Verdict::unreadable;
    if (count > bound)
        return Verdict::notAState;

    bytes.setSize (count);
    if (storedstate::readDocument (bytes.getData(), static_cast<int> (count)) == nullptr)
        return Verdict::notAState;

    blob = std::move (bytes);
    return Verdict::state;
}
} // namespace statefile
