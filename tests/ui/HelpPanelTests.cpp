/*
 * Checks the help text table and the HelpPanel that shows it. The helpSections tests fix each
 * section's button label, heading and body: line counts, first and last lines, indentation and
 * placeholders, with expandHelpPlaceholders filling the last section's {VERSION} and {DATE}. The
 * HelpPanel tests use HelpPanelProbe to read the panel's section buttons, text editor and heading,
 * then click buttons through the message loop to check that they act as one radio group. Further
 * tests fix the layout at several sizes and sample rendered pixels for the heading and the line
 * under it.
 */
#include "UiTestSupport.h"
#include "WindowTestHelpers.h"

#include "ui/HelpPanel.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

// Reads HelpPanel's internal members directly so tests can compare them without any public
// getters.
struct HelpPanelProbe
{
    static juce::TextButton& button (HelpPanel& p, int i) { return p.sectionButtons[static_cast<size_t> (i)]; }
    static juce::TextEditor& editor (HelpPanel& p) { return p.textEditor; }
    static juce::Rectangle<int> headingArea (const HelpPanel& p) { return p.headingArea; }
    static juce::String heading (const HelpPanel& p) { return p.heading; }

    // Counts the section buttons whose toggle is on; a working radio group always gives exactly 1.
    static int buttonsOn (HelpPanel& p)
    {
        int on = 0;
        for (auto& b : p.sectionButtons)
            on += b.getToggleState() ? 1 : 0;
        return on;
    }
};

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** Clicks a button as the mouse would: the radio group, then its onClick. */
void click (juce::Button& button)
{
    // triggerClick is delivered through the message loop, so the loop must run before the toggle
    // state and the text can be checked.
    button.triggerClick();
    uitest::runMessageLoop (30);
}
} // namespace

TEST (HelpSections, SevenSectionsWithTheirButtonsAndHeadings)
{
    // Each row pairs a section's button label with its heading, in table order; some headings are
    // longer than their label, as with row 3.
    const char* const expected[numHelpSections][2] = {
        { "Cómo funciona", "CÓMO FUNCIONA" },       { "Controles", "CONTROLES" },
        { "Vúmetros y LED", "VÚMETROS Y LED" },     { "Frecuencias", "VENTANA FRECUENCIAS" },
        { "Prueba de sonido", "PRUEBA DE SONIDO" }, { "Consejos", "CONSEJOS Y ATAJOS" },
        { "Acerca de", "ACERCA DE" },
    };

    const auto& sections = helpSections();
    for (int i = 0; i < numHelpSections; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (sections[(size_t) i].buttonText, utf8 (expected[i][0]));
        EXPECT_EQ (sections[(size_t) i].heading, utf8 (expected[i][1]));
    }
}

