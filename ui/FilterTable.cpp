/*
 * Lists the active notch filters. The component paints the panel and the column headings itself,
 * and a ListBox below them draws one row per filter through getNumRows and paintListBoxItem.
 * update rebuilds the row list from the slot array, sorts it by frequency and refreshes both the
 * list and the component. paint and paintListBoxItem both split their width with computeColumns,
 * so each heading lines up with its cells.
 */
#include "FilterTable.h"

#include "AppFont.h"
#include "DrawingHelpers.h"
#include "Palette.h"
#include "TextFormat.h"
#include "engine/BiquadCoefficients.h"

#include <algorithm>

namespace
{
// Alpha bytes used with Palette::text: 0x66 dims the empty-list message, and 0xB2 dims the age
// column.
constexpr juce::uint8 emptyTextAlpha = 0x66;
constexpr juce::uint8 ageAlpha = 0xB2;

juce::Font rowFont()
{
    return makeAppFont (13.0f, false, 0.0f);
}
} // namespace

FilterTable::FilterTable()
{
    listBox.setRowHeight (rowHeight);
    // Transparent, so the table's own rounded panel shows through.
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour());
    addAndMakeVisible (listBox);
}

FilterTable::~FilterTable()
{
    // The list box must not call back into a half-destroyed model.
    listBox.setModel (nullptr);
}

void FilterTable::update (const NotchSlotArray& slots, double sampleRate, const std::map<int, double>& activeSince)
{
    // Rows are rebuilt from scratch on every call, so a slot that became inactive disappears at
    // once.
    rows.clear();
    for (int i = 0; i < numNotchSlots; ++i)
    {
        const auto& slot = slots[static_cast<size_t> (i)];
        // A slot is listed only if it is active and a peaking EQ can be designed for its frequency
        // at this sample rate.
        if (! slot.active || ! canDesignPeakingEq (sampleRate, slot.frequencyHz))
            continue;

        const auto found = activeSince.find (i);
        // The slot index is stored so a row still knows its slot after sorting. A slot missing
        // from activeSince gets a start time of 0.
        rows.push_back ({ slot, i, found != activeSince.end() ? found->second : 0.0 });
    }

    // std::sort is not stable, so slots with equal frequencies may appear in any order.
    std::sort (rows.begin(), rows.end(), [] (const FilterRow& a, const FilterRow& b)
               { return a.slot.frequencyHz < b.slot.frequencyHz; });

    // updateContent makes the list re-ask getNumRows. The component's own repaint updates the
    // empty-list message.
    listBox.updateContent();
    listBox.repaint();
    repaint();
}

std::array<juce::Rectangle<float>, 7> FilterTable::computeColumns (juce::Rectangle<float>& area)
{
    // Column 0 is the marker column. The seven fractions sum to 1.0, so a 700-pixel area gives 35,
    // 140, 77, 133, 56, 112 and 147 pixels.
    static constexpr float fractions[] = { 0.05f, 0.20f, 0.11f, 0.19f, 0.08f, 0.16f };
    static constexpr float lastFraction = 0.21f;

    const auto totalWidth = area.getWidth();
    std::array<juce::Rectangle<float>, 7> columns;
    for (size_t i = 0; i < std::size (fractions); ++i)
        columns[i] = area.removeFromLeft (std::min (area.getWidth(), totalWidth * fractions[i]));

    // The last column is taken without being removed, so on return the area still covers it.
    columns[6] = area.withWidth (std::min (area.getWidth(), totalWidth * lastFraction));
    return columns;
}

juce::String FilterTable::depthText (double gainDb)
{
    return formatOneDecimal (gainDb) + " dB";
}

juce::String FilterTable::repetitionsText (const NotchSlot& slot)
{
    // Fixed slots show "-" because their repetition count is not shown.
    return slot.fixed ? juce::String ("-") : juce::String (slot.repetitions);
}

juce::String FilterTable::typeText (const NotchSlot& slot)
{
    if (slot.fixed)
        return "Fijo";
    // A non-fixed slot with three or more repetitions counts as semi-fixed. Fewer repetitions
    // count as dynamic.
    if (slot.repetitions >= 3)
        return "Semifijo";
    return juce::String::fromUTF8 ("Dinámico");
}

juce::Colour FilterTable::markerColour (const NotchSlot& slot)
{
    return slot.fixed ? Palette::fixed : Palette::dynamic;
}

void FilterTable::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 4.0f);

    // The header is inset 10 pixels on the left. Rows are inset 8 inside a list box placed at x =
    // 2, so both start at 10 and the headings stay over their cells.
    auto header = juce::Rectangle<float> (10.0f, 0.0f, std::max (width - 20.0f, 0.0f), (float) headerHeight);
    const auto columns = computeColumns (header);

    static const char* const headings[] = { "Frecuencia", "Nota", "Prof.", "Rep.", "Tipo", "Activo hace" };
    g.setFont (makeAppFont (10.5f, true, 0.12f));
    g.setColour (Palette::dimText);
    // Headings start at column 1 because the marker column has no heading.
    for (size_t i = 0; i < std::size (headings); ++i)
        g.drawText (toUpperSpanish (headings[i]), columns[i + 1], juce::Justification::centredLeft, true);

    g.setColour (Palette::faintLine);
    g.fillRect (8, headerHeight - 1, getWidth() - 16, 1);

    if (rows.empty())
    {
        g.setColour (Palette::text.withAlpha (emptyTextAlpha));
        g.setFont (rowFont());
        g.drawText ("Sin filtros activos",
                    juce::Rectangle<float> (0.0f, (float) headerHeight, width, std::max (height - headerHeight, 0.0f)),
                    juce::Justification::centred, true);
    }
}

void FilterTable::resized()
{
    listBox.setBounds (2, headerHeight, std::max (getWidth() - 4, 0), std::max (getHeight() - 30, 0));
}

int FilterTable::getNumRows()
{
    return static_cast<int> (rows.size());
}

void FilterTable::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    // Guards against a row number outside the current rows, for example while the list catches up
    // after update.
    if (rowNumber < 0 || rowNumber >= getNumRows())
        return;

    const auto& row = rows[static_cast<size_t> (rowNumber)];

    fillOddRowStripe (g, rowNumber);

    auto area = juce::Rectangle<float> (8.0f, 0.0f, std::max ((float) width - 8.0f, 0.0f), (float) height);
    const auto cells = computeColumns (area);
    const auto marker = markerColour (row.slot);

    const auto& m = cells[0];
    g.setColour (marker);
    // An 8 x 8 diamond centred in the marker cell, drawn in the same colour as the type text.
    g.fillPath (makeDiamondPath ({ m.getX() + (m.getWidth() - 8.0f) * 0.5f, m.getY() + (m.getHeight() - 8.0f) * 0.5f,
                                   8.0f, 8.0f }));

    g.setFont (rowFont());
    const auto left = juce::Justification::centredLeft;
    g.setColour (Palette::text);
    g.drawText (formatFrequency (row.slot.frequencyHz), cells[1], left, true);
    g.drawText (noteNameForFrequency (row.slot.frequencyHz), cells[2], left, true);
    g.drawText (depthText (row.slot.gainDb), cells[3], left, true);
    g.drawText (repetitionsText (row.slot), cells[4], left, true);

    g.setColour (marker);
    g.drawText (typeText (row.slot), cells[5], left, true);

    g.setColour (Palette::text.withAlpha (ageAlpha));
    g.drawText (formatAge (row.activeSinceMs), cells[6], left, true);
}
