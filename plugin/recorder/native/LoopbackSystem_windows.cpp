// Loopback capture through Windows Core Audio: a render endpoint opened in shared mode with
// the loopback and event-callback flags.
#include "../LoopbackSystem.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <propidl.h>

namespace
{
const CLSID clsidDeviceEnumerator = { 0xBCDE0395, 0xE52F, 0x467C, { 0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E } };
const IID iidDeviceEnumerator = { 0xA95664D2, 0x9614, 0x4F35, { 0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6 } };
const IID iidAudioClient = { 0x1CB9AD4C, 0xDBFA, 0x4C32, { 0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2 } };
const IID iidCaptureClient = { 0xC8ADBD64, 0xE71E, 0x48A0, { 0xA4, 0xDE, 0x18, 0x5C, 0x39, 0x5C, 0xD3, 0x17 } };
const PROPERTYKEY friendlyNameKey = { { 0xA45C254E, 0xDF1C, 0x4EFD, { 0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0 } }, 14 };
// 0x20000 asks for loopback and 0x40000 for event callbacks; together they make 0x60000.
constexpr DWORD loopbackAndEventFlags = 0x60000;
constexpr REFERENCE_TIME bufferDuration = 1000000; // 100 ms in 100 ns units

// Owns one COM reference and releases it when it goes out of scope. Pass it by reference: a copy
// would hold the same pointer without an AddRef, so both would release it. put() does not release
// what p already holds, so give it an empty one.
template <typename T>
struct ComPtr
{
    T* p = nullptr;
    ~ComPtr() { if (p != nullptr) p->Release(); }
    T** put() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

/** COM for one call of the queries; undone only when this set it up. */
struct ComScope
{
    // S_FALSE, for a thread already set up in this mode, counts as success and still needs its own
    // CoUninitialize. A thread set up as single-threaded makes the call fail; that setup belongs
    // to someone else and is left alone.
    ComScope() : ok (SUCCEEDED (CoInitializeEx (nullptr, COINIT_MULTITHREADED))) {}
    ~ComScope() { if (ok) CoUninitialize(); }
    const bool ok;
};

bool makeEnumerator (ComPtr<IMMDeviceEnumerator>& enumerator)
{
    return SUCCEEDED (CoCreateInstance (clsidDeviceEnumerator, nullptr, CLSCTX_ALL, iidDeviceEnumerator,
                                        reinterpret_cast<void**> (enumerator.put())));
}

// The device allocates the id string and the caller has to free it, so it is copied first. A
// failure gives an empty string.
juce::String idOf (IMMDevice* device)
{
    LPWSTR id = nullptr;
    if (FAILED (device->GetId (&id)) || id == nullptr)
        return {};
    juce::String result (id);
    CoTaskMemFree (id);
    return result;
}

juce::String friendlyNameOf (IMMDevice* device)
{
    ComPtr<IPropertyStore> store;
    if (FAILED (device->OpenPropertyStore (STGM_READ, store.put())))
        return {};
    // PropVariantInit makes the value valid to clear even when GetValue fails. The type is tested
    // before pwszVal is read because the members of a PROPVARIANT share storage.
    PROPVARIANT value;
    PropVariantInit (&value);
    juce::String name;
    if (SUCCEEDED (store->GetValue (friendlyNameKey, &value)) && value.vt == VT_LPWSTR && value.pwszVal != nullptr)
        name = juce::String (value.pwszVal);
    PropVariantClear (&value);
    return name;
}

// The sub-format exists only in the extensible layout, whose extension holds 2 bytes of valid
// bits, 4 of channel mask and 16 of GUID: 22 in all. A smaller cbSize leaves subFormat as
// constructed.
LoopbackMixFormat describe (const WAVEFORMATEX& f)
{
    LoopbackMixFormat format;
    format.formatTag = f.wFormatTag;
    format.extensionSize = f.cbSize;
    format.bitsPerSample = f.wBitsPerSample;
    format.channels = f.nChannels;
    format.sampleRate = (double) f.nSamplesPerSec;
    if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE && f.cbSize >= 22)
        std::memcpy (format.subFormat.data(), &reinterpret_cast<const WAVEFORMATEXTENSIBLE&> (f).SubFormat, 16);
    return format;
}

// One capture stream. open comes first, then start, and after that a loop of waitForData,
// nextPacket until it returns false, and releasePacket after each packet taken. COM has to be up
// on the calling thread, since nothing in here initialises it.
class WasapiLoopbackStream final : public LoopbackStream
{
public:
    // Stops at the first step that fails. Whatever was obtained by then stays in the members for
    // the destructor to free; the enumerator and the device are needed only for this call.
    bool open (const juce::String& deviceId)
    {
        ComPtr<IMMDeviceEnumerator> enumerator;
        ComPtr<IMMDevice> device;
        return makeEnumerator (enumerator)
               && SUCCEEDED (enumerator->GetDevice (deviceId.toWideCharPointer(), device.put()))
               && SUCCEEDED (device->Activate (iidAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**> (client.put())))
               && SUCCEEDED (client->GetMixFormat (&format)) && format != nullptr;
    }

