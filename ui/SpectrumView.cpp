/*
 * Draws a live spectrum analyser on a logarithmic frequency axis with the combined response of the
 * notch slots laid over it, either as a full view with scales, labels, legend and hover readout or
 * as a compact mini analyser that reports clicks. update() takes each spectrum and engine
 * snapshot. It redesigns each slot's coefficients, maps FFT bins to pixel columns through a cached
 * table, lets the live and peak levels fall slowly, and repaints only the region that changed.
 * paint() first refreshes the cached per-column response and its paths, then draws the cached grid
 * image, the curves, markers and labels. resized() drops every size-dependent cache, so the next
 * update refills the level arrays and the next paint rebuilds the grid and response.
 */
#include "SpectrumView.h"

#include "AppFont.h"
#include "DrawingHelpers.h"
#include "Palette.h"
#include "TextFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
// The axis runs from 20 Hz to the lower of half the sample rate and 20 kHz, logarithmically in
// between.
constexpr double lowestFrequencyHz = 20.0;
constexpr double highestFrequencyHz = 20000.0;
// Used whenever a snapshot's rate is not finite or not positive, so the axis and designs always
// have a rate to work with.
constexpr double fallbackSampleRate = 48000.0;

// The spectrum scale: 0 dBFS at the plot's top, -100 dBFS at its bottom; levels beyond are drawn
// on the nearer edge.
constexpr float spectrumTopDb = 0.0f;
constexpr float spectrumBottomDb = -100.0f;
// The filter scale shares the plot: +3 dB at the top, -36 dB at the bottom, so 0 dB lies 36/39
// (about 92%) of the way up.
constexpr double filterTopDb = 3.0;
constexpr double filterBottomDb = -36.0;

// What enters the curves: non-finite levels count as the axis floor, the rest is clamped.
constexpr float restartLevelDb = -100.0f;
// Measured levels are clamped to this range before smoothing, so a curve can dip 10 dB below the
// axis floor and be drawn on it.
constexpr float lowestLevelDb = -110.0f;
constexpr float highestLevelDb = 6.0f;
// Starting value for a column's maximum search; it stays there only when no bin beats it, and then
// the clamp lifts it to lowestLevelDb.
constexpr float emptyColumnDb = -240.0f;

// Fall per update that carries a spectrum; rises are taken at once.
constexpr float liveFallDb = 1.2f;
// The peak falls ten times slower than the live line: from -20 to -100 dB the live line needs
// about 67 updates, the peak about 667.
constexpr float peakFallDb = 0.12f;

// Size of the hover readout box and its horizontal distance from the cursor line.
constexpr float readoutWidth = 330.0f;
constexpr float readoutHeight = 18.0f;
constexpr float readoutMouseGap = 8.0f;

// How much the compact frame's chamfered corners cut off.
constexpr float compactCornerCut = 14.0f;

// How far a stroked line can reach beyond its vertices: a mitred joint at a sharp turn
// sticks out up to three stroke widths beyond the stroke's edge (the framework's mitre
// limit), so three and a half widths, and a pixel of anti-aliasing.
constexpr float strokeReach (float width) noexcept
{
    // For the 1.3 px output stroke this gives 5.55 px.
    return 3.5f * width + 1.0f;
}

// The input-side curves' widest stroke is the full view's estimated output (1.3).
constexpr float curveReach = strokeReach (1.3f);

// One column per whole pixel of the plot's width (fractions dropped), and at least one even when
// the plot has no width.
size_t columnCount (juce::Rectangle<float> plot) noexcept
{
    return static_cast<size_t> (std::max (static_cast<int> (plot.getWidth()), 1));
}

// Each component is rounded separately; the result is used as the clip rectangle for the curves.
juce::Rectangle<int> roundedToWholePixels (juce::Rectangle<float> area) noexcept
{
    return { juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
             juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()) };
}

// Levels that are not numbers would put NaN vertices into the paths.
float clampLevel (float db, float lowest, float highest) noexcept
{
    // NaN goes to the lowest level; infinities are clamped to whichever end they lie beyond.
    return std::isnan (db) ? lowest : std::clamp (db, lowest, highest);
}

// Exact comparison: a redesign that yields identical coefficients leaves the response cache valid.
bool sameCoefficients (const BiquadCoefficients& a, const BiquadCoefficients& b) noexcept
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

// The curves have one vertex per pixel column of the plot, at the column's centre.
float columnCentreX (juce::Rectangle<float> plot, size_t column) noexcept
{
    // With the plot at x = 40, column 0 is drawn at 40.5, column 1 at 41.5.
    return plot.getX() + static_cast<float> (column) + 0.5f;
}

// The first column starts the subpath; every later one extends it.
void addCurveVertex (juce::Path& path, size_t column, float x, float y)
{
    if (column == 0)
        path.startNewSubPath (x, y);
    else
        path.lineTo (x, y);
}

template <typename ColumnToY>
void traceCurve (juce::Path& line, juce::Rectangle<float> plot, size_t numColumns, ColumnToY&& yOfColumn)
{
    // The same member paths are reused on every paint, so they are cleared before tracing.
    line.clear();
    for (size_t i = 0; i < numColumns; ++i)
        addCurveVertex (line, i, columnCentreX (plot, i), yOfColumn (i));
}

// The curve, and the area between it and the base line across the whole plot.
template <typename ColumnToY>
void traceFilledCurve (juce::Path& area, juce::Path& line, juce::Rectangle<float> plot, float baseY, size_t numColumns,
                       ColumnToY&& yOfColumn)
{
    area.clear();
    line.clear();
    // The filled area starts and ends on the base line at the plot's edges, not at the first and
    // last column centres, so it covers the full plot width.
    area.startNewSubPath (plot.getX(), baseY);
    for (size_t i = 0; i < numColumns; ++i)
    {
        const auto x = columnCentreX (plot, i);
        const auto y = yOfColumn (i);
        area.lineTo (x, y);
        addCurveVertex (line, i, x, y);
    }
    area.lineTo (plot.getRight(), baseY);
    area.closeSubPath();
}

