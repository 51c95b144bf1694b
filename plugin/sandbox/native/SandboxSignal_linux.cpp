#include "../SandboxSignal.h"

#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

// Futexes on a word of a shared mapping work across processes as long as the private flag is
// left off: the kernel keys them by the physical page.

juce::String SandboxSignal::platformName (const juce::String& baseName)
{
    return baseName;
}

bool SandboxSignal::open (std::atomic<std::uint32_t>& w, const juce::String&, bool)
{
    word = &w;
    return true;
}

void SandboxSignal::close()
{
    word = nullptr;
}

void SandboxSignal::notify() noexcept
{
    if (word != nullptr)
        syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

bool SandboxSignal::sleepWhileEquals (std::uint32_t unchanged, std::int64_t micros) noexcept
{
    timespec timeout { (time_t) (micros / 1000000), (long) (micros % 1000000) * 1000 };
    return syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (word), FUTEX_WAIT, unchanged, &timeout, nullptr, 0) == 0;
}
