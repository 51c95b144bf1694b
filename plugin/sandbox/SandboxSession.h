#pragma once

#include "SandboxBlock.h"
#include "SandboxMemory.h"
#include "SandboxMessage.h"
#include "SandboxSignal.h"
#include "plugin/discovery/PrivatePipeFolder.h"
#include "plugin/discovery/WorkerConnection.h"
#include "plugin/hosting/PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <condition_variable>
#include <map>
#include <mutex>

/** One sandbox process running one slot's plug-in: the process, its control pipe, the shared
    block and the watchdog that declares it down when it ends, loses the pipe, stops answering
    blocks or its message thread stops coming back to its loop.

    A request waits for its answer only as long as it is given (SandboxWaitScope): one that
    does not come in time is left to arrive later, and its handler then runs on the pipe's
    thread. The sandbox answers in order, so while one is late the next ones do not wait.

    Threads: process runs on the audio thread; the requests (prepare, state, …) on the message
    thread or the thread starting the sandbox; the listener and late handlers are called from
    the pipe's thread or the watchdog, never the audio thread.
    Locks: replyLock guards the requests waiting for answers. */
class SandboxSession
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void sandboxParameterChanged (int index, float value, const juce::String& text) = 0;
        virtual void sandboxStateChanged (const juce::MemoryBlock& state) = 0;
        /** The plug-in's state changed but is larger than the pipe carries. */
        virtual void sandboxStateTooLarge() = 0;
        virtual void sandboxLatencyChanged (int samples) = 0;
        virtual void sandboxEditorClosed() = 0;
        /** Once per session: the process ended, hung or broke the protocol, and was ended. */
        virtual void sandboxDown() = 0;
    };

    struct ParameterInfo
    {
        juce::String name, label, text;
        /** The plug-in's own parameter ID (what macros and hosts keep); its index when it has none. */
        juce::String id;
        float defaultValue = 0.0f, value = 0.0f;
        int numSteps = 0;
        bool discrete = false, boolean = false;
    };

    struct LoadedPlugin
    {
        juce::String notice;
        int numInputs = 0, numOutputs = 0;
        bool hasEditor = false, acceptsMidi = false, producesMidi = false;
        double tailSeconds = 0.0;
        int latency = 0;
        int processId = 0;
        std::vector<ParameterInfo> parameters;
    };

    /** missed: no answer in time; faulty: an answer no real signal gives (non-finite or
        absurdly loud samples); down: the sandbox is gone. */
    enum class Exchange { answered, missed, faulty, down };

    /** How long the sandbox may take to connect. */
    static constexpr int startTimeoutMs = 10000;
    /** A sandbox whose message thread has not come back to its loop for this long is hung (a
        plug-in that deadlocks or waits for good); a modal dialog of the plug-in runs the loop.
        Large plug-ins take tens of seconds to load or to make a state: nothing waits for them
        meanwhile, so the slot only plays dry a little longer before a real hang is ended. */
    static constexpr int messageHangTimeoutMs = 60000;
    /** A block unanswered this long counts as a hang; offline, offlineHangTimeoutMs. */
    static constexpr int hangTimeoutMs = 1500;
    static constexpr int offlineHangTimeoutMs = hangTimeoutMs * 5;
    /** Beyond any real signal: an answer holding such a sample is faulty. */
    static constexpr float maxPlausibleSample = 1.0e4f;

    /** Starts the program and loads the plug-in in it; none, with error set, when either fails. */
    static std::unique_ptr<SandboxSession> start (const juce::File& program, const juce::PluginDescription& description,
                                                  const PluginLoader::Settings& settings, LoadedPlugin& loaded,
                                                  juce::String& error);
    /** The first half of start: the program running and connected, the watchdog on. */
    static std::unique_ptr<SandboxSession> launch (const juce::File& program, juce::String& error);
    /** The second half: loads the plug-in; false with error set when it does not load. */
    bool load (const juce::PluginDescription& description, const PluginLoader::Settings& settings, LoadedPlugin& loaded,
               juce::String& error);
    /** Notices before this are dropped, except that the session went down. */
    void setListener (Listener* newListener);
    ~SandboxSession();

    //============================================================================== audio thread
    /** Sends the block (channels beyond numInputs are silence for the plug-in) and waits for
        the answer: spinning up to spinMicros, then sleeping up to waitMicros in all (offline:
        until it comes, the sandbox is down or offlineHangTimeoutMs have passed). On an answer
        the plug-in's channels and midi hold what it gave, the buffer's other channels are
        silent. */
    Exchange process (juce::AudioBuffer<float>& buffer, int numInputs, juce::MidiBuffer& midi,
                      const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, bool offline,
                      std::int64_t spinMicros, std::int64_t waitMicros);

    //============================================================================== requests
    /** Each waits up to waitMs; an answer that comes later goes to its late handler. */
    std::optional<int> prepare (double sampleRate, int blockSize, bool offline, int waitMs,
                                std::function<void (int latency)> lateLatency = {});
    /** Sent without waiting: the sandbox answers it before any later request. */
    void release();
    /** A state that came late; none when the sandbox said it is too large. */
    using LateState = std::function<void (const std::optional<juce::MemoryBlock>&)>;
    /** The plug-in's state; none when it does not come in time, tooLarge set when the sandbox
        said it is over SandboxMessage::maxStateBytes. A late answer goes to lateState. */
    std::optional<juce::MemoryBlock> getState (bool& tooLarge, int waitMs, LateState lateState = {});
    /** Whether the sandbox took the state within waitMs; lateDone runs when it does later. */
    bool setState (const juce::MemoryBlock& state, int waitMs, std::function<void()> lateDone = {});
    /** Some request's answer is overdue: the sandbox's message thread is still busy with it. */
    bool isBehind() const noexcept { return lateRequests.load() > 0; }
    void setParameter (int index, float value);
    void showEditor (bool show);

    /** Reads a sandbox's answer to the load request (after its ok flag and error text). */
    static bool readLoaded (SandboxPayloadReader& in, LoadedPlugin& loaded);
    /** Hands a notice (not a reply) to the listener if it reads whole and sane. */
    static void dispatchNotice (const SandboxMessage& message, Listener& listener);

    bool isDown() const noexcept { return down.load(); }
    /** Ends the process and reports it down (once). Any thread but the audio thread. */
    void markDown();
    int getProcessId() const noexcept { return processId.load(); }
    juce::String getMemoryName() const { return memoryName; }

