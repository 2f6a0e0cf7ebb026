#include "UiTestSupport.h"
#include "WindowTestHelpers.h"

#include "ui/LocalTimeFormat.h"
#include "ui/Palette.h"
#include "ui/TopFreqList.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
NotchEvent event (int32_t type, double frequencyHz, double timeMs, bool fixed = false, double previousHz = 0.0)
{
    NotchEvent e;
    e.type = type;
    e.frequencyHz = frequencyHz;
    e.timeMs = timeMs;
    e.fixed = fixed;
    e.previousFrequencyHz = previousHz;
    e.gainDb = -12.0;
    return e;
}

/** The panel's history is newest first; the cases are easier to read oldest first. */
std::vector<NotchEvent> historyOf (std::vector<NotchEvent> oldestFirst)
{
    std::reverse (oldestFirst.begin(), oldestFirst.end());
    return oldestFirst;
}

using windowtest::stripe;
} // namespace

TEST (TopFreqList, CutsWithinATwentyFourthOfAnOctaveShareOneEntryAtTheirMean)
{
    struct Case
    {
        const char* what;
        std::vector<double> cutsHz;
        std::vector<std::pair<double, int>> entries;  // frequency and count, in ranking order
    };
    const Case cases[] = {
        { "1000 then 1020", { 1000.0, 1020.0 }, { { 1010.0, 2 } } },
        { "1000 then 1029 (ratio 1.029, inside)", { 1000.0, 1029.0 }, { { 1014.5, 2 } } },
        { "1000 then 1030 (ratio 1.030, outside)", { 1000.0, 1030.0 }, { { 1030.0, 1 }, { 1000.0, 1 } } },
        // The mean moves: 1000, 1020 give 1010, so 1045 (ratio 1.0347 to 1010) is apart.
        { "the moved mean is compared", { 1000.0, 1020.0, 1045.0 }, { { 1010.0, 2 }, { 1045.0, 1 } } },
        // 1025 lies within 1/24 octave of both 1000 and 1050: the entry made first wins.
        { "first entry wins", { 1000.0, 1050.0, 1025.0 }, { { 1012.5, 2 }, { 1050.0, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<NotchEvent> oldestFirst;
        double t = 1000.0;
        for (const auto hz : c.cutsHz)
            oldestFirst.push_back (event (created, hz, t += 1000.0));

        const auto entries = TopFreqList::rankCuts (historyOf (oldestFirst));
        ASSERT_EQ (entries.size(), c.entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_NEAR (entries[i].frequencyHz, c.entries[i].first, 1e-9) << "entry " << i;
            EXPECT_EQ (entries[i].count, c.entries[i].second) << "entry " << i;
        }
    }
}

TEST (TopFreqList, OnlyCreatedAndRecycledEventsAreCutsAndRecycledCountsAtItsNewFrequency)
{
    const auto entries = TopFreqList::rankCuts (historyOf ({
        event (created, 1000.0, 1000.0),
        event (deepened, 1000.0, 2000.0),
        event (madeFixed, 1000.0, 3000.0, true),
        event (recycled, 2000.0, 4000.0, false, 1000.0),  // 1000 Hz went, 2000 Hz came
        event (released, 2000.0, 5000.0),
        event (cleared, 1000.0, 6000.0, true),
        event (deepened, 2000.0, 7000.0),
    }));

    ASSERT_EQ (entries.size(), 2u);
    // Both counted once; the later recycled cut ranks first.
    EXPECT_EQ (entries[0].frequencyHz, 2000.0);
    EXPECT_EQ (entries[0].count, 1);
    EXPECT_EQ (entries[0].lastTimeMs, 4000.0);
    EXPECT_EQ (entries[1].frequencyHz, 1000.0);
    EXPECT_EQ (entries[1].count, 1);
    EXPECT_EQ (entries[1].lastTimeMs, 1000.0) << "made fixed and cleared leave the time alone";
    // Made fixed later: only the cut's own flag counts, so it stays blue.
    EXPECT_FALSE (entries[1].everFixed);

    EXPECT_TRUE (TopFreqList::rankCuts (historyOf ({ event (deepened, 500.0, 1.0), event (released, 500.0, 2.0) })).empty());
    EXPECT_TRUE (TopFreqList::rankCuts ({}).empty());
}

TEST (TopFreqList, RankedByCountThenByTheMostRecentLastCut)
{
    const auto entries = TopFreqList::rankCuts (historyOf ({
        event (created, 500.0, 1000.0),
        event (created, 3000.0, 1500.0, true),
        event (created, 500.0, 2000.0),
        event (created, 800.0, 2500.0),
        event (created, 3000.0, 3000.0),
        event (created, 6000.0, 3500.0),
        event (created, 3000.0, 4000.0),
        event (created, 800.0, 4500.0),
    }));

    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].frequencyHz, 3000.0);
    EXPECT_EQ (entries[0].count, 3);
    EXPECT_TRUE (entries[0].everFixed) << "one fixed cut marks the entry";
    EXPECT_EQ (entries[1].frequencyHz, 800.0) << "count 2, last cut at 4500 ms";
    EXPECT_EQ (entries[2].frequencyHz, 500.0) << "count 2, last cut at 2000 ms";
    EXPECT_EQ (entries[2].lastTimeMs, 2000.0);
    EXPECT_EQ (entries[3].frequencyHz, 6000.0);
    EXPECT_FALSE (entries[3].everFixed);
}

TEST (TopFreqList, CountTexts)
{
    EXPECT_EQ (TopFreqList::countText (1), "1 vez");
    EXPECT_EQ (TopFreqList::countText (2), "2 veces");
    EXPECT_EQ (TopFreqList::countText (12), "12 veces");
}

TEST (TopFreqList, LastCutTimeIsLocalTimeTruncatedToTheSecond)
{
    // 01:02:03.9999 UTC on 1 January 1970, and one just before a full hour.
    {
        const windowtest::ScopedTimeZone zone ("UTC0");
        EXPECT_EQ (formatLocalTimeOfDay (3723999.9), "01:02:03");
        EXPECT_EQ (formatLocalTimeOfDay (3599999.9), "00:59:59");
    }
    {
        const windowtest::ScopedTimeZone zone ("XYZ-2");  // two hours east of UTC
        EXPECT_EQ (formatLocalTimeOfDay (3723999.9), "03:02:03");
    }
}

TEST (TopFreqList, RowCellsAreCutToWhatIsLeftOfANarrowRow)
{
    struct Case
    {
        float width;
        float bar, count, time;
    };
    // Fixed cells take 164 px from x = 8; the bar takes all but 150 px, at least 40.
    const Case cases[] = {
        { 500.0f, 170.0f, 72.0f, 78.0f },
        { 400.0f, 70.0f, 72.0f, 78.0f },
        { 330.0f, 40.0f, 72.0f, 38.0f },  // the bar keeps 40 px; the time gets the rest
        { 250.0f, 40.0f, 30.0f, 0.0f },
        { 200.0f, 20.0f, 0.0f, 0.0f },    // not even 40 px left for the bar
        { 100.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        const auto cells = TopFreqList::computeCells (c.width, 22.0f);
        EXPECT_EQ (cells.rank.getX(), 8.0f);
        EXPECT_EQ (cells.bar.getWidth(), c.bar);
        EXPECT_EQ (cells.count.getWidth(), c.count);
        EXPECT_EQ (cells.time.getWidth(), c.time);
        EXPECT_EQ (cells.bar.getX(), std::min (8.0f + 164.0f, std::max (8.0f, c.width - 8.0f)));
        EXPECT_EQ (cells.time.getHeight(), 22.0f);

        // Left to right without gaps, never past the row's right margin.
        EXPECT_EQ (cells.count.getX(), cells.bar.getRight());
        EXPECT_EQ (cells.time.getX(), cells.count.getRight());
        EXPECT_LE (cells.time.getRight(), std::max (8.0f, c.width - 8.0f));
    }
}

TEST (TopFreqList, EmptyListShowsItsEmptyText)
{
    TopFreqList list;
    list.setSize (500, 140);
    list.rebuild ({});
    EXPECT_EQ (list.getNumRows(), 0);

    const auto image = uitest::render (list);
    uitest::saveScreenshot (image, "TopFreqList_empty");
    EXPECT_GT (windowtest::countInk (image, { 150, 58, 200, 24 }, Palette::panel), 40);

    // Emptying a full list brings the text back.
    list.rebuild (historyOf ({ event (created, 1000.0, 1000.0) }));
    EXPECT_EQ (list.getNumRows(), 1);
    list.rebuild ({});
    EXPECT_EQ (list.getNumRows(), 0);
}

TEST (TopFreqList, RowsShowRankMarkerAndBarsInProportionToTheTopCount)
{
    const windowtest::ScopedTimeZone zone ("UTC0");
    TopFreqList list;
    list.setSize (500, 140);
    list.rebuild (historyOf ({
        event (created, 440.0, 3723000.0, true),
        event (created, 1000.0, 3724000.0),
        event (recycled, 441.0, 3725000.0, false, 1000.0),
        event (created, 440.0, 3726000.0),
        event (created, 4000.0, 3727000.0),
    }));
    ASSERT_EQ (list.getNumRows(), 3);

    const auto image = uitest::render (list);
    uitest::saveScreenshot (image, "TopFreqList_rows");

    // List box at (2, 4); rows 22 px; row width 496, so the bar cell runs from x 172 to
    // 338 of the row (174 to 340 in the image), 6 px high from 8 px below the row top.
    const auto barColour = Palette::text.withAlpha ((juce::uint8) 0xBF);
    const auto track = Palette::panel.overlaidWith (Palette::faintLine);
    const auto stripedTrack = stripe.overlaidWith (Palette::faintLine);
    const auto bar = track.overlaidWith (barColour);

    // Row 0: 440 Hz, 3 cuts, once fixed: an amber marker and a full bar.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 + 41, 4 + 11), Palette::fixed, 8));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 176, 4 + 11), bar));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 338, 4 + 11), bar));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 341, 4 + 11), Palette::panel)) << "the bar ends with its cell";

    // Row 1 (striped): 1000 Hz, 1 of 3 cuts: a blue marker and a third of the bar.
    const int row1 = 4 + 22;
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2 + 41, row1 + 11), Palette::dynamic, 8));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 176 + 50, row1 + 11), stripedTrack.overlaidWith (barColour)));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 176 + 70, row1 + 11), stripedTrack));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 300, row1 + 2), stripe));

    // Row 2 (not striped): its bar is as short as row 1's.
    const int row2 = 4 + 44;
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 176 + 70, row2 + 11), track));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 300, row2 + 2), Palette::panel));

    // Each row carries its count and time texts.
    for (int row = 0; row < 3; ++row)
    {
        const int top = 4 + row * 22;
        EXPECT_GT (windowtest::countInk (image, { 354, top + 4, 60, 14 }, row % 2 ? stripe : Palette::panel), 20) << row;
        EXPECT_GT (windowtest::countInk (image, { 430, top + 4, 60, 14 }, row % 2 ? stripe : Palette::panel), 20) << row;
    }
}