// Building a stroke costs as much as filling it, so a line that lies wholly outside the
// area being repainted (the notch curve while only the input curve moves) is skipped.
void strokeWhereVisible (juce::Graphics& g, const juce::Path& path, float width)
{
    // The path's bounds are widened by the stroke's possible reach before testing, so a mitred
    // corner that pokes out is not cut off by skipping the stroke.
    if (g.clipRegionIntersects (path.getBounds().expanded (strokeReach (width)).getSmallestIntegerContainer()))
        g.strokePath (path, juce::PathStrokeType (width));
}

// The diamonds are built once around the origin and placed with a translation.
const juce::Path& fullMarkerShape()
{
    // Function-local statics: each shape is built on first use and shared by every view
    // afterwards.
    static const juce::Path shape = makeDiamondPath ({ -4.5f, -4.5f, 9.0f, 9.0f });
    return shape;
}

const juce::Path& compactMarkerShape()
{
    static const juce::Path shape = makeDiamondPath ({ -5.0f, -5.0f, 10.0f, 10.0f });
    return shape;
}
} // namespace

double usableSpectrumSampleRate (double sampleRate) noexcept
{
    // NaN, infinities, zero and negative rates all fall back to 48 kHz.
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
}

double spectrumTopFrequencyHz (double sampleRate) noexcept
{
    // At 44.1 kHz the top is 20 kHz (capped); at 32 kHz it is 16 kHz.
    return std::min (usableSpectrumSampleRate (sampleRate) / 2.0, highestFrequencyHz);
}

juce::String formatScaleFrequency (double frequencyHz)
{
    // Thousands are truncated, not rounded: 1500 Hz reads "1k", 2000 Hz "2k", 500 Hz "500".
    if (frequencyHz >= 1000.0)
        return juce::String (static_cast<int> (frequencyHz / 1000.0)) + "k";
    return juce::String (static_cast<int> (frequencyHz));
}

// Greedy lane assignment: a label takes the first lane whose last label ended more than minGap
// before this one's left edge, and that lane's end moves to this label's right edge. Labels must
// arrive in ascending x for this to work; -1 means no lane had room and the label is dropped.
int FrequencyLabelLanes::place (float centreX) noexcept
{
    const auto left = centreX - halfWidth;
    for (int lane = 0; lane < numLanes; ++lane)
    {
        if (left > laneEnds[static_cast<size_t> (lane)] + minGap)
        {
            laneEnds[static_cast<size_t> (lane)] = centreX + halfWidth;
            return lane;
        }
    }
    return -1;
}

juce::String formatHoverReadout (double frequencyHz, double filterDb, std::optional<float> inputDb)
{
    // The frequency and note name come first, then the total filter response at that frequency.
    auto text = formatFrequency (frequencyHz) + "  " + noteNameForFrequency (frequencyHz)
              + "   Filtros " + formatOneDecimal (filterDb) + " dB";
    // The input level is left out when the cursor lies beyond the curve's columns.
    if (inputDb.has_value())
        text << "   Entrada " << formatOneDecimal (*inputDb) << " dBFS";
    return text;
}

juce::Rectangle<float> hoverReadoutBounds (float hoverX, juce::Rectangle<float> plot)
{
    // The box goes right of the cursor unless it would pass the plot's right edge; then it flips
    // to the cursor's left.
    auto left = hoverX + readoutMouseGap;
    if (left + readoutWidth > plot.getRight())
        left = hoverX - readoutMouseGap - readoutWidth;
    return { left, plot.getY() + 6.0f, readoutWidth, readoutHeight };
}

//==============================================================================
SpectrumView::SpectrumView()
    : gridFont (makeAppFont (10.0f, false, 0.0f)),
      labelFont (makeAppFont (10.5f, true, 0.0f)),
      legendFont (makeAppFont (10.5f, false, 0.0f)),
      pausedFont (makeAppFont (13.0f, true, 0.0f)),
      hoverFont (makeAppFont (11.0f, false, 0.0f)),
      compactLabelFont (makeAppFont (10.5f, false, 0.0f)),
      compactPausedFont (makeAppFont (12.0f, true, 0.12f))
{
    // Opaque is honest here: both grid renderings start with a full background fill, so every
    // pixel is painted each time.
    setOpaque (true);
}

SpectrumView::~SpectrumView() = default;

// Full view margins: 40 left, 44 right, 46 top, 36 bottom, room for scales, labels and legend;
// compact margins: 14 at the sides, 10 above and below. Sizes never go negative.
juce::Rectangle<float> SpectrumView::getPlotArea() const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    if (compact)
        return { 14.0f, 10.0f, std::max (w - 28.0f, 0.0f), std::max (h - 20.0f, 0.0f) };
    return { 40.0f, 46.0f, std::max (w - 84.0f, 0.0f), std::max (h - 82.0f, 0.0f) };
}

// Inverse of frequencyToX: a plot 1000 px wide with a 20 kHz top maps its middle to 20 * 1000^0.5,
// about 632 Hz.
double SpectrumView::xToFrequency (float x) const
{
    const auto plot = getPlotArea();
    // A width of at least 1 keeps an empty plot from dividing by zero.
    const auto fraction = (x - plot.getX()) / std::max (plot.getWidth(), 1.0f);
    const auto topHz = spectrumTopFrequencyHz (sampleRate);
    return lowestFrequencyHz * std::pow (topHz / lowestFrequencyHz, static_cast<double> (fraction));
}

