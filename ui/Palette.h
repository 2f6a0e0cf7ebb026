#pragma once

#include <juce_graphics/juce_graphics.h>

/** The program's fixed dark colour scheme (0xAARRGGBB). Translucent, darker or lighter
    variants are derived where they are drawn. */
namespace Palette
{
inline const juce::Colour background { 0xFF16191Du };
inline const juce::Colour panel { 0xFF1F242Au };
inline const juce::Colour track { 0xFF252B33u };
inline const juce::Colour text { 0xFFE8EAEDu };
inline const juce::Colour dimText { 0xFF9AA3ADu };
inline const juce::Colour faintLine { 0x22E8EAEDu };
inline const juce::Colour outline { 0x8CE8EAEDu };
inline const juce::Colour fixed { 0xFFFFB340u };
inline const juce::Colour dynamic { 0xFF3FA7FFu };
inline const juce::Colour alert { 0xFFFF4545u };
inline const juce::Colour deepened { 0xFFFFC93Fu };
inline const juce::Colour output { 0xFF3FD16Bu };
inline const juce::Colour input { 0xFF5D8FC4u };
inline const juce::Colour inputFill { 0xFF2B4560u };
inline const juce::Colour filterCurve { 0xFFFFFFFFu };
inline const juce::Colour recycled { 0xFFFF7A3Du };
} // namespace Palette

/** The colour with an alpha byte (0x00 to 0xFF), written as the palette's values are.
    Colour::withAlpha given a plain int would be ambiguous between its byte and float forms. */
inline juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha (static_cast<juce::uint8> (alpha));
}
