/*
 * Copies user-given ramp names from an XML side file onto the slots of this instance. load() polls
 * the file and, when its names differ from the kept ones, stores them and calls apply(), which
 * matches them to slots by the chain's key for the slot uid. apply() can also be called alone,
 * once slots have been replaced.
 */
#include "SlotNameSync.h"

#include "plugin/common/AppDataFolder.h"
#include "plugin/common/StrictXml.h"

SlotNameSync::SlotNameSync (ChainModel& c) : chain (c) {}

bool SlotNameSync::load()
{
    const auto file = AppDataFolder::location().getChildFile ("SlotNames.xml");
    if (! file.existsAsFile())
        return false;

    const auto time = file.getLastModificationTime().toMilliseconds();
    if (time == modTime)
        return false;
    // Stored before the file is checked, so one that is too large or unreadable is not tried again
    // until its time changes.
    modTime = time;

    if (file.getSize() > maxFileBytes)
        return false;

    const auto xml = StrictXml::parse (file);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("SlotNames"))
        return false;

    juce::StringPairArray read (true);
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto attribute = xml->getAttributeName (i);
        // An attribute "ramp_12_3" is stored under the key "12:3".
        if (attribute.startsWith ("ramp_"))
            read.set (attribute.substring (5).replaceCharacter ('_', ':'), xml->getAttributeValue (i));
    }

    if (read == names)
        return false;

    names = read;
    apply();
    return true;
}

void SlotNameSync::apply()
{
    if (modTime == 0 || chain.getInstUid() <= 0)
        return;

    const juce::ScopedLock sl (chain.getChainLock());
    for (int i = 0; i < chain.size(); ++i)
    {
        auto& slot = chain.slotAt (i);
        const auto name = names.getValue (chain.keyForUid (slot.slotUid), {});
        if (name.isNotEmpty() && name != slot.extRampName)
        {
            slot.extRampName = name;
            slot.displayName = name;
        }
    }
}
