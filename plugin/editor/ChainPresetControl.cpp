/*
 * Shows the current chain preset's name on a button and offers a menu to pick, save and load
 * presets. Building the menu fills menuFiles, and an item's number is its place in that list,
 * which applyMenuChoice turns back into a file. Whatever the route, loading ends in loadFile and
 * saving in saveToFile; these hand the file to the processor, then refresh the button or report
 * the failure through onNotice. The menu, the choosers and the name dialog answer later, so their
 * answers hold a weak reference and do nothing once this control is gone.
 */
#include "ChainPresetControl.h"

#include "CustomLookAndFeel.h"
#include "plugin/common/UiText.h"
#include "plugin/presets/ChainPresetFile.h"
#include "plugin/processor/VintaroAudioProcessor.h"

using UiText::str;

ChainPresetControl::ChainPresetControl (VintaroAudioProcessor& p, CustomLookAndFeel& laf)
    : processor (p), lookAndFeel (laf)
{
    addAndMakeVisible (button);
    button.addListener (this);
    button.setTooltip (str (UiText::presetButtonTip));
    button.setLookAndFeel (&lookAndFeel);
    lookAndFeel.registerAnimated (&button);
    // Gives the button its text before the editor's first tick.
    refresh();
}

ChainPresetControl::~ChainPresetControl()
{
    // The dialog goes first, while the library its name check asks and the look-and-feel of its
    // buttons are still there.
    nameDialog.reset();
    lookAndFeel.unregisterAnimated (&button);
    button.setLookAndFeel (nullptr);
}

// A changed preset "Lead" shows as "Lead *". Without a name the general text appears, with no star
// even when modified is true.
juce::String ChainPresetControl::buttonText (const juce::String& presetName, bool modified)
{
    if (presetName.isEmpty())
        return str (UiText::presetButton);
    return presetName + (modified ? " *" : "");
}

void ChainPresetControl::refresh()
{
    // Every tick of the editor: the text is made only when something changed.
    const auto name = processor.getChainPresetName();
    const bool modified = processor.isChainPresetModified();
    // shownOnce lets the first call through even when an empty name equals the initial shownName;
    // otherwise the button could stay blank.
    if (shownOnce && name == shownName && modified == shownModified)
        return;
    shownOnce = true;
    shownName = name;
    shownModified = modified;
    button.setButtonText (buttonText (name, modified));
}

void ChainPresetControl::resized()
{
    button.setBounds (getLocalBounds());
}

void ChainPresetControl::buttonClicked (juce::Button*)
{
    showMenu();
}

//============================================================================== menu
void ChainPresetControl::addFolder (juce::PopupMenu& menu, const ChainPresetLibrary::Folder& folder, const juce::String& current)
{
    // Subfolders come before the folder's own presets. The recursion appends to the same
    // menuFiles, so numbers stay unique across all submenus.
    for (const auto& sub : folder.folders)
    {
        juce::PopupMenu subMenu;
        // Filled before it is added, because addSubMenu takes the menu by value and would miss
        // later items.
        addFolder (subMenu, sub, current);
        menu.addSubMenu (sub.name, subMenu);
    }
    for (const auto& file : folder.presets)
    {
        menuFiles.push_back (file);
        const auto name = ChainPresetLibrary::nameOf (file);
        // The file was just appended, so size - 1 is its index: the third file gets
        // firstPresetItem + 2. The tick compares names, not paths.
        menu.addItem ((int) menuFiles.size() - 1 + firstPresetItem, name, true, name == current);
    }
}

void ChainPresetControl::showMenu()
{
    menuFiles.clear();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    const auto presets = library.list();
    addFolder (menu, presets, processor.getChainPresetName());
    // A disabled line that cannot be chosen; its id is not 0, which the framework keeps for a
    // dismissed menu.
    if (presets.isEmpty())
        menu.addItem (-1, str (UiText::presetNone), false);
    menu.addSeparator();
    menu.addItem (saveItem, str (UiText::presetSave));
    menu.addItem (saveAsItem, str (UiText::presetSaveAs));
    menu.addItem (loadFileItem, str (UiText::presetLoadFile));
    menu.addItem (openFolderItem, str (UiText::presetOpenFolder));

    // The editor may close while the menu is open; the reference then turns null.
    juce::WeakReference<ChainPresetControl> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                        [self] (int result) {
                            if (self != nullptr)
                                self->applyMenuChoice (result);
                        });
}

