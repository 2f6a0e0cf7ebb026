#include "UiTestSupport.h"

#include "ui/Palette.h"
#include "ui/ZeqLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// A panel-coloured backdrop holding the control under test, as the program's panels do.
class Backdrop : public juce::Component
{
public:
    Backdrop (juce::Component& child, int width, int height, ZeqLookAndFeel& lookAndFeel)
    {
        setLookAndFeel (&lookAndFeel);
        setOpaque (true);
        setSize (width, height);
        addAndMakeVisible (child);
    }

    ~Backdrop() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (Palette::background); }
};

juce::Colour over (juce::Colour top)
{
    return Palette::background.overlaidWith (top);
}

// True when some pixel of the area (in image pixels) is within the tolerance of the colour.
bool anyPixelNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (uitest::colourNear (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

bool allPixelsNear (const juce::Image& image, juce::Colour colour, int tolerance)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! uitest::colourNear (image.getPixelAt (x, y), colour, tolerance))
                return false;
    return true;
}

// Moves the main mouse over (or away from) a point of a component that is on the desktop:
// the display's pointer, which the framework asks for the position, and the framework's
// own record of the component under the mouse.
void moveMouseTo (juce::Component& onDesktop, juce::Point<float> position)
{
    auto* peer = onDesktop.getPeer();
    ASSERT_NE (peer, nullptr);
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (onDesktop.localPointToGlobal (position));
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
}
} // namespace

TEST (ZeqLookAndFeel, InstallsItsColourTable)
{
    const ZeqLookAndFeel lookAndFeel;
    const juce::Colour transparent { 0x00000000u };

    const struct
    {
        int colourId;
        juce::Colour expected;
        const char* what;
    } table[] = {
        { juce::ResizableWindow::backgroundColourId, Palette::background, "window background" },
        { juce::DocumentWindow::textColourId, Palette::text, "window text" },
        { juce::Label::textColourId, Palette::text, "label text" },
        { juce::TextButton::buttonColourId, transparent, "button" },
        { juce::TextButton::buttonOnColourId, Palette::text, "button on" },
        { juce::TextButton::textColourOffId, Palette::text, "button text off" },
        { juce::TextButton::textColourOnId, Palette::background, "button text on" },
        { juce::ToggleButton::textColourId, Palette::text, "toggle text" },
        { juce::ComboBox::backgroundColourId, transparent, "combo background" },
        { juce::ComboBox::outlineColourId, Palette::outline, "combo outline" },
        { juce::ComboBox::textColourId, Palette::text, "combo text" },
        { juce::ComboBox::arrowColourId, Palette::text, "combo arrow" },
        { juce::PopupMenu::backgroundColourId, Palette::track, "menu background" },
        { juce::PopupMenu::textColourId, Palette::text, "menu text" },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x26E8EAEDu), "menu highlight (0.15)" },
        { juce::PopupMenu::highlightedTextColourId, Palette::text, "menu highlighted text" },
        { juce::TooltipWindow::backgroundColourId, Palette::track, "tooltip background" },
        { juce::TooltipWindow::textColourId, Palette::text, "tooltip text" },
        { juce::TooltipWindow::outlineColourId, Palette::outline, "tooltip outline" },
        { juce::ListBox::backgroundColourId, Palette::panel, "list background" },
        { juce::ListBox::outlineColourId, transparent, "list outline" },
        { juce::TextEditor::backgroundColourId, Palette::panel, "editor background" },
        { juce::TextEditor::textColourId, Palette::text, "editor text" },
        { juce::TextEditor::outlineColourId, transparent, "editor outline" },
        { juce::TextEditor::focusedOutlineColourId, transparent, "editor focused outline" },
        { juce::TextEditor::highlightColourId, juce::Colour (0x33E8EAEDu), "editor highlight (0.2)" },
        { juce::CaretComponent::caretColourId, Palette::text, "caret" },
        { juce::ScrollBar::thumbColourId, juce::Colour (0x4CE8EAEDu), "scroll thumb (0.3, tie to even)" },
        { juce::Slider::textBoxTextColourId, Palette::text, "slider text" },
        { juce::Slider::textBoxOutlineColourId, transparent, "slider text outline" },
        { juce::Slider::textBoxBackgroundColourId, transparent, "slider text background" },
    };

    for (const auto& row : table)
        EXPECT_EQ (lookAndFeel.findColour (row.colourId).getARGB(), row.expected.getARGB()) << row.what;
}

