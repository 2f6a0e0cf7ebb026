#include "StateFile.h"

#include "engine/StoredState.h"

namespace statefile
{
Verdict read (const juce::File& file, juce::MemoryBlock& blob)
{
    blob.reset();
    if (! file.existsAsFile())
        return Verdict::unreadable;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return Verdict::unreadable;

    // One byte more than the bound tells a file that is too large even where its size
    // is not known beforehand (a device) or it grew after the check.
    constexpr auto bound = static_cast<size_t> (storedstate::maxBlobBytes);
    if (stream.getTotalLength() > static_cast<juce::int64> (bound))
        return Verdict::notAState;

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
