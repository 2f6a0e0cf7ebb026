#pragma once

#include <string_view>

/**
    The framework's XML reader hangs or crashes on some texts. Everything this program
    hands to it from a file (a state blob, the settings file and the values stored in
    it) passes this check first.
*/
namespace xmlreaderguard
{
/** False for text the framework's XML reader would hang or crash on. */
bool isSafeForXmlReader (std::string_view text);
} // namespace xmlreaderguard
