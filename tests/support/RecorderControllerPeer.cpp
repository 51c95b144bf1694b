// A second host process with one Vintaro instance, started by the tests: it takes part in the
// session's recorder as any host would.
//   vintaro_recorder_peer <lifetimeMs>
// Prints "owner 1" or "owner 0" whenever its process's ownership changes, then ends after
// lifetimeMs (or when killed).
#include "plugin/processor/VintaroAudioProcessor.h"
#include "plugin/floating/RecorderController.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) std::atoi (argv[1]);

    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = std::make_unique<VintaroAudioProcessor>();
    int reported = -1;
    while (juce::Time::getMillisecondCounter() < end)
    {
        auto* controller = RecorderController::current();
        const int owns = controller != nullptr && controller->ownsRecorder() && controller->getEngine() != nullptr ? 1 : 0;
        if (owns != reported)
        {
            std::printf ("owner %d\n", owns);
            std::fflush (stdout);
            reported = owns;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    processor.reset();
    return 0;
}
