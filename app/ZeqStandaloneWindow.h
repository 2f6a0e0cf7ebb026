#pragma once

#include "AudioSettingsWindow.h"
#include "QueuedXEventDispatcher.h"
#include "ui/ZeqLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

/*
    The program's main window: the framework's standalone window (title bar, the
    processor's editor, position memory, state kept through the standalone holder)
    with the options button renamed "Opciones" and its own options menu.
*/
class ZeqStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    enum MenuItem
    {
        audioSettingsItem = 1,
        saveStateItem = 2,
        loadStateItem = 3,
        resetItem = 4
    };

    /** Message thread. Takes over the holder. */
    ZeqStandaloneWindow (const juce::String& title, std::unique_ptr<juce::StandalonePluginHolder> holder);

    /** Message thread. */
    ~ZeqStandaloneWindow() override;

    /** Message thread. */
    void resized() override;

    /** Message thread: carries out a menu choice (0 when the menu was dismissed). */
    void handleMenu (int result);

    /** The base's options button, or null. */
    juce::TextButton* findOptionsButton() const;

    /** The open "Audio y MIDI" window, or null. Message thread. */
    AudioSettingsWindow* getSettingsWindow() const noexcept { return settingsWindow.get(); }

    /** Message thread: what "Cargar estado…" does with the file chosen in its dialog. A
        state is handed to the processor; a file that is no state, or cannot be read,
        leaves the state as it was and shows a box that says so. */
    static void loadStateFile (juce::StandalonePluginHolder& holder, const juce::File& file);

    /** The options menu as the button shows it. */
    static juce::PopupMenu buildOptionsMenu();

    /** Where the state dialogs open when no state file was chosen before: the documents
        folder, or the home folder when there is no documents folder. */
    static juce::File stateDialogStartFolder();

private:
    void buttonClicked (juce::Button*) override;
    void askForStateFile (juce::StandalonePluginHolder& holder, bool save);
    static void askUserToLoadState (juce::StandalonePluginHolder& holder);

    // Declared before the settings window, so it outlives it.
    juce::SharedResourcePointer<ZeqLookAndFeel> sharedLookAndFeel;
    std::unique_ptr<AudioSettingsWindow> settingsWindow;
    juce::Point<int> lastSize;  // the size of the last layout, to tell a growth
    // Exposures of the program's windows (one that grew, or a strip another uncovered)
    // are painted when they come, not when the pointer next moves.
    QueuedXEventDispatcher queuedXEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeqStandaloneWindow)
};
