#include "SettingsCheck.h"

#include "engine/StoredState.h"
#include "engine/XmlReaderGuard.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace settingscheck
{
bool isSafeToRead (const juce::MemoryBlock& bytes)
{
    if (static_cast<juce::int64> (bytes.getSize()) > maxFileBytes)
        return false;

    // The framework tries its binary formats before XML; a compressed one could unpack
    // to any size.
    const std::string_view whole (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (whole.starts_with ("PROP") || whole.starts_with ("CPRP"))
        return false;

    // The reader sees the text up to the first zero byte.
    return xmlreaderguard::isSafeForXmlReader (whole.substr (0, whole.find ('\0')));
}

bool isSafeToRead (const juce::File& file)
{
    juce::MemoryBlock bytes;
    return file.getSize() <= maxFileBytes && file.loadFileAsData (bytes) && isSafeToRead (bytes);
}

bool reachesXmlReader (const juce::String& value)
{
    // The reader skips blanks as the framework's trimStart does (the same character
    // test), then reads an element only where a "<" stands.
    return value.trimStart().startsWithChar ('<');
}

bool valuesAreSafe (const juce::StringPairArray& values)
{
    for (const auto& value : values.getAllValues())
        if (reachesXmlReader (value) && ! xmlreaderguard::isSafeForXmlReader (value.toStdString()))
            return false;
    return true;
}

bool isReadableState (const juce::String& storedValue)
{
    // The framework's alphabet for its memory-block text.
    constexpr std::string_view alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    const auto text = storedValue.toStdString();
    const auto dot = text.find ('.');
    if (dot == std::string::npos || dot == 0)
        return false;

    std::uint64_t length = 0;
    const auto* lengthEnd = text.data() + dot;
    const auto parsed = std::from_chars (text.data(), lengthEnd, length);
    if (parsed.ec != std::errc() || parsed.ptr != lengthEnd || length == 0
        || length > static_cast<std::uint64_t> (storedstate::maxBlobBytes))
        return false;

    const auto encoded = std::string_view (text).substr (dot + 1);
    if (encoded.size() != (length * 8 + 5) / 6 || encoded.find_first_not_of (alphabet) != std::string_view::npos)
        return false;

    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (storedValue) || blob.getSize() != length)
        return false;
    return storedstate::readDocument (blob.getData(), static_cast<int> (blob.getSize())) != nullptr;
}

namespace
{
enum class Move
{
    moved,
    nameTaken,
    failed
};

/** A rename that fails where a file already has the new name. The framework's own
    move deletes the target first, and a check for a free name before it leaves a gap
    in which another program can take the name. */
Move moveWithoutReplacing (const juce::File& source, const juce::File& target)
{
    const auto* from = source.getFullPathName().toRawUTF8();
    const auto* to = target.getFullPathName().toRawUTF8();
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return Move::moved;
    if (errno == EEXIST)
        return Move::nameTaken;
    if (errno != EINVAL && errno != ENOSYS)
        return Move::failed;

    // A file system without that rename: a hard link, too, is made only where no file
    // is; the old name then goes.
    if (::link (from, to) == 0)
    {
        ::unlink (from);
        return Move::moved;
    }
    if (errno == EEXIST)
        return Move::nameTaken;

    // Nor hard links (some removable and network file systems): a plain rename where no
    // file has the name, with the gap the framework's move has too.
    struct stat info {};
    if (::lstat (to, &info) == 0)
        return Move::nameTaken;
    return ::rename (from, to) == 0 ? Move::moved : Move::failed;
}
} // namespace

juce::File moveToFreeName (const juce::File& source, const juce::File& wantedName)
{
    // Far more set-aside files than anyone keeps; a bound all the same.
    constexpr int maxNumber = 10000;
    for (int number = 1; number <= maxNumber; ++number)
    {
        const auto target = number == 1 ? wantedName : juce::File (wantedName.getFullPathName() + juce::String (number));
        switch (moveWithoutReplacing (source, target))
        {
            case Move::moved: return target;
            case Move::failed: return {};
            case Move::nameTaken: break;
        }
    }
    return {};
}

juce::File setAsideNameFor (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".damaged");
}

juce::File setAside (const juce::File& file, bool keepOriginal)
{
    if (! keepOriginal)
        return moveToFreeName (file, setAsideNameFor (file));

    // The copy is made under a name of its own first, so that no set-aside name ever
    // shows a part of it.
    juce::TemporaryFile copy (file);
    if (! file.copyFileTo (copy.getFile()))
        return {};
    return moveToFreeName (copy.getFile(), setAsideNameFor (file));
}
} // namespace settingscheck