TEST (HelpSections, BodiesKeepTheirLinesIndentsAndAccentsAndEndWithoutALineFeed)
{
    struct Case
    {
        int lines;
        const char* first;
        const char* last;
    };
    // Each case gives the body's line count and its exact first and last lines; the last section's
    // last line still holds its unexpanded {DATE} placeholder.
    const Case cases[numHelpSections] = {
        { 15, "Zeq Quellor escucha la señal unas 47 veces por segundo y busca la firma de un acople: un pico estrecho "
              "que sobresale de su entorno, sin armónicos (casi una sinusoide pura), con la frecuencia estable y que "
              "dura o crece varios análisis seguidos. Analiza de 100 Hz a 12 kHz.",
          "El procesado no añade latencia. Además lleva un filtro paso alto a 80 Hz, un expansor de ruido (control "
          "Ruido) y un limitador de seguridad a -1 dBFS." },
        { 20, "FUERZA (0-100): profundidad máxima de los filtros (-30 dB al 100 %) y lo exigente que es la detección. "
              "Más fuerza = corta antes y más hondo.",
          "ZOOM (cabecera): tamaño de la ventana, 100 / 125 / 150 %." },
        { 12, "A la izquierda, la entrada (IN); a la derecha, la salida (OUT). Cada uno tiene dos barras, L y R. Con "
              "entrada mono las dos muestran lo mismo.",
          "Contadores de la cabecera: filtros FIJOS, DINÁMICOS y el total en uso de los 24 posibles." },
        { 13, "Se abre con un clic en el mini analizador o con FRECUENCIAS en el pie.",
          "Si en el historial ves muchos RECICLADO en frecuencias que cambian, probablemente está persiguiendo la "
          "música: baja la Sensibilidad o la Fuerza." },
        { 10, "Flujo recomendado:",
          "En el plugin los fijos se guardan con la sesión del DAW. La app de escritorio arranca siempre limpia." },
        { 9, "- Mayúsculas + clic en Borrar: borra también los fijos.",
          "Si actúa de más con música: baja la Sensibilidad a Baja o Media y la Fuerza a 50-60 %." },
        { 4, "Zeq Quellor", "Última actualización: {DATE}" },
    };

    const auto& sections = helpSections();
    for (int i = 0; i < numHelpSections; ++i)
    {
        SCOPED_TRACE ("section " + std::to_string (i + 1));
        const auto& body = sections[(size_t) i].body;
        // Bodies must not end in a line feed, which would add an empty last line, and must contain
        // no carriage returns, which would show up in the editor.
        EXPECT_FALSE (body.endsWithChar ('\n'));
        EXPECT_FALSE (body.containsChar ('\r'));

        // fromLines splits at each line break, so blank lines are counted too; that is why
        // first[1] below is empty.
        const auto lines = juce::StringArray::fromLines (body);
        ASSERT_EQ (lines.size(), cases[i].lines);
        EXPECT_EQ (lines[0], utf8 (cases[i].first));
        EXPECT_EQ (lines[lines.size() - 1], utf8 (cases[i].last));

        // Only the last section carries placeholders; the others show as they are.
        const bool hasPlaceholders = body.contains ("{VERSION}") || body.contains ("{DATE}");
        // Only the last section, index numHelpSections - 1, may hold placeholders; for every other
        // section expanding must return the body unchanged.
        EXPECT_EQ (hasPlaceholders, i == numHelpSections - 1);
        if (i < numHelpSections - 1)
        {
            EXPECT_EQ (expandHelpPlaceholders (body), body);
        }
    }

    // Indented list items keep their two spaces; decimal commas stay commas.
    const auto first = juce::StringArray::fromLines (sections[0].body);
    EXPECT_EQ (first[5], utf8 ("  - 1 vez: se suelta a 1 dB por segundo (desde -12 dB, libre en unos 12 s)."));
    EXPECT_EQ (first[6], "  - 2 veces: a 0,25 dB por segundo.");
    EXPECT_EQ (first[1], "");
    EXPECT_TRUE (sections[2].body.contains (utf8 ("  - Naranja: el procesador está actuando contra un acople en ese "
                                                  "canal (filtro nuevo, más profundo o reciclado). Se mantiene 1,5 s.")));
}

TEST (HelpSections, AboutSectionShowsVersionAndDate)
{
    // Expansion swaps both placeholders, so the four-line About text gets its version and date
    // filled in.
    EXPECT_EQ (expandHelpPlaceholders (helpSections()[6].body),
               utf8 ("Zeq Quellor\n\nVersión: 0.5.0\nÚltima actualización: 14/10/2026"));
}

TEST (HelpPanel, OpensOnTheFirstSectionInAReadOnlyView)
{
    HelpPanel panel;
    auto& editor = HelpPanelProbe::editor (panel);

    // The panel starts on section 0 with exactly one button on, that section's heading, and its
    // body as given, since it holds no placeholders.
    EXPECT_TRUE (HelpPanelProbe::button (panel, 0).getToggleState());
    EXPECT_EQ (HelpPanelProbe::buttonsOn (panel), 1);
    EXPECT_EQ (HelpPanelProbe::heading (panel), utf8 ("CÓMO FUNCIONA"));
    EXPECT_EQ (editor.getText(), helpSections()[0].body);

    // The editor is a read-only, scrollable, multi-line view with no visible caret, sitting at the
    // start of the text.
    EXPECT_TRUE (editor.isReadOnly());
    EXPECT_TRUE (editor.isMultiLine());
    EXPECT_FALSE (editor.isCaretVisible());
    EXPECT_TRUE (editor.areScrollbarsShown());
    EXPECT_EQ (editor.getCaretPosition(), 0);

    for (int i = 0; i < numHelpSections; ++i)
    {
        // Every button shares HelpPanel::radioGroupId and toggles when clicked, which is what
        // makes a click turn the others off.
        EXPECT_EQ (HelpPanelProbe::button (panel, i).getRadioGroupId(), HelpPanel::radioGroupId);
        EXPECT_TRUE (HelpPanelProbe::button (panel, i).getClickingTogglesState());
        EXPECT_EQ (HelpPanelProbe::button (panel, i).getButtonText(), helpSections()[(size_t) i].buttonText);
    }
}