TEST (ZeqLookAndFeel, RedAccentOnlyForTheExactTextRed)
{
    const struct
    {
        juce::var property;
        bool set;
        bool red;
    } cases[] = {
        { {}, false, false },          { "red", true, true },  { "Red", true, false },
        { "RED", true, false },        { "red ", true, false }, { "", true, false },
        { "blue", true, false },       { 1, true, false },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        if (c.set)
            button.getProperties().set ("zeqAccent", c.property);
        EXPECT_EQ (ZeqLookAndFeel::isRedAccent (button), c.red) << "zeqAccent = \"" << c.property.toString() << "\"";
    }
}

// A toggled text button: the accent fills the box, the text takes the contrasting colour.
TEST (ZeqLookAndFeel, ToggledButtonUsesTheLightOrTheRedAccent)
{
    ZeqLookAndFeel lookAndFeel;

    const struct
    {
        const char* accent;
        juce::Colour fill;
        juce::Colour text;
        const char* name;
    } cases[] = {
        { nullptr, Palette::text, Palette::background, "lnf_button_on" },
        { "Red", Palette::text, Palette::background, "lnf_button_on_Red" },
        { "red", Palette::alert, juce::Colours::white, "lnf_button_on_red" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button ("Mute");
        if (c.accent != nullptr)
            button.getProperties().set ("zeqAccent", c.accent);
        button.setToggleState (true, juce::dontSendNotification);
        button.setBounds (10, 10, 80, 26);
        Backdrop backdrop (button, 100, 46, lookAndFeel);

        const auto image = uitest::render (backdrop, 2.0f);
        uitest::saveScreenshot (image, c.name);

        // Inside the box, away from the text: the accent fill; the outline in the accent too.
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 14, 2 * 14), c.fill));
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 10 + 1, 2 * 23), c.fill));
        // The text is drawn in the contrasting colour: some glyph pixel has it.
        EXPECT_TRUE (anyPixelNear (image, { 2 * 25, 2 * 16, 2 * 50, 2 * 14 }, c.text, 12));
        // The other accent's text colour appears nowhere in the label.
        const auto otherText = c.text == Palette::background ? juce::Colours::white : Palette::background;
        EXPECT_FALSE (anyPixelNear (image, { 2 * 25, 2 * 16, 2 * 50, 2 * 14 }, otherText, 12));
    }
}

TEST (ZeqLookAndFeel, ButtonStatesFillAndOutlineAsTheyShould)
{
    ZeqLookAndFeel lookAndFeel;

    const struct
    {
        bool on;
        juce::Button::ButtonState state;
        juce::Colour fill;    // composited over the background
        juce::Colour outline; // composited over the background
        const char* name;
    } cases[] = {
        { false, juce::Button::buttonNormal, Palette::background, over (Palette::outline), "lnf_button_idle" },
        { false, juce::Button::buttonOver, over (Palette::text.withAlpha (0.08f)), Palette::text, "lnf_button_over" },
        // A pressed button is also under the mouse, so the framework draws it highlighted too.
        { false, juce::Button::buttonDown, over (Palette::text.withAlpha (0.18f)), Palette::text, "lnf_button_down" },
        { true, juce::Button::buttonDown, over (Palette::text.withAlpha (static_cast<juce::uint8> (0xCC))),
          Palette::text, "lnf_button_on_down" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button ("Borrar");
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setBounds (10, 10, 80, 26);
        Backdrop backdrop (button, 100, 46, lookAndFeel);
        button.setState (c.state); // after showing it, which resets the state from the mouse

        const auto image = uitest::render (backdrop, 2.0f);
        uitest::saveScreenshot (image, c.name);

        // At scale 2 the 1-px outline half a pixel in covers physical pixels 1 and 2 of the box.
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 14, 2 * 14), c.fill, 3)) << "fill";
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 10 + 1, 2 * 23), c.outline, 3)) << "outline";
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 10 + 2, 2 * 23), c.outline, 3)) << "outline";
        // Outside the box nothing is drawn.
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 10 - 1, 2 * 23), Palette::background));
    }
}