float SpectrumView::frequencyToX (double frequencyHz) const
{
    const auto plot = getPlotArea();
    const auto topHz = spectrumTopFrequencyHz (sampleRate);
    // Below 20 Hz (or not a number) sits on the left edge; above the top is not clamped.
    const auto f = frequencyHz > lowestFrequencyHz ? frequencyHz : lowestFrequencyHz;
    // The fraction is the frequency's share of the axis's log span: 200 Hz on a 20 Hz to 20 kHz
    // axis gives 1/3.
    const auto fraction = std::log (f / lowestFrequencyHz) / std::log (topHz / lowestFrequencyHz);
    return plot.getX() + static_cast<float> (fraction * static_cast<double> (plot.getWidth()));
}

float SpectrumView::spectrumDbToY (float db) const
{
    const auto plot = getPlotArea();
    const auto clamped = clampLevel (db, spectrumBottomDb, spectrumTopDb);
    // Linear in dB: -50 dBFS lands halfway up the plot.
    return plot.getBottom() - (clamped - spectrumBottomDb) / (spectrumTopDb - spectrumBottomDb) * plot.getHeight();
}

float SpectrumView::filterDbToY (double db) const
{
    const auto plot = getPlotArea();
    // NaN goes to the bottom of the filter scale, like a deepest cut.
    const auto clamped = std::isnan (db) ? filterBottomDb : std::clamp (db, filterBottomDb, filterTopDb);
    const auto fraction = static_cast<float> (clamped - filterBottomDb) / static_cast<float> (filterTopDb - filterBottomDb);
    return plot.getBottom() - fraction * plot.getHeight();
}

// Adding the sections' dB gains gives the cascade's total gain; inactive slots are skipped.
double SpectrumView::totalResponseDb (double frequencyHz) const
{
    double sumDb = 0.0;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].active)
            sumDb += biquadMagnitudeDb (coefficients[i], sampleRate, frequencyHz);
    return sumDb;
}

bool SpectrumView::isDrawableFilterFrequency (double frequencyHz) const noexcept
{
    // A notch the rate cannot carry cuts nothing (its section is the identity, so the curve
    // has no dip there): it gets no marker and no label either.
    return frequencyHz >= lowestFrequencyHz && frequencyHz <= spectrumTopFrequencyHz (sampleRate)
        && canDesignPeakingEq (sampleRate, frequencyHz);
}

