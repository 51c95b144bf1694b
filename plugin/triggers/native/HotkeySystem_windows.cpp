// Global hotkeys on Windows: RegisterHotKey with no window, bound to the hotkey thread, whose
// message queue also carries the wake-up message.
#include "../HotkeySystem.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include <atomic>

namespace
{
constexpr UINT wakeMessage = 0x8123;
constexpr UINT noRepeat = 0x4000; // MOD_NOREPEAT: a held key fires once

UINT modifierFlags (const HotkeyCombo& combo)
{
    return noRepeat | (combo.ctrl ? (UINT) MOD_CONTROL : 0u) | (combo.alt ? (UINT) MOD_ALT : 0u)
           | (combo.shift ? (UINT) MOD_SHIFT : 0u);
}

class Win32HotkeySystem final : public HotkeySystem
{
public:
    bool open() override
    {
        // A thread gets its message queue on its first message call; PostThreadMessage to a
        // thread without one fails.
        MSG msg;
        PeekMessageW (&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        threadId = GetCurrentThreadId();
        return true;
    }

    bool registerKey (int systemId, const HotkeyCombo& combo) override
    {
        return RegisterHotKey (nullptr, systemId, modifierFlags (combo), (UINT) (combo.keyCode & 0xffff)) != 0;
    }

    void unregisterKey (int systemId) override
    {
        UnregisterHotKey (nullptr, systemId);
    }

    void wake() override
    {
        if (const DWORD id = threadId.load(); id != 0)
            PostThreadMessageW (id, wakeMessage, 0, 0);
    }

    void waitForEvents (int timeoutMs, const std::function<void (int)>& onPress) override
    {
        if (drainMessages (onPress))
            return;
        MsgWaitForMultipleObjects (0, nullptr, FALSE, (DWORD) timeoutMs, QS_ALLINPUT);
        drainMessages (onPress);
    }

private:
    std::atomic<DWORD> threadId { 0 };

    /** Handles every waiting message; true when one of them was a wake-up. */
    static bool drainMessages (const std::function<void (int)>& onPress)
    {
        bool woken = false;
        MSG msg;
        while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_HOTKEY)
                onPress ((int) msg.wParam);
            else if (msg.message == wakeMessage)
                woken = true;
        }
        return woken;
    }
};
} // namespace

std::unique_ptr<HotkeySystem> HotkeySystem::create()
{
    return std::make_unique<Win32HotkeySystem>();
}