TEST (ZeqLookAndFeel, ToggleButtonDrawsADiamondTick)
{
    ZeqLookAndFeel lookAndFeel;

    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        juce::ToggleButton toggle (juce::String::fromUTF8 ("Ring-out"));
        toggle.setToggleState (on, juce::dontSendNotification);
        toggle.setBounds (10, 10, 140, 24);
        Backdrop backdrop (toggle, 160, 44, lookAndFeel);

        const auto image = uitest::render (backdrop, 2.0f);
        uitest::saveScreenshot (image, on ? "lnf_toggle_on" : "lnf_toggle_off");

        // The diamond spans (12, 17)-(22, 27) in the backdrop; its centre is filled only when on.
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 17, 2 * 22), on ? Palette::text : Palette::background));
        // Its top corner is stroked, full strength when on, dimmed when off.
        const auto corner = uitest::pixelAt (image, 2 * 17, 2 * 17 + 1);
        EXPECT_GT (corner.getBrightness(), Palette::background.getBrightness() + 0.2f) << corner.toDisplayString (true);
        // The corners of the diamond's box stay empty: it is a diamond, not a square.
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 12 + 2, 2 * 17 + 2), Palette::background));
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 22 - 3, 2 * 27 - 3), Palette::background));
        // The label starts 18 px in, in capitals: text colour when on, dimmer when off.
        EXPECT_TRUE (anyPixelNear (image, { 2 * 28, 2 * 14, 2 * 80, 2 * 16 }, Palette::text, 6) == on);
    }
}