//==============================================================================
void SpectrumView::update (const std::vector<float>* spectrumDb, double binHz, const EngineSnapshot& snapshot)
{
    // update: called with each analysis frame; spectrumDb may be null when only the snapshot is
    // new.
    const auto newSampleRate = usableSpectrumSampleRate (snapshot.sampleRate);

    // The grid's axis ends at the top frequency, so a new one needs a new grid.
    const bool topFrequencyChanged = spectrumTopFrequencyHz (newSampleRate) != spectrumTopFrequencyHz (sampleRate);
    // Dropping the image makes drawCachedGrid render it again at the next paint.
    if (topFrequencyChanged)
        gridImage = {};
    // A new rate may hide or show a notch the rate cannot carry, with its label.
    bool labelsChanged = newSampleRate != sampleRate;

    // The coefficients are designed from the rate, so a new rate invalidates the response even if
    // no slot moved.
    bool responseChanged = newSampleRate != sampleRate;
    sampleRate = newSampleRate;

    // Each slot is redesigned at the current rate; an inactive slot keeps all-zero coefficients,
    // which totalResponseDb never reads.
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto& slot = snapshot.slots[i];
        const auto designed = slot.active ? makePeakingEq (sampleRate, slot.frequencyHz, slot.q, slot.gainDb)
                                          : BiquadCoefficients {};
        // These compare against the previous slots, which is why slots is only overwritten after
        // the loop.
        labelsChanged = labelsChanged || slot.active != slots[i].active || slot.fixed != slots[i].fixed
                     || slot.frequencyHz != slots[i].frequencyHz;
        // A slot that appears, disappears or moves also changes the response, so labelsChanged
        // feeds into responseChanged.
        responseChanged = responseChanged || labelsChanged || ! sameCoefficients (designed, coefficients[i]);
        coefficients[i] = designed;

        // Label texts are kept so a paint formats no numbers.
        if (slot.active && isDrawableFilterFrequency (slot.frequencyHz))
        {
            // A notch at 1000.4 Hz reads "1000"; the text is rebuilt only when the rounded value
            // changes or no text exists yet.
            const auto roundedHz = static_cast<long long> (std::round (slot.frequencyHz));
            if (labelTexts[i].isEmpty() || labelTextHz[i] != roundedHz)
            {
                labelTexts[i] = juce::String (roundedHz);
                labelTextHz[i] = roundedHz;
            }
        }
    }
    // Kept for the next update's comparison and for painting.
    slots = snapshot.slots;

    if (responseChanged)
        responseCacheValid = false;

    bool curvesChanged = false;
    auto newCurvesTopY = curvesTopY;
    // More than two bins are needed because the interpolated case reads bins k and k + 1 with k
    // kept between 1 and the last bin minus one.
    if (spectrumDb != nullptr && spectrumDb->size() > 2 && binHz > 0.0)
    {
        const auto& bins = *spectrumDb;
        const auto plot = getPlotArea();
        const auto numColumns = columnCount (plot);

        // After resized() cleared the arrays, or when the plot's width changed, the curves restart
        // from the axis floor and must be redrawn.
        if (liveDb.size() != numColumns || peakDb.size() != numColumns)
        {
            liveDb.assign (numColumns, restartLevelDb);
            peakDb.assign (numColumns, restartLevelDb);
            curvesChanged = true;
        }

        // Rebuilds the bin-to-column table only if the plot, bin spacing, bin count or rate differ
        // from the cached ones.
        refreshColumnSources (plot, numColumns, binHz, bins.size());

        auto highestDb = emptyColumnDb;
        for (size_t column = 0; column < numColumns; ++column)
        {
            const auto& source = columnSources[column];
            float levelDb = emptyColumnDb;
            if (source.interpolated)
            {
                // Linear interpolation between the two bins around the column's centre.
                levelDb = static_cast<float> ((1.0 - source.fraction) * bins[source.firstBin]
                                              + source.fraction * bins[source.firstBin + 1]);
            }
            else
            {
                // Written so that a bin that is not a number never wins.
                for (auto k = source.firstBin; k <= source.lastBin; ++k)
                    if (bins[k] > levelDb)
                        levelDb = bins[k];
            }

            // Infinite or NaN results restart at the axis floor; finite ones are clamped.
            levelDb = std::isfinite (levelDb) ? std::clamp (levelDb, lowestLevelDb, highestLevelDb) : restartLevelDb;

            auto& live = liveDb[column];
            auto& peak = peakDb[column];
            // Rises are taken at once, falls are limited: live at -40 with a new level of -60
            // becomes -41.2.
            const auto newLive = levelDb >= live ? levelDb : std::max (live - liveFallDb, levelDb);
            const auto newPeak = levelDb >= peak ? levelDb : std::max (peak - peakFallDb, levelDb);
            curvesChanged = curvesChanged || newLive != live || newPeak != peak;
            live = newLive;
            peak = newPeak;

            // The peak line is drawn only in the full view; there it lies on or above the
            // input line, and counting it even while hidden keeps its last drawing covered.
            highestDb = std::max (highestDb, compact ? live : std::max (live, peak));
        }
        // Plot y of the highest drawn level, used to bound the next partial repaint.
        newCurvesTopY = spectrumDbToY (highestDb);
    }

    // A silent input and steady notches leave nothing new to draw: the mini analyser
    // would otherwise repaint 25 times a second for nothing.
    if (! (curvesChanged || responseChanged || topFrequencyChanged || labelsChanged))
        return;

    // Spectra and notch depths change only the plot; labels and scales lie around it in
    // the full view, while the mini analyser draws everything that moves inside its plot.
    // A new spectrum alone changes only the rows between the plot's bottom and the higher
    // of the old and new curve tops: room noise keeps its curves low, far from the
    // notch curve, and the rows above them need no drawing 25 times a second.
    const auto previousCurvesTopY = curvesTopY;
    // The new top is stored even when the repaint below is a full one, so the next partial repaint
    // starts from it.
    curvesTopY = newCurvesTopY;
    // A new axis changes the grid image and so everything; new labels in the full view lie in the
    // top margin, outside the plot.
    if (topFrequencyChanged || (labelsChanged && ! compact))
    {
        repaint();
        return;
    }

    auto area = getPlotArea();
    // Example: old top at y = 300, new at y = 250, reach 5.55: the repaint starts at y = 244.45,
    // or at the plot's top if that is lower.
    if (! (responseChanged || labelsChanged))
        area = area.withTop (std::max (area.getY(), std::min (previousCurvesTopY, newCurvesTopY) - curveReach));
    // The integer container rounds outward, so no partly covered pixel row is missed.
    repaint (area.getSmallestIntegerContainer());
    // Does nothing while the cursor is outside the plot (hoverX is -1 then).
    repaintHoverArea (hoverX); // on a narrow plot the readout reaches into the margin
}

// Each column covers one pixel of the axis, from its left edge to the next column's, and takes
// either the bins whose centres fall inside that span or an interpolation when none does.
void SpectrumView::refreshColumnSources (juce::Rectangle<float> plot, size_t numColumns, double binHz, size_t numBins)
{
    // The bins behind each pixel column depend only on the axis and the transform size,
    // so the logarithmic mapping is worked out once, not for every spectrum.
    if (columnSources.size() == numColumns && columnSourcesPlot == plot && columnSourcesBinHz == binHz
        && columnSourcesNumBins == numBins && columnSourcesSampleRate == sampleRate)
        return;

    columnSources.resize (numColumns);
    columnSourcesPlot = plot;
    columnSourcesBinHz = binHz;
    columnSourcesNumBins = numBins;
    columnSourcesSampleRate = sampleRate;

    // The caller guarantees at least three bins, so this is at least 2.
    const auto lastBin = static_cast<double> (numBins - 1);
    // Each column's upper edge becomes the next column's lower edge, so each boundary frequency is
    // computed once.
    auto lowerEdgeHz = xToFrequency (plot.getX());
    for (size_t column = 0; column < numColumns; ++column)
    {
        const auto upperEdgeHz = xToFrequency (plot.getX() + static_cast<float> (column + 1));
        const auto lowerBin = lowerEdgeHz / binHz;
        const auto upperBin = upperEdgeHz / binHz;
        lowerEdgeHz = upperEdgeHz;

        // Bin 0 holds the DC level, which says nothing about the band.
        const auto lo = std::max (std::ceil (lowerBin), 1.0);
        const auto hi = std::min (std::floor (upperBin), lastBin);

        auto& source = columnSources[column];
        if (hi >= lo)
        {
            source = { false, static_cast<size_t> (lo), static_cast<size_t> (hi), 0.0 };
            continue;
        }

        // The column lies between two bins, as at low frequencies: interpolate.
        const auto centreBin = (lowerBin + upperBin) / 2.0;
        // Example with 10 Hz bins: a column from 25 to 25.5 Hz has no bin inside (lo 3, hi 2), so
        // its centre bin 2.525 mixes bins 2 and 3 with fraction 0.525.
        auto k = std::trunc (centreBin);
        // The negated test also catches NaN; together the limits keep k + 1 within the last bin.
        if (! (k >= 1.0))
            k = 1.0;
        else if (k > lastBin - 1.0)
            k = lastBin - 1.0;
        // The fraction is clamped to 0..1 because k may have been moved away from the centre bin
        // by the limits.
        source = { true, static_cast<size_t> (k), static_cast<size_t> (k) + 1, std::clamp (centreBin - k, 0.0, 1.0) };
    }
}

