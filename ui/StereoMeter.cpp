#include "StereoMeter.h"

#include "AppFont.h"
#include "DrawingHelpers.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float topY = 4.0f;
constexpr float barWidth = 6.0f;
constexpr float barPitch = 9.0f; // 6 px bar and 3 px gap
constexpr float peakLineVisibleAboveDb = -59.5f;
constexpr int scaleMarksDb[] = { 0, -6, -12, -24, -36, -48, -60 };
} // namespace

StereoMeter::StereoMeter (const juce::String& name, bool barsOnTheLeft) : meterName (name), barsOnLeft (barsOnTheLeft)
{
    setOpaque (true);
}

StereoMeter::~StereoMeter() = default;

void StereoMeter::advanceChannel (MeterChannelState& state, float inputDb, bool feedback) noexcept
{
    // A lost or broken reading shows as silence rather than a stuck bar.
    const auto x = std::isfinite (inputDb) ? std::clamp (inputDb, -61.0f, 6.0f) : floorDb;

    state.levelDb = x >= state.levelDb ? x : std::max (state.levelDb - releaseStepDb, x);

    if (state.levelDb >= state.peakDb)
    {
        state.peakDb = state.levelDb;
        state.peakHoldTicks = peakHoldUpdates;
    }
    else if (state.peakHoldTicks > 0)
        --state.peakHoldTicks;
    else
        state.peakDb = std::max (state.peakDb - releaseStepDb, state.levelDb);

    // Clip is judged on the raw input, so a single hot block shows even while the bar falls.
    if (x >= clipThresholdDb)
        state.clipTicks = clipHoldUpdates;
    else if (state.clipTicks > 0)
        --state.clipTicks;

    if (feedback)
        state.feedbackTicks = feedbackHoldUpdates;
    else if (state.feedbackTicks > 0)
        --state.feedbackTicks;
}

StereoMeter::ColourState StereoMeter::colourStateOf (const MeterChannelState& state) noexcept
{
    if (state.clipTicks > 0)
        return clipColour;
    return state.feedbackTicks > 0 ? feedbackColour : normalColour;
}

void StereoMeter::setLevels (const float levelsDb[2], bool stereo, const bool feedbackFlags[2])
{
    for (size_t c = 0; c < 2; ++c)
    {
        const auto source = stereo ? c : 0;
        auto& state = channels[c];
        advanceChannel (state, levelsDb[source], feedbackFlags[source]);

        const MeterDrawState now { juce::roundToInt (levelToY (state.levelDb)), juce::roundToInt (levelToY (state.peakDb)),
                                   colourStateOf (state) };
        auto& last = drawn[c];
        if (now.barY == last.barY && now.peakY == last.peakY && now.colourState == last.colourState)
            continue;

        // Only the rows a bar end or a peak line moved through change; a new colour
        // repaints the whole bar. The scale and labels are cached.
        const auto column = getBarArea (static_cast<int> (c)).expanded (2.0f).toNearestInt();
        if (now.colourState != last.colourState || last.barY < 0)
        {
            repaint (column);
        }
        else
        {
            // Margins: the drawn ends lie within half a pixel of the rounded ones, and a
            // peak line reaches a pixel either side of its level.
            if (now.barY != last.barY)
                repaint (rowsBetween (column, last.barY, now.barY, 2));
            if (now.peakY != last.peakY)
                repaint (rowsBetween (column, last.peakY, now.peakY, 3));
        }
        last = now;
    }
}

juce::Rectangle<int> StereoMeter::rowsBetween (juce::Rectangle<int> column, int y1, int y2, int margin) noexcept
{
    const auto top = std::min (y1, y2) - margin;
    const auto bottom = std::max (y1, y2) + margin + 1;
    return column.getIntersection ({ column.getX(), top, column.getWidth(), bottom - top });
}

float StereoMeter::barHeight() const noexcept
{
    return static_cast<float> (getHeight() - 36);
}

