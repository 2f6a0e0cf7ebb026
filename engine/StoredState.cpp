#include "StoredState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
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
std::string_view xmlText (const void* data, int sizeInBytes)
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

/** Well-formed UTF-8: no stray continuation byte, no truncated or overlong sequence, no
    surrogate. The framework's XML reader steps back over stray continuation bytes
    further than it stepped forward and then never returns. */
static bool isWellFormedUtf8 (std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned char secondLow = 0x80, secondHigh = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3;
        else
            return false;

        if (lead == 0xe0) secondLow = 0xa0;   // overlong
        if (lead == 0xed) secondHigh = 0x9f;  // surrogates
        if (lead == 0xf0) secondLow = 0x90;   // overlong
        if (lead == 0xf4) secondHigh = 0x8f;  // beyond U+10FFFF

        if (extra >= text.size() - i)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto byte = static_cast<unsigned char> (text[i + k]);
            if (byte < (k == 1 ? secondLow : 0x80) || byte > (k == 1 ? secondHigh : 0xbf))
                return false;
        }
        i += extra + 1;
    }
    return true;
}

/** Besides malformed UTF-8, the framework's XML reader never returns from a processing
    instruction followed by text inside an element, nor from some entity definitions in
    a DOCTYPE, and its recursion exhausts the stack on deeply nested elements. No state
    this program writes has a processing instruction after its declaration, a DOCTYPE or
    more than a handful of elements, so a text with any of them is refused. */
bool isSafeForXmlReader (std::string_view text)
{
    if (! isWellFormedUtf8 (text))
        return false;

    constexpr int maxElements = 1000;
    int elements = 0;

    for (size_t i = text.find ('<'); i != std::string_view::npos; i = text.find ('<', i + 1))
    {
        const auto rest = text.substr (i + 1);
        if (rest.starts_with ('/'))
            continue;

        if (rest.starts_with ('?'))
        {
            if (elements > 0)
                return false;
            continue;
        }

        if (rest.starts_with ('!'))
        {
            if (! rest.starts_with ("!--") && ! rest.starts_with ("![CDATA["))
                return false;
            continue;
        }

        if (++elements > maxElements)
            return false;
    }
    return true;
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

static bool isFiniteNumber (const juce::var& stored)
{
    const auto text = stored.toString().trim();
    const bool numeric = stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool()
                      || (text.isNotEmpty() && text.containsOnly ("0123456789.-+eE"));
    return numeric && std::isfinite (static_cast<double> (stored));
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