// R = min(w - 8, h - 8) / 2: below 8 (a side under 24 px) the knob is left out entirely.
TEST (ZeqLookAndFeel, KnobIsDrawnFromTheTwentyFourPixelThresholdUp)
{
    ZeqLookAndFeel lookAndFeel;

    const struct
    {
        int size;
        double value;
        const char* name;
    } cases[] = {
        { 23, 100.0, "lnf_knob_23px" },
        { 24, 100.0, "lnf_knob_24px_max" },
        { 24, 0.0, "lnf_knob_24px_min" },
        { 64, 60.0, "lnf_knob_64px" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setRange (0.0, 100.0, 1.0);
        knob.setTextValueSuffix (" %");
        knob.setValue (c.value, juce::dontSendNotification);
        knob.setBounds (0, 0, c.size, c.size);
        Backdrop backdrop (knob, c.size, c.size, lookAndFeel);

        const auto image = uitest::render (backdrop, 4.0f);
        uitest::saveScreenshot (image, c.name);

        if (c.size < 24)
        {
            EXPECT_TRUE (allPixelsNear (image, Palette::background, 0)) << "nothing drawn below 24 px";
            continue;
        }

        // Centre (4 + a/2, 4 + b/2); ring radius r = R - 2. At 24 px: centre (12, 12), r = 6.
        const auto half = static_cast<float> (c.size) / 2.0f;
        const auto r = (static_cast<float> (c.size) - 8.0f) / 2.0f - 2.0f;
        const auto physical = [] (float logical) { return juce::roundToInt (logical * 4.0f); };
        const auto topOfRing = uitest::pixelAt (image, physical (half), physical (half - r));

        if (c.value > 0.0)
        {
            // The top of the ring lies inside the value arc from 216 degrees to 28.8 (60 %) or 144 (full).
            EXPECT_TRUE (uitest::colourNear (topOfRing, Palette::text, 10));
        }
        else
        {
            // At the minimum only the faint ring is there, no arc.
            EXPECT_TRUE (uitest::colourNear (topOfRing, over (Palette::faintLine), 4));
            // The pointer points from 0.62 r to 0.86 r along the start angle (216 degrees).
            const auto angle = juce::MathConstants<float>::pi * 1.2f;
            const auto q = 0.74f * r;
            const auto tip = uitest::pixelAt (image, physical (half + q * std::sin (angle)),
                                              physical (half - q * std::cos (angle)));
            EXPECT_TRUE (uitest::colourNear (tip, Palette::text, 40));
        }
    }
}

TEST (ZeqLookAndFeel, ComboBoxOutlineLightsUpUnderTheMouse)
{
    ZeqLookAndFeel lookAndFeel;
    juce::ComboBox combo;
    combo.addItem (juce::String::fromUTF8 ("Media"), 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    combo.setBounds (10, 10, 120, 24);
    Backdrop backdrop (combo, 140, 44, lookAndFeel);
    backdrop.addToDesktop (0);
    backdrop.setTopLeftPosition (0, 0);
    backdrop.setVisible (true);

    const auto outlineIs = [&] (juce::Colour expected, const char* name)
    {
        const auto image = uitest::render (backdrop, 2.0f);
        uitest::saveScreenshot (image, name);
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 10 + 1, 2 * 22), expected, 3)) << name;
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 70, 2 * 10 + 2), expected, 3)) << name;
        // The chevron's lowest point (width - 11, height / 2 + 2) is always in the text colour.
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * (10 + 120 - 11), 2 * (10 + 12 + 2) - 2),
                                         Palette::text, 40))
            << name;
        // The box itself is not filled.
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 12 + 1, 2 * 30), Palette::background)) << name;
    };

    moveMouseTo (backdrop, { 135.0f, 40.0f });
    EXPECT_FALSE (combo.isMouseOver (true));
    outlineIs (over (Palette::outline), "lnf_combo_idle");

    // Over the box's text label, a child of the box, still counts as over the box.
    moveMouseTo (backdrop, { 40.0f, 22.0f });
    EXPECT_TRUE (combo.isMouseOver (true));
    outlineIs (Palette::text, "lnf_combo_hover");

    moveMouseTo (backdrop, { 135.0f, 40.0f });
    outlineIs (over (Palette::outline), "lnf_combo_left");
    backdrop.removeFromDesktop();
}

TEST (ZeqLookAndFeel, ComboBoxTextSitsLeftInsideTheChevron)
{
    ZeqLookAndFeel lookAndFeel;
    juce::ComboBox combo;
    combo.setLookAndFeel (&lookAndFeel);
    combo.setBounds (0, 0, 120, 24);

    auto* label = dynamic_cast<juce::Label*> (combo.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (4, 1, 98, 22));
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (label->getFont(), lookAndFeel.getComboBoxFont (combo));
    EXPECT_FLOAT_EQ (label->getFont().getExtraKerningFactor(), 0.12f);
    combo.setLookAndFeel (nullptr);
}

TEST (ZeqLookAndFeel, LabelFontsAreNeverSmallerThanElevenPixels)
{
    ZeqLookAndFeel lookAndFeel;
    const struct
    {
        float height;
        float expected;
    } cases[] = { { 9.0f, 11.0f }, { 11.0f, 11.0f }, { 16.0f, 16.0f } };

    for (const auto& c : cases)
    {
        juce::Label label;
        label.setFont (juce::FontOptions (c.height));
        const auto font = lookAndFeel.getLabelFont (label);
        EXPECT_FLOAT_EQ (font.getHeight(), c.expected) << "label at " << c.height;
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
        EXPECT_FALSE (font.isBold());
    }
}

