#pragma once

#include "FloatingRecorderWindow.h"
#include "plugin/recorder/RecorderEngine.h"
#include "plugin/recorder/RecorderOwnerLock.h"

#include <juce_events/juce_events.h>

/** The process's share in the session's one recorder: the process that holds the session-wide
    owner lock runs the engine and shows the floating window; the others retry every two seconds and take over when the owner
    lets go or ends. One per process while plug-in instances live (see acquireRecorderController).

    Message thread only: construction, destruction, the timer and every accessor. */
class RecorderController : private juce::Timer
{
public:
    static constexpr int retryIntervalMs = 2000;
    /** How long the last instance's leaving waits for device closes still running. */
    static constexpr int closeWaitAtShutdownMs = 2000;

    RecorderController();
    ~RecorderController() override;

    bool ownsRecorder() const noexcept { return owner; }
    /** Present only while this process owns the recorder. */
    RecorderEngine* getEngine() const noexcept { return engine.get(); }
    FloatingRecorderWindow* getWindow() const noexcept { return window.get(); }

    /** This process's controller; null while no instance takes part. Message thread. */
    static RecorderController* current();

    /** For programs of this project that load the plug-in's code without being a host the user
        plays through (the command-line program): their instances never take part. Call before
        the first instance is made. */
    static void keepOutOfThisProcess();

private:
    RecorderOwnerLock ownerLock;
    bool owner = false;
    std::unique_ptr<RecorderEngine> engine;
    std::unique_ptr<FloatingRecorderWindow> window;

    void timerCallback() override;
    bool tryToOwn();
    void startOwnersPart();

    JUCE_DECLARE_NON_COPYABLE (RecorderController)
};

/** A plug-in instance takes part (its constructor, on any thread): the first creates the
    process's controller, on the message thread. */
void acquireRecorderController();
/** An instance leaves (its destructor, on any thread): the last deletes the controller, on the
    message thread, and then waits up to closeWaitAtShutdownMs for device closes still running;
    one that outlasts that keeps the module's code loaded (DeviceCloseThreads). */
void releaseRecorderController();
