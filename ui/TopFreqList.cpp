/*
 * Groups the cut events of a notch history into bands and shows them as a ranked list. rankCuts
 * does the grouping and sorting, rebuild stores its result in entries and refreshes the child list
 * box, and paintListBoxItem draws each entry's row in the cells laid out by computeCells. The
 * component paints the rounded panel and the empty-list message, with the transparent list box on
 * top.
 */
#include "TopFreqList.h"

#include "AppFont.h"
#include "DrawingHelpers.h"
#include "LocalTimeFormat.h"
#include "Palette.h"
#include "TextFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint8 emptyTextAlpha = 0x66;
constexpr juce::uint8 barAlpha = 0xBF;
// Two cuts share a group when |log2(f / mean)| < 1/24. Against a 1000 Hz mean, 1025 Hz joins
// (about 0.036 octave) but 1030 Hz does not (about 0.043).
constexpr double groupWidthOctaves = 1.0 / 24.0;

juce::Font rowFont()
{
    return makeAppFont (13.0f, false, 0.0f);
}

bool isCut (const NotchEvent& event)
{
    // Only created and recycled events count as cuts; every other type is skipped.
    return event.type == NotchEventType::created || event.type == NotchEventType::recycled;
}
} // namespace

TopFreqList::TopFreqList()
{
    listBox.setRowHeight (rowHeight);
    // Transparent, so the list's own rounded panel shows through.
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour());
    addAndMakeVisible (listBox);
}

TopFreqList::~TopFreqList()
{
    // The list box must not call back into a half-destroyed model.
    listBox.setModel (nullptr);
}

std::vector<TopFreqEntry> TopFreqList::rankCuts (const std::vector<NotchEvent>& history)
{
    std::vector<TopFreqEntry> groups;

    // Oldest first, so each group's mean moves in the order the cuts happened.
    for (auto it = history.rbegin(); it != history.rend(); ++it)
    {
        const auto& event = *it;
        if (! isCut (event))
            continue;

        const auto f = event.frequencyHz;  // a recycled slot counts at its new frequency
        // Each cut is compared with each group's current mean, not its first cut. A group's mean
        // drifts as cuts join, so the result depends on the order of the cuts.
        auto group = std::find_if (groups.begin(), groups.end(), [f] (const TopFreqEntry& e)
                                   { return std::abs (std::log2 (f / e.frequencyHz)) < groupWidthOctaves; });
        if (group == groups.end())
            group = groups.insert (groups.end(), TopFreqEntry { f, 0, 0.0, false });

        group->count += 1;
        // Incremental running mean: a 1000 Hz group with one cut that takes 1020 Hz gets count 2
        // and mean 1000 + 20 / 2 = 1010 Hz.
        group->frequencyHz += (f - group->frequencyHz) / group->count;
        // Oldest-first order leaves this at the newest cut's time.
        group->lastTimeMs = event.timeMs;
        group->everFixed = group->everFixed || event.fixed;
    }

    // Most cuts first; among equal counts, the group cut most recently comes first.
    std::sort (groups.begin(), groups.end(), [] (const TopFreqEntry& a, const TopFreqEntry& b)
               {
                   if (a.count != b.count)
                       return a.count > b.count;
                   return a.lastTimeMs > b.lastTimeMs;
               });
    return groups;
}

void TopFreqList::rebuild (const std::vector<NotchEvent>& history)
{
    entries = rankCuts (history);
    // Replacing entries changes the row count, so the list box must read it again.
    listBox.updateContent();
    listBox.repaint();
    // The panel itself repaints too, so the empty-list message appears or disappears.
    repaint();
}

juce::String TopFreqList::countText (int32_t count)
{
    return juce::String (count) + (count == 1 ? " vez" : " veces");
}

TopFreqCells TopFreqList::computeCells (float width, float height)
{
    auto row = juce::Rectangle<float> (8.0f, 0.0f, std::max (width - 16.0f, 0.0f), height);
    // Each cell is clamped to the width left, so a narrow row gives zero-width cells, never
    // negative ones.
    const auto take = [&row] (float wanted) { return row.removeFromLeft (std::min (wanted, row.getWidth())); };

    TopFreqCells cells;
    cells.rank = take (26.0f);
    cells.marker = take (14.0f);
    cells.frequency = take (80.0f);
    cells.note = take (44.0f);
    // The bar takes all but the 150 px that the count and the time share.
    cells.bar = take (std::max (row.getWidth() - 150.0f, 40.0f));
    cells.count = take (72.0f);
    cells.time = row;
    return cells;
}

void TopFreqList::paint (juce::Graphics& g)
{
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    if (entries.empty())
    {
        g.setColour (Palette::text.withAlpha (emptyTextAlpha));
        g.setFont (rowFont());
        g.drawText (juce::String::fromUTF8 ("Aún no se ha recortado nada"), getLocalBounds().toFloat(),
                    juce::Justification::centred, true);
    }
}

void TopFreqList::resized()
{
    listBox.setBounds (2, 4, std::max (getWidth() - 4, 0), std::max (getHeight() - 8, 0));
}

int TopFreqList::getNumRows()
{
    return static_cast<int> (entries.size());
}

void TopFreqList::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    if (rowNumber < 0 || rowNumber >= getNumRows())
        return;

    const auto& entry = entries[static_cast<size_t> (rowNumber)];

    fillOddRowStripe (g, rowNumber);

    // The first entry has the highest count, so the bars scale to it. The floor of 1 keeps the
    // divisor above zero.
    const auto topCount = static_cast<float> (std::max (1, entries.front().count));
    const auto h = static_cast<float> (height);
    const auto cells = computeCells (static_cast<float> (width), h);
    const auto left = juce::Justification::centredLeft;

    g.setFont (rowFont());
    g.setColour (Palette::dimText);
    g.drawText (juce::String (rowNumber + 1), cells.rank, left, true);

    g.setColour (entry.everFixed ? Palette::fixed : Palette::dynamic);
    g.fillPath (makeDiamondPath ({ cells.marker.getX() + (cells.marker.getWidth() - 8.0f) * 0.5f, (h - 8.0f) * 0.5f,
                                   8.0f, 8.0f }));

    g.setColour (Palette::text);
    g.drawText (formatFrequency (entry.frequencyHz), cells.frequency, left, true);
    g.drawText (noteNameForFrequency (entry.frequencyHz), cells.note, left, true);

    const auto barHeight = std::max (h - 16.0f, 0.0f);
    g.setColour (Palette::faintLine);
    g.fillRect (cells.bar.getX(), 8.0f, cells.bar.getWidth(), barHeight);
    g.setColour (Palette::text.withAlpha (barAlpha));
    // A count of 3 against a top count of 6 on a 270 px cell fills 135 px.
    g.fillRect (cells.bar.getX(), 8.0f, std::max ((float) entry.count * cells.bar.getWidth() / topCount, 0.0f),
                barHeight);

    g.setColour (Palette::text);
    // The count text starts 8 px right of the bar, or less when the cell is narrower than that.
    g.drawText (countText (entry.count), cells.count.withTrimmedLeft (std::min (8.0f, cells.count.getWidth())),
                left, true);

    g.setColour (Palette::dimText);
    g.drawText (formatLocalTimeOfDay (entry.lastTimeMs), cells.time, juce::Justification::centredRight, true);
}