void SpectrumView::setPaused (bool shouldBePaused)
{
    // Repeated calls with the same state cause no repaint.
    if (paused == shouldBePaused)
        return;
    paused = shouldBePaused;
    repaint();
}

juce::String SpectrumView::getHoverReadoutText() const
{
    // The frequency comes from the cursor position directly, not from the column's centre.
    const auto frequencyHz = xToFrequency (hoverX);
    const auto offset = hoverX - getPlotArea().getX();

    std::optional<float> inputDb;
    // Offsets between -1 and 0 truncate to column 0; an empty liveDb, before the first spectrum,
    // leaves the input level out.
    if (offset > -1.0f && offset < static_cast<float> (liveDb.size()))
        inputDb = liveDb[static_cast<size_t> (static_cast<int> (offset))];

    return formatHoverReadout (frequencyHz, totalResponseDb (frequencyHz), inputDb);
}

//==============================================================================
void SpectrumView::mouseMove (const juce::MouseEvent& event)
{
    // The compact view has no hover readout, so it ignores mouse movement.
    if (compact)
        return;
    // The old line and box are repainted away before the new ones are repainted in.
    repaintHoverArea (hoverX);
    hoverX = event.position.x;
    repaintHoverArea (hoverX);
}

void SpectrumView::mouseExit (const juce::MouseEvent&)
{
    if (compact)
        return;
    repaintHoverArea (hoverX);
    // The old area is repainted after hoverX becomes -1 (the repaint is only queued), so the next
    // paint leaves the line and box out.
    hoverX = -1.0f;
}

void SpectrumView::mouseUp (const juce::MouseEvent& event)
{
    // Only the compact view reacts to clicks, and only when a handler is set.
    if (! compact || ! onClick)
        return;
    // Releasing outside the view, after dragging off it, does not count as a click.
    if (getLocalBounds().contains (event.getEventRelativeTo (this).getPosition()))
        onClick();
}

void SpectrumView::repaintHoverArea (float x)
{
    // Only the hover line and the readout box change when the mouse moves.
    const auto plot = getPlotArea();
    // Also rejects -1 and NaN, since neither compares as inside.
    if (! (x >= plot.getX() && x <= plot.getRight()))
        return;
    // The line and the box are repainted as two small rectangles rather than one spanning both.
    repaint (juce::Rectangle<float> (x, plot.getY(), 1.0f, plot.getHeight()).expanded (1.0f).getSmallestIntegerContainer());
    repaint (hoverReadoutBounds (x, plot).expanded (1.0f).getSmallestIntegerContainer());
}

void SpectrumView::resized()
{
    // Every cache that depends on the component's size is dropped here.
    gridImage = {};
    liveDb.clear();
    peakDb.clear();
    // Minus infinity makes the next partial repaint in update() reach the plot's top, so the first
    // curves after a resize are drawn in full.
    curvesTopY = -std::numeric_limits<float>::infinity();
    responseCacheValid = false;
    // The chamfered frame follows the new bounds; renderCompactFrame fills it.
    compactFramePath = makeChamferedRectPath (getLocalBounds().toFloat(), compactCornerCut);
}

//==============================================================================
void SpectrumView::refreshResponseCache()
{
    // Runs at every paint but recomputes only after update() or resized() invalidated it, or when
    // the plot area differs from the one cached.
    const auto plot = getPlotArea();
    if (responseCacheValid && plot == responsePlotArea)
        return;

    const auto numColumns = columnCount (plot);
    responseColumnsDb.resize (numColumns);
    for (size_t column = 0; column < numColumns; ++column)
        responseColumnsDb[column] = totalResponseDb (xToFrequency (columnCentreX (plot, column)));

    // The diamonds use the response at each notch's exact frequency, so a marker sits on the dip
    // even where no column centre falls on it.
    for (size_t i = 0; i < slots.size(); ++i)
        markerResponseDb[i] = slots[i].active ? totalResponseDb (slots[i].frequencyHz) : 0.0;

    // The response curve changes with the response alone, so its paths are kept with it.
    const auto yOfColumn = [this] (size_t i) { return filterDbToY (responseColumnsDb[i]); };
    // The compact view draws only the response line, without the filled area.
    if (compact)
        traceCurve (responseLinePath, plot, numColumns, yOfColumn);
    else
        traceFilledCurve (responseAreaPath, responseLinePath, plot, filterDbToY (0.0), numColumns, yOfColumn);

    responsePlotArea = plot;
    responseCacheValid = true;
}

void SpectrumView::paint (juce::Graphics& g)
{
    // Must come first: both painters read responseColumnsDb, the response paths and
    // markerResponseDb from this cache.
    refreshResponseCache();
    if (compact)
        paintCompact (g, responseColumnsDb);
    else
        paintFull (g);
}

