#pragma once

#include "SandboxFallback.h"
#include "SandboxParameter.h"
#include "SandboxSession.h"
#include "SandboxWaitBudget.h"

/** A slot's plug-in running in a sandbox process, as an instance the chain uses like any
    other. Each block goes through the shared block within the host's own block: no added
    latency. The wait for the answer comes out of the chain's budget for the block (or one of
    its own, alone). When the answer is late, faulty or the sandbox is down, the slot plays its
    input delayed by the plug-in's latency (SandboxFallback); when more than a tenth of a
    second's blocks come too late the slot counts as too slow until a second passes with
    hardly any. A copy of the plug-in's state is kept from every
    save, restore and "state changed" notice, because a dead sandbox cannot be asked for it;
    reload starts a fresh sandbox with it. A state larger than the pipe carries never
    replaces the copy: saves answer the last one that came through (or a restored one the
    sandbox could not be sent) and the slot says so. The message thread waits for the sandbox
    only as SandboxWaitScope allows: a preparation or a state that takes longer arrives when it
    is done, and meanwhile the slot plays dry and counts as loading.

    Threads: processBlock on the audio thread (takes sessionLock only by trying); requests,
    reload and the sandbox editor on the message thread (controlLock), create and its first
    requests on the thread starting the sandbox (SandboxLaunch), whose timer then only tries
    controlLock; the sandbox's notices arrive on its pipe or watchdog thread and are carried to
    the message thread.
    Locks: sessionLock guards the session pointer against the audio thread; controlLock keeps
    requests and reloads one at a time; stateLock guards the kept state. */
