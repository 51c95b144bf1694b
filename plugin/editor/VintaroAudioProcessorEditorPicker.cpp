// The plug-in card: the picker with its vendor panel, and adding a browsed file.
#include "VintaroAudioProcessorEditor.h"

#include "plugin/common/UiText.h"
#include "plugin/processor/VintaroAudioProcessor.h"

using UiText::str;

// Joins three parts: the combo box, the look-and-feel that reports typing and dismissal in its
// filter label, and the drop-down panel. The callbacks stored in customLookAndFeel hold a
// SafePointer and do nothing once the editor has gone.
void VintaroAudioProcessorEditor::setUpPicker()
{
    addAndMakeVisible (pluginPicker);
    pluginPicker.addListener (this);
    customLookAndFeel.owner = this;
    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    // updatePluginList already refreshes the panel, but with treeOpen as it was, so a closed panel
    // stays hidden. Setting treeOpen and refreshing again opens it. While pickPlugin clears the
    // text, suppressFilterEvents skips that second step.
    customLookAndFeel.onFilterTextChanged = [self] (const juce::String&)
    {
        if (self == nullptr)
            return;
        self->updatePluginList();
        if (! self->suppressFilterEvents)
        {
            self->treeOpen = true;
            self->refreshPluginTree();
        }
    };
    customLookAndFeel.onDismiss = [self]
    {
        if (self != nullptr && self->pluginTree != nullptr)
        {
            // Hiding alone would not last: the next refreshPluginTree shows the panel again while
            // treeOpen is set.
            self->treeOpen = false;
            self->pluginTree->setVisible (false);
        }
    };
    // This is installed before pluginTree exists, so a null c is ruled out first; it would
    // otherwise equal the null panel pointer.
    customLookAndFeel.isPickerComponent = [self] (juce::Component* c)
    { return self != nullptr && c != nullptr && c == self->pluginTree.get(); };
    pluginPicker.setEditableText (true);
    pluginPicker.setLookAndFeel (&customLookAndFeel);
    pluginPicker.setTextWhenNothingSelected (str (u8"点击选择或输入名称搜索插件..."));

    pluginTree = std::make_unique<PluginTreePanelComponent>();
    // The panel starts hidden, and refreshPluginTree decides when it shows.
    addChildComponent (*pluginTree);
    pluginTree->onPick = [this] (int index) { pickPlugin (index); };
    pluginTree->onLayoutChanged = [this] { positionPluginTree(); };
    pluginPicker.onPopupRequest = [this]
    {
        treeOpen = true;
        refreshPluginTree();
    };
    attachLabel (pickerLabel, u8"加载插件：", pluginPicker);
}

void VintaroAudioProcessorEditor::layoutPickerCard (juce::Rectangle<int> inner)
{
    // x and w are taken before inner is cut from the top. The jmax calls keep widths at zero or
    // more on a very narrow card.
    const int x = inner.getX(), w = inner.getWidth();
    auto band = inner.removeFromTop (36);
    pluginPicker.setBounds (x + 80, band.getY(), juce::jmax (0, w - 80), band.getHeight());
    if (pluginTree != nullptr && pluginTree->isVisible())
        positionPluginTree();

    inner.removeFromTop (8);
    refreshButton.setBounds (inner.removeFromTop (26));
    inner.removeFromTop (6);
    statusLabel.setBounds (inner.removeFromTop (16));
    inner.removeFromTop (6);

    band = inner.removeFromTop (26);
    // The last button takes what the division leaves over. With w = 301, t is 100: the first two
    // are 97 wide and the third is 301 - 200 - 3 = 98, ending at the right edge.
    const int t = w / 3;
    browseButton.setBounds (x, band.getY(), juce::jmax (0, t - 3), band.getHeight());
    importButton.setBounds (x + t, band.getY(), juce::jmax (0, t - 3), band.getHeight());
    scanPathsButton.setBounds (x + 2 * t + 3, band.getY(), juce::jmax (0, w - 2 * t - 3), band.getHeight());

    inner.removeFromTop (6);
    band = inner.removeFromTop (26);
    const int u = w / 2;
    skipButton.setBounds (x, band.getY(), juce::jmax (0, u - 3), band.getHeight());
    blacklistButton.setBounds (x + u + 3, band.getY(), juce::jmax (0, w - u - 3), band.getHeight());
}

// Needs an existing pluginTree. Picker and panel are both children of the editor, so their bounds
// share one coordinate space.
void VintaroAudioProcessorEditor::positionPluginTree()
{
    const auto picker = pluginPicker.getBounds();
    const int rowsHeight = PluginTreePanelComponent::rowHeight * pluginTree->getRows().size() + 2 * PluginTreePanelComponent::margin;
    // The panel is as tall as its rows, up to 4 pixels short of the editor's bottom. With a height
    // of 600 and the picker ending at 100, the limit is 496. Near the bottom the limit stops
    // shrinking at one row.
    const int height = juce::jmin (rowsHeight, juce::jmax (getHeight() - picker.getBottom() - 4, PluginTreePanelComponent::rowHeight));
    pluginTree->setBounds (picker.getX(), picker.getBottom(), picker.getWidth(), height);
}

