/*
 * The program's look and feel paints buttons, tick boxes, combo boxes, scroll bars, knobs and
 * title bars flat, in palette colours. The constructor fills in colour IDs that framework-drawn
 * parts still read. The draw overrides ignore most of the colours the framework passes in and use
 * the palette directly. A button's "zeqAccent" property is read at paint time to choose a red fill
 * for toggled buttons. Fonts come from makeAppFont throughout, and button, toggle and title text
 * pass through toUpperSpanish.
 */
#include "ZeqLookAndFeel.h"

#include "AppFont.h"
#include "DrawingHelpers.h"
#include "Palette.h"
#include "TextFormat.h"

#include <cmath>

namespace
{
// Zero alpha, so backgrounds set to this let the panel underneath show through.
const juce::Colour transparent { 0x00000000u };
const juce::Identifier accentProperty { "zeqAccent" };

// The stroke of the tick diamond and the combo box chevron: sharp corners, flat ends.
const juce::PathStrokeType thinSharpStroke { 1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };

// Buttons and combo boxes are outlined inside their bounds, half a pixel in.
juce::Rectangle<float> insetBox (int width, int height)
{
    // The max guards keep a zero or one pixel wide component from producing a negative-sized box.
    return { 0.5f, 0.5f, static_cast<float> (std::max (width - 1, 0)), static_cast<float> (std::max (height - 1, 0)) };
}
} // namespace

ZeqLookAndFeel::ZeqLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::DocumentWindow::textColourId, Palette::text);
    setColour (juce::Label::textColourId, Palette::text);
    // Toggled text buttons invert: the fill takes the text colour and the label takes the
    // background colour.
    setColour (juce::TextButton::buttonColourId, transparent);
    setColour (juce::TextButton::buttonOnColourId, Palette::text);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::background);
    setColour (juce::ToggleButton::textColourId, Palette::text);
    setColour (juce::ComboBox::backgroundColourId, transparent);
    setColour (juce::ComboBox::outlineColourId, Palette::outline);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::arrowColourId, Palette::text);
    setColour (juce::PopupMenu::backgroundColourId, Palette::track);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::text.withAlpha (0.15f));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::text);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::track);
    setColour (juce::TooltipWindow::textColourId, Palette::text);
    setColour (juce::TooltipWindow::outlineColourId, Palette::outline);
    setColour (juce::ListBox::backgroundColourId, Palette::panel);
    setColour (juce::ListBox::outlineColourId, transparent);
    setColour (juce::TextEditor::backgroundColourId, Palette::panel);
    setColour (juce::TextEditor::textColourId, Palette::text);
    setColour (juce::TextEditor::outlineColourId, transparent);
    setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    setColour (juce::TextEditor::highlightColourId, Palette::text.withAlpha (0.2f));
    setColour (juce::CaretComponent::caretColourId, Palette::text);
    setColour (juce::ScrollBar::thumbColourId, Palette::text.withAlpha (0.3f));
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
}

// A missing property reads as an empty var, so a button without the marker is never red.
bool ZeqLookAndFeel::isRedAccent (const juce::Button& button)
{
    // Exact and case-sensitive: only the panel's own marker turns the accent red.
    return button.getProperties()[accentProperty].toString() == "red";
}

void ZeqLookAndFeel::strokePathWithColour (juce::Graphics& g, const juce::Path& path, float strokeWidth,
                                           juce::Colour colour)
{
    // This returns before setColour, so an early exit leaves the context's colour unchanged.
    if (path.isEmpty() || g.getClipBounds().isEmpty())
        return;

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void ZeqLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                    bool isMouseDown)
{
    // Three brightness steps: pressed is brightest, hovered in between, idle faintest.
    const auto alpha = isMouseDown ? 0.6f : (isMouseOver ? 0.45f : 0.25f);
    g.setColour (Palette::text.withAlpha (alpha));

    // Only a thin thumb: the lists are short and the track would be clutter.
    if (isScrollbarVertical)
        g.fillRect (juce::Rectangle<float> (static_cast<float> (x) + static_cast<float> (width) / 2.0f - 1.5f,
                                            static_cast<float> (y + thumbStartPosition), 3.0f,
                                            static_cast<float> (thumbSize)));
    else
        g.fillRect (juce::Rectangle<float> (static_cast<float> (x + thumbStartPosition),
                                            static_cast<float> (y) + static_cast<float> (height) / 2.0f - 1.5f,
                                            static_cast<float> (thumbSize), 3.0f));
}

void ZeqLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto box = insetBox (button.getWidth(), button.getHeight());

    // Toggled buttons are a solid block of the accent colour. A pressed toggled button gets a
    // changed fill through withAlphaByte, while its outline stays the full accent.
    if (button.getToggleState())
    {
        const auto accent = isRedAccent (button) ? Palette::alert : Palette::text;
        g.setColour (shouldDrawButtonAsDown ? withAlphaByte (accent, 0xCC) : accent);
        g.fillRect (box);
        g.setColour (accent);
        g.drawRect (box, 1.0f);
        return;
    }

    // An untoggled button gets a faint wash only while hovered or pressed. Its outline brightens
    // from the outline colour to the text colour on hover.
    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
    {
        g.setColour (Palette::text.withAlpha (shouldDrawButtonAsDown ? 0.18f : 0.08f));
        g.fillRect (box);
    }

    g.setColour (shouldDrawButtonAsHighlighted ? Palette::text : Palette::outline);
    g.drawRect (box, 1.0f);
}

void ZeqLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto on = button.getToggleState();
    // The label contrasts with the fill drawBackground chose: white on the red accent, background
    // colour on the text-coloured fill, and text colour when off.
    g.setColour (on ? (isRedAccent (button) ? juce::Colours::white : Palette::background) : Palette::text);
    g.setFont (makeAppFont (12.0f, true, 0.12f));
    g.drawText (toUpperSpanish (button.getButtonText()), 0, 0, button.getWidth(), button.getHeight(),
                juce::Justification::centred, true);
}

void ZeqLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                       bool)
{
    const auto on = button.getToggleState();
    const auto height = static_cast<float> (button.getHeight());
    // The diamond sits in a 10 x 10 box at x 2, centred vertically, and the label starts at x 18,
    // leaving a gap after it.
    const auto diamond = makeDiamondPath ({ 2.0f, height / 2.0f - 5.0f, 10.0f, 10.0f });

    if (on)
    {
        g.setColour (Palette::text);
        g.fillPath (diamond);
    }

    // A ticked or hovered box gets a full-strength outline; otherwise it is drawn at 60 percent.
    g.setColour (shouldDrawButtonAsHighlighted || on ? Palette::text : Palette::text.withAlpha (0.6f));
    g.strokePath (diamond, thinSharpStroke);

    g.setColour (on ? Palette::text : Palette::text.withAlpha (0.8f));
    g.setFont (makeAppFont (11.5f, false, 0.12f));
    // Width is floored at zero for buttons narrower than the label offset.
    g.drawText (toUpperSpanish (button.getButtonText()), 18, 0, std::max (button.getWidth() - 18, 0),
                button.getHeight(), juce::Justification::centredLeft, true);
}

void ZeqLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (Palette::track);
    g.setColour (Palette::outline);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font ZeqLookAndFeel::getPopupMenuFont()
{
    return makeAppFont (14.0f, false, 0.0f);
}

void ZeqLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                   juce::ComboBox& box)
{
    // Passing true counts the mouse over the combo box's child label as hovering the box.
    g.setColour (box.isMouseOver (true) ? Palette::text : Palette::outline);
    g.drawRect (insetBox (width, height), 1.0f);

    const auto w = static_cast<float> (width), midY = static_cast<float> (height) / 2.0f;
    juce::Path chevron;
    // A 7 px wide chevron pointing down, its tip 11 px from the right edge and 2 px below centre.
    // It lies inside the 22 px strip positionComboBoxText keeps free.
    chevron.startNewSubPath (w - 14.5f, midY - 1.5f);
    chevron.lineTo (w - 11.0f, midY + 2.0f);
    chevron.lineTo (w - 7.5f, midY - 1.5f);
    g.setColour (Palette::text);
    g.strokePath (chevron, thinSharpStroke);
}

