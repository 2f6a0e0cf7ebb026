#pragma once

#include "MainPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ZeqDefeedbackProcessor;

/**
    The processor's editor: holds the main panel, scales its fixed 720 x 420 layout to
    the editor's width and carries out the window zoom. The desktop program resizes the
    editor (its window follows); any other host keeps 864 x 504 and gets the zoom, times
    its own scale factor, as a transform. The zoom itself lives in the processor.
    Message thread only.
*/
class ZeqDefeedbackEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZeqDefeedbackEditor (ZeqDefeedbackProcessor& processor);
    ~ZeqDefeedbackEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Called by a plug-in host when its display scale changes; stored, never compounded. */
    void setScaleFactor (float newScale) override;

private:
    void applyZoomTransform();

    ZeqDefeedbackProcessor& processorRef;
    MainPanel panel;
    bool isStandalone = false;
    float hostScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeqDefeedbackEditor)
};

/** Builds the editor for the processor's createEditor, so the engine's sources need
    nothing from the user interface's headers. Message thread. */
juce::AudioProcessorEditor* createZeqDefeedbackEditor (ZeqDefeedbackProcessor& processor);
