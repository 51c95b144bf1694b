/*
 * Turns the audio-effect classes of a VST3 module into plug-in descriptions by loading its
 * binaries and asking their factories. An identifier is first resolved to a sorted list of
 * binaries; each is loaded, initialised, read and exited while its library stays mapped. A list of
 * taken names runs through the whole probe, so the first binary in sorted order to offer a name
 * wins it. Results are appended to the caller's array, which owns them, and both class ids are
 * computed from the raw id bytes.
 */
#include "Vst3ModuleProbe.h"

#include "DynamicModule.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

using namespace Steinberg;

#if JUCE_WINDOWS
const char* const Vst3ModuleProbe::initEntryName = "InitDll";
const char* const Vst3ModuleProbe::exitEntryName = "ExitDll";
const char* const Vst3ModuleProbe::binaryPattern = "*.dll";
#else
const char* const Vst3ModuleProbe::initEntryName = "ModuleEntry";
const char* const Vst3ModuleProbe::exitEntryName = "ModuleExit";
const char* const Vst3ModuleProbe::binaryPattern = "*.so";
#endif

namespace
{
#if JUCE_WINDOWS
using InitEntry = bool (PLUGIN_API*) ();
bool callInit (void* entry, const DynamicModule&) { return ((InitEntry) entry)(); }
#else
using InitEntry = bool (PLUGIN_API*) (void*);
bool callInit (void* entry, const DynamicModule& module) { return ((InitEntry) entry) (module.getNativeHandle()); }
#endif
using ExitEntry = bool (PLUGIN_API*) ();
using FactoryEntry = IPluginFactory* (PLUGIN_API*) ();

uint32 makeLong (uint8 b1, uint8 b2, uint8 b3, uint8 b4) noexcept
{
    // The bytes are widened before shifting: a uint8 would promote to signed int, and 0x80 or more
    // shifted by 24 would run into the sign bit.
    return ((uint32) b1 << 24) | ((uint32) b2 << 16) | ((uint32) b3 << 8) | (uint32) b4;
}

/** The four words of a class id, as the SDK's FUID::getLong1..4 give them on this platform. */
std::array<uint32, 4> classIdWords (const char id[16]) noexcept
{
    const auto* d = reinterpret_cast<const uint8*> (id);
#if JUCE_WINDOWS // COM-compatible layout
    // The first word is read as one little-endian 32-bit value and the second as two 16-bit ones:
    // bytes 01 to 08 give 0x04030201 and 0x06050807 here, but 0x01020304 and 0x05060708 on other
    // platforms.
    return { makeLong (d[3], d[2], d[1], d[0]), makeLong (d[5], d[4], d[7], d[6]),
             makeLong (d[8], d[9], d[10], d[11]), makeLong (d[12], d[13], d[14], d[15]) };
#else
    return { makeLong (d[0], d[1], d[2], d[3]), makeLong (d[4], d[5], d[6], d[7]),
             makeLong (d[8], d[9], d[10], d[11]), makeLong (d[12], d[13], d[14], d[15]) };
#endif
}

juce::String fromUtf16 (const char16* text, size_t capacity)
{
    size_t length = 0;
    // Bounded by the capacity, since a plug-in may fill the whole field and leave no terminator.
    while (length < capacity && text[length] != 0)
        ++length;
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)),
                         juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text + length)));
}

template <size_t N>
juce::String fromAscii (const char8 (&text)[N])
{
    return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + strnlen (text, N)));
}

struct ClassDetails
{
    juce::String version, subCategories, vendor;
};

ClassDetails readDetails (IPluginFactory2* factory2, IPluginFactory3* factory3, int32 index)
{
    ClassDetails details;
    // The Unicode interface takes precedence over the older one. A call that fails leaves the
    // three strings empty.
    if (factory3 != nullptr)
    {
        PClassInfoW info {};
        if (factory3->getClassInfoUnicode (index, &info) == kResultOk)
            details = { fromUtf16 (info.version, PClassInfoW::kVersionSize).trim(), fromAscii (info.subCategories).trim(),
                        fromUtf16 (info.vendor, PClassInfoW::kVendorSize).trim() };
    }
    else if (factory2 != nullptr)
    {
        PClassInfo2 info {};
        if (factory2->getClassInfo2 (index, &info) == kResultOk)
            details = { fromAscii (info.version).trim(), fromAscii (info.subCategories).trim(), fromAscii (info.vendor).trim() };
    }
    return details;
}

