// The framework creates the worker's pipe with the default security, which lets every user read
// it. So the pipe is created here first, with a DACL for this user alone: every later instance
// (the framework's included) shares that security, and nobody else can create one. Our own
// client end holds the first instance, so the worker connects to the framework's.
#include "../PrivatePipeFolder.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
#include <sddl.h>

namespace
{
juce::String currentUserSid()
{
    HANDLE token = nullptr;
    if (! OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};

    juce::String sid;
    DWORD size = 0;
    GetTokenInformation (token, TokenUser, nullptr, 0, &size);
    juce::HeapBlock<char> buffer (size, true);
    LPWSTR text = nullptr;
    if (size > 0 && GetTokenInformation (token, TokenUser, buffer, size, &size)
        && ConvertSidToStringSidW (reinterpret_cast<TOKEN_USER*> (buffer.get())->User.Sid, &text))
    {
        sid = juce::String (text);
        LocalFree (text);
    }
    CloseHandle (token);
    return sid;
}

/** Creates the pipe's first instance, open to sid alone; nullptr on failure. */
HANDLE createFirstInstance (const juce::String& path, const juce::String& sid)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const auto sddl = "D:P(A;;GA;;;" + sid + ")";
    if (! ConvertStringSecurityDescriptorToSecurityDescriptorW (sddl.toWideCharPointer(), SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;

    SECURITY_ATTRIBUTES attributes { sizeof (SECURITY_ATTRIBUTES), descriptor, FALSE };
    // Open mode, type and instance count as the framework gives its own instance.
    HANDLE pipe = CreateNamedPipeW (path.toWideCharPointer(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                    PIPE_TYPE_BYTE | PIPE_REJECT_REMOTE_CLIENTS, PIPE_UNLIMITED_INSTANCES,
                                    4096, 4096, 0, &attributes);
    LocalFree (descriptor);
    return pipe == INVALID_HANDLE_VALUE ? nullptr : pipe;
}
} // namespace

PrivatePipeFolder::PrivatePipeFolder() = default;

PrivatePipeFolder::~PrivatePipeFolder()
{
    for (auto h : reservedHandles)
        CloseHandle ((HANDLE) h);
}

bool PrivatePipeFolder::isValid() const
{
    return true;
}

juce::String PrivatePipeFolder::makePipeName()
{
    // The previous worker's pipe is connected by now or given up.
    for (auto h : reservedHandles)
        CloseHandle ((HANDLE) h);
    reservedHandles.clear();

    const auto sid = currentUserSid();
    if (sid.isEmpty())
        return {};

    juce::Random random;
    const auto name = "vintaro-scan-" + juce::String ((juce::int64) GetCurrentProcessId()) + "-"
                      + juce::String::toHexString (random.nextInt64()) + juce::String::toHexString (random.nextInt64());
    const auto path = "\\\\.\\pipe\\" + name;

    HANDLE first = createFirstInstance (path, sid);
    if (first == nullptr)
        return {};
    HANDLE ownEnd = CreateFileW (path.toWideCharPointer(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (ownEnd == INVALID_HANDLE_VALUE)
    {
        CloseHandle (first);
        return {};
    }

    reservedHandles = { (intptr_t) first, (intptr_t) ownEnd };
    return name;
}
