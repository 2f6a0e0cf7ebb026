#include "ZeqStandaloneApp.h"

#include "SpanishTranslations.h"
#include "SystemQuitStep.h"

#include <cstdlib>
#include <iostream>

const char* const ZeqStandaloneApp::noDisplayMessage =
    "Zeq Quellor needs a graphical display, and none could be opened (is DISPLAY set to a running X server?).";

ZeqStandaloneApp::ZeqStandaloneApp()
    : appProperties (AppSettings::forThisUser())
{
}

ZeqStandaloneApp::~ZeqStandaloneApp()
{
    deviceWatcher.reset();
    mainWindow.reset();
}

const juce::String ZeqStandaloneApp::getApplicationName()
{
    return "Zeq Quellor";
}

const juce::String ZeqStandaloneApp::getApplicationVersion()
{
    return "0.5.0";
}

bool ZeqStandaloneApp::moreThanOneInstanceAllowed()
{
    return true;
}

void ZeqStandaloneApp::initialise (const juce::String&)
{
    // No display: say so and stop (the framework would try ":0", someone else's display).
    const auto* displayName = std::getenv ("DISPLAY");
    if (displayName == nullptr || *displayName == '\0' || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << noDisplayMessage << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    // First, so that a signal during the device start-up still quits in order.
    quitSignals = std::make_unique<QuitSignalWatcher> ([this] { systemRequestedQuit(); });

    spanishtranslations::install();

    auto holder = std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false, juce::String(), nullptr,
                                                                  juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
    mainWindow = std::make_unique<ZeqStandaloneWindow> (getApplicationName(), std::move (holder));
    mainWindow->setVisible (true);

    // The framework leaves a device that stopped under the program (a JACK server gone)
    // silent for good; this one says so and opens the stored set-up again when it can.
    if (auto* holderInUse = mainWindow->getPluginHolder())
        deviceWatcher = std::make_unique<AudioDeviceWatcher> (holderInUse->deviceManager, holderInUse->getNumInputChannels(),
                                                              holderInUse->getNumOutputChannels());
}

void ZeqStandaloneApp::shutdown()
{
    // The window stores its position and the holder, deleted with it, the device set-up.
    deviceWatcher.reset();
    mainWindow.reset();
    appProperties.saveIfNeeded();
}

void ZeqStandaloneApp::anotherInstanceStarted (const juce::String&)
{
}

void ZeqStandaloneApp::systemRequestedQuit()
{
    systemquit::Actions actions;
    actions.storeState = [this]
    {
        if (mainWindow != nullptr)
            if (auto* holder = mainWindow->getPluginHolder())
                holder->savePluginState();
    };
    actions.retryAfter = [] (int delayMs)
    {
        juce::Timer::callAfterDelay (delayMs, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    };
    actions.quit = [] { quit(); };

    systemquit::runStep (*juce::ModalComponentManager::getInstance(), actions);
}

juce::JUCEApplicationBase* createZeqApplication()
{
    return new ZeqStandaloneApp();
}

// The framework's standalone entry point creates the application through this.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return createZeqApplication();
}
