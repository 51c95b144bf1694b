#include "../KeyboardInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace KeyboardInput
{
namespace
{
KeySym keysymFor (const juce::String& name)
{
    if (name.equalsIgnoreCase ("ctrl"))
        return XK_Control_L;
    if (name.equalsIgnoreCase ("alt"))
        return XK_Alt_L;
    if (name.equalsIgnoreCase ("shift"))
        return XK_Shift_L;
    return XStringToKeysym (name.toRawUTF8());
}
} // namespace

bool isAvailable()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

bool press (const juce::String& keys)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    // Through the XTEST extension, as a keyboard would; unlike xdotool this leaves the lock
    // state alone, so presses with Caps Lock or Num Lock on can be tested.
    juce::Array<KeyCode> codes;
    for (const auto& name : juce::StringArray::fromTokens (keys, "+", ""))
        codes.add (XKeysymToKeycode (display, keysymFor (name)));

    const bool known = ! codes.contains (0);
    if (known)
    {
        for (auto code : codes)
            XTestFakeKeyEvent (display, code, True, CurrentTime);
        for (int i = codes.size(); --i >= 0;)
            XTestFakeKeyEvent (display, codes[i], False, CurrentTime);
        XSync (display, False);
    }
    XCloseDisplay (display);
    return known;
}

void setLocks (bool on)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        const unsigned int locks = LockMask | Mod2Mask; // Caps Lock, Num Lock
        XkbLockModifiers (display, XkbUseCoreKbd, locks, on ? locks : 0);
        XSync (display, False);
        XCloseDisplay (display);
    }
}

/** Another X client's passive grab, as another program with the same hotkey would hold. */
struct ForeignHotkey::Holder
{
    Display* display = nullptr;
    KeyCode code = 0;
    unsigned int modifiers = 0;
};

ForeignHotkey::ForeignHotkey (const juce::String& keys) : holder (std::make_unique<Holder>())
{
    holder->display = XOpenDisplay (nullptr);
    if (holder->display == nullptr)
        return;
    for (const auto& name : juce::StringArray::fromTokens (keys, "+", ""))
    {
        if (name.equalsIgnoreCase ("ctrl"))
            holder->modifiers |= ControlMask;
        else if (name.equalsIgnoreCase ("alt"))
            holder->modifiers |= Mod1Mask;
        else if (name.equalsIgnoreCase ("shift"))
            holder->modifiers |= ShiftMask;
        else
            holder->code = XKeysymToKeycode (holder->display, keysymFor (name));
    }
    XGrabKey (holder->display, holder->code, holder->modifiers, DefaultRootWindow (holder->display), False,
              GrabModeAsync, GrabModeAsync);
    XSync (holder->display, False);
}

bool ForeignHotkey::holds() const
{
    // X reports a refused grab only later, as an error on the connection.
    return holder->display != nullptr && holder->code != 0;
}

ForeignHotkey::~ForeignHotkey()
{
    if (holder->display == nullptr)
        return;
    XUngrabKey (holder->display, holder->code, holder->modifiers, DefaultRootWindow (holder->display));
    XCloseDisplay (holder->display);
}
} // namespace KeyboardInput
