#pragma once

#include "PipeWorker.h"
#include "SlotAudioLoop.h"
#include "SlotEditorWindow.h"
#include "plugin/sandbox/SandboxMemory.h"
#include "plugin/sandbox/SandboxMessage.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The sandbox's second role: hosts one slot's plug-in for a plug-in in another process.
    Requests arrive on the control pipe and are carried out on the message thread in order;
    audio runs on SlotAudioLoop through the shared block. Parameter, latency and state changes
    of the plug-in are collected from any thread and sent from a 30 Hz timer: parameters as
    parameters, the whole state on the plug-in's other change notices and once moved
    parameters rest, at most as often as its size allows.

    Threads: the pipe's reader thread (posts), message thread (everything else), the audio loop.
    Locks: processLock keeps preparing and releasing apart from processing. */
class SlotHostWorker : public PipeWorker,
                       private juce::AudioProcessorListener,
                       private juce::Timer
{
public:
    static constexpr const char* uniqueId = "VintaroSlotIPC_v1";

    SlotHostWorker();
    ~SlotHostWorker() override;

    void handleMessageFromCoordinator (juce::MemoryBlock&& message) override;
    void handleConnectionMade() override {}
    void handleConnectionLost() override;

private:
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    SandboxMemory memory;
    SandboxSignal requestSignal, replySignal;
    std::mutex processLock;
    std::unique_ptr<SlotAudioLoop> audioLoop;
    std::unique_ptr<SlotEditorWindow> editorWindow;

    std::vector<std::atomic<float>> reportedValues;
    std::unique_ptr<std::atomic<bool>[]> parameterDirty;
    std::atomic<bool> anyParameterDirty { false }, latencyDirty { false }, stateDirty { false };
    /** The parameter the host is setting now (-1: none): its echo is not sent back, while
        parameters the plug-in links to it still are. */
    std::atomic<int> applyingHostIndex { -1 };
    std::atomic<bool> parametersMoved { false };
    std::atomic<juce::uint32> lastParameterMoveMs { 0 };
    juce::uint32 lastStateSentMs = 0, statePauseMs = 0;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    void handle (const SandboxMessage& message);
    void load (juce::uint32 id, SandboxPayloadReader& in);
    juce::String openBlock (const juce::String& memoryName, const juce::String& requestName, const juce::String& replyName);
    void startAudio();
    void describeLoaded (SandboxPayloadWriter& out, const juce::String& notice);
    void prepare (juce::uint32 id, SandboxPayloadReader& in);
    void release (juce::uint32 id);
    void sendState (juce::uint32 id, SandboxMessage::Kind kind);
    void setState (juce::uint32 id, SandboxPayloadReader& in);
    void setParameter (SandboxPayloadReader& in);
    void showEditor (bool show);
    void send (SandboxMessage::Kind kind, juce::uint32 id, juce::MemoryBlock payload = {});
    /** Any thread: a parameter moved; the state follows once they rest. */
    void noteParameterMoved();

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void timerCallback() override;
};
