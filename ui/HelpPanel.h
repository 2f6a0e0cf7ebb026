#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** One section of the help: its button, its heading and its text (lines joined by a
    line feed, none at the end). */
struct HelpSection
{
    juce::String buttonText;
    juce::String heading;
    juce::String body;
};

inline constexpr int numHelpSections = 7;

/** The help's seven sections in button order; the bodies come from the compiled-in
    UTF-8 texts. Message thread (built on first use). */
const std::array<HelpSection, numHelpSections>& helpSections();

/** A section body as shown: "{VERSION}" and "{DATE}" filled in. */
juce::String expandHelpPlaceholders (const juce::String& body);

/**
    The help window's content: a column of section buttons (a radio group) and the
    chosen section's heading and text in a read-only view. Message thread only.
*/
class HelpPanel : public juce::Component
{
public:
    HelpPanel();
    ~HelpPanel() override;

    /** Shows a section from the top; an index outside the table changes nothing. */
    void showSection (int index);

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int radioGroupId = 4711;

private:
    friend struct HelpPanelProbe;  // tests look inside

    std::array<juce::TextButton, numHelpSections> sectionButtons;
    juce::TextEditor textEditor;
    juce::Rectangle<int> headingArea;
    juce::String heading;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpPanel)
};
