#include "UiTestSupport.h"
#include "WindowTestHelpers.h"

#include "ui/FilterTable.h"
#include "ui/Palette.h"
#include "ui/TextFormat.h"

#include <gtest/gtest.h>

namespace
{
NotchSlot activeSlot (double frequencyHz, double gainDb, int repetitions, bool fixed)
{
    NotchSlot s;
    s.active = true;
    s.fixed = fixed;
    s.frequencyHz = frequencyHz;
    s.q = 20.0;
    s.gainDb = gainDb;
    s.repetitions = repetitions;
    return s;
}

using windowtest::stripe;
} // namespace

TEST (FilterTable, RowsAreTheActiveSlotsByFrequencyWithTheirAppearanceTimes)
{
    NotchSlotArray slots {};
    slots[0] = activeSlot (2500.0, -12.0, 1, false);
    slots[3] = activeSlot (5000.0, -12.0, 1, false);
    slots[3].active = false;  // a freed slot keeps its old values but is no row
    slots[7] = activeSlot (800.0, -18.0, 2, false);
    slots[19] = activeSlot (1200.0, -24.0, 1, true);

    // Slot 7 has no time: the panel never saw its notch appear.
    const std::map<int, double> activeSince { { 0, 1000.0 }, { 19, 3000.0 }, { 5, 9.0 } };

    FilterTable table;
    table.update (slots, 48000.0, activeSince);

    const auto& rows = table.getRows();
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0].slot.frequencyHz, 800.0);
    EXPECT_EQ (rows[0].slotIndex, 7);
    EXPECT_EQ (rows[0].activeSinceMs, 0.0);
    EXPECT_EQ (formatAge (rows[0].activeSinceMs), juce::String::fromUTF8 ("—"));
    EXPECT_EQ (rows[1].slot.frequencyHz, 1200.0);
    EXPECT_EQ (rows[1].slotIndex, 19);
    EXPECT_EQ (rows[1].activeSinceMs, 3000.0);
    EXPECT_TRUE (rows[1].slot.fixed);
    EXPECT_EQ (rows[2].slot.frequencyHz, 2500.0);
    EXPECT_EQ (rows[2].slotIndex, 0);
    EXPECT_EQ (rows[2].activeSinceMs, 1000.0);
    EXPECT_EQ (table.getNumRows(), 3);

    // Every update replaces the rows at once.
    table.update (NotchSlotArray {}, 48000.0, {});
    EXPECT_TRUE (table.getRows().empty());
    EXPECT_EQ (table.getNumRows(), 0);
}

// A notch above 0.45 x the rate cuts nothing at that rate (22.05 kHz: above 9922.5 Hz),
// so it has no row; at 48 kHz the same slots are all rows again.
TEST (FilterTable, ANotchTheRateCannotCarryHasNoRow)
{
    NotchSlotArray slots {};
    slots[2] = activeSlot (10000.0, -18.0, 1, true);
    slots[5] = activeSlot (4000.0, -12.0, 1, false);
    slots[8] = activeSlot (9922.5, -12.0, 2, false);
    slots[11] = activeSlot (11500.0, -12.0, 1, false);

    FilterTable table;
    table.update (slots, 22050.0, {});
    ASSERT_EQ (table.getNumRows(), 2);
    EXPECT_EQ (table.getRows()[0].slotIndex, 5);
    EXPECT_EQ (table.getRows()[1].slotIndex, 8) << "right at the bound it still cuts";

    table.update (slots, 48000.0, {});
    EXPECT_EQ (table.getNumRows(), 4);
}

