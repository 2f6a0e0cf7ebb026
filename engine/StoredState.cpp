#include "StoredState.h"

#include "XmlReaderGuard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace storedstate
{
/** A stored number as the framework writes a double under the classic locale: the
    shortest text that reads back exactly, with ".0" after a whole number. The framework's
    own writer takes the decimal point from the global C++ locale, so under a German or
    French one it would save "1,25", which reads back as 1. For the values this program
    stores (whole numbers, halves and the zoom steps) the text is the framework's. */
juce::String classicNumberText (double value)
{
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    std::string text (buffer, result.ptr);
    if (text.find_first_of (".en") == std::string::npos)  // 'n': inf and nan
        text += ".0";
    return juce::String (text);
}

/** The XML text of a blob in the framework's copyXmlToBinary layout, found as its
    getXmlFromBinary finds it: more than 8 bytes, the magic, a positive length, then at
    most that many bytes, of which the XML reader sees those before the first zero. */
static std::string_view xmlText (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 xmlBinaryMagic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlBinaryMagic)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
        return {};

    const std::string_view text (static_cast<const char*> (data) + 8, static_cast<size_t> (std::min (sizeInBytes - 8, length)));
    return text.substr (0, text.find ('\0'));
}

std::unique_ptr<juce::XmlElement> readDocument (const void* data, int sizeInBytes)
{
    if (sizeInBytes > maxBlobBytes)
        return {};

    const auto text = xmlText (data, sizeInBytes);
    if (text.empty() || ! xmlreaderguard::isSafeForXmlReader (text))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    if (xml == nullptr || ! xml->hasTagName (stateType.toString()))
        return {};
    return xml;
}

static void keepOnlyAttributes (juce::XmlElement& element, std::initializer_list<juce::Identifier> names)
{
    for (int i = element.getNumAttributes(); --i >= 0;)
    {
        const auto name = element.getAttributeName (i);
        if (std::none_of (names.begin(), names.end(), [&] (const juce::Identifier& kept) { return kept.toString() == name; }))
            element.removeAttribute (name);
    }
}

void keepOnlyKnownAttributes (juce::XmlElement& state, std::initializer_list<juce::Identifier> rootKeys)
{
    keepOnlyAttributes (state, rootKeys);
    for (auto* child : state.getChildIterator())
        keepOnlyAttributes (*child, { paramIdKey, paramValueKey });
}

/** An XML element may repeat an attribute: the tree then keeps every copy, reads the
    first and writes the last. Only the first, the one that is read, is kept. */
void dropRepeatedProperties (juce::ValueTree& tree)
{
    juce::NamedValueSet firsts;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        if (! firsts.contains (name))
            firsts.set (name, tree.getProperty (name));
    }

    if (firsts.size() == tree.getNumProperties())
        return;

    tree.removeAllProperties (nullptr);
    for (const auto& property : firsts)
        tree.setProperty (property.name, property.value, nullptr);
}

/** A stored value is a number only when the whole text is one: an optional "+", then what
    std::from_chars reads to its end (fixed or scientific notation, an optional "-"), and
    finite. The framework's own reading stops at the first character it does not expect
    and makes "-", "e" or "--5" a 0; those keep the current value instead. */
static bool isFiniteNumber (const juce::var& stored)
{
    if (stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool())
        return std::isfinite (static_cast<double> (stored));
    if (! stored.isString())
        return false;

    const auto text = stored.toString().trim().toStdString();
    std::string_view number (text);
    if (number.starts_with ('+') && ! number.starts_with ("+-"))
        number.remove_prefix (1);

    double value = 0.0;
    const auto* end = number.data() + number.size();
    const auto result = std::from_chars (number.data(), end, value);
    return ! number.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite (value);
}

/** Makes a restored tree safe to hand to the parameters. The framework reads every child
    whose "id" names a parameter, whatever its type, and gives a parameter whose element
    or value is missing its default. So only the parameters' own elements stay, and a
    parameter whose element is missing or whose value is no finite number keeps its
    current value, written into the tree so that the next save holds it too. Finite
    values out of range are left to the parameter, which clamps them. */
void keepOnlyUsableValues (juce::ValueTree& tree, juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> ranged;
    juce::StringArray ids;
    for (auto* p : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            ranged.push_back (parameter);
            ids.add (parameter->paramID);
        }

    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);
        dropRepeatedProperties (child);
        if (! child.hasType (paramElementType) || ! ids.contains (child.getProperty (paramIdKey).toString()))
            tree.removeChild (i, nullptr);
    }

    for (auto* parameter : ranged)
    {
        const auto current = parameter->convertFrom0to1 (parameter->getValue());
        bool found = false;

        for (auto child : tree)
        {
            if (child.getProperty (paramIdKey).toString() != parameter->paramID)
                continue;

            found = true;
            if (! isFiniteNumber (child.getProperty (paramValueKey)))
                child.setProperty (paramValueKey, current, nullptr);
        }

        if (! found)
            tree.appendChild (juce::ValueTree (paramElementType, { { paramIdKey, parameter->paramID },
                                                                   { paramValueKey, current } }),
                              nullptr);
    }
}
} // namespace storedstate
