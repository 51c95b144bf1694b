// Fuzzes what the host reads from a sandbox process (libFuzzer; built by scripts/fuzz.sh with
// ASan and UBSan): a control message as a notice and as the answer to the load request, and the
// MIDI and play position of the shared block. What passes must be within the bounds the host
// relies on.
#include "plugin/sandbox/SandboxBlockCodec.h"
#include "plugin/sandbox/SandboxSession.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
struct CheckingListener : SandboxSession::Listener
{
    void sandboxParameterChanged (int, float value, const juce::String&) override
    {
        if (! (value >= 0.0f && value <= 1.0f))
            abort();
    }
    void sandboxStateChanged (const juce::MemoryBlock& state) override
    {
        if (state.getSize() > SandboxMessage::maxStateBytes)
            abort();
    }
    void sandboxStateTooLarge() override {}
    void sandboxLatencyChanged (int) override {}
    void sandboxEditorClosed() override {}
    void sandboxDown() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    if (auto message = SandboxMessage::fromBlock (bytes))
    {
        CheckingListener listener;
        SandboxSession::dispatchNotice (*message, listener);

        SandboxPayloadReader in (message->payload);
        in.readBool();
        in.readString();
        SandboxSession::LoadedPlugin loaded;
        if (SandboxSession::readLoaded (in, loaded)
            && (loaded.numOutputs < 1 || loaded.numOutputs > SandboxBlock::maxChannels || loaded.numInputs < 0
                || loaded.numInputs > SandboxBlock::maxChannels))
            abort();
        // The texts are used as hosts use them (cut to length, compared, shown), for the
        // sanitizers to see.
        static volatile int sink = 0;
        for (const auto& p : loaded.parameters)
            sink = p.name.substring (0, 8).length() + p.label.substring (1).length() + p.text.toUpperCase().length()
                 + p.id.hashCode();
    }

    static std::vector<std::uint8_t> area (SandboxBlock::midiBytes);
    std::memset (area.data(), 0, area.size());
    std::memcpy (area.data(), data, std::min (size, area.size()));
    juce::MidiBuffer midi;
    const int numSamples = size > 0 ? 1 + data[0] * 32 : 512;
    SandboxBlockCodec::readMidi (area.data(), (std::uint32_t) size, numSamples, midi);
    for (const auto event : midi)
        if (event.samplePosition < 0 || event.samplePosition >= numSamples || event.numBytes <= 0)
            abort();

    SandboxBlock::Request header {};
    std::memcpy (&header, data, std::min (size, sizeof (header)));
    (void) SandboxBlockCodec::readPosition (header);
    return 0;
}
