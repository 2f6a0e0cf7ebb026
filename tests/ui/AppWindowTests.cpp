/*
 * Tests the standalone app's windows with a fake device type, so no sound card is needed. The
 * audio settings window is checked for its Spanish captions, size, placement, two-channel limit
 * and close behaviour. A fixture wraps a StandalonePluginHolder around a properties file in a
 * temporary folder. With it, the tests exercise the options menu, reset, and the save and load
 * state dialogs. Helpers walk component trees or the desktop's windows to find labels, buttons,
 * file browsers and alert boxes by name or title. Tests run the message loop after each action
 * whose result they check, such as opening a menu or dialog or a deferred deletion.
 */
#include "app/AudioSettingsWindow.h"
#include "app/SpanishTranslations.h"
#include "app/StateFile.h"
#include "app/ZeqStandaloneWindow.h"
#include "engine/ZeqDefeedbackProcessor.h"
#include "ui/HelpPanel.h"
#include "ui/Palette.h"
#include "ui/ZeqLookAndFeel.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace
{
// A device type of the test's own, so the window tests need no sound card: four inputs
// and four outputs, so that the two-channel limit shows.
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& name, const juce::String& type) : juce::AudioIODevice (name, type) {}
    // Closing in the destructor stops any attached callback, so that callback receives
    // audioDeviceStopped before the device is gone.
    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2", "Out 3", "Out 4" }; }
    juce::StringArray getInputChannelNames() override { return { "In 1", "In 2", "In 3", "In 4" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int size) override
    {
        inputs = ins;
        outputs = outs;
        // A non-positive rate or size from the caller falls back to the defaults. For example,
        // open with 0.0 and 0 runs the device at 48000 Hz with 256 samples.
        sampleRate = rate > 0.0 ? rate : 48000.0;
        bufferSize = size > 0 ? size : 256;
        opened = true;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        callback = newCallback;
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
    }
    void stop() override
    {
        // Clearing the pointer before notifying means the old callback is told exactly once, even
        // if stop is reached again from inside audioDeviceStopped.
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }
    // The device counts as playing exactly while a callback is attached.
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger inputs, outputs;
    double sampleRate = 48000.0;
    int bufferSize = 256;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

// Offers one device named "Fake". The separate flag decides whether the selector shows separate
// output and input boxes or a single device box, as the label test below expects.
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (const juce::String& name, bool separateInputsAndOutputs)
        : juce::AudioIODeviceType (name), separate (separateInputsAndOutputs) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Fake" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // There is only one device name, so any non-null device has index 0.
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return separate; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        // The device takes the output name when one is given, otherwise the input name.
        return new FakeDevice (output.isNotEmpty() ? output : input, getTypeName());
    }

private:
    bool separate;
};

/** Opens the fake device on two inputs and two outputs, as the program asks for; a
    second type makes the selector offer a choice of types. */
void openFakeDevice (juce::AudioDeviceManager& manager, bool separateInputsAndOutputs)
{
    // The second type, "Otra", only exists so that the selector has a choice of types to show.
    manager.addAudioDeviceType (std::make_unique<FakeDeviceType> ("Prueba", separateInputsAndOutputs));
    manager.addAudioDeviceType (std::make_unique<FakeDeviceType> ("Otra", true));
    // The type is chosen before initialise, so the device that initialise opens comes from
    // "Prueba". Initialise then requests two inputs and two outputs, with no saved state.
    manager.setCurrentAudioDeviceType ("Prueba", true);
    manager.initialise (2, 2, nullptr, false);
}

// Same scope as in the translations tests. Null mappings on exit leave later tests in English.
struct ScopedSpanish
{
    ScopedSpanish() { spanishtranslations::install(); }
    ~ScopedSpanish() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

// Walks depth-first from the root, including the root itself, and collects each component of the
// requested type in pre-order.
template <typename ComponentType>
std::vector<ComponentType*> findAll (juce::Component& root)
{
    std::vector<ComponentType*> found;
    // A std::function is used so the lambda can call itself recursively.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* match = dynamic_cast<ComponentType*> (&c))
            found.push_back (match);
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (root);
    return found;
}

/** The captions: visible labels, leaving out the ones that show a combo box's choice. */
std::set<juce::String> captions (juce::Component& root)
{
    std::set<juce::String> texts;
    for (auto* label : findAll<juce::Label> (root))
        if (label->isVisible() && dynamic_cast<juce::ComboBox*> (label->getParentComponent()) == nullptr)
            texts.insert (label->getText());
    return texts;
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Counts visible top-level desktop windows by name. The tests use this to spot duplicate windows
// and dialogs that are still open.
int windowsTitled (const juce::String& title)
{
    int count = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->getName() == title && c->isVisible())
            ++count;
    return count;
}
} // namespace

