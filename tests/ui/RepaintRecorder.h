#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace uitest
{
/** Stands in for a window: records every area a component asks to have repainted, and
    stops the request there. Set on a parent, it also gets its children's requests, in
    the parent's coordinates. The component owns it once set. */
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    void releaseResources() override {}

    bool invalidateAll() override
    {
        everything = true;
        return false;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }

    /** Whether exactly this rectangle was asked for. */
    bool contains (juce::Rectangle<int> area) const { return std::find (areas.begin(), areas.end(), area) != areas.end(); }

    /** All that was asked for as one region; wholeComponent if the component asked for all of it. */
    juce::RectangleList<int> region (juce::Rectangle<int> wholeComponent) const
    {
        juce::RectangleList<int> list;
        if (everything)
            list.add (wholeComponent);
        for (const auto& area : areas)
            list.add (area);
        return list;
    }

    juce::String describe() const
    {
        juce::StringArray texts;
        if (everything)
            texts.add ("everything");
        for (const auto& area : areas)
            texts.add (area.toString());
        return texts.joinIntoString ("; ");
    }

    void clear()
    {
        everything = false;
        areas.clear();
    }

    bool everything = false;
    std::vector<juce::Rectangle<int>> areas;
};
} // namespace uitest
