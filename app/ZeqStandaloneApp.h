#pragma once

#include "AppSettings.h"
#include "AudioDeviceWatcher.h"
#include "QuitSignalWatcher.h"
#include "ZeqStandaloneWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/*
    The desktop program: the settings file, the Spanish texts of the framework's audio
    settings, the standalone holder (device, processor, state) in the main window, and
    an orderly quit that stores the state whichever way the quit comes.
*/
class ZeqStandaloneApp : public juce::JUCEApplication
{
public:
    /** Sets where the settings live; opens nothing yet. */
    ZeqStandaloneApp();
    ~ZeqStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    /** Message thread. The command line is not read. */
    void initialise (const juce::String& commandLine) override;

    /** Message thread. */
    void shutdown() override;

    void anotherInstanceStarted (const juce::String&) override;

    /** Message thread: stores the state, then quits, unless a modal window had to be
        dismissed first; then it tries again 100 ms later. */
    void systemRequestedQuit() override;

    /** The line printed when no display can be opened. */
    static const char* const noDisplayMessage;

private:
    AppSettings appProperties;
    std::unique_ptr<QuitSignalWatcher> quitSignals;
    std::unique_ptr<ZeqStandaloneWindow> mainWindow;
    // Watches the holder's device manager, so it goes before the main window.
    std::unique_ptr<AudioDeviceWatcher> deviceWatcher;
};

/** The application the framework's entry point creates. */
juce::JUCEApplicationBase* createZeqApplication();
