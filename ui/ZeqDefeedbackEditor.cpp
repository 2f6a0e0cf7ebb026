#include "ZeqDefeedbackEditor.h"

#include "EditorZoom.h"
#include "Palette.h"

#include "engine/UiZoom.h"
#include "engine/ZeqDefeedbackProcessor.h"

#include <cmath>

ZeqDefeedbackEditor::ZeqDefeedbackEditor (ZeqDefeedbackProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      processorRef (processor),
      panel (processor),
      isStandalone (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
{
    setOpaque (true);
    addAndMakeVisible (panel);
    setResizable (false, false);

    // A stored zoom off the steps is corrected in the processor as soon as an editor opens.
    const auto zoom = snapUiZoom (processorRef.uiZoom.load());
    processorRef.uiZoom.exchange (zoom);

    if (isStandalone)
    {
        panel.onZoomChange = [this] (float newZoom)
        {
            processorRef.uiZoom.exchange (newZoom);
            const auto size = editorSizeForZoom (newZoom);
            setSize (size.x, size.y);
        };
        const auto size = editorSizeForZoom (zoom);
        setSize (size.x, size.y);
    }
    else
    {
        panel.onZoomChange = [this] (float newZoom)
        {
            processorRef.uiZoom.exchange (newZoom);
            applyZoomTransform();
        };
        setSize (editorDesignWidth, editorDesignHeight);
        applyZoomTransform();
    }
}

ZeqDefeedbackEditor::~ZeqDefeedbackEditor() = default;

void ZeqDefeedbackEditor::applyZoomTransform()
{
    // The host's scale is kept apart from the zoom, so applying either again never compounds.
    const auto scale = snapUiZoom (processorRef.uiZoom.load()) * hostScale;
    juce::AudioProcessorEditor::setScaleFactor (scale);
    repaint();
}

void ZeqDefeedbackEditor::resized()
{
    panel.setBounds (0, 0, panelLogicalWidth, panelLogicalHeight);
    if (const auto scale = panelScaleForEditorWidth (getWidth()); scale > 0.0f)
        panel.setTransform (juce::AffineTransform::scale (scale));
}

void ZeqDefeedbackEditor::setScaleFactor (float newScale)
{
    hostScale = std::isfinite (newScale) && newScale > 0.0f ? newScale : 1.0f;
    if (! isStandalone)
        applyZoomTransform();
}

void ZeqDefeedbackEditor::parentHierarchyChanged()
{
    if (! isStandalone)
        return;

    // The desktop window's own background shows around the editor while it resizes.
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (parent))
        {
            window->setBackgroundColour (Palette::background);
            return;
        }
}

void ZeqDefeedbackEditor::paint (juce::Graphics& g)
{
    // The opaque panel covers the editor, but the framework does not clip out a child
    // that has a transform; leaving its whole pixels out spares a fill under every
    // meter and analyser repaint.
    const auto covered = panel.getBounds().toFloat().transformedBy (panel.getTransform());
    const auto inner = juce::Rectangle<int>::leftTopRightBottom (static_cast<int> (std::ceil (covered.getX())),
                                                                 static_cast<int> (std::ceil (covered.getY())),
                                                                 static_cast<int> (std::floor (covered.getRight())),
                                                                 static_cast<int> (std::floor (covered.getBottom())));
    g.excludeClipRegion (inner.reduced (1));
    g.fillAll (Palette::background);
}

juce::AudioProcessorEditor* createZeqDefeedbackEditor (ZeqDefeedbackProcessor& processor)
{
    return new ZeqDefeedbackEditor (processor);
}