template <typename Interface>
Interface* queryFactory (IPluginFactory* factory)
{
    void* result = nullptr;
    // queryInterface hands over a reference, so a non-null result has to be released by the
    // caller; readFactory does that after its loop.
    return factory->queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

/** Reads one opened factory's audio-effect classes into results. */
void readFactory (IPluginFactory& factory, const juce::String& identifier, juce::StringArray& namesTaken,
                  juce::OwnedArray<juce::PluginDescription>& results)
{
    PFactoryInfo factoryInfo {};
    factory.getFactoryInfo (&factoryInfo);
    juce::String company = fromAscii (factoryInfo.vendor).trim();

    auto* factory2 = queryFactory<IPluginFactory2> (&factory);
    auto* factory3 = queryFactory<IPluginFactory3> (&factory);
    const juce::File file (identifier);

    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info {};
        // A VST3 factory also lists other classes, such as edit controllers; the category keeps
        // those out.
        if (factory.getClassInfo (i, &info) != kResultOk || fromAscii (info.category) != kVstAudioEffectClass)
            continue;

        const auto name = fromAscii (info.name).trim();
        if (name.isEmpty() || namesTaken.contains (name, true))
            continue;
        // The name is taken before the id is checked below, so a class dropped for a zero id still
        // keeps later namesakes out.
        namesTaken.add (name);

        const auto details = readDetails (factory2, factory3, i);
        // A factory without a vendor borrows the class's. Once filled, the value also serves the
        // factory's later classes.
        if (company.isEmpty())
            company = details.vendor;

        auto description = std::make_unique<juce::PluginDescription>();
        description->name = description->descriptiveName = name;
        description->pluginFormatName = "VST3";
        description->category = details.subCategories.isNotEmpty() ? details.subCategories : fromAscii (info.category).trim();
        description->manufacturerName = company;
        description->version = details.version;
        description->fileOrIdentifier = identifier;
        description->lastFileModTime = file.getLastModificationTime();
        description->lastInfoUpdateTime = juce::Time::getCurrentTime();
        // Subcategories are a list in one string, so "Instrument|Synth" counts as an instrument
        // and "Fx|EQ" does not.
        description->isInstrument = description->category.containsIgnoreCase ("Instrument");
        description->numInputChannels = description->numOutputChannels = 0;
        description->hasSharedContainer = description->hasARAExtension = false;
        description->deprecatedUid = Vst3ModuleProbe::deprecatedUidForClass (info.cid);
        description->uniqueId = Vst3ModuleProbe::uniqueIdForClass (info.cid);

        // release() passes ownership to the array; a description with a zero id is deleted with
        // its unique_ptr instead.
        if (description->uniqueId != 0)
            results.add (description.release());
    }

    if (factory2 != nullptr)
        factory2->release();
    if (factory3 != nullptr)
        factory3->release();
}

void probeBinary (const juce::String& binary, const juce::String& identifier, juce::StringArray& namesTaken,
                  juce::OwnedArray<juce::PluginDescription>& results)
{
    // The library is unloaded when this local goes out of scope, so factory calls and the exit
    // call must come before the function returns.
    DynamicModule module { juce::File (binary) };
    if (! module.isLoaded())
        return;

    // A module whose entry point refuses is left alone, without its exit call.
    if (auto* init = module.getFunction (Vst3ModuleProbe::initEntryName))
        if (! callInit (init, module))
            return;

    // Used on both paths that follow the init step. A module that exports no exit function is
    // simply unloaded.
    auto exitModule = [&] {
        if (auto* exit = module.getFunction (Vst3ModuleProbe::exitEntryName))
            ((ExitEntry) exit)();
    };

    IPluginFactory* factory = nullptr;
    if (auto* entry = module.getFunction ("GetPluginFactory"))
        factory = ((FactoryEntry) entry)();

    if (factory == nullptr)
    {
        exitModule();
        return;
    }

    // Holds a reference of its own while the classes are read, and gives it back before the
    // module's exit call.
    factory->addRef();
    readFactory (*factory, identifier, namesTaken, results);
    factory->release();
    exitModule();
}
} // namespace

int Vst3ModuleProbe::deprecatedUidForClass (const char classId[16]) noexcept
{
    uint32 h = 0;
    // The int8 cast makes the result independent of whether char is signed: a byte 0xFF adds
    // 0xFFFFFFFF, which is minus one modulo 2^32.
    for (int i = 0; i < 16; ++i)
        h = h * 31 + (uint32) (int8) classId[i];
    return (int) h;
}

int Vst3ModuleProbe::uniqueIdForClass (const char classId[16]) noexcept
{
    uint32 h = 0;
    // Unsigned arithmetic wraps without undefined behaviour. Because the words depend on the
    // platform's byte layout, the same class can get another id on Windows than elsewhere.
    for (auto word : classIdWords (classId))
        h = h * 31 + word;
    return (int) h;
}

juce::StringArray Vst3ModuleProbe::collectModuleBinaries (const juce::String& identifier)
{
    const juce::File file (identifier);
    if (file.existsAsFile())
        return { identifier };

    juce::StringArray binaries;
    // Recursive, because a bundle keeps its binaries in architecture folders below its top folder.
    for (const auto& entry : juce::RangedDirectoryIterator (file, true, binaryPattern, juce::File::findFiles,
                                                            juce::File::FollowSymlinks::yes))
        binaries.add (entry.getFile().getFullPathName());
    binaries.sort (false); // the same order on every run, whatever the file system gives
    return binaries;
}

bool Vst3ModuleProbe::probeVst3Module (const juce::String& identifier, juce::OwnedArray<juce::PluginDescription>& results)
{
    const int countBefore = results.size();
    juce::StringArray namesTaken; // case-insensitive, across the binaries of one probe

    // A binary that does not load, refuses its init or gives no factory adds nothing, and the loop
    // goes on with the next.
    for (const auto& binary : collectModuleBinaries (identifier))
        probeBinary (binary, identifier, namesTaken, results);

    return results.size() > countBefore;
}
