#pragma once

#include "ScopedWrapperType.h"
#include "UiTestSupport.h"
#include "engine/ZeqDefeedbackProcessor.h"
#include "ui/MainPanel.h"
#include "ui/ZeqDefeedbackEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Processors built as the desktop program or as another host would build them, and
// ways into the editor's panel for the editor and panel tests.
namespace editortest
{
enum class Build
{
    desktop,
    plugIn
};

inline std::unique_ptr<ZeqDefeedbackProcessor> makeProcessor (Build build, float uiZoom = 1.0f)
{
    const ScopedWrapperType type (build == Build::desktop ? juce::AudioProcessor::wrapperType_Standalone
                                                          : juce::AudioProcessor::wrapperType_Undefined);
    auto processor = std::make_unique<ZeqDefeedbackProcessor>();
    processor->uiZoom.store (uiZoom);
    return processor;
}

/** The editor as the processor makes it. */
inline std::unique_ptr<ZeqDefeedbackEditor> makeEditor (ZeqDefeedbackProcessor& processor)
{
    auto* editor = processor.createEditor();
    auto* ours = dynamic_cast<ZeqDefeedbackEditor*> (editor);
    if (ours == nullptr)
        delete editor;
    return std::unique_ptr<ZeqDefeedbackEditor> (ours);
}

inline MainPanel* panelOf (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* panel = dynamic_cast<MainPanel*> (child))
            return panel;
    return nullptr;
}

/** A desktop processor with its editor open, and the editor's panel. Tear-down deletes
    the editor (and any window it opened) before the processor. */
class DesktopEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor (Build::desktop);
        editor = makeEditor (*processor);
        ASSERT_NE (editor, nullptr);
        panel = panelOf (*editor);
        ASSERT_NE (panel, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        uitest::runMessageLoop (20);
        processor.reset();
    }

    std::unique_ptr<ZeqDefeedbackProcessor> processor;
    std::unique_ptr<ZeqDefeedbackEditor> editor;
    MainPanel* panel = nullptr;
};

/** The first child of the type whose button text (or, for other components, tooltip)
    matches. */
template <typename ComponentType>
ComponentType* findChild (juce::Component& parent, const juce::String& textOrTooltip)
{
    for (auto* child : parent.getChildren())
        if (auto* c = dynamic_cast<ComponentType*> (child))
        {
            if constexpr (std::is_base_of_v<juce::Button, ComponentType>)
            {
                if (c->getButtonText() == textOrTooltip)
                    return c;
            }
            else if constexpr (std::is_base_of_v<juce::SettableTooltipClient, ComponentType>)
            {
                if (c->getTooltip() == textOrTooltip)
                    return c;
            }
        }
    return nullptr;
}

template <typename ComponentType>
ComponentType* findFirstChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* c = dynamic_cast<ComponentType*> (child))
            return c;
    return nullptr;
}

template <typename ComponentType>
std::vector<ComponentType*> findChildren (juce::Component& parent)
{
    std::vector<ComponentType*> found;
    for (auto* child : parent.getChildren())
        if (auto* c = dynamic_cast<ComponentType*> (child))
            found.push_back (c);
    return found;
}

/** Stands in for the engine's clock and snapshots, for a panel built with them. */
struct ScriptedEngine
{
    double nowMs = 0.0;
    EngineSnapshot snapshot;

    MainPanel::LiveSources sources()
    {
        return { [this] { return nowMs; }, [this] { return snapshot; } };
    }

    /** The snapshot's notch slots: the first `fixed` active and fixed, the next
        `dynamic` active. */
    void setNotches (int fixed, int dynamic)
    {
        snapshot.slots = {};
        size_t slot = 0;
        for (int i = 0; i < fixed + dynamic; ++i, ++slot)
        {
            snapshot.slots[slot].active = true;
            snapshot.slots[slot].fixed = i < fixed;
            snapshot.slots[slot].frequencyHz = 500.0 + 400.0 * i;
            snapshot.slots[slot].gainDb = -12.0;
            snapshot.slots[slot].q = 20.0;
        }
    }

    /** A ring confirmed on the given channels: one more intervention. */
    void intervene (bool left, bool right)
    {
        ++snapshot.interventionCount;
        snapshot.channelInterventionCounts[0] += left ? 1 : 0;
        snapshot.channelInterventionCounts[1] += right ? 1 : 0;
    }
};
} // namespace editortest