TEST (HelpPanel, ButtonsFormARadioGroupAndShowTheirSection)
{
    HelpPanel panel;
    panel.setSize (778, 512);
    auto& editor = HelpPanelProbe::editor (panel);

    // The order 3, 6, 1 jumps both forward and back, so each click must switch off whichever
    // button was on before.
    for (const int i : { 3, 6, 1 })
    {
        SCOPED_TRACE (i);
        click (HelpPanelProbe::button (panel, i));
        EXPECT_TRUE (HelpPanelProbe::button (panel, i).getToggleState());
        EXPECT_EQ (HelpPanelProbe::buttonsOn (panel), 1);
        EXPECT_EQ (HelpPanelProbe::heading (panel), helpSections()[(size_t) i].heading);
        // Text is compared with the expanded body, since the panel shows section 6 with its
        // placeholders filled in.
        EXPECT_EQ (editor.getText(), expandHelpPlaceholders (helpSections()[(size_t) i].body));
    }

    click (HelpPanelProbe::button (panel, 6));
    EXPECT_EQ (editor.getText(), utf8 ("Zeq Quellor\n\nVersión: 0.5.0\nÚltima actualización: 14/10/2026"));

    // Clicking the chosen button again keeps it on and goes back to the top.
    click (HelpPanelProbe::button (panel, 0));
    // Moves the caret away from the start so the next check can show that a repeat click scrolls
    // back to the top.
    editor.moveCaretToEnd();
    ASSERT_GT (editor.getCaretPosition(), 0);
    click (HelpPanelProbe::button (panel, 0));
    EXPECT_TRUE (HelpPanelProbe::button (panel, 0).getToggleState());
    EXPECT_EQ (HelpPanelProbe::buttonsOn (panel), 1);
    EXPECT_EQ (editor.getCaretPosition(), 0);
    EXPECT_EQ (editor.getText(), helpSections()[0].body);

    // An index outside the table changes nothing.
    panel.showSection (-1);
    panel.showSection (numHelpSections);
    EXPECT_EQ (HelpPanelProbe::heading (panel), utf8 ("CÓMO FUNCIONA"));
    EXPECT_EQ (editor.getText(), helpSections()[0].body);
}

TEST (HelpPanel, LayoutOfButtonsHeadingAndText)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> firstButton, lastButton, heading, text;
    };
    // Margins are 16 px; buttons are 170 x 30, spaced 36 px apart (16 + 6 x 36 = 232 for the
    // last), and the text column starts at 16 + 170 + 16 = 202. At 778 x 512 the heading is 560 x
    // 34 and the text starts at 58 with 512 - 58 - 16 = 438 height.
    const Case cases[] = {
        // The window's content size: buttons at y 16, 52 ... 232.
        { 778, 512, { 16, 16, 170, 30 }, { 16, 232, 170, 30 }, { 202, 16, 560, 34 }, { 202, 58, 560, 438 } },
        // Narrower than the margins: nothing has width.
        { 30, 512, { 16, 16, 0, 30 }, { 16, 232, 0, 30 }, { 16, 16, 0, 34 }, { 16, 58, 0, 438 } },
        // 100 px: the buttons take the 68 px there are; no text column.
        { 100, 512, { 16, 16, 68, 30 }, { 16, 232, 68, 30 }, { 84, 16, 0, 34 }, { 84, 58, 0, 438 } },
        // Too low for all buttons: the last ones get no height.
        { 778, 132, { 16, 16, 170, 30 }, { 16, 116, 170, 0 }, { 202, 16, 560, 34 }, { 202, 58, 560, 58 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        HelpPanel panel;
        panel.setSize (c.width, c.height);
        EXPECT_EQ (HelpPanelProbe::button (panel, 0).getBounds(), c.firstButton);
        EXPECT_EQ (HelpPanelProbe::button (panel, 6).getBounds(), c.lastButton);
        EXPECT_EQ (HelpPanelProbe::headingArea (panel), c.heading);
        EXPECT_EQ (HelpPanelProbe::editor (panel).getBounds(), c.text);
    }
}

TEST (HelpPanel, PaintsTheHeadingOverItsLine)
{
    HelpPanel panel;
    panel.setSize (778, 512);
    click (HelpPanelProbe::button (panel, 6));

    const auto image = uitest::render (panel);
    uitest::saveScreenshot (image, "HelpPanel_about");

    // At (500, 5) the point is above the 16 px margin, so it must show plain background.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 500, 5), Palette::background));
    EXPECT_GT (windowtest::countInk (image, { 202, 20, 200, 26 }, Palette::background), 60) << "ACERCA DE";
    const auto line = Palette::background.overlaidWith (Palette::faintLine);
    // The line under the heading is drawn on the heading area's last row, y 49 (16 + 34 - 1); the
    // row above it must still be background.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 700, 49), line));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 700, 48), Palette::background));
}
