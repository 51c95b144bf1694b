#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The user's chain presets: the ".vintarochain" files in the application-data folder's
    "Chains" folder, its sub-folders shown as groups. Reads the disk on every call, so files
    added or removed by hand show at once. Message thread (any thread: it keeps no state
    beyond its folder). */
class ChainPresetLibrary
{
public:
    static constexpr const char* folderName = "Chains";
    /** Deeper folders and larger ones are not listed: a menu stays a menu. */
    static constexpr int maxDepth = 4;
    static constexpr int maxEntriesPerFolder = 500;

    /** One folder's presets (sorted by name, ignoring case) and sub-folders. */
    struct Folder
    {
        juce::String name;
        std::vector<juce::File> presets;
        std::vector<Folder> folders;

        bool isEmpty() const noexcept { return presets.empty() && folders.empty(); }
    };

    /** The application-data folder's "Chains" unless told otherwise (tests, other programs). */
    explicit ChainPresetLibrary (juce::File root = {});

    const juce::File& getFolder() const noexcept { return root; }
    /** The folder's tree; sub-folders without presets anywhere below are left out. */
    Folder list() const;
    /** Where a preset of that name is saved (top level), or none when the name holds nothing
        usable as a file name. */
    juce::File fileFor (const juce::String& name) const;
    /** The name a preset file is shown and saved under: its file name without extension. */
    static juce::String nameOf (const juce::File& file) { return file.getFileNameWithoutExtension(); }
    /** The menu's order, the same on every platform: numbers by their value ("2" before
        "10"), ASCII letters without their case, every other character by its code. */
    static bool comesBefore (const juce::String& a, const juce::String& b);

private:
    juce::File root;

    static Folder listFolder (const juce::File& folder, int depth);
};