//==============================================================================
class AudioSettingsLabels : public ::testing::TestWithParam<bool>
{
};

TEST_P (AudioSettingsLabels, AreSpanishWithNoMidiAndNoAdvancedButton)
{
    // True gives the type with separate inputs and outputs; false gives a single device box.
    const bool separateInputsAndOutputs = GetParam();
    const ScopedSpanish spanish;
    juce::AudioDeviceManager manager;
    openFakeDevice (manager, separateInputsAndOutputs);
    // The window gets no anchor and a close callback that does nothing; only the labels and
    // buttons matter here.
    AudioSettingsWindow window (manager, nullptr, [] {});

    std::set<juce::String> expected { utf8 ("Tipo de driver:"), utf8 ("Canales de salida:"), utf8 ("Canales de entrada:"),
                                      utf8 ("Frecuencia de muestreo:"), utf8 ("Tama\xc3\xb1o de buffer:") };
    // With separate inputs and outputs the selector captions an output box and an input box;
    // otherwise it captions a single device box.
    if (separateInputsAndOutputs)
        expected.insert ({ "Salida:", "Entrada:" });
    else
        expected.insert ("Dispositivo:");
    EXPECT_EQ (captions (window), expected);

    juce::StringArray buttons;
    for (auto* button : findAll<juce::TextButton> (window))
        if (button->isVisible())
            buttons.add (button->getButtonText());
    EXPECT_TRUE (buttons.contains ("Probar")) << buttons.joinIntoString (", ");
    EXPECT_FALSE (buttons.contains (utf8 ("Opciones avanzadas\xe2\x80\xa6"))) << "sample rate and buffer size show directly";
}

// The name generator gives each instance a readable suffix instead of a number.
INSTANTIATE_TEST_SUITE_P (AppWindows, AudioSettingsLabels, ::testing::Values (true, false),
                          [] (const auto& info) { return info.param ? "SeparateInputAndOutput" : "OneDevice"; });

TEST (AudioSettingsWindow, ASmallFixedWindowWithOnlyACloseButtonInTheSharedStyle)
{
    const ScopedSpanish spanish;
    juce::AudioDeviceManager manager;
    openFakeDevice (manager, true);

    // The anchor stands in for the main window. Its bounds (300, 200, 400, 300) put its centre at
    // (500, 350). The window's centre x must equal 500, and its centre y must be within 1 pixel of
    // 350.
    juce::Component anchor;
    anchor.setBounds (300, 200, 400, 300);
    anchor.addToDesktop (0);
    AudioSettingsWindow window (manager, &anchor, [] {});

    EXPECT_EQ (window.getName(), "Audio y MIDI");
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_TRUE (window.isVisible());
    EXPECT_FALSE (window.isUsingNativeTitleBar());
    EXPECT_FALSE (window.isResizable());
    EXPECT_NE (window.getCloseButton(), nullptr);
    EXPECT_EQ (window.getMinimiseButton(), nullptr);
    EXPECT_EQ (window.getMaximiseButton(), nullptr);
    EXPECT_NE (dynamic_cast<ZeqLookAndFeel*> (&window.getLookAndFeel()), nullptr);

    auto* selector = dynamic_cast<juce::AudioDeviceSelectorComponent*> (window.getContentComponent());
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getWidth(), AudioSettingsWindow::contentWidth);
    EXPECT_EQ (window.getBounds().getCentre().getX(), anchor.getScreenBounds().getCentre().getX());
    EXPECT_NEAR (window.getBounds().getCentre().getY(), anchor.getScreenBounds().getCentre().getY(), 1);

    const auto image = uitest::render (window);
    uitest::saveScreenshot (image, "app_audio_settings_window");
    // A pixel near the top-left corner must be the palette background darkened by 0.35, which
    // shows the shared look-and-feel drew the frame.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 4, 4), Palette::background.darker (0.35f)));
    // Taking the anchor off the desktop here ends the peer the test gave it.
    anchor.removeFromDesktop();
}

