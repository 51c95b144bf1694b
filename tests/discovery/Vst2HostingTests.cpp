// VST 2 hosting on the project's own ABI declarations, proved with a real VST 2 plug-in from
// Debian's archive on Linux (dpf-plugins-vst, installed by the test set-up).
#include "plugin/discovery/VintaroCustomScanner.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
const auto vst2 = TestPlugins::vst2Plugin();
// Refers into the object above, so it has to stay declared after it.
const juce::File& equaliser = vst2.file;

// Loads the file inside this process. The result is copied out because the array deletes its
// descriptions on return; a file without plug-ins gives a blank description.
juce::PluginDescription describeVst2 (const juce::File& file)
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, file.getFullPathName());
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}
} // namespace

TEST (Vst2Hosting, BothFormatsExistVstFirst)
{
    VintaroAudioProcessor processor;
    auto& formats = processor.getFormatManager();
    ASSERT_EQ (formats.getNumFormats(), 2);
    EXPECT_EQ (formats.getFormat (0)->getName(), "VST");
    EXPECT_EQ (formats.getFormat (1)->getName(), "VST3");
}

TEST (Vst2Hosting, ARealVst2PluginLoadsProcessesAndKeepsItsState)
{
    ASSERT_TRUE (equaliser.existsAsFile()) << "dpf-plugins-vst is part of the test set-up";
    const auto description = describeVst2 (equaliser);
    // A blank description has an empty format name, so a failed lookup stops here rather than at
    // the load.
    ASSERT_EQ (description.pluginFormatName, "VST");
    EXPECT_EQ (description.name, vst2.name);
    EXPECT_EQ (description.manufacturerName, vst2.vendor);

    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (processor.addPluginToChain (description)) << processor.getLastLoadError();
    auto* instance = processor.getSlotInstance (0);
    ASSERT_NE (instance, nullptr);

    auto out = processConstant (processor, 2048, 256, 0.25f, -0.25f);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < out.getNumSamples(); ++s)
            ASSERT_TRUE (std::isfinite (out.getSample (c, s)));
    // Only the second half of the 2048 samples is measured, which leaves the plug-in four blocks
    // of 256 to settle.
    EXPECT_GT (out.getMagnitude (0, 1024, 1024), 0.01f);

    auto* parameter = instance->getParameters()[0];
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost (0.8f);
    // The value is read back instead of assuming 0.8, since a plug-in may round what it is given.
    const float saved = parameter->getValue();
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    parameter->setValueNotifyingHost (0.1f);
    // Without a real change here, the restore below would pass even if it did nothing.
    ASSERT_NE (parameter->getValue(), saved);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (parameter->getValue(), saved, 1.0e-4f);

    // A second instance restored from the same state.
    ASSERT_TRUE (processor.addPluginToChain (description));
    auto* second = processor.getSlotInstance (1);
    // The state came from the first instance, so it must not depend on the instance that saved it.
    second->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (second->getParameters()[0]->getValue(), saved, 1.0e-4f);
}

TEST (Vst2Hosting, TheWorkerDescribesVst2FilesFromItsMessageThread)
{
    ASSERT_TRUE (equaliser.existsAsFile());
    // Only the stop callback is supplied. The skip, blacklist, start and result callbacks are
    // null, and the scanner has to work without them.
    VintaroCustomScanner scanner ([] { return false; }, nullptr, nullptr, nullptr, nullptr);
    scanner.workerFile = TestPlugins::bundledWorker();

    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    EXPECT_TRUE (scanner.findPluginTypesFor (format, found, equaliser.getFullPathName()));
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, vst2.name);
    // The worker's id must equal the one computed in this process, or a scanned description would
    // not identify the same plug-in when it is loaded here.
    EXPECT_EQ (found[0]->uniqueId, describeVst2 (equaliser).uniqueId);
}
