#include "ZeqStandaloneWindow.h"

#include "StateFile.h"

#include "ui/Palette.h"
#include "ui/WindowPlacement.h"

namespace
{
constexpr int optionsButtonX = 8;
constexpr int optionsButtonY = 4;
constexpr int optionsButtonWidth = 92;
} // namespace

ZeqStandaloneWindow::ZeqStandaloneWindow (const juce::String& title, std::unique_ptr<juce::StandalonePluginHolder> holder)
    : juce::StandaloneFilterWindow (title, Palette::background, std::move (holder))
{
    // The title bar and the options button take the program's style; the editor inherits it.
    setLookAndFeel (&sharedLookAndFeel.get());

    if (auto* button = findOptionsButton())
        button->setButtonText ("Opciones");

    // The framework mutes the input against feedback; this program is the cure for it.
    if (auto* holderInUse = getPluginHolder())
        holderInUse->getMuteInputValue().setValue (false);

    resized();
}

ZeqStandaloneWindow::~ZeqStandaloneWindow()
{
    settingsWindow.reset();
    setLookAndFeel (nullptr);
}

void ZeqStandaloneWindow::resized()
{
    juce::StandaloneFilterWindow::resized();

    if (auto* button = findOptionsButton())
        button->setBounds (optionsButtonX, optionsButtonY, optionsButtonWidth, getTitleBarHeight() - 8);

    // The editor's zoom grows the window from its top-left corner: at 150 % it can run
    // past the right and bottom edges of the screen.
    const bool grew = getWidth() > lastSize.x || getHeight() > lastSize.y;
    lastSize = { getWidth(), getHeight() };
    if (grew && isOnDesktop())
        WindowPlacement::keepGrownWindowOnScreen (*this);
}

juce::TextButton* ZeqStandaloneWindow::findOptionsButton() const
{
    // The title bar's buttons and the content are no text buttons.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            return button;
    return nullptr;
}

juce::PopupMenu ZeqStandaloneWindow::buildOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (audioSettingsItem, juce::String::fromUTF8 ("Audio y MIDI\xe2\x80\xa6"));
    menu.addSeparator();
    menu.addItem (saveStateItem, juce::String::fromUTF8 ("Guardar estado\xe2\x80\xa6"));
    menu.addItem (loadStateItem, juce::String::fromUTF8 ("Cargar estado\xe2\x80\xa6"));
    menu.addSeparator();
    menu.addItem (resetItem, "Restablecer valores");
    return menu;
}

void ZeqStandaloneWindow::buttonClicked (juce::Button*)
{
    auto menu = buildOptionsMenu();
    menu.setLookAndFeel (&sharedLookAndFeel.get());

    juce::Component::SafePointer<ZeqStandaloneWindow> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (findOptionsButton()),
                        [safeThis] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleMenu (result);
                        });
}

void ZeqStandaloneWindow::handleMenu (int result)
{
    auto* holder = getPluginHolder();
    if (holder == nullptr)
        return;

    switch (result)
    {
        case audioSettingsItem:
            if (settingsWindow != nullptr)
                settingsWindow->toFront (true);
            else
                settingsWindow = std::make_unique<AudioSettingsWindow> (
                    holder->deviceManager, this, deleteWindowLater (*this, &ZeqStandaloneWindow::settingsWindow));
            break;
        case saveStateItem: askForStateFile (*holder, true); break;
        case loadStateItem: askForStateFile (*holder, false); break;
        case resetItem: resetToDefaultState(); break;
        default: break;
    }
}

juce::File ZeqStandaloneWindow::stateDialogStartFolder()
{
    // The framework opens its state dialogs at the documents folder when no state file
    // was chosen before. Where that folder does not exist, its dialogs take the missing
    // folder for a file name: saving writes the state into a file called "Documents".
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void ZeqStandaloneWindow::askForStateFile (juce::StandalonePluginHolder& holder, bool save)
{
    // The holder starts its dialog at the stored "lastStateFile"; while none is stored,
    // the start folder is lent to it for the opening of the dialog only.
    auto* settings = holder.settings.get();
    const auto startFolder = stateDialogStartFolder().getFullPathName();
    const bool lendStart = settings != nullptr && settings->getValue ("lastStateFile").isEmpty();
    if (lendStart)
        settings->setValue ("lastStateFile", startFolder);

    if (save)
        holder.askUserToSaveState ({});
    else
        askUserToLoadState (holder);

    if (lendStart && settings->getValue ("lastStateFile") == startFolder)
        settings->removeValue ("lastStateFile");
}

void ZeqStandaloneWindow::askUserToLoadState (juce::StandalonePluginHolder& holder)
{
    // The framework's dialog, start and remembered file, with a load of the program's
    // own: the framework's reads any file whole and says nothing when the processor
    // refuses it. The holder owns the chooser, so the callback never outlives it.
    holder.stateFileChooser = std::make_unique<juce::FileChooser> (TRANS ("Load a saved state"), holder.getLastFile(),
                                                                   juce::String());
    holder.stateFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                          [&holder] (const juce::FileChooser& chooser)
                                          {
                                              if (chooser.getResult() == juce::File())
                                                  return;
                                              holder.setLastFile (chooser);
                                              loadStateFile (holder, chooser.getResult());
                                          });
}

void ZeqStandaloneWindow::loadStateFile (juce::StandalonePluginHolder& holder, const juce::File& file)
{
    juce::MemoryBlock blob;
    const auto verdict = statefile::read (file, blob);
    if (verdict == statefile::Verdict::state)
    {
        if (holder.processor != nullptr)
            holder.processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        return;
    }

    // The state stays as it was; the box is the framework's kind, with its button
    // translated like the framework's own.
    const auto message = verdict == statefile::Verdict::unreadable ? TRANS ("Couldn't read from the specified file!")
                                                                    : juce::String (statefile::notAStateMessage);
    holder.messageBox = juce::AlertWindow::showScopedAsync (
        juce::MessageBoxOptions::makeOptionsOk (juce::AlertWindow::WarningIcon, TRANS ("Error whilst loading"), message),
        nullptr);
}