TEST (AudioSettingsWindow, StaysOnScreenBesideAWindowAtTheEdgeAndCentresOnTheScreenWithoutOne)
{
    juce::AudioDeviceManager manager;
    openFakeDevice (manager, true);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    juce::Component anchor;
    // The anchor sits mostly beyond the bottom-right of the primary display's user area, so
    // centring on it would push the window off screen.
    anchor.setBounds (screen.getRight() - 100, screen.getBottom() - 80, 400, 300);
    anchor.addToDesktop (0);
    {
        AudioSettingsWindow window (manager, &anchor, [] {});
        EXPECT_TRUE (screen.contains (window.getBounds())) << window.getBounds().toString();
    }
    anchor.removeFromDesktop();

    // With no anchor, the window centres on the screen within a pixel.
    AudioSettingsWindow window (manager, nullptr, [] {});
    EXPECT_NEAR (window.getBounds().getCentreX(), screen.getCentreX(), 1);
    EXPECT_NEAR (window.getBounds().getCentreY(), screen.getCentreY(), 1);
}

TEST (AudioSettingsWindow, OffersTwoChannelsEachWayAsOneStereoPair)
{
    juce::AudioDeviceManager manager;
    openFakeDevice (manager, true);
    AudioSettingsWindow window (manager, nullptr, [] {});

    juce::ListBox* outputs = nullptr;
    for (auto* label : findAll<juce::Label> (window))
        if (label->getText() == "Active output channels:")   // English: no table installed here
            outputs = dynamic_cast<juce::ListBox*> (label->getAttachedComponent());
    ASSERT_NE (outputs, nullptr);
    // The fake device has four outputs, which the two-channel limit lists as two stereo rows.
    // Initialise asked for two outputs, so channels 0 and 1 are active, giving 0b0011.
    ASSERT_EQ (outputs->getListBoxModel()->getNumRows(), 2) << "four outputs as two pairs";
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels.toInteger(), 0b0011);

    // Choosing the second pair gives up the first: never more than two channels.
    outputs->getListBoxModel()->returnKeyPressed (1);
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels.toInteger(), 0b1100);
}

TEST (AudioSettingsWindow, TheCloseButtonOnlyTellsTheOwner)
{
    juce::AudioDeviceManager manager;
    openFakeDevice (manager, true);
    int closes = 0;
    AudioSettingsWindow window (manager, nullptr, [&] { ++closes; });

    // Each press calls the owner's callback. Running the message loop afterwards shows that
    // nothing deferred hides or deletes the window either.
    window.closeButtonPressed();
    window.closeButtonPressed();
    uitest::runMessageLoop (30);
    EXPECT_EQ (closes, 2);
    EXPECT_TRUE (window.isVisible()) << "the window neither hides nor deletes itself";
}

//==============================================================================
namespace
{
class MainWindowTest : public ::testing::Test
{
protected:
    // Each test starts with a fresh settings file in its own temporary folder, and a main window
    // that is visible and settled.
    void SetUp() override
    {
        folder.createDirectory();
        juce::PropertiesFile::Options options;
        // A negative delay stops the properties file from saving on its own timer, so its contents
        // change only through the code under test.
        options.millisecondsBeforeSaving = -1;
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("test.settings"), options);

        // Passing false for ownership keeps the settings owned by the fixture, which releases them
        // only after the window and holder are gone. The holder gets no preferred device, no
        // setup, no channel list and does not open MIDI devices on its own.
        auto holder = std::make_unique<juce::StandalonePluginHolder> (settings.get(), false, juce::String(), nullptr,
                                                                      juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
        window = std::make_unique<ZeqStandaloneWindow> ("Zeq Quellor", std::move (holder));
        window->setVisible (true);
        uitest::runMessageLoop (50);
    }

    void TearDown() override
    {
        // The window, which owns the holder that writes to the settings, goes first. The settings
        // come next, and the folder last.
        window.reset();
        settings.reset();
        folder.deleteRecursively();
    }