// Gives the text untrimmed. Without a filter label the result is empty, which updatePluginList
// treats as matching everything.
juce::String VintaroAudioProcessorEditor::currentFilterText() const
{
    auto* label = customLookAndFeel.getFilterLabel();
    if (label == nullptr)
        return {};
    // While the user types, the label's own text lags behind its editor.
    if (auto* editor = label->getCurrentTextEditor())
        return editor->getText();
    return label->getText();
}

void VintaroAudioProcessorEditor::updatePluginList()
{
    auto& known = processor.getKnownPluginList();
    known.sort (juce::KnownPluginList::sortAlphabetically, true);
    // allPlugins is the full sorted list, and the panel's picks are indexes into it, not into
    // filteredPlugins.
    allPlugins = known.getTypes();

    const auto filter = currentFilterText().trim();
    filteredPlugins.clearQuick();
    for (const auto& d : allPlugins)
        if (filter.isEmpty() || d.name.containsIgnoreCase (filter) || d.manufacturerName.containsIgnoreCase (filter))
            filteredPlugins.add (d);

    pluginPicker.clear (juce::dontSendNotification);
    // A filter that matches nothing leaves the picker enabled, so the user can still change the
    // text.
    pluginPicker.setEnabled (! filteredPlugins.isEmpty() || ! allPlugins.isEmpty());
    updatePluginCountText();
    refreshPluginTree();
}

void VintaroAudioProcessorEditor::refreshPluginTree()
{
    if (pluginTree == nullptr)
        return;
    // The panel reads allPlugins through this pointer, so it is rebuilt here after each change of
    // the list.
    pluginTree->source = &allPlugins;
    pluginTree->rebuild();
    pluginTree->repaint();

    const auto text = currentFilterText();
    if (text != pluginTree->filterText)
    {
        pluginTree->filterText = text;
        pluginTree->rebuild();
        pluginTree->resetScroll();
        pluginTree->repaint();
    }

    // treeOpen is the wish to show the panel; an empty list keeps it hidden without dropping the
    // wish, so it appears once plug-ins are known. toFront (false) leaves the keyboard focus
    // alone, so typing can go on.
    if (treeOpen && ! allPlugins.isEmpty())
    {
        positionPluginTree();
        pluginTree->setVisible (true);
        pluginTree->toFront (false);
    }
    else
        pluginTree->setVisible (false);
}

void VintaroAudioProcessorEditor::pickPlugin (int index)
{
    if (! juce::isPositiveAndBelow (index, allPlugins.size()))
        return;
    const auto description = allPlugins[index];
    const bool added = processor.addPluginToChain (description);
    showLoadResult (added, description.name);

    treeOpen = false;
    pluginTree->setVisible (false);
    // Clearing the text can fire onFilterTextChanged, which would set treeOpen and open the panel
    // again. The flag covers both the clearing and the closing of the label's editor; the list is
    // then rebuilt with the filter gone.
    suppressFilterEvents = true;
    pluginPicker.setText ({}, juce::dontSendNotification);
    // The typed filter goes with the pick: the next click on the picker starts afresh.
    if (auto* label = customLookAndFeel.getFilterLabel())
        label->hideEditor (true);
    suppressFilterEvents = false;
    updatePluginList();
}

void VintaroAudioProcessorEditor::browseForPlugin()
{
    // The chooser is a member because launchAsync returns at once and the object must live until
    // its callback has run.
    fileChooser = std::make_unique<juce::FileChooser> (str (u8"选择一个 VST3 插件"), juce::File(), "*.vst3", true);
    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
   #if JUCE_LINUX
    chooserFlags |= juce::FileBrowserComponent::canSelectDirectories; // VST3 bundles are folders here
   #endif
    fileChooser->launchAsync (chooserFlags,
                              [self] (const juce::FileChooser& chooser)
                              {
                                  if (self != nullptr)
                                      self->addBrowsedFile (chooser.getResult());
                              });
}

// A cancelled dialog gives an empty File, which is neither a file nor a bundle, so it ends here
// without a warning.
void VintaroAudioProcessorEditor::addBrowsedFile (const juce::File& file)
{
    // A VST3 bundle is a folder on Linux and may be one on Windows: it counts as the file the
    // user chose. Any other folder does not.
    const bool isBundle = file.isDirectory() && file.hasFileExtension ("vst3");
    if (! file.existsAsFile() && ! isBundle)
        return;

    if (! processor.addPluginFile (file))
    {
        showWarning (str (UiText::notAPluginTitle), str (UiText::notAPlugin));
        return;
    }
    // The list is refreshed before the plug-in is added to the chain, so the new entry shows even
    // when that second step fails.
    updatePluginList();
    const bool added = processor.addPluginByIdentity (file.getFullPathName(), 0, {});
    showLoadResult (added, file.getFileNameWithoutExtension());
}
