#include "RecorderController.h"

#include "plugin/recorder/DeviceCloseThreads.h"

namespace
{
/** The process's instance count and controller, guarded by processLock(). */
juce::CriticalSection& processLock()
{
    static juce::CriticalSection lock;
    return lock;
}
std::atomic<int> instanceCount { 0 };
std::unique_ptr<RecorderController> processController;
std::atomic<bool> keptOut { false };

bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

/** The last instance has gone and the host may unload the module next: a device close still
    running on a thread of its own (DeviceCloseThreads) gets a last while to end, outside the
    process lock. */
void waitForDeviceCloses()
{
    DeviceCloseThreads::waitForAll (RecorderController::closeWaitAtShutdownMs);
}
} // namespace

RecorderController::RecorderController()
{
    if (ownerLock.open() && tryToOwn())
        startOwnersPart();
    startTimer (retryIntervalMs);
}

RecorderController::~RecorderController()
{
    stopTimer();
    window.reset();
    engine.reset();
    if (owner)
        ownerLock.release();
    owner = false;
}

RecorderController* RecorderController::current()
{
    const juce::ScopedLock sl (processLock());
    return processController.get();
}

bool RecorderController::tryToOwn()
{
    owner = ownerLock.tryAcquire();
    return owner;
}

void RecorderController::timerCallback()
{
    if (! owner)
    {
        if (! ownerLock.isOpen() && ! ownerLock.open())
            return;
        if (! tryToOwn())
            return;
    }
    if (engine == nullptr)
        startOwnersPart();
}

void RecorderController::startOwnersPart()
{
    if (engine == nullptr)
        engine = std::make_unique<RecorderEngine>();
    // Without a desktop (a host run from a terminal only) there is nothing to show.
    if (window == nullptr && ! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        window = std::make_unique<FloatingRecorderWindow> (*engine);
        window->placeInitially();
        window->setVisible (true);
    }
}

//============================================================================== process-wide
void RecorderController::keepOutOfThisProcess()
{
    keptOut = true;
}

void acquireRecorderController()
{
    if (keptOut)
        return;
    const juce::ScopedLock sl (processLock());
    if (instanceCount++ != 0)
        return;
    if (onMessageThread())
    {
        if (processController == nullptr)
            processController = std::make_unique<RecorderController>();
        return;
    }
    juce::MessageManager::callAsync ([] {
        const juce::ScopedLock inner (processLock());
        if (processController == nullptr && instanceCount > 0)
            processController = std::make_unique<RecorderController>();
    });
}

void releaseRecorderController()
{
    if (keptOut)
        return;
    {
        const juce::ScopedLock sl (processLock());
        if (instanceCount <= 0 || --instanceCount != 0)
            return;
        if (! onMessageThread())
        {
            auto* detached = processController.release();
            if (detached != nullptr && juce::MessageManager::callAsync ([detached] { delete detached; waitForDeviceCloses(); }))
                return;
            delete detached; // no message loop left: better here than a writer thread outliving the module
        }
        processController.reset();
    }
    waitForDeviceCloses();
}