    juce::StandalonePluginHolder& holder() { return *window->getPluginHolder(); }

    // createTempFile only gives a unique path; SetUp turns it into a directory.
    juce::File folder = juce::File::createTempFile ("zeq_window_test");
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<ZeqStandaloneWindow> window;
};
} // namespace

TEST_F (MainWindowTest, TitleBarHoldsOpcionesAtItsLeftEndAndTheLiveInputIsOn)
{
    EXPECT_EQ (window->getName(), "Zeq Quellor");
    EXPECT_NE (dynamic_cast<ZeqLookAndFeel*> (&window->getLookAndFeel()), nullptr);
    // The holder's mute-input value must be off, so live input reaches the processor.
    EXPECT_FALSE (static_cast<bool> (holder().getMuteInputValue().getValue())) << "the input reaches the processor";

    auto* button = window->findOptionsButton();
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getButtonText(), "Opciones");
    EXPECT_EQ (window->getTitleBarHeight(), 26);
    // The title bar is 26 high and the button 18, so 4 pixels above and 4 below centre it (4 + 18
    // + 4 = 26).
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (8, 4, 92, 18));

    // Laid out again after a resize, not only once.
    window->setSize (window->getWidth() + 10, window->getHeight());
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (8, 4, 92, 18));

    const auto image = uitest::render (*window);
    uitest::saveScreenshot (image, "app_main_window_render");
    // At y = 13, halfway down the 26-pixel title bar, the colour must be the darkened palette
    // background.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 4, 13), Palette::background.darker (0.35f)));
}