TEST (ZeqLookAndFeel, PopupMenuIsTrackColouredWithAnOutline)
{
    ZeqLookAndFeel lookAndFeel;
    juce::Image image (juce::Image::ARGB, 60, 40, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackground (g, 60, 40);
    }
    uitest::saveScreenshot (image, "lnf_popup_background");
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 30, 20), Palette::track));
    const auto edge = Palette::track.overlaidWith (Palette::outline);
    for (const auto& p : { juce::Point<int> (0, 20), { 59, 20 }, { 30, 0 }, { 30, 39 } })
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, p.x, p.y), edge, 3)) << p.toString();
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 1, 20), Palette::track));
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 14.0f);
}

TEST (ZeqLookAndFeel, StrokesWithRoundEndsAndDrawsNothingForAnEmptyPath)
{
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (image);
        ZeqLookAndFeel::strokePathWithColour (g, juce::Path(), 6.0f, Palette::alert);
    }
    EXPECT_TRUE (allPixelsNear (image, juce::Colour (0x00000000u), 0));

    juce::Path line;
    line.startNewSubPath (10.0f, 10.0f);
    line.lineTo (30.0f, 10.0f);
    {
        juce::Graphics g (image);
        ZeqLookAndFeel::strokePathWithColour (g, line, 6.0f, Palette::alert);
    }
    uitest::saveScreenshot (image, "lnf_stroke_rounded");
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 20, 10), Palette::alert));
    // A round cap reaches 3 px past the end on the axis but not into the corner.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 8, 10), Palette::alert, 10));
    EXPECT_LT (uitest::pixelAt (image, 7, 7).getAlpha(), 0x60);
}

TEST (ZeqLookAndFeel, ScrollBarIsAThinThumbOnly)
{
    ZeqLookAndFeel lookAndFeel;
    juce::ScrollBar bar (true);
    bar.setRangeLimits (0.0, 100.0);
    bar.setCurrentRange (0.0, 50.0);
    bar.setBounds (0, 0, 12, 200);
    Backdrop backdrop (bar, 12, 200, lookAndFeel);

    const auto image = uitest::render (backdrop, 2.0f);
    uitest::saveScreenshot (image, "lnf_scrollbar");
    // A 3-px thumb around x 6 at alpha 0.25; beside it and below it the backdrop.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 6, 2 * 40), over (Palette::text.withAlpha (0.25f)), 3));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 3, 2 * 40), Palette::background));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 * 6, 2 * 160), Palette::background));
}

TEST (ZeqLookAndFeel, TitleBarIsFlatWithTheTitleInCapitals)
{
    ZeqLookAndFeel lookAndFeel;
    juce::DocumentWindow window (juce::String::fromUTF8 ("Frecuencias de señal"), Palette::background,
                                 juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton, false);
    window.setLookAndFeel (&lookAndFeel);
    window.setUsingNativeTitleBar (false);
    window.setSize (420, 90);

    const auto image = uitest::render (window, 1.0f);
    uitest::saveScreenshot (image, "lnf_title_bar_inactive");
    const auto titleBar = window.getTitleBarArea(); // inside the window's 1-px border

    // The background darker by 0.35 (channels divided by 1.35 and truncated).
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 6, titleBar.getY() + 3), juce::Colour (0xFF101215u), 1));
    // The faint bottom line on that fill.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 6, titleBar.getBottom() - 1),
                                     juce::Colour (0xFF101215u).overlaidWith (Palette::faintLine), 2));
    // An inactive window shows its title in the dim text colour, and never in the bright one.
    const juce::Rectangle<int> titleArea (80, titleBar.getY() + 2, 260, titleBar.getHeight() - 4);
    EXPECT_TRUE (anyPixelNear (image, titleArea, Palette::dimText, 8));
    EXPECT_FALSE (anyPixelNear (image, titleArea, Palette::text, 8));
    window.setLookAndFeel (nullptr);
}
