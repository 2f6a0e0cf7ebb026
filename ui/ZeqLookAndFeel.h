#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's one flat, dark style: palette colours, the app font, capitals on buttons
    and window titles, diamond tick boxes, a minimal knob and a flat title bar. Shared by
    every window through juce::SharedResourcePointer<ZeqLookAndFeel>. Message thread. */
class ZeqLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZeqLookAndFeel();

    /** True when the button's "zeqAccent" property is exactly "red". Message thread. */
    static bool isRedAccent (const juce::Button& button);

    /** Strokes the path with curved joints and rounded ends. Message thread. */
    static void strokePathWithColour (juce::Graphics& g, const juce::Path& path, float strokeWidth, juce::Colour colour);

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int width, int height, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeqLookAndFeel)
};