TEST_F (MainWindowTest, TheMenuHoldsItsFourItemsAndDropsFromTheButton)
{
    struct Item
    {
        int id;
        const char* text;
    };
    // Item ids 1 to 4 carry actions; id 0 marks the two separators, which have no text.
    const Item expected[] = { { 1, "Audio y MIDI\xe2\x80\xa6" }, { 0, "" }, { 2, "Guardar estado\xe2\x80\xa6" },
                              { 3, "Cargar estado\xe2\x80\xa6" }, { 0, "" }, { 4, "Restablecer valores" } };
    const auto menu = ZeqStandaloneWindow::buildOptionsMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    for (const auto& e : expected)
    {
        ASSERT_TRUE (items.next());
        const auto& item = items.getItem();
        EXPECT_EQ (item.itemID, e.id);
        EXPECT_EQ (item.isSeparator, e.id == 0);
        EXPECT_EQ (item.text, utf8 (e.text));
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
    }
    EXPECT_FALSE (items.next());

    // The help's desktop tip leads the user through this button and the menu's first
    // item, so renaming either one must change the tip too.
    const auto& tips = helpSections()[5];
    ASSERT_EQ (tips.buttonText, "Consejos");
    juce::PopupMenu::MenuItemIterator firstItem (menu);
    ASSERT_TRUE (firstItem.next());
    // Builds a path such as the button text, then " > ", then the first item's text, which the tip
    // must quote word for word.
    const auto path = window->findOptionsButton()->getButtonText() + " > " + firstItem.getItem().text;
    EXPECT_TRUE (tips.body.contains ("App de escritorio: en " + path + " eliges"))
        << "the tip does not name \"" << path << "\":\n" << tips.body;

    auto* processorBefore = holder().processor.get();
    auto* button = window->findOptionsButton();
    button->triggerClick();
    uitest::runMessageLoop (100);

    juce::Component* menuWindow = nullptr;
    // The popup is found by its component name "menu"; if there are several, the last one found is
    // used.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->getName() == "menu")
            menuWindow = c;
    ASSERT_NE (menuWindow, nullptr) << "the menu did not open";
    EXPECT_NEAR (menuWindow->getScreenY(), button->getScreenBounds().getBottom(), 4) << "drops from the button";
    EXPECT_NEAR (menuWindow->getScreenX(), button->getScreenX(), 4);
    EXPECT_NE (dynamic_cast<ZeqLookAndFeel*> (&menuWindow->getLookAndFeel()), nullptr);

    // Dismissed without a choice: nothing happens.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    uitest::runMessageLoop (100);
    // No settings window, the same processor and no modal component together show that dismissing
    // the menu ran no item.
    EXPECT_EQ (window->getSettingsWindow(), nullptr);
    EXPECT_EQ (holder().processor.get(), processorBefore);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (MainWindowTest, AudioSettingsOpenOnceAndGoAMessageAfterTheirCloseButton)
{
    openFakeDevice (holder().deviceManager, true);

    // The fake device is set up first, so the selector in the settings window has a device to
    // show.
    window->handleMenu (ZeqStandaloneWindow::audioSettingsItem);
    auto* first = window->getSettingsWindow();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (&first->getContentComponent()->getLookAndFeel(), &window->getLookAndFeel()) << "one shared look-and-feel";

    window->handleMenu (ZeqStandaloneWindow::audioSettingsItem);
    EXPECT_EQ (window->getSettingsWindow(), first) << "a second choice brings the same window forward";
    EXPECT_EQ (windowsTitled ("Audio y MIDI"), 1);

    // Closed twice before the deletion arrives: deleted once, never inside its own call.
    first->closeButtonPressed();
    first->closeButtonPressed();
    EXPECT_EQ (window->getSettingsWindow(), first);
    uitest::runMessageLoop (50);
    EXPECT_EQ (window->getSettingsWindow(), nullptr);
    EXPECT_EQ (windowsTitled ("Audio y MIDI"), 0);

    window->handleMenu (ZeqStandaloneWindow::audioSettingsItem);
    EXPECT_NE (window->getSettingsWindow(), nullptr) << "opens again after closing";
}

TEST_F (MainWindowTest, QuittingWithTheSettingsWindowOpenDeletesIt)
{
    window->handleMenu (ZeqStandaloneWindow::audioSettingsItem);
    // The SafePointer turns null when its target is deleted, which shows that destroying the main
    // window also destroys the settings window.
    juce::Component::SafePointer<AudioSettingsWindow> settingsWindow (window->getSettingsWindow());
    ASSERT_NE (settingsWindow, nullptr);
    window.reset();
    EXPECT_EQ (settingsWindow, nullptr);
}

TEST_F (MainWindowTest, ResetReturnsToTheDefaultsOnTheSameRunningDevice)
{
    openFakeDevice (holder().deviceManager, true);
    auto* device = holder().deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (device->isPlaying());

    auto* processor = dynamic_cast<ZeqDefeedbackProcessor*> (holder().processor.get());
    ASSERT_NE (processor, nullptr);
    auto* strength = processor->parameters.getParameter ("strength");
    // convertTo0to1 maps 20 in the parameter's own range to the normalised value that
    // setValueNotifyingHost takes.
    strength->setValueNotifyingHost (strength->convertTo0to1 (20.0f));
    processor->uiZoom.store (1.5f);
    // Saving writes the changed state under "filterState", so the reset below can be seen to
    // remove it.
    holder().savePluginState();
    ASSERT_TRUE (settings->containsKey ("filterState"));

    window->handleMenu (ZeqStandaloneWindow::resetItem);

    auto* fresh = dynamic_cast<ZeqDefeedbackProcessor*> (holder().processor.get());
    ASSERT_NE (fresh, nullptr);
    auto* freshStrength = fresh->parameters.getParameter ("strength");
    // The fresh processor is back at the default strength of 60 and zoom 1.0. The device object is
    // unchanged and still running, and the new processor was prepared at that device's rate.
    EXPECT_FLOAT_EQ (freshStrength->convertFrom0to1 (freshStrength->getValue()), 60.0f);
    EXPECT_FLOAT_EQ (fresh->uiZoom.load(), 1.0f);
    EXPECT_FALSE (settings->containsKey ("filterState")) << "until the next quit stores it again";
    EXPECT_EQ (holder().deviceManager.getCurrentAudioDevice(), device);
    EXPECT_TRUE (device->isPlaying());
    EXPECT_DOUBLE_EQ (fresh->getSampleRate(), device->getCurrentSampleRate()) << "the new processor was prepared";
    EXPECT_NE (window->getContentComponent(), nullptr) << "a new editor";
}

TEST_F (MainWindowTest, SaveAndLoadOpenTheFrameworksDialogsWithTheirEnglishTitles)
{
    struct Case
    {
        int item;
        const char* title;
    };
    // The dialogs keep the framework's English titles, because the table has no entry for them.
    for (const auto& c : { Case { ZeqStandaloneWindow::saveStateItem, "Save current state" },
                           Case { ZeqStandaloneWindow::loadStateItem, "Load a saved state" } })
    {
        window->handleMenu (c.item);
        uitest::runMessageLoop (100);
        EXPECT_EQ (windowsTitled (c.title), 1) << c.title;

        // Cancelled: nothing is written or read.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        uitest::runMessageLoop (100);
        EXPECT_EQ (windowsTitled (c.title), 0) << c.title;
        EXPECT_FALSE (settings->containsKey ("lastStateFile")) << c.title;
    }
}

namespace
{
/** Sets an environment variable for one scope. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name, const juce::String& value) : name (name)
    {
        // getenv's pointer can be invalidated by a later setenv, so the old value is copied into a
        // std::string.
        if (const auto* old = std::getenv (name))
            previous = old;
        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironment()
    {
        // The variable is put back if it existed before, and removed otherwise.
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    // Copying is deleted so the restore runs once per set.
    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* name;
    std::optional<std::string> previous;
};

/** The file browser inside the visible window with this title, or null. */
juce::FileBrowserComponent* fileBrowserTitled (const juce::String& title)
{
    // Only direct children of the dialog's content component are searched.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->getName() == title && c->isVisible())
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (c))
                for (auto* child : box->getContentComponent()->getChildren())
                    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (child))
                        return browser;
    return nullptr;
}