void ChainPresetControl::applyMenuChoice (int result)
{
    // With three presets this accepts firstPresetItem to firstPresetItem + 2. It is tested first
    // and grows with the library, so the fixed items need ids below firstPresetItem. A dismissed
    // menu gives 0 and matches no branch.
    if (result >= firstPresetItem && result - firstPresetItem < (int) menuFiles.size())
        loadFile (menuFiles[(size_t) (result - firstPresetItem)]);
    else if (result == saveItem)
        openNameDialog();
    else if (result == saveAsItem)
        chooseFileToSave();
    else if (result == loadFileItem)
        chooseFileToLoad();
    else if (result == openFolderItem)
    {
        // The folder may not exist yet, and the file manager can only open one that does.
        library.getFolder().createDirectory();
        library.getFolder().startAsProcess();
    }
}

//============================================================================== loading and saving
void ChainPresetControl::loadFile (const juce::File& file)
{
    if (processor.loadChainPreset (file))
        refresh();
    else if (onNotice)
        onNotice (str (UiText::presetLoadFailedTitle), str (UiText::presetLoadFailed) + file.getFileName());
}

void ChainPresetControl::saveToFile (const juce::File& file)
{
    if (processor.saveChainPreset (file))
        refresh();
    else if (onNotice)
        onNotice (str (UiText::presetSaveFailedTitle), str (UiText::presetSaveFailed) + file.getFullPathName());
}

void ChainPresetControl::saveNamed (const juce::String& name)
{
    const auto file = library.fileFor (name);
    // An empty file means the library has no place for this name, and nothing is written.
    if (file != juce::File())
        saveToFile (file);
}

void ChainPresetControl::openNameDialog()
{
    auto* parent = getParentComponent();
    // One dialog at a time, and it needs the parent, since it is placed and centred there rather
    // than inside this small control.
    if (nameDialog != nullptr || parent == nullptr)
        return;

    // The dialog is this control's: it never outlives the library.
    nameDialog = std::make_unique<PresetNameDialog> (processor.getChainPresetName(), [this] (const juce::String& name) {
        return library.fileFor (name).existsAsFile();
    });
    auto* dialog = nameDialog.get();
    dialog->setButtonLookAndFeel (&lookAndFeel);
    dialog->setSize (360, 170);
    parent->addAndMakeVisible (*dialog);
    dialog->setCentrePosition (parent->getWidth() / 2, parent->getHeight() / 2);
    dialog->toFront (false);

    juce::WeakReference<ChainPresetControl> self (this);
    // Both run inside the dialog's own handlers: it is deleted afterwards.
    dialog->onSave = [self] (const juce::String& name) {
        juce::MessageManager::callAsync ([self, name] {
            // Checked when the posted call runs, as the control can go between the click and then.
            if (self == nullptr)
                return;
            // The name was captured by value, so it outlives the dialog closed here.
            self->closeNameDialog();
            self->saveNamed (name);
        });
    };
    dialog->onClose = [self] {
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->closeNameDialog();
        });
    };
    // Comes last because a component takes the keyboard only once it is on screen.
    dialog->getNameField().grabKeyboardFocus();
}

void ChainPresetControl::closeNameDialog()
{
    nameDialog.reset();
}

void ChainPresetControl::chooseFileToSave()
{
    const auto name = processor.getChainPresetName();
    auto start = library.getFolder();
    start.createDirectory();
    if (name.isNotEmpty())
        start = library.fileFor (name);
    // Kept as a member because the chooser must live until it answers; destroying it earlier would
    // dismiss it.
    chooser = std::make_unique<juce::FileChooser> (str (UiText::presetChooseSave), start, ChainPresetFile::wildcard, true);
    juce::WeakReference<ChainPresetControl> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [self] (const juce::FileChooser& finished) {
                              auto file = finished.getResult();
                              // A cancelled chooser returns an empty file.
                              if (self == nullptr || file == juce::File())
                                  return;
                              // Appends to the whole name instead of replacing an ending, so "Mix
                              // 1.5" keeps its ".5".
                              if (! ChainPresetFile::isPresetFile (file))
                                  file = file.getSiblingFile (file.getFileName() + ChainPresetFile::extension);
                              self->saveToFile (file);
                          });
}

void ChainPresetControl::chooseFileToLoad()
{
    chooser = std::make_unique<juce::FileChooser> (str (UiText::presetChooseLoad), library.getFolder(), ChainPresetFile::wildcard, true);
    juce::WeakReference<ChainPresetControl> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [self] (const juce::FileChooser& finished) {
                              const auto file = finished.getResult();
                              if (self != nullptr && file != juce::File())
                                  self->loadFile (file);
                          });
}
