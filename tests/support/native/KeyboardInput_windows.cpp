/*
 * Presses keys through SendInput, sets the lock keys, and occupies a hotkey as a second program
 * would. A text such as "ctrl+F5" is split at the plus signs and each name becomes a virtual-key
 * code, both for presses and for the foreign registration. That registration lives on a thread of
 * its own: the constructor waits for its outcome, and the destructor ends the thread, which gives
 * the hotkey back.
 */
#include "../KeyboardInput.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include <future>
#include <thread>

namespace KeyboardInput
{
namespace
{
/** The virtual-key code of "ctrl", "alt", "shift", "F1".."F24" or a letter or digit; 0 if unknown. */
WORD virtualKeyFor (const juce::String& name)
{
    if (name.equalsIgnoreCase ("ctrl"))
        return VK_CONTROL;
    if (name.equalsIgnoreCase ("alt"))
        return VK_MENU;
    if (name.equalsIgnoreCase ("shift"))
        return VK_SHIFT;
    if (name.equalsIgnoreCase ("Escape"))
        return VK_ESCAPE;
    if (name.equalsIgnoreCase ("Return"))
        return VK_RETURN;
    if (name.equalsIgnoreCase ("BackSpace"))
        return VK_BACK;
    if ((name[0] == 'F' || name[0] == 'f') && name.length() > 1 && name.substring (1).containsOnly ("0123456789"))
    {
        const int number = name.substring (1).getIntValue();
        // "F5" gives VK_F1 + 4, while "F0" and "F25" are out of range and count as unknown.
        return number >= 1 && number <= 24 ? (WORD) (VK_F1 + number - 1) : 0;
    }
    if (name.length() == 1 && juce::CharacterFunctions::isLetterOrDigit (name[0]))
        return (WORD) juce::CharacterFunctions::toUpperCase (name[0]);
    return 0;
}

void sendKey (WORD vk, bool down)
{
    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = (WORD) MapVirtualKeyW (vk, MAPVK_VK_TO_VSC);
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput (1, &input, sizeof (INPUT));
}
} // namespace

bool isAvailable()
{
    return true;
}

bool press (const juce::String& keys)
{
    juce::Array<WORD> codes;
    for (const auto& name : juce::StringArray::fromTokens (keys, "+", ""))
        codes.add (virtualKeyFor (name));
    // One unknown name rejects the whole combination before any key goes down, so no modifier is
    // left pressed.
    if (codes.contains (0))
        return false;

    for (auto code : codes)
        sendKey (code, true);
    // Held for a moment, as fingers do: a window reads the modifiers' state when it handles
    // the key, which may be after all four events were sent.
    Sleep (60);
    // Released in reverse order, so the modifiers are still down when the main key comes up.
    for (int i = codes.size(); --i >= 0;)
        sendKey (codes[i], false);
    return true;
}

void setLocks (bool on)
{
    for (WORD vk : { (WORD) VK_CAPITAL, (WORD) VK_NUMLOCK })
    {
        // The low bit of GetKeyState is the toggle state. A tap flips it, so the key is tapped
        // only when the state differs from the wanted one.
        if (((GetKeyState (vk) & 1) != 0) != on)
        {
            sendKey (vk, true);
            sendKey (vk, false);
        }
    }
}

/** A thread of its own holds the registration, as another program's would. */
struct ForeignHotkey::Holder
{
    std::thread thread;
    std::atomic<DWORD> threadId { 0 };
    bool registered = false;
};

ForeignHotkey::ForeignHotkey (const juce::String& keys) : holder (std::make_unique<Holder>())
{
    UINT modifiers = 0;
    WORD key = 0;
    for (const auto& name : juce::StringArray::fromTokens (keys, "+", ""))
    {
        const auto vk = virtualKeyFor (name);
        if (vk == VK_CONTROL)
            modifiers |= MOD_CONTROL;
        else if (vk == VK_MENU)
            modifiers |= MOD_ALT;
        else if (vk == VK_SHIFT)
            modifiers |= MOD_SHIFT;
        else
            key = vk;
    }

    std::promise<bool> result;
    auto registered = result.get_future();
    holder->thread = std::thread ([this, modifiers, key, &result] {
        MSG msg;
        // Peeking makes Windows create this thread's message queue, without which the destructor's
        // WM_QUIT could not be posted.
        PeekMessageW (&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        holder->threadId = GetCurrentThreadId();
        // With a null window the hotkey belongs to the calling thread, so this same thread must
        // unregister it.
        const bool ok = RegisterHotKey (nullptr, 1, modifiers, key) != 0;
        result.set_value (ok);
        while (GetMessageW (&msg, nullptr, 0, 0) > 0) {}
        if (ok)
            UnregisterHotKey (nullptr, 1);
    });
    // Blocks until the thread has tried to register, so threadId is set before the destructor can
    // need it.
    holder->registered = registered.get();
}

bool ForeignHotkey::holds() const
{
    return holder->registered;
}

ForeignHotkey::~ForeignHotkey()
{
    PostThreadMessageW (holder->threadId, WM_QUIT, 0, 0);
    holder->thread.join();
}
} // namespace KeyboardInput
