#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

/** RampBindings.xml: pairs of ramp keys that trigger together, rewritten whole on every
    change; an unreadable file behaves as an empty one. The pairs are read again only when the
    file's modification time or size differs from the last read (or this process's last
    write), so a partner lookup on every ramp trigger and every automated ramp costs no file
    read, while another process's write is still seen at the next lookup.

    Threads: any; in practice the message thread (the editor, the floating window, ramp
    triggers and host automation, of every instance in the process). Locks: the cache's lock
    guards the cached pairs and the stamp of the file they came from; it is held while the
    file is read or written, so a lookup never sees the cache half updated. Nothing locks
    between processes: the last writer wins. */
class RampBindings
{
public:
    /** A real file holds a few pairs; a larger one reads as empty rather than stalling a trigger. */
    static constexpr size_t maxFileBytes = 1024 * 1024;

    static juce::File getFile();

    /** The key bound to key, or empty. */
    static juce::String getPartner (const juce::String& key);

    /** Binds key to partner (empty: unbinds key), dropping both keys' earlier pairs. */
    static void setBinding (const juce::String& key, const juce::String& partner);

    /** "a|b" with the smaller key (plain string order) first. */
    static juce::String pairOf (const juce::String& x, const juce::String& y);
    /** The usable pairs of the file, each as pairOf gives it, once, in the file's order (two
        non-empty, different keys); none when the file is missing, unreadable or foreign. */
    static juce::StringArray readPairs();
    /** Replaces the file with one "Pair" per entry that has a "|" after its first character. */
    static void writePairs (const juce::StringArray& pairs);
    /** An entry split at its first "|"; false when there is none after its first character. */
    static bool splitPair (const juce::String& entry, juce::String& a, juce::String& b);

    /** How many times this process has parsed the file (diagnostics and tests). */
    static int getFileReads();

private:
    /** What identifies one version of the file without reading it. */
    struct FileStamp
    {
        juce::String path;
        bool exists = false;
        juce::int64 modified = 0, size = 0;

        static FileStamp of (const juce::File& file);
        bool operator== (const FileStamp& other) const;
    };

    struct Cache
    {
        std::mutex lock;
        bool valid = false;
        FileStamp stamp;
        juce::StringArray pairs;
        int fileReads = 0;
    };

    static Cache& cache();
    static juce::StringArray parsePairs (const juce::File& file);
    static juce::StringArray usablePairs (const juce::XmlElement& document);
};
