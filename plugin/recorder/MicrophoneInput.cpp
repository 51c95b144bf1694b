/*
 * Feeds a FIFO with stereo frames from one capture device. Opening looks the name up in a fresh
 * scan, picks a rate and starts the device with a Relay as its callback, which interleaves each
 * block and pushes it along with the device's rate. Closing cuts the Relay off from the FIFO, then
 * hands device, type and Relay to another thread to be stopped and destroyed. The members are set
 * only after the device has opened, so a non-null device means an open one.
 */
#include "MicrophoneInput.h"

#include "DeviceCloseThreads.h"
#include "LoopbackSystem.h"
#include "RecorderAudioDevices.h"

/** The device's callback: interleaves its blocks into the FIFO until detached. The device
    thread holds the lock for one block; detach takes it once, so no block is delivered after. */
class MicrophoneInput::Relay : public juce::AudioIODeviceCallback
{
public:
    Relay (ResamplingFifo& f, double rate, int bufferSize) : fifo (&f), sampleRate (rate)
    {
        // Room made here keeps the audio thread from allocating.
        scratch.reserve ((size_t) std::max (bufferSize, 512) * 4);
    }

    void detach()
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        fifo = nullptr;
    }

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputs[ch], numSamples);
        if (inputs == nullptr || numInputs < 1 || numSamples < 1 || inputs[0] == nullptr)
            return;

        // The vector allocates only past its reserved size: with a 256-frame buffer, 512 * 4 =
        // 2048 floats hold blocks of up to 1024 frames.
        scratch.resize ((size_t) numSamples * 2);
        const float* left = inputs[0];
        // A mono input goes to both sides.
        const float* right = numInputs > 1 && inputs[1] != nullptr ? inputs[1] : left;
        for (int i = 0; i < numSamples; ++i)
        {
            scratch[(size_t) (2 * i)] = left[i];
            scratch[(size_t) (2 * i + 1)] = right[i];
        }
        const juce::SpinLock::ScopedLockType sl (lock);
        if (fifo != nullptr)
            fifo->push (scratch.data(), numSamples, 2, sampleRate);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

private:
    juce::SpinLock lock;
    ResamplingFifo* fifo;
    const double sampleRate;
    std::vector<float> scratch;
};

MicrophoneInput::MicrophoneInput (ResamplingFifo& destination) : fifo (destination) {}

MicrophoneInput::~MicrophoneInput()
{
    close();
}

bool MicrophoneInput::open (const juce::String& deviceName)
{
    close();
    if (deviceName.isEmpty())
        return false;

    std::shared_ptr<juce::AudioIODeviceType> newType (RecorderAudioDevices::createInputDeviceType());
    if (newType == nullptr || ! RecorderAudioDevices::listInputNames (*newType).contains (deviceName))
        return false;
    std::shared_ptr<juce::AudioIODevice> newDevice (newType->createDevice ({}, deviceName));
    if (newDevice == nullptr)
        return false;

    const auto rates = newDevice->getAvailableSampleRates();
    if (rates.isEmpty())
        return false;
    const double rate = rates.contains (48000.0) ? 48000.0 : rates[0];
    juce::BigInteger inputs;
    inputs.setRange (0, 2, true);
    const int bufferSize = newDevice->getDefaultBufferSize();
    if (newDevice->open (inputs, {}, rate, bufferSize).isNotEmpty())
        return false;

    // The device may settle on another rate than the one asked for; the Relay passes this one with
    // each push.
    const double actualRate = newDevice->getCurrentSampleRate() > 0 ? newDevice->getCurrentSampleRate() : rate;
    relay = std::make_shared<Relay> (fifo, actualRate, std::max (bufferSize, newDevice->getCurrentBufferSizeSamples()));
    type = std::move (newType);
    device = std::move (newDevice);
    device->start (relay.get());
    return true;
}

void MicrophoneInput::close()
{
    if (device == nullptr)
        return;
    // Must come before the hand-over: the device may still call back on its closing thread after
    // close has returned, when the FIFO may be gone.
    relay->detach();

    // Normally a matter of milliseconds; a deadlocked device is left to its thread, which
    // DeviceCloseThreads keeps until it ends.
    DeviceCloseThreads::run ([closing = std::move (device), closingType = std::move (type), keptRelay = std::move (relay)]() mutable {
        // Outlives the explicit resets below; without them the captured objects would be destroyed
        // with the lambda, after this scope had ended. The Relay goes last because the device was
        // started with a raw pointer to it.
        const LoopbackSystem::ThreadScope platformScope;
        closing->stop();
        closing->close();
        closing.reset();
        closingType.reset();
        keptRelay.reset();
    }, closeTimeoutMs);
}
