#include "XmlReaderGuard.h"

#include <cstddef>

namespace xmlreaderguard
{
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
    or settings file this program writes has a processing instruction after its
    declaration, a DOCTYPE or more than a handful of elements, so a text with any of them
    is refused. */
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
} // namespace xmlreaderguard
