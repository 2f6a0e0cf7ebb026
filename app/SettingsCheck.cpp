#include "SettingsCheck.h"

#include "engine/StoredState.h"
#include "engine/XmlReaderGuard.h"

#include <charconv>
#include <cstdint>
#include <string_view>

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

bool valuesAreSafe (const juce::StringPairArray& values)
{
    for (const auto& value : values.getAllValues())
        if (! xmlreaderguard::isSafeForXmlReader (value.toStdString()))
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

juce::File setAsideFileFor (const juce::File& file)
{
    return file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".damaged", {}, false);
}
} // namespace settingscheck