void SpectrumView::paintFull (juce::Graphics& g)
{
    const auto plot = getPlotArea();
    const auto bottom = plot.getBottom();

    // Fills the whole component, so nothing beneath needs clearing.
    drawCachedGrid (g);

    const auto& response = responseColumnsDb;
    const auto numColumns = response.size();
    const auto y0 = filterDbToY (0.0);

    // Curves, response fill and marker lines are clipped to the plot; the state is restored before
    // the labels and overlays, which lie partly outside it.
    g.saveState();
    g.reduceClipRegion (roundedToWholePixels (plot));

    // Before the first spectrum after a resize the level arrays do not match the columns, and only
    // the response and markers are drawn.
    if (liveDb.size() == numColumns)
    {
        const bool drawPeak = showPeak && peakDb.size() == numColumns;
        traceFilledCurve (inputAreaPath, inputLinePath, plot, bottom, numColumns,
                          [this] (size_t i) { return spectrumDbToY (liveDb[i]); });
        if (drawPeak)
            traceCurve (peakLinePath, plot, numColumns, [this] (size_t i) { return spectrumDbToY (peakDb[i]); });
        // The estimated output adds each column's filter response in dB to the live input level.
        traceCurve (outputLinePath, plot, numColumns, [this, &response] (size_t i)
                    { return spectrumDbToY (static_cast<float> (liveDb[i] + response[i])); });

        g.setColour (Palette::inputFill);
        g.fillPath (inputAreaPath);
        g.setColour (Palette::input);
        g.strokePath (inputLinePath, juce::PathStrokeType (1.0f));
        if (drawPeak)
        {
            g.setColour (withAlphaByte (Palette::text, 0x4C));
            g.strokePath (peakLinePath, juce::PathStrokeType (1.0f));
        }
        g.setColour (withAlphaByte (Palette::output, 0xD9));
        g.strokePath (outputLinePath, juce::PathStrokeType (1.3f));
    }

    // The response area, zero line and response line are drawn over the input curves.
    g.setColour (withAlphaByte (Palette::fixed, 0x33));
    g.fillPath (responseAreaPath);
    g.setColour (withAlphaByte (Palette::text, 0x40));
    g.fillRect (juce::Rectangle<float> (plot.getX(), y0, plot.getWidth(), 1.0f));
    g.setColour (withAlphaByte (Palette::filterCurve, 0xF2));
    // The response line is only rebuilt into a stroke when the repaint area touches it, which
    // partial repaints of low curves often do not.
    strokeWhereVisible (g, responseLinePath, 1.8f);

    static constexpr float dashLengths[] = { 3.0f, 3.0f };
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto& slot = slots[i];
        if (! slot.active || ! isDrawableFilterFrequency (slot.frequencyHz))
            continue;

        const auto x = frequencyToX (slot.frequencyHz);
        const auto y = filterDbToY (markerResponseDb[i]);
        const auto colour = slot.fixed ? Palette::fixed : Palette::dynamic;

        markerLinePath.clear();
        markerLinePath.startNewSubPath (x, plot.getY());
        markerLinePath.lineTo (x, y);
        // Dashes of 3 px on and 3 px off run from the plot's top down to the marker.
        juce::PathStrokeType (1.0f).createDashedStroke (markerDashPath, markerLinePath, dashLengths, 2);
        g.setColour (withAlphaByte (colour, 0xB2));
        g.fillPath (markerDashPath);

        // The shared diamond is placed by translation: a background fill hides the dashes and
        // curves under it, then the outline is stroked.
        const auto at = juce::AffineTransform::translation (x, y);
        g.setColour (Palette::background);
        g.fillPath (fullMarkerShape(), at);
        g.setColour (colour);
        g.strokePath (fullMarkerShape(), juce::PathStrokeType (1.5f), at);
    }

    g.restoreState();

    // Labels are drawn every paint, outside the plot clip, from the texts update() prepared.
    paintFrequencyLabels (g);
    if (paused)
        paintPausedBox (g, plot);
    if (hoverX >= plot.getX() && hoverX <= plot.getRight())
        paintHoverReadout (g, plot);
}

void SpectrumView::paintFrequencyLabels (juce::Graphics& g)
{
    // The list is rebuilt each paint from the active, drawable slots with their x positions.
    size_t numLabels = 0;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].active && isDrawableFilterFrequency (slots[i].frequencyHz))
            frequencyLabels[numLabels++] = { frequencyToX (slots[i].frequencyHz), static_cast<int> (i) };

    // Sorted by x, because FrequencyLabelLanes::place needs labels from left to right.
    std::sort (frequencyLabels.begin(), frequencyLabels.begin() + static_cast<std::ptrdiff_t> (numLabels),
               [] (const FrequencyLabel& a, const FrequencyLabel& b) { return a.x < b.x; });

    g.setFont (labelFont);
    FrequencyLabelLanes lanes;
    for (size_t i = 0; i < numLabels; ++i)
    {
        const auto& label = frequencyLabels[i];
        const auto lane = lanes.place (label.x);
        if (lane < 0)
            continue;

        const auto slotIndex = static_cast<size_t> (label.slotIndex);
        g.setColour (slots[slotIndex].fixed ? Palette::fixed : Palette::dynamic);
        // Lanes are rows 13 px apart from y = 3: lane 1 starts at y = 16.
        g.drawText (labelTexts[slotIndex],
                    juce::Rectangle<float> (label.x - FrequencyLabelLanes::halfWidth, 3.0f + 13.0f * static_cast<float> (lane),
                                            2.0f * FrequencyLabelLanes::halfWidth, 13.0f),
                    juce::Justification::centred, true);
    }
}

