/*
 * Paints DiamondButton as a diamond outline inset in its bounds, with its label centred in a
 * semi-bold app font half the diamond's height. The press and hover states change only the fill
 * and the outline's opacity.
 */
#include "DiamondButton.h"

#include "AppFont.h"
#include "DrawingHelpers.h"
#include "Palette.h"

DiamondButton::DiamondButton (juce::String text) : juce::Button (text), label (text)
{
}

DiamondButton::~DiamondButton() = default;

void DiamondButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The 1.5-pixel inset on every side keeps the 1.3-pixel stroke inside the component. Clamping
    // at zero stops a very small button from producing a negative size. A 24 x 24 button gives a
    // 21 x 21 diamond and a 10.5-pixel font.
    const juce::Rectangle<float> r (1.5f, 1.5f,
                                    std::max (0.0f, static_cast<float> (getWidth()) - 3.0f),
                                    std::max (0.0f, static_cast<float> (getHeight()) - 3.0f));
    const auto path = makeDiamondPath (r);

    if (shouldDrawButtonAsDown)
    {
        g.setColour (withAlphaByte (Palette::text, 0x33));
        g.fillPath (path);
    }

    // The outline is fully opaque on hover and at alpha 0xCC otherwise.
    const auto colour = shouldDrawButtonAsHighlighted ? Palette::text : withAlphaByte (Palette::text, 0xCC);
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setFont (makeAppFont (r.getHeight() * 0.5f, true, 0.0f));
    g.drawText (label, r, juce::Justification::centred, true);
}