juce::Font ZeqLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeAppFont (12.0f, false, 0.12f);
}

void ZeqLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Example: a 100 x 24 box gets a label at (4, 1), 78 x 22, which stays clear of the chevron.
    label.setBounds (4, 1, box.getWidth() - 22, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));

    // Setting the same justification would still repaint the label.
    if (label.getJustificationType() != juce::Justification::centredLeft)
        label.setJustificationType (juce::Justification::centredLeft);
}

juce::Font ZeqLookAndFeel::getLabelFont (juce::Label& label)
{
    // Below 11 px the semi-condensed face stops being legible on a dark background.
    return makeAppFont (std::max (label.getFont().getHeight(), 11.0f), false, 0.0f);
}

void ZeqLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // A 4 px margin on each side. Example: 60 x 80 gives a 52 and b 72, outer radius 26, centre (x
    // + 30, y + 40) and ring radius 24.
    const auto a = static_cast<float> (std::max (width - 8, 0));
    const auto b = static_cast<float> (std::max (height - 8, 0));
    const auto outerRadius = std::min (a, b) / 2.0f;
    if (outerRadius < 8.0f)
        return; // too small to read; better nothing than a smudge

    const auto centreX = static_cast<float> (x) + 4.0f + a / 2.0f;
    const auto centreY = static_cast<float> (y) + 4.0f + b / 2.0f;
    const auto r = outerRadius - 2.0f;
    // The position is clamped, so the arc and pointer never pass the rotary end stops.
    const auto angle = rotaryStartAngle + juce::jlimit (0.0f, 1.0f, sliderPos) * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (Palette::faintLine);
    g.drawEllipse (centreX - r, centreY - r, 2.0f * r, 2.0f * r, 1.5f);

    // At or near zero no arc is stroked, leaving only the faint ring.
    if (sliderPos > 0.002f)
    {
        juce::Path arc;
        arc.addCentredArc (centreX, centreY, r, r, 0.0f, rotaryStartAngle, angle, true);
        strokePathWithColour (g, arc, 2.6f, Palette::text);
    }

    const auto pointAt = [&] (float radius)
    { return juce::Point<float> (centreX + radius * std::sin (angle), centreY - radius * std::cos (angle)); };
    juce::Path pointer;
    // The pointer spans 62 to 86 percent of the radius, keeping the centre free for the value
    // text.
    pointer.startNewSubPath (pointAt (0.62f * r));
    pointer.lineTo (pointAt (0.86f * r));
    strokePathWithColour (g, pointer, 1.6f, Palette::text);

    g.setColour (Palette::text);
    // The text size follows the knob. Example: an outer radius of 26 gives a font of about 10.9 px
    // in a 31.2 x 16.8 box when r is 24.
    g.setFont (makeAppFont (outerRadius * 0.42f, true, 0.0f));
    const auto textBox = juce::Rectangle<float> (1.3f * r, 0.7f * r).withCentre ({ centreX, centreY });
    g.drawText (slider.getTextFromValue (slider.getValue()), textBox, juce::Justification::centred, true);
}

void ZeqLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int width,
                                                 int height, int titleSpaceX, int titleSpaceW, const juce::Image*,
                                                 bool)
{
    // A darker strip with a one pixel line along its bottom edge separates the title bar from the
    // content.
    g.setColour (Palette::background.darker (0.35f));
    g.fillRect (0, 0, width, height);
    g.setColour (Palette::faintLine);
    g.fillRect (0, height - 1, width, 1);

    // The title dims while the window is inactive.
    g.setColour (window.isActiveWindow() ? Palette::text : Palette::dimText);
    g.setFont (makeAppFont (12.5f, true, 0.12f));
    g.drawText (toUpperSpanish (window.getName()), titleSpaceX, 0, titleSpaceW, height, juce::Justification::centred,
                true);
}
