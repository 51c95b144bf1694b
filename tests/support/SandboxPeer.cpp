// A host process with one Vintaro instance whose only slot (the gain fixture) runs sandboxed,
// started by the tests to be killed:
//   vintaro_sandbox_peer <sandbox program>
// Prints "sandbox <process id>" once the slot runs, then waits to be killed.
#include "plugin/processor/VintaroAudioProcessor.h"
#include "support/TestPlugins.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = std::make_unique<VintaroAudioProcessor>();
    processor->setSandboxProgram (juce::File (juce::String (argv[1])));
    if (! processor->addPluginToChain (TestPlugins::describe ("VintaroTestGain")) || ! processor->setSlotSandboxed (0, true))
        return 1;
    auto* sandbox = processor->getSlotSandbox (0);
    if (sandbox == nullptr)
        return 1;
    std::printf ("sandbox %d\n", sandbox->getSandboxProcessId());
    std::fflush (stdout);
    for (;;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