float StereoMeter::baseX() const noexcept
{
    return barsOnLeft ? 5.0f : static_cast<float> (getWidth() - 20);
}

juce::Rectangle<float> StereoMeter::getBarArea (int channel) const noexcept
{
    return { baseX() + barPitch * static_cast<float> (channel), topY, barWidth, barHeight() };
}

float StereoMeter::levelToY (float levelDb) const noexcept
{
    return (1.0f - (std::clamp (levelDb, floorDb, 0.0f) - floorDb) / -floorDb) * barHeight() + topY;
}

void StereoMeter::paint (juce::Graphics& g)
{
    const auto scale = usablePixelScale (g.getInternalContext().getPhysicalPixelScaleFactor());
    if (! backgroundImage.isValid() || ! juce::approximatelyEqual (scale, backgroundScale))
        renderBackground (scale);

    drawImageAtScale (g, backgroundImage, backgroundScale);

    const auto trackBottom = barHeight() + topY;
    for (size_t c = 0; c < 2; ++c)
    {
        const auto& state = channels[c];
        const auto x = baseX() + barPitch * static_cast<float> (c);
        const auto colourState = colourStateOf (state);
        g.setColour (colourState == clipColour ? Palette::alert
                                                : (colourState == feedbackColour ? Palette::fixed : Palette::text));

        if (state.levelDb > floorDb)
        {
            const auto y = levelToY (state.levelDb);
            g.fillRect (juce::Rectangle<float> (x, y, barWidth, std::max (0.0f, trackBottom - y)));
        }

        // The peak line is 2 px thick and a pixel wider than the bar on each side.
        if (state.peakDb > peakLineVisibleAboveDb)
            g.fillRect (juce::Rectangle<float> (x - 1.0f, levelToY (state.peakDb) - 1.0f, barWidth + 2.0f, 2.0f));
    }
}

void StereoMeter::resized()
{
    backgroundImage = {};
    drawn = {}; // the rows last drawn belong to the old size: the next update repaints the bars
}

void StereoMeter::renderBackground (float scale)
{
    backgroundImage = makeScaledImage (getWidth(), getHeight(), scale);
    backgroundScale = scale;

    juce::Graphics g (backgroundImage);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (Palette::background);

    const auto width = static_cast<float> (getWidth());
    const auto h = barHeight();
    const auto x0 = baseX();

    g.setColour (withAlphaByte (Palette::dimText, 0xCC));
    g.setFont (makeAppFont (10.5f, false, 0.0f));
    for (const auto markDb : scaleMarksDb)
    {
        const auto y = levelToY (static_cast<float> (markDb));
        // The scale sits on the side away from the bars, 5 px from them.
        if (barsOnLeft)
            g.drawText (juce::String (markDb), juce::Rectangle<float> (25.0f, y - 6.0f, 30.0f, 12.0f),
                        juce::Justification::centredLeft, false);
        else
            g.drawText (juce::String (markDb), juce::Rectangle<float> (0.0f, y - 6.0f, width - 25.0f, 12.0f),
                        juce::Justification::centredRight, false);
    }

    g.setColour (Palette::track);
    g.fillRect (getBarArea (0));
    g.fillRect (getBarArea (1));

    g.setColour (Palette::dimText);
    g.setFont (makeAppFont (10.5f, false, 0.12f));
    g.drawText ("L", juce::Rectangle<float> (x0 - 3.0f, h + 8.0f, 12.0f, 12.0f), juce::Justification::centred, false);
    g.drawText ("R", juce::Rectangle<float> (x0 + 6.0f, h + 8.0f, 12.0f, 12.0f), juce::Justification::centred, false);

    g.setColour (Palette::text);
    g.setFont (makeAppFont (11.5f, true, 0.12f));
    const auto centreX = x0 + 7.5f;
    g.drawText (meterName, juce::Rectangle<float> (centreX - 20.0f, h + 21.0f, 40.0f, 14.0f),
                juce::Justification::centred, false);
}
