/*
 * Builds the help sections once from compiled-in texts and fills their placeholders when one is
 * shown. It lays out a column of radio buttons beside a read-only text editor. A button click
 * calls showSection, which swaps the heading and the text, scrolls to the top and repaints the
 * heading area.
 */
#include "HelpPanel.h"

#include "AppFont.h"
#include "Palette.h"

#include "BinaryData.h"

namespace
{
// The text that replaces every {DATE} in the bodies.
const char* const lastUpdateDate = "14/10/2026";

juce::String bodyFromResource (const char* data, int size)
{
    // The explicit size means the resource data need not end in a null.
    auto text = juce::String::fromUTF8 (data, size);
    // A text editor may have added a final line feed to the file; the body has none.
    if (text.endsWithChar ('\n'))
        text = text.dropLastCharacters (1);
    return text;
}
} // namespace

const std::array<HelpSection, numHelpSections>& helpSections()
{
    using namespace BinaryData;
    // A function-local static is built once on the first call and lives until the program ends.
    static const std::array<HelpSection, numHelpSections> sections { {
        { juce::String::fromUTF8 ("Cómo funciona"), juce::String::fromUTF8 ("CÓMO FUNCIONA"),
          bodyFromResource (help_1_txt, help_1_txtSize) },
        { "Controles", "CONTROLES", bodyFromResource (help_2_txt, help_2_txtSize) },
        { juce::String::fromUTF8 ("Vúmetros y LED"), juce::String::fromUTF8 ("VÚMETROS Y LED"),
          bodyFromResource (help_3_txt, help_3_txtSize) },
        { "Frecuencias", "VENTANA FRECUENCIAS", bodyFromResource (help_4_txt, help_4_txtSize) },
        { "Prueba de sonido", "PRUEBA DE SONIDO", bodyFromResource (help_5_txt, help_5_txtSize) },
        { "Consejos", "CONSEJOS Y ATAJOS", bodyFromResource (help_6_txt, help_6_txtSize) },
        { "Acerca de", "ACERCA DE", bodyFromResource (help_7_txt, help_7_txtSize) },
    } };
    return sections;
}

juce::String expandHelpPlaceholders (const juce::String& body)
{
    // Each call replaces every occurrence of both placeholders. The version comes from the
    // plugin's build macro.
    return body.replace ("{VERSION}", JucePlugin_VersionString).replace ("{DATE}", lastUpdateDate);
}

HelpPanel::HelpPanel()
{
    const auto& sections = helpSections();
    for (int i = 0; i < numHelpSections; ++i)
    {
        auto& button = sectionButtons[static_cast<size_t> (i)];
        button.setButtonText (sections[static_cast<size_t> (i)].buttonText);
        // Clicking toggles the button, and the radio group keeps one button lit. i is captured by
        // value, so each button shows its own section.
        button.setClickingTogglesState (true);
        button.setRadioGroupId (radioGroupId);
        button.onClick = [this, i] { showSection (i); };
        addAndMakeVisible (button);
    }

    textEditor.setMultiLine (true, true);
    textEditor.setReadOnly (true);
    textEditor.setScrollbarsShown (true);
    textEditor.setCaretVisible (false);
    textEditor.setFont (makeAppFont (15.5f, false, 0.0f));
    textEditor.setIndents (14, 12);
    addAndMakeVisible (textEditor);

    // The first button is lit without a notification, so showSection is called directly to fill
    // the text.
    sectionButtons[0].setToggleState (true, juce::dontSendNotification);
    showSection (0);
}

HelpPanel::~HelpPanel() = default;

void HelpPanel::showSection (int index)
{
    if (index < 0 || index >= numHelpSections)
        return;

    const auto& section = helpSections()[static_cast<size_t> (index)];
    heading = section.heading;
    // false sends no change message for the new text.
    textEditor.setText (expandHelpPlaceholders (section.body), false);
    textEditor.setCaretPosition (0);  // the view starts at the top of the text
    repaint (headingArea);
}

void HelpPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    g.setColour (Palette::text);
    g.setFont (makeAppFont (17.0f, true, 0.12f));
    g.drawText (heading, headingArea, juce::Justification::centredLeft, true);

    g.setColour (Palette::faintLine);
    // A 1 px line along the bottom edge of the heading area.
    g.fillRect (headingArea.getX(), headingArea.getBottom() - 1, headingArea.getWidth(), 1);
}

void HelpPanel::resized()
{
    // A 16 px margin, a button column up to 170 wide and a gap up to 16; the text takes the rest.
    // For example, width 780 gives w 748, textX 202 and textWidth 562.
    const int w = std::max (0, getWidth() - 32);
    const int h = std::max (0, getHeight() - 32);
    const int buttonWidth = std::min (w, 170);
    const int gap = std::min (w - buttonWidth, 16);
    const int textX = 16 + buttonWidth + gap;
    const int textWidth = w - buttonWidth - gap;

    int y = 16;
    int left = h;
    // Buttons stack 30 high with 6 px gaps while height remains. On a short panel the later
    // buttons get zero height, and nothing goes negative.
    for (auto& button : sectionButtons)
    {
        const int buttonHeight = std::min (left, 30);
        button.setBounds (16, y, buttonWidth, buttonHeight);
        const int buttonGap = std::min (left - buttonHeight, 6);
        y += buttonHeight + buttonGap;
        left -= buttonHeight + buttonGap;
    }

    // The heading is up to 34 high with an 8 px gap. For example, h 508 puts the editor at y 58
    // with height 466.
    const int headingHeight = std::min (h, 34);
    headingArea = { textX, 16, textWidth, headingHeight };
    const int headingGap = std::min (h - headingHeight, 8);
    textEditor.setBounds (textX, 16 + headingHeight + headingGap, textWidth, h - headingHeight - headingGap);
}
