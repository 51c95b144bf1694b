/*
 * Puts one missing slot through repeated revivals and checks the back-off state kept in the slot
 * itself. A failed attempt raises reviveFailures and moves nextReviveMs ahead, an unforced call
 * inside that pause leaves the slot alone, and a forced call ignores the pause. The known-plugin
 * list must hold the type before the revivals run, so that what fails is the loading.
 */
#include "plugin/processor/SlotAssembler.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

namespace
{
struct NoListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

TEST (SlotAssembler, APlaceholderWhosePluginKeepsFailingIsTriedLessAndLessOften)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::CriticalSection chainLock;
    ChainModel chain (chainLock);
    ScanService scans (formats);
    PluginLoader loader (formats);
    LoadReport report;
    NoListener listener;
    SlotAssembler assembler ({ chain, loader, scans, report, listener, [] { return PluginLoader::Settings(); }, [] {}, {} });

    // Known, installed, but it refuses every layout this host offers.
    const auto sidechain = TestPlugins::describe ("VintaroTestSidechain");
    scans.getKnownPluginList().addType (sidechain);
    ChainSlot placeholder;
    placeholder.missing = true;
    placeholder.pluginPath = sidechain.fileOrIdentifier;
    placeholder.pluginUid = sidechain.uniqueId;
    assembler.appendSlot (std::move (placeholder));

    EXPECT_EQ (assembler.reviveMissingSlots (false), 0);
    EXPECT_EQ (chain.slotAt (0).reviveFailures, 1);
    EXPECT_EQ (assembler.reviveMissingSlots (false), 0); // within its pause: not tried again
    EXPECT_EQ (chain.slotAt (0).reviveFailures, 1);
    EXPECT_EQ (assembler.reviveMissingSlots (true), 0); // after a scan: tried at once
    EXPECT_EQ (chain.slotAt (0).reviveFailures, 2);

    // With two failures counted the pause is expected to be at most 4000 ms. Up to a second of it
    // may already have passed between the attempt and this reading.
    const auto pause = chain.slotAt (0).nextReviveMs - juce::Time::getMillisecondCounter();
    EXPECT_GT (pause, 3000u);
    EXPECT_LE (pause, 4000u);
    EXPECT_TRUE (chain.isMissing (0));
    EXPECT_TRUE (report.lastLoadError.isEmpty()); // revival does not report to the user
}
