// Global hotkeys on X11: passive key grabs on the root window from a display connection of
// the hotkey thread's own. A pipe wakes the thread for new requests.
#include "../HotkeySystem.h"
#include "../VirtualKeys.h"
#include "X11ErrorTrap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <set>

namespace
{
/** The keysym of a saved key code, 0 for keys this layer does not know. */
KeySym keysymForSavedCode (int savedCode)
{
    // Drops the extended flag, leaving the virtual-key code; the flag itself is tested further
    // down.
    const int vk = savedCode & 0xffff;
    // Function keys match with or without the extended flag. X numbers their keysyms
    // consecutively, so 0x74 gives XK_F1 + 4, which is XK_F5.
    if (vk >= VirtualKeys::vkF1 && vk <= VirtualKeys::vkF24)
        return XK_F1 + (KeySym) (vk - VirtualKeys::vkF1);

    if ((savedCode & VirtualKeys::windowsExtendedKey) != 0)
    {
        if (vk >= VirtualKeys::vkNumpad0 && vk <= VirtualKeys::vkNumpad0 + 9)
            return XK_KP_0 + (KeySym) (vk - VirtualKeys::vkNumpad0);

        // Reached only with the extended flag set, so 0x2D here means Insert; without the flag the
        // same code is the minus character below.
        static const std::map<int, KeySym> extended {
            { VirtualKeys::vkPrior, XK_Prior }, { VirtualKeys::vkNext, XK_Next },   { VirtualKeys::vkEnd, XK_End },
            { VirtualKeys::vkHome, XK_Home },   { VirtualKeys::vkLeft, XK_Left },   { VirtualKeys::vkUp, XK_Up },
            { VirtualKeys::vkRight, XK_Right }, { VirtualKeys::vkDown, XK_Down },   { VirtualKeys::vkInsert, XK_Insert },
            { VirtualKeys::vkDelete, XK_Delete }, { VirtualKeys::vkMultiply, XK_KP_Multiply },
            { VirtualKeys::vkAdd, XK_KP_Add },  { VirtualKeys::vkSeparator, XK_KP_Separator },
            { VirtualKeys::vkSubtract, XK_KP_Subtract }, { VirtualKeys::vkDecimal, XK_KP_Decimal },
            { VirtualKeys::vkDivide, XK_KP_Divide } };
        const auto found = extended.find (vk);
        return found != extended.end() ? found->second : 0;
    }

    switch (vk)
    {
        case VirtualKeys::vkSpace:  return XK_space;
        case VirtualKeys::vkReturn: return XK_Return;
        case VirtualKeys::vkEscape: return XK_Escape;
        case VirtualKeys::vkBack:   return XK_BackSpace;
        case VirtualKeys::vkTab:    return XK_Tab;
        default: break;
    }
    // Letters are saved in upper case, while the unshifted key carries the lower-case keysym: 'C'
    // gives XK_a + 2, which is XK_c.
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (KeySym) (vk - 'A');
    // Other printable ASCII keys: X names them by their character.
    return vk > 0x20 && vk < 0x7f ? (KeySym) vk : 0;
}

unsigned int modifierMask (const HotkeyCombo& combo)
{
    // Ctrl with Shift gives ControlMask | ShiftMask = 4 | 1 = 5; Alt is taken to be Mod1.
    return (combo.ctrl ? ControlMask : 0u) | (combo.alt ? Mod1Mask : 0u) | (combo.shift ? ShiftMask : 0u);
}

// Caps Lock and Num Lock must not stop a hotkey, so each key is grabbed under all four states.
constexpr unsigned int lockVariants[] = { 0u, LockMask, Mod2Mask, LockMask | Mod2Mask };

// Each registered id maps to one Grab, which stands for four X grabs, one per lock state.
// waitForEvents sleeps on both the pipe and the X connection, then turns key presses back into ids
// by looking through the same map.
class X11HotkeySystem final : public HotkeySystem
{
public:
    ~X11HotkeySystem() override
    {
        if (display != nullptr)
        {
            // Releases the grabs while the connection they belong to is still open.
            for (const auto& [id, grab] : grabs)
                ungrab (grab);
            XCloseDisplay (display);
        }
        for (int fd : wakePipe)
            if (fd >= 0)
                close (fd);
    }