    // Stops the stream before anything is let go, and closes the event last, when the client that
    // signals it has been released. Setting each p to null keeps the ComPtr destructors, which run
    // after this body, from releasing again.
    ~WasapiLoopbackStream() override
    {
        if (started)
            client->Stop();
        if (capture.p != nullptr)
            capture.p->Release();
        capture.p = nullptr;
        if (client.p != nullptr)
            client.p->Release();
        client.p = nullptr;
        if (format != nullptr)
            CoTaskMemFree (format);
        if (event != nullptr)
            CloseHandle (event);
    }

    // Needs a successful open, which is what sets format.
    LoopbackMixFormat mixFormat() const override { return describe (*format); }

    bool start() override
    {
        // Auto-reset and initially unsignalled, so each wait that succeeds uses up one signal.
        event = CreateEventW (nullptr, FALSE, FALSE, nullptr);
        // The order is fixed by WASAPI: Initialize before the other calls, and the event handle
        // set before Start, which fails for an event-driven stream without one.
        started = event != nullptr
                  && SUCCEEDED (client->Initialize (AUDCLNT_SHAREMODE_SHARED, loopbackAndEventFlags, bufferDuration, 0, format, nullptr))
                  && SUCCEEDED (client->SetEventHandle (event))
                  && SUCCEEDED (client->GetService (iidCaptureClient, reinterpret_cast<void**> (capture.put())))
                  && SUCCEEDED (client->Start());
        return started;
    }

    // A timeout and a signal look the same to the caller; nextPacket tells whether there is data.
    void waitForData (int timeoutMs) override { WaitForSingleObject (event, (DWORD) timeoutMs); }

    // False means no packet is waiting or a call failed, without telling which. After true, the
    // memory GetBuffer returned is valid only until releasePacket, which has to come before the
    // next packet is fetched.
    bool nextPacket (Packet& packet) override
    {
        UINT32 size = 0;
        if (FAILED (capture->GetNextPacketSize (&size)) || size == 0)
            return false;
        BYTE* data = nullptr;
        UINT32 frames = 0;
        DWORD flags = 0;
        if (FAILED (capture->GetBuffer (&data, &frames, &flags, nullptr, nullptr)))
            return false;
        packet = { data, frames, (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0 };
        return true;
    }

    // WASAPI accepts the full frame count of the packet, or 0 to have the same packet delivered
    // again.
    void releasePacket (juce::uint32 frames) override { capture->ReleaseBuffer (frames); }

private:
    ComPtr<IAudioClient> client;
    ComPtr<IAudioCaptureClient> capture;
    WAVEFORMATEX* format = nullptr;
    HANDLE event = nullptr;
    bool started = false;
};
} // namespace

LoopbackSystem::ThreadScope::ThreadScope() : initialised (SUCCEEDED (CoInitializeEx (nullptr, COINIT_MULTITHREADED))) {}

LoopbackSystem::ThreadScope::~ThreadScope()
{
    if (initialised)
        CoUninitialize();
}

juce::Array<LoopbackDeviceInfo> LoopbackSystem::listRenderEndpoints()
{
    // Declared first so that it is destroyed last, after the interfaces below have been released.
    ComScope com;
    juce::Array<LoopbackDeviceInfo> result;
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDeviceCollection> endpoints;
    UINT count = 0;
    if (! makeEnumerator (enumerator) || FAILED (enumerator->EnumAudioEndpoints (eRender, DEVICE_STATE_ACTIVE, endpoints.put()))
        || FAILED (endpoints->GetCount (&count)))
        return result;

    for (UINT i = 0; i < count; ++i)
    {
        ComPtr<IMMDevice> device;
        if (FAILED (endpoints->Item (i, device.put())))
            continue;
        const auto id = idOf (device.p);
        if (id.isEmpty())
            continue;
        const auto name = friendlyNameOf (device.p);
        // An endpoint without a readable name is still listed, under its id.
        result.add ({ id, name.isNotEmpty() ? name : id });
    }
    return result;
}

juce::String LoopbackSystem::defaultRenderEndpointId()
{
    ComScope com;
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDevice> device;
    if (! makeEnumerator (enumerator) || FAILED (enumerator->GetDefaultAudioEndpoint (eRender, eConsole, device.put())))
        return {};
    return idOf (device.p);
}

juce::String LoopbackSystem::defaultCaptureEndpointName()
{
    ComScope com;
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDevice> device;
    if (! makeEnumerator (enumerator) || FAILED (enumerator->GetDefaultAudioEndpoint (eCapture, eConsole, device.put())))
        return {};
    return friendlyNameOf (device.p);
}

// Unlike the queries above, this sets up no COM of its own: the stream keeps its interfaces beyond
// this call, so the caller's thread must keep COM initialised for the stream's whole life, as a
// ThreadScope does.
std::unique_ptr<LoopbackStream> LoopbackSystem::open (const juce::String& deviceId)
{
    auto stream = std::make_unique<WasapiLoopbackStream>();
    if (! stream->open (deviceId))
        return nullptr;
    return stream;
}