void SpectrumView::paintLegend (juce::Graphics& g, juce::Rectangle<float> plot)
{
    // Each entry has a fixed width; the row is 380 px wide and a later entry is narrowed, or
    // squeezed to nothing, when the row runs out.
    struct LegendEntry
    {
        juce::Colour colour;
        juce::String text;
        float width;
    };
    static const LegendEntry entries[] = {
        { Palette::input, "Entrada", 70.0f },
        { Palette::output, "Salida estimada", 112.0f },
        { Palette::filterCurve, "Filtros", 62.0f },
        { Palette::fixed, "Fijo", 44.0f },
        { Palette::dynamic, juce::String::fromUTF8 ("Din\xc3\xa1mico"), 72.0f },
    };

    auto row = juce::Rectangle<float> (plot.getX(), plot.getBottom() + 19.0f, 380.0f, 14.0f);
    g.setFont (legendFont);

    const auto drawLegendItem = [&g, &row] (juce::Colour colour, const juce::String& text, float width)
    {
        auto item = row.removeFromLeft (std::min (width, row.getWidth()));
        const auto swatchWidth = std::min (14.0f, item.getWidth());
        g.setColour (colour);
        // The swatch bar is always 14 px wide, centred on the space reserved for it.
        g.fillRect (juce::Rectangle<float> (item.getX() + (swatchWidth - 14.0f) / 2.0f,
                                            item.getY() + (item.getHeight() - 3.0f) / 2.0f, 14.0f, 3.0f));
        g.setColour (withAlphaByte (Palette::text, 0xBF));
        g.drawText (text, item.withTrimmedLeft (swatchWidth + 4.0f), juce::Justification::centredLeft, true);
    };

    for (const auto& entry : entries)
        drawLegendItem (entry.colour, entry.text, entry.width);
}

void SpectrumView::paintPausedBox (juce::Graphics& g, juce::Rectangle<float> plot)
{
    static const auto pausedText = juce::String::fromUTF8 ("An\xc3\xa1lisis en pausa (Bypass / Mute)");

    // A 300 by 30 box centred in the plot.
    const juce::Rectangle<float> box (plot.getX() + (plot.getWidth() - 300.0f) / 2.0f,
                                      plot.getY() + (plot.getHeight() - 30.0f) / 2.0f, 300.0f, 30.0f);
    g.setColour (withAlphaByte (Palette::background, 0xBF));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (Palette::alert);
    g.setFont (pausedFont);
    g.drawText (pausedText, box, juce::Justification::centred, true);
}

void SpectrumView::paintHoverReadout (juce::Graphics& g, juce::Rectangle<float> plot)
{
    // The hover line is one pixel wide, over the whole plot's height.
    g.setColour (withAlphaByte (Palette::text, 0x59));
    g.fillRect (juce::Rectangle<float> (hoverX, plot.getY(), 1.0f, plot.getHeight()));

    const auto box = hoverReadoutBounds (hoverX, plot);
    g.setColour (withAlphaByte (Palette::background, 0xD9));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (Palette::text);
    g.setFont (hoverFont);
    g.drawText (getHoverReadoutText(), box.reduced (6.0f, 0.0f), juce::Justification::centredLeft, true);
}

void SpectrumView::drawCachedGrid (juce::Graphics& g)
{
    // The image is rendered again when the physical pixel scale changes, as when the window moves
    // to a display with another scale.
    const auto scale = usablePixelScale (g.getInternalContext().getPhysicalPixelScaleFactor());
    if (! gridImage.isValid() || ! juce::approximatelyEqual (scale, gridImageScale))
        renderGrid (scale);

    // Drawn at the scale it was rendered with, so it covers the component in logical coordinates.
    drawImageAtScale (g, gridImage, gridImageScale);
}

// The background fill shows at the chamfered corners, where the panel path does not reach.
void SpectrumView::renderCompactFrame (juce::Graphics& g)
{
    static const juce::String scaleLabels[] = { "100", "1k", "10k" };
    static constexpr double scaleFrequenciesHz[] = { 100.0, 1000.0, 10000.0 };

    const auto plot = getPlotArea();
    const auto bottom = plot.getBottom();

    g.fillAll (Palette::background);
    g.setColour (Palette::panel);
    g.fillPath (compactFramePath);

    // Drawn whatever the top frequency is: at low rates 10k falls outside the plot.
    g.setFont (compactLabelFont);
    // Each scale frequency gets a faint vertical line over the plot and a label just right of it
    // at the bottom.
    for (size_t i = 0; i < std::size (scaleFrequenciesHz); ++i)
    {
        const auto x = frequencyToX (scaleFrequenciesHz[i]);
        g.setColour (Palette::faintLine);
        g.fillRect (juce::Rectangle<float> (x, plot.getY(), 1.0f, plot.getHeight()));
        g.setColour (withAlphaByte (Palette::dimText, 0xB2));
        g.drawText (scaleLabels[i], juce::Rectangle<float> (x + 3.0f, bottom - 13.0f, 30.0f, 12.0f),
                    juce::Justification::centredLeft, true);
    }
}