class SandboxedPluginInstance : public juce::AudioPluginInstance,
                                private SandboxSession::Listener,
                                private juce::AsyncUpdater,
                                private juce::Timer
{
public:
    static constexpr std::int64_t spinMicros = 30;
    /** Share of a second's blocks missed that makes the slot too slow, and that clears it. */
    static constexpr double tooSlowMissShare = 0.1;
    static constexpr double keepingUpMissShare = 0.01;

    struct Created
    {
        std::unique_ptr<SandboxedPluginInstance> instance;
        juce::String error, notice;
        bool ended = false;
    };
    /** Starts a sandbox with the plug-in loaded, given the state (when not empty) and prepared,
        or says why not; ended set when the sandbox was ended meanwhile (it hung or died).
        started: the session as soon as it runs, so that another thread can end it, and
        nullptr before it is gone. */
    static Created create (const juce::File& program, const juce::PluginDescription& description,
                           const PluginLoader::Settings& settings, const juce::MemoryBlock& state = {},
                           const std::function<void (SandboxSession*)>& started = {});

    ~SandboxedPluginInstance() override;

    //============================================================================== the framework's side
    void fillInPluginDescription (juce::PluginDescription& d) const override { d = description; }
    const juce::String getName() const override { return description.name; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    double getTailLengthSeconds() const override { return loaded.tailSeconds; }
    bool acceptsMidi() const override { return loaded.acceptsMidi; }
    bool producesMidi() const override { return loaded.producesMidi; }
    /** The plug-in's editor opens in the sandbox (showSandboxEditor), not in this process. */
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override { return layout == getBusesLayout(); }

    //============================================================================== the sandbox's side (message thread)
    bool isCrashed() const noexcept { return crashed.load(); }
    /** A preparation or a state (or a save) is still on its way: the slot plays dry. */
    bool isLoading() const;
    /** A fresh sandbox with the kept state; false (lastError set) when it does not start. */
    bool reload();
    juce::String getLastError() const { return lastError; }
    bool hasSandboxEditor() const noexcept { return loaded.hasEditor; }
    void showSandboxEditor (bool show);
    bool isSandboxEditorOpen() const noexcept { return editorOpen.load(); }
    /** Message thread: the editor was closed in the sandbox, or the sandbox went down. */
    std::function<void()> onSandboxChanged;

    juce::MemoryBlock getKeptState() const;
    int getSandboxProcessId() const;
    juce::String getSandboxMemoryName() const;
    /** Blocks played dry because the answer came too late (not counting a sandbox that is down). */
    int getMissedBlocks() const noexcept { return missedBlocks.load(); }
    /** Blocks played dry because the answer held samples no real signal has. */
    int getFaultyBlocks() const noexcept { return faultyBlocks.load(); }
    /** "State changed" notices the sandbox sent (each a whole state over the pipe). */
    int getStateNotices() const noexcept { return stateNotices.load(); }
    /** The plug-in's state (or the one restored into it) is over what the pipe carries:
        saves give the kept state, older than the plug-in's own. */
    bool isStateTooLarge() const noexcept { return stateTooLarge.load(); }
    /** Alive but missing too many blocks: the slot plays mostly dry. */
    bool isTooSlow() const noexcept { return tooSlow.load(); }
    /** Shares the chain's wait budget (nullptr: a budget of its own per block). Any thread;
        the budget must outlive this instance or be unset first. */
    void shareWaitBudget (SandboxWaitBudget* chainBudget) noexcept { sharedBudget = chainBudget; }

private:
    SandboxedPluginInstance (const juce::File& program, const juce::PluginDescription& description,
                             const PluginLoader::Settings& settings, const SandboxSession::LoadedPlugin& loaded);

    const juce::File program;
    const juce::PluginDescription description;
    PluginLoader::Settings settings;
    const SandboxSession::LoadedPlugin loaded;
    std::unique_ptr<SandboxSession> session;
    juce::SpinLock sessionLock;
    juce::CriticalSection controlLock;
    SandboxFallback fallback;
    std::vector<SandboxParameter*> parameters;
    // Audio thread (sized in prepareToPlay): the events of one piece of a long block, and
    // those the pieces give back, put together again.
    juce::MidiBuffer pieceMidi, longBlockMidi;
    std::size_t longBlockMidiCapacity = 0;

    mutable std::mutex stateLock;
    juce::MemoryBlock keptState;

    std::atomic<bool> crashed { false }, editorOpen { false }, changeToReport { false }, tooSlow { false }, stateTooLarge { false };
    /** The kept state was restored but is too large to send: the sandbox's plug-in does not
        hold it, so the kept copy answers saves and the plug-in's notices do not replace it.
        Written under controlLock, read also on the pipe's thread. */
    std::atomic<bool> keptStateUnsent { false };
    /** States sent and not yet taken by the sandbox: its notices until then are of the old one. */
    std::atomic<int> statesInFlight { 0 };
    bool reportedLoading = false; // timer
    /** The rate the latency cap is taken at (the connection thread reads it). */
    std::atomic<double> latencyRate { 44100.0 };
    std::atomic<int> reportedLatency { -1 }, fallbackLatency { 0 }, missedBlocks { 0 }, faultyBlocks { 0 }, stateNotices { 0 };
    std::atomic<SandboxWaitBudget*> sharedBudget { nullptr };
    SandboxWaitBudget ownBudget;
    // Audio thread: the current second's blocks and misses.
    struct PaceWindow
    {
        double samples = 0.0;
        int blocks = 0, missed = 0;
    } pace;
    bool reportedTooSlow = false; // timer
    bool prepared = false;
    juce::String lastError;

    static BusesProperties busesFor (const SandboxSession::LoadedPlugin& loaded);
    void keep (const juce::MemoryBlock& state);
    /** Sends a state to the sandbox unless it is over the pipe's cap (controlLock held). */
    bool sendState (SandboxSession& target, const juce::MemoryBlock& state);
    void noteIfDown(); // controlLock held, session set
    void processLongBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, SandboxWaitBudget& budget);
    void processPiece (juce::AudioBuffer<float>& piece, juce::MidiBuffer& midi, int offsetInBlock, SandboxWaitBudget& budget);
    /** Audio thread: counts a block and, once a second's worth is counted, judges the pace. */
    void countPace (int numSamples, bool missed) noexcept;

    void sandboxParameterChanged (int index, float value, const juce::String& text) override;
    void sandboxStateChanged (const juce::MemoryBlock& state) override;
    void sandboxStateTooLarge() override;
    void sandboxLatencyChanged (int samples) override;
    void sandboxEditorClosed() override;
    void sandboxDown() override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (SandboxedPluginInstance)
};