/** The browser's file name box (its only direct text editor child). */
juce::String fileNameShown (juce::FileBrowserComponent& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            return editor->getText();
    // A missing box yields non-empty text, so the emptiness check below fails instead of passing.
    return "(no file name box)";
}
} // namespace

// In a home without a documents folder the framework's dialogs took the missing folder
// for a file called "Documents", and saving wrote the state into it. They open in the
// home folder with no name filled in; with a documents folder, there.
TEST_F (MainWindowTest, StateDialogsOpenInTheHomeFolderWhenThereIsNoDocumentsFolder)
{
    const auto home = folder.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    // HOME and XDG_CONFIG_HOME both point into the temporary home, so the real user's folders play
    // no part.
    const ScopedEnvironment homeVariable ("HOME", home.getFullPathName());
    const ScopedEnvironment configVariable ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName());

    struct Case
    {
        int item;
        const char* title;
        bool withDocuments;
    };
    for (const auto& c : { Case { ZeqStandaloneWindow::saveStateItem, "Save current state", false },
                           Case { ZeqStandaloneWindow::loadStateItem, "Load a saved state", false },
                           Case { ZeqStandaloneWindow::saveStateItem, "Save current state", true } })
    {
        // The cases run in order. The third creates Documents, so the first two see a home that
        // has none.
        const auto documents = home.getChildFile ("Documents");
        if (c.withDocuments)
        {
            ASSERT_TRUE (documents.createDirectory());
        }
        const auto expectedFolder = c.withDocuments ? documents : home;
        EXPECT_EQ (ZeqStandaloneWindow::stateDialogStartFolder(), expectedFolder);

        window->handleMenu (c.item);
        uitest::runMessageLoop (100);
        auto* browser = fileBrowserTitled (c.title);
        ASSERT_NE (browser, nullptr) << c.title;
        EXPECT_EQ (browser->getRoot(), expectedFolder) << c.title;
        EXPECT_TRUE (fileNameShown (*browser).isEmpty())
            << c.title << (c.withDocuments ? ", with documents" : "") << ": shows " << fileNameShown (*browser);

        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        uitest::runMessageLoop (100);
        EXPECT_EQ (windowsTitled (c.title), 0) << c.title;
        // The start folder is only handed to the dialog, so cancelling stores no "lastStateFile".
        EXPECT_FALSE (settings->containsKey ("lastStateFile")) << "the lent start is not kept: " << c.title;
        // No file named Documents may appear, which is what happens if the missing folder is taken
        // for a file.
        EXPECT_FALSE (documents.existsAsFile()) << c.title;
    }

    // A state file chosen before still decides where the dialog opens.
    const auto chosen = home.getChildFile ("mi-estado");
    // With a chosen file already stored, the save dialog must show its name. Cancelling must leave
    // the stored path as it was.
    settings->setValue ("lastStateFile", chosen.getFullPathName());
    window->handleMenu (ZeqStandaloneWindow::saveStateItem);
    uitest::runMessageLoop (100);
    auto* browser = fileBrowserTitled ("Save current state");
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (fileNameShown (*browser), juce::String ("mi-estado"));
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    uitest::runMessageLoop (100);
    EXPECT_EQ (settings->getValue ("lastStateFile"), chosen.getFullPathName());
}