TEST (FilterTable, CellTextsAndMarkerColourByKindOfNotch)
{
    struct Case
    {
        const char* what;
        NotchSlot slot;
        const char* repetitions;
        const char* type;
        juce::Colour colour;
        const char* depth;
    };
    const Case cases[] = {
        { "fixed", activeSlot (1000.0, -24.0, 5, true), "-", "Fijo", Palette::fixed, "-24.0 dB" },
        { "fixed, one repetition", activeSlot (1000.0, -30.0, 1, true), "-", "Fijo", Palette::fixed, "-30.0 dB" },
        { "dynamic, 3 repetitions", activeSlot (1000.0, -18.0, 3, false), "3", "Semifijo", Palette::dynamic, "-18.0 dB" },
        { "dynamic, 7 repetitions", activeSlot (1000.0, -6.5, 7, false), "7", "Semifijo", Palette::dynamic, "-6.5 dB" },
        { "dynamic, 2 repetitions", activeSlot (1000.0, -12.0, 2, false), "2", "Dinámico", Palette::dynamic, "-12.0 dB" },
        { "dynamic, 1 repetition", activeSlot (1000.0, -12.26, 1, false), "1", "Dinámico", Palette::dynamic, "-12.3 dB" },
        { "nearly released", activeSlot (1000.0, -0.04, 1, false), "1", "Dinámico", Palette::dynamic, "0.0 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (FilterTable::repetitionsText (c.slot), c.repetitions);
        EXPECT_EQ (FilterTable::typeText (c.slot), juce::String::fromUTF8 (c.type));
        EXPECT_EQ (FilterTable::markerColour (c.slot), c.colour);
        EXPECT_EQ (FilterTable::depthText (c.slot.gainDb), c.depth);
    }
}

TEST (FilterTable, ColumnsFillTheWidthByTheirFractionsFromTheLeft)
{
    auto area = juce::Rectangle<float> (10.0f, 5.0f, 500.0f, 26.0f);
    const auto columns = FilterTable::computeColumns (area);

    const float expectedWidths[] = { 25.0f, 100.0f, 55.0f, 95.0f, 40.0f, 80.0f, 105.0f };
    float x = 10.0f;
    for (size_t i = 0; i < columns.size(); ++i)
    {
        SCOPED_TRACE ("column " + std::to_string (i));
        EXPECT_NEAR (columns[i].getX(), x, 1e-3f);
        EXPECT_NEAR (columns[i].getWidth(), expectedWidths[i], 1e-3f);
        EXPECT_EQ (columns[i].getY(), 5.0f);
        EXPECT_EQ (columns[i].getHeight(), 26.0f);
        x += expectedWidths[i];
    }

    // The six first are consumed; the seventh is left in the area.
    EXPECT_NEAR (area.getX(), 405.0f, 1e-3f);
    EXPECT_NEAR (area.getWidth(), 105.0f, 1e-3f);

    // An empty area gives empty columns, none of negative width.
    auto empty = juce::Rectangle<float> (8.0f, 0.0f, 0.0f, 22.0f);
    for (const auto& column : FilterTable::computeColumns (empty))
        EXPECT_EQ (column.getWidth(), 0.0f);
}

TEST (FilterTable, EmptyTableShowsItsHeaderAndTheEmptyText)
{
    FilterTable table;
    table.setSize (480, 240);
    table.update (NotchSlotArray {}, 48000.0, {});

    const auto image = uitest::render (table);
    uitest::saveScreenshot (image, "FilterTable_empty");

    // The panel, the header's headings and the centred empty text.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 240, 60), Palette::panel));
    EXPECT_GT (windowtest::countInk (image, { 40, 4, 300, 18 }, Palette::panel), 40) << "header headings";
    EXPECT_GT (windowtest::countInk (image, { 160, 120, 160, 24 }, Palette::panel), 40) << "empty text";
}

TEST (FilterTable, RowsShowMarkersStripesAndNoEmptyText)
{
    NotchSlotArray slots {};
    slots[4] = activeSlot (2500.0, -18.0, 2, false);
    slots[2] = activeSlot (800.0, -24.0, 1, true);
    slots[9] = activeSlot (1200.0, -12.0, 3, false);
    slots[1] = activeSlot (4100.0, -30.0, 1, true);

    FilterTable table;
    table.setSize (480, 240);
    const auto now = wallClockNowMs();
    table.update (slots, 48000.0, { { 2, now - 75000.0 }, { 9, now - 4000.0 }, { 1, now - 3.0 * 3600000.0 } });

    const auto image = uitest::render (table);
    uitest::saveScreenshot (image, "FilterTable_rows");

    // The list box starts at (2, 26); its rows are 22 px high; the marker column is 0.05
    // of the row width less 8, starting 8 px in.
    const int rowWidth = 476;
    const int markerX = 2 + 8 + juce::roundToInt ((rowWidth - 8) * 0.05 * 0.5);
    const juce::Colour expectedMarkers[] = { Palette::fixed, Palette::dynamic, Palette::dynamic, Palette::fixed };
    for (int row = 0; row < 4; ++row)
    {
        SCOPED_TRACE ("row " + std::to_string (row));
        const int top = 26 + row * 22;
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, markerX, top + 11), expectedMarkers[row], 8));

        // Above the texts only the stripe shows: on the second and fourth rows.
        const auto expected = row % 2 == 1 ? stripe : Palette::panel;
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 300, top + 2), expected));
    }

    // Nothing is drawn in the table's empty lower part: no "Sin filtros activos".
    EXPECT_EQ (windowtest::countInk (image, { 4, 26 + 4 * 22 + 2, 472, 60 }, Palette::panel, 8), 0);
}
