#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small diamond-outlined button showing a short glyph ("?"). It keeps the framework's
    rectangular hit test, so the whole square reacts, not only the drawn diamond.
    Message thread. */
class DiamondButton : public juce::Button
{
public:
    explicit DiamondButton (juce::String text);
    ~DiamondButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::String label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiamondButton)
};