namespace
{
/** The visible alert box with this title, or null. */
juce::AlertWindow* alertTitled (const juce::String& title)
{
    // Only top-level alert windows are matched, and only while they are visible.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i));
            box != nullptr && box->getName() == title && box->isVisible())
            return box;
    return nullptr;
}

// States are compared as whole binary blobs, so any difference in the written state counts as a
// change.
juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}
} // namespace

// What "Cargar estado…" does with the chosen file: a state is taken; a file that is no
// state leaves the state as it was and says so in a box of the framework's kind; a file
// that cannot be read keeps the framework's own words.
TEST_F (MainWindowTest, AFileThatIsNoStateIsRefusedWithABoxAndChangesNothing)
{
    // The table is installed so the alert's single button reads "Aceptar".
    const ScopedSpanish spanish;
    auto* ours = dynamic_cast<ZeqDefeedbackProcessor*> (holder().processor.get());
    ASSERT_NE (ours, nullptr);
    auto& processor = *ours;
    auto* strength = processor.parameters.getParameter ("strength");

    const auto before = stateOf (processor);
    const auto stateFile = folder.getChildFile ("strength-80");
    {
        // A separate processor writes a state with a strength of 80, so taking that state is
        // visible in the test processor's parameter.
        ZeqDefeedbackProcessor source;
        auto* sourceStrength = source.parameters.getParameter ("strength");
        sourceStrength->setValueNotifyingHost (sourceStrength->convertTo0to1 (80.0f));
        const auto blob = stateOf (source);
        ASSERT_TRUE (stateFile.replaceWithData (blob.getData(), blob.getSize()));
    }
    const auto empty = folder.getChildFile ("empty");
    ASSERT_TRUE (empty.create());
    const auto foreign = folder.getChildFile ("foreign.xml");
    ASSERT_TRUE (foreign.replaceWithText ("<?xml version=\"1.0\"?>\n<PARAMS stateVersion=\"1\"/>\n"));

    struct Case
    {
        juce::File file;
        const char* message;   // null: no box
    };
    // The valid state comes last, because every refused case before it compares against the
    // untouched state "before".
    const Case cases[] = {
        { empty, statefile::notAStateMessage },
        { foreign, statefile::notAStateMessage },
        { folder.getChildFile ("missing"), "Couldn't read from the specified file!" },
        { stateFile, nullptr },
    };
    bool shotTaken = false;
    for (const auto& c : cases)
    {
        const auto name = c.file.getFileName();
        ZeqStandaloneWindow::loadStateFile (holder(), c.file);
        uitest::runMessageLoop (100);

        auto* box = alertTitled ("Error whilst loading");
        if (c.message == nullptr)
        {
            EXPECT_EQ (box, nullptr) << name;
            continue;
        }
        ASSERT_NE (box, nullptr) << name;
        // The box's description is its title and message, as it gives them to a screen reader.
        EXPECT_EQ (box->getDescription(), juce::String ("Error whilst loading. ") + c.message) << name;
        ASSERT_EQ (box->getNumButtons(), 1) << name;
        EXPECT_EQ (box->getButton (0)->getButtonText(), "Aceptar") << name;
        // std::exchange sets the flag and returns its old value, so only the first box is saved as
        // a screenshot.
        if (! std::exchange (shotTaken, true))
            uitest::saveScreenshot (uitest::render (*box), "app_load_state_refused_box");

        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        uitest::runMessageLoop (100);
        EXPECT_EQ (alertTitled ("Error whilst loading"), nullptr) << name;
        EXPECT_EQ (stateOf (processor), before) << name << ": the state is as it was";
    }
    // Only the last case may change the processor, so its strength must now be 80.
    EXPECT_FLOAT_EQ (strength->convertFrom0to1 (strength->getValue()), 80.0f) << "the state file was taken";
}