    bool open() override
    {
        // Non-blocking ends let the drain loop stop at an empty pipe and keep wake() from stalling
        // its caller. With no pipe both ends stay -1: wake() does nothing, and a wait ends only by
        // timeout or X traffic.
        if (pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
            wakePipe[0] = wakePipe[1] = -1;

        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;

        root = DefaultRootWindow (display);
        // Held keys then repeat as presses without releases, which lets repeats be ignored.
        XkbSetDetectableAutoRepeat (display, True, nullptr);
        return true;
    }

    bool registerKey (int systemId, const HotkeyCombo& combo) override
    {
        if (display == nullptr)
            return false;

        const KeySym sym = keysymForSavedCode (combo.keyCode);
        // Gives 0 when no key of the current keyboard layout produces the keysym, so registration
        // fails.
        const KeyCode code = sym != 0 ? XKeysymToKeycode (display, sym) : 0;
        if (code == 0)
            return false;

        const Grab grab { code, modifierMask (combo) };
        bool refused = false;
        {
            X11ErrorTrap trap (display);
            for (auto lock : lockVariants)
                XGrabKey (display, code, grab.modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
            // Grab errors arrive asynchronously; XSync waits until the server has answered all
            // four requests. The result is read inside this block because the trap's flag is
            // shared and another trap may reset it once this one ends.
            XSync (display, False);
            refused = X11ErrorTrap::anyFailed();
        }

        if (refused)
        {
            // Some of the four variants may have been granted before one was refused, so all are
            // released.
            ungrab (grab);
            return false;
        }
        grabs[systemId] = grab;
        return true;
    }

    void unregisterKey (int systemId) override
    {
        const auto found = grabs.find (systemId);
        if (found == grabs.end())
            return;
        ungrab (found->second);
        grabs.erase (found);
        // Sends the buffered ungrab requests now, so the key is free for other programs without
        // waiting for the next X call.
        XFlush (display);
    }

    void wake() override
    {
        if (wakePipe[1] >= 0)
        {
            const char byte = 1;
            // A failed write to a full pipe loses nothing: unread bytes already there will wake
            // the thread.
            [[maybe_unused]] const auto written = write (wakePipe[1], &byte, 1);
        }
    }

    void waitForEvents (int timeoutMs, const std::function<void (int)>& onPress) override
    {
        pollfd fds[2] = { { wakePipe[0], POLLIN, 0 }, { display != nullptr ? ConnectionNumber (display) : -1, POLLIN, 0 } };
        // Xlib may already have read events into its own queue, where poll on the socket cannot
        // see them, so sleep only if that queue is empty. poll skips negative descriptors.
        if (display == nullptr || XPending (display) == 0)
            poll (fds, 2, timeoutMs);

        char drain[64];
        // Empties the pipe, so several wake() calls merge into one wake-up and the next poll can
        // sleep.
        while (wakePipe[0] >= 0 && read (wakePipe[0], drain, sizeof (drain)) > 0) {}

        while (display != nullptr && XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            handleKeyEvent (event, onPress);
        }
    }

private:
    struct Grab
    {
        KeyCode code;
        unsigned int modifiers;
    };

    Display* display = nullptr;
    Window root = 0;
    int wakePipe[2] = { -1, -1 };
    std::map<int, Grab> grabs;
    // Keys pressed and not yet released, by key code; this is how repeats are told from new
    // presses.
    std::set<KeyCode> heldKeys;

    void ungrab (const Grab& grab)
    {
        for (auto lock : lockVariants)
            XUngrabKey (display, grab.code, grab.modifiers | lock, root);
    }

    void handleKeyEvent (const XEvent& event, const std::function<void (int)>& onPress)
    {
        if (event.type == KeyRelease)
        {
            // An activated key grab lasts until the key goes up, so the release reaches this
            // connection too.
            heldKeys.erase ((KeyCode) event.xkey.keycode);
            return;
        }
        if (event.type != KeyPress)
            return;

        const auto code = (KeyCode) event.xkey.keycode;
        if (! heldKeys.insert (code).second)
            return; // an auto-repeat of a key still held: hotkeys fire once per press

        // Strips the lock bits that the grab variants let through: Ctrl with Num Lock on arrives
        // as 4 | 16 = 20 and is reduced to 4, matching the stored modifiers.
        const unsigned int modifiers = event.xkey.state & (ControlMask | Mod1Mask | ShiftMask);
        // Every id with this combination fires. onPress must not unregister the id it is given, as
        // that would erase the element this loop stands on.
        for (const auto& [id, grab] : grabs)
            if (grab.code == code && grab.modifiers == modifiers)
                onPress (id);
    }
};
} // namespace

std::unique_ptr<HotkeySystem> HotkeySystem::create()
{
    return std::make_unique<X11HotkeySystem>();
}