void SpectrumView::renderGrid (float scale)
{
    // The image has scale times the component's size; the transform lets everything below draw in
    // logical coordinates.
    gridImage = makeScaledImage (getWidth(), getHeight(), scale);
    gridImageScale = scale;

    juce::Graphics g (gridImage);
    g.addTransform (juce::AffineTransform::scale (scale));

    // The compact view's grid is just its frame and three scale lines.
    if (compact)
    {
        renderCompactFrame (g);
        return;
    }

    const auto plot = getPlotArea();
    const auto bottom = plot.getBottom();
    const auto topHz = spectrumTopFrequencyHz (sampleRate);

    g.fillAll (Palette::background);
    g.setColour (Palette::panel);
    g.fillRect (plot);
    g.setFont (gridFont);

    // Decades from 10 Hz with multiples 1 to 9 cover 10 Hz to 90 kHz; only those from 20 Hz to the
    // top frequency are drawn, and multiples 1, 2 and 5 are major lines with labels.
    for (int decade = 10; decade <= 10000; decade *= 10)
    {
        for (int i = 1; i <= 9; ++i)
        {
            const auto frequencyHz = static_cast<double> (i * decade);
            if (frequencyHz < lowestFrequencyHz || frequencyHz > topHz)
                continue;

            const bool major = i == 1 || i == 2 || i == 5;
            const auto x = frequencyToX (frequencyHz);
            g.setColour (withAlphaByte (Palette::text, major ? 0x1F : 0x0D));
            g.fillRect (juce::Rectangle<float> (x, plot.getY(), 1.0f, plot.getHeight()));
            if (! major)
                continue;

            // The last label would run past the plot; it ends at its line instead.
            g.setColour (withAlphaByte (Palette::text, 0x99));
            // Within 12 px of the right edge (20 kHz at a 20 kHz top sits on it), the label is
            // right-aligned and ends at its line.
            if (x > plot.getRight() - 12.0f)
                g.drawText (formatScaleFrequency (frequencyHz), juce::Rectangle<float> (x - 40.0f, bottom + 3.0f, 40.0f, 14.0f),
                            juce::Justification::centredRight, true);
            else
                g.drawText (formatScaleFrequency (frequencyHz), juce::Rectangle<float> (x - 20.0f, bottom + 3.0f, 40.0f, 14.0f),
                            juce::Justification::centred, true);
        }
    }

    const auto levelColour = Palette::input.brighter (0.4f);
    // Level lines and labels at 0, -20, ... -100 dBFS, labels in the left margin.
    for (int levelDb = 0; levelDb >= -100; levelDb -= 20)
    {
        const auto y = spectrumDbToY (static_cast<float> (levelDb));
        g.setColour (withAlphaByte (Palette::text, 0x12));
        g.fillRect (juce::Rectangle<float> (plot.getX(), y, plot.getWidth(), 1.0f));
        g.setColour (levelColour);
        g.drawText (juce::String (levelDb), juce::Rectangle<float> (2.0f, y - 7.0f, 34.0f, 14.0f),
                    juce::Justification::centredRight, true);
    }

    const auto filterScaleColour = withAlphaByte (Palette::fixed, 0xBF);
    g.setColour (filterScaleColour);
    // The filter scale at 0, -12, -24 and -36 dB has labels in the right margin but no lines of
    // its own.
    for (int filterDb = 0; filterDb >= -36; filterDb -= 12)
    {
        const auto y = filterDbToY (static_cast<double> (filterDb));
        g.drawText (juce::String (filterDb), juce::Rectangle<float> (plot.getRight() + 4.0f, y - 7.0f, 36.0f, 14.0f),
                    juce::Justification::centredLeft, true);
    }

    g.setColour (levelColour);
    g.drawText ("dBFS", juce::Rectangle<float> (2.0f, plot.getY() - 16.0f, 40.0f, 12.0f), juce::Justification::centredLeft, true);
    g.setColour (filterScaleColour);
    g.drawText ("dB filtro", juce::Rectangle<float> (plot.getRight() - 30.0f, plot.getY() - 16.0f, 74.0f, 12.0f),
                juce::Justification::centredRight, true);

    // Nothing drawn later reaches the legend row below the scale, so it is cached here.
    paintLegend (g, plot);
}

// The compact painter is given the cached response so its column count can be checked against the
// live levels.
void SpectrumView::paintCompact (juce::Graphics& g, const std::vector<double>& responseDb)
{
    static const auto pausedText = juce::String::fromUTF8 ("AN\xc3\x81LISIS EN PAUSA");

    const auto plot = getPlotArea();
    const auto bottom = plot.getBottom();

    // The mini analyser repaints with every new spectrum, so its frame and scale come
    // from the same cache as the full view's grid.
    drawCachedGrid (g);

    g.saveState();
    g.reduceClipRegion (roundedToWholePixels (plot));

    // The response has one entry per column, so this is the plot's current column count.
    const auto numColumns = responseDb.size();
    if (liveDb.size() == numColumns)
    {
        traceFilledCurve (inputAreaPath, inputLinePath, plot, bottom, numColumns,
                          [this] (size_t i) { return spectrumDbToY (liveDb[i]); });

        g.setColour (withAlphaByte (Palette::text, 0x0F));
        g.fillPath (inputAreaPath);
        g.setColour (withAlphaByte (Palette::text, 0x59));
        g.strokePath (inputLinePath, juce::PathStrokeType (1.0f));
    }

    g.setColour (Palette::text);
    // The response line comes from refreshResponseCache and is stroked only where the repaint area
    // touches it.
    strokeWhereVisible (g, responseLinePath, 1.6f);

    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto& slot = slots[i];
        if (! slot.active || ! isDrawableFilterFrequency (slot.frequencyHz))
            continue;

        const auto at = juce::AffineTransform::translation (frequencyToX (slot.frequencyHz), filterDbToY (markerResponseDb[i]));
        g.setColour (Palette::background);
        g.fillPath (compactMarkerShape(), at);
        g.setColour (slot.fixed ? Palette::fixed : Palette::dynamic);
        g.strokePath (compactMarkerShape(), juce::PathStrokeType (1.6f), at);
    }

    // The paused notice is drawn inside the plot clip, centred vertically in an 18 px band.
    if (paused)
    {
        g.setColour (Palette::alert);
        g.setFont (compactPausedFont);
        g.drawText (pausedText, juce::Rectangle<float> (plot.getX(), plot.getY() + plot.getHeight() / 2.0f - 9.0f, plot.getWidth(), 18.0f),
                    juce::Justification::centred, true);
    }

    g.restoreState();
}
