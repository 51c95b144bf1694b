/*
 * Lists preset files as a tree of folders and maps a preset name to its file. The walk sorts each
 * folder with one comparison that does not depend on the platform, and builds the tree from the
 * bottom up so that empty branches can be dropped. Nothing is cached between calls.
 */
#include "ChainPresetLibrary.h"

#include "ChainPresetFile.h"
#include "plugin/common/AppDataFolder.h"

ChainPresetLibrary::ChainPresetLibrary (juce::File folder)
    : root (folder != juce::File() ? folder : AppDataFolder::location().getChildFile (folderName))
{
}

ChainPresetLibrary::Folder ChainPresetLibrary::list() const
{
    return listFolder (root, 0);
}

ChainPresetLibrary::Folder ChainPresetLibrary::listFolder (const juce::File& folder, int depth)
{
    Folder result;
    result.name = folder.getFileName();
    if (! folder.isDirectory())
        return result;

    const auto byName = [] (const juce::File& a, const juce::File& b) { return comesBefore (a.getFileName(), b.getFileName()); };
    auto files = folder.findChildFiles (juce::File::findFiles, false, ChainPresetFile::wildcard);
    std::sort (files.begin(), files.end(), byName);
    // Sorting comes before the cut, so an overfull folder shows its first 500 presets in menu
    // order, not whichever the disk returned first.
    for (int i = 0; i < juce::jmin (files.size(), maxEntriesPerFolder); ++i)
        result.presets.push_back (files.getReference (i));

    // Depth counts from 0 at the root: folders at depths 0 to 3 list their presets, and those at 3
    // look no deeper, which bounds the recursion.
    if (depth + 1 >= maxDepth)
        return result;
    auto folders = folder.findChildFiles (juce::File::findDirectories, false);
    std::sort (folders.begin(), folders.end(), byName);
    for (int i = 0; i < juce::jmin (folders.size(), maxEntriesPerFolder); ++i)
        if (auto sub = listFolder (folders.getReference (i), depth + 1); ! sub.isEmpty())
            result.folders.push_back (std::move (sub));
    return result;
}

namespace
{
juce::juce_wchar foldAscii (juce::juce_wchar c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

/** The digits from p on, their leading zeros skipped; p moves past them. */
juce::String takeNumber (juce::String::CharPointerType& p)
{
    juce::String digits;
    while (isAsciiDigit (*p))
        digits += p.getAndAdvance();
    int start = 0;
    // The last digit always stays, so "000" yields "0" and not an empty text.
    while (start < digits.length() - 1 && digits[start] == '0')
        ++start;
    return digits.substring (start);
}
} // namespace

// The framework's natural order asks the C library which characters are letters, and so puts
// Chinese names first on Linux and last on Windows.
bool ChainPresetLibrary::comesBefore (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer(), q = b.getCharPointer();
    while (! p.isEmpty() && ! q.isEmpty())
    {
        if (isAsciiDigit (*p) && isAsciiDigit (*q))
        {
            const auto x = takeNumber (p), y = takeNumber (q);
            // Without leading zeros the longer number is the larger, and equal lengths compare
            // digit by digit. Numbers stay text, so no run of digits can overflow: "Take 2"
            // precedes "Take 10" because 1 digit is fewer than 2.
            if (x.length() != y.length())
                return x.length() < y.length();
            if (x != y)
                return x < y;
            continue;
        }
        const auto c = foldAscii (p.getAndAdvance()), d = foldAscii (q.getAndAdvance());
        if (c != d)
            return c < d;
    }
    // One name ran out first, so it is the beginning of the other and goes ahead of it.
    if (p.isEmpty() != q.isEmpty())
        return p.isEmpty();
    // "a1" and "a01" get here as equals; without this line their sorted order would be left open.
    return a < b; // names that differ only in case or leading zeros: still one order
}

juce::File ChainPresetLibrary::fileFor (const juce::String& name) const
{
    const auto clean = ChainPresetFile::sanitisedName (name);
    return clean.isEmpty() ? juce::File() : root.getChildFile (clean + ChainPresetFile::extension);
}