private:
    class Watchdog;

    SandboxSession() = default;

    std::atomic<Listener*> listener { nullptr };
    PrivatePipeFolder pipeFolder;
    juce::ChildProcess child;
    std::unique_ptr<WorkerConnection> connection;
    SandboxMemory memory;
    SandboxSignal requestSignal, replySignal;
    SandboxBlock::Layout* block = nullptr;
    juce::String memoryName, requestSignalName, replySignalName;
    std::atomic<int> processId { 0 }; ///< 0 until the sandbox has named itself
    int pluginChannels = 0; ///< the larger of the plug-in's inputs and outputs
    std::unique_ptr<Watchdog> watchdog;

    std::atomic<bool> down { false };
    std::atomic<bool> downReported { false };
    std::atomic<std::uint32_t> sentSeq { 0 };
    std::atomic<bool> offlineMode { false };

    using LateHandler = std::function<void (const juce::MemoryBlock&)>;
    struct PendingReply
    {
        std::optional<juce::MemoryBlock> payload;
        bool late = false; ///< nobody waits any more: the answer goes to onLate
        LateHandler onLate;
    };

    std::mutex replyLock;
    std::condition_variable replyArrived;
    juce::uint32 nextRequestId = 1;
    std::map<juce::uint32, std::shared_ptr<PendingReply>> pendingReplies;
    std::atomic<int> lateRequests { 0 };

    bool startProgram (const juce::File& program, juce::String& error);
    bool createBlock();
    /** Waits up to waitMs for the answer (not at all while another is late); a later answer
        goes to onLate. */
    std::optional<juce::MemoryBlock> request (SandboxMessage::Kind kind, juce::MemoryBlock payload, int waitMs,
                                              LateHandler onLate = {});
    void notify (SandboxMessage::Kind kind, juce::MemoryBlock payload);
    void handleMessage (const juce::MemoryBlock& bytes);
    bool waitForAnswer (std::uint32_t seq, std::int64_t spinMicros, std::int64_t waitMicros, bool offline);

    JUCE_DECLARE_NON_COPYABLE (SandboxSession)
};
