/*
 * Moves the real Windows pointer, injects mouse and keyboard input, and reads back windows and
 * screen pixels. Injected button and wheel events carry no position, so the pointer functions set
 * the cursor first and the events land wherever it then is. Captures end in one helper that copies
 * from the screen's device context, after window-relative areas have been shifted to screen
 * coordinates. No state is kept between calls.
 */
#include "../DesktopInput.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

namespace DesktopInput
{
namespace
{
void sendMouse (DWORD flags, LONG data = 0)
{
    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    // Only the wheel uses this field. The cast keeps the bits of a negative amount, which Windows
    // reads back as signed.
    input.mi.mouseData = (DWORD) data;
    SendInput (1, &input, sizeof (INPUT));
}
} // namespace

bool isAvailable() { return true; }
bool hasWindowManager() { return true; } // the system draws and manages its own windows

int countWindowsTitled (const juce::String& title)
{
    // The callback must be a lambda without captures to convert to a plain function pointer, so
    // the title and the count travel through the LPARAM.
    struct Search
    {
        juce::String title;
        int found = 0;
    } search { title };
    EnumWindows ([] (HWND window, LPARAM context) -> BOOL {
        auto& s = *reinterpret_cast<Search*> (context);
        wchar_t text[512] {};
        // Compares the whole title. Untitled windows return length 0 and are skipped, so searching
        // for an empty title finds none.
        if (IsWindowVisible (window) && GetWindowTextW (window, text, 511) > 0 && juce::String (text) == s.title)
            ++s.found;
        // Returning TRUE keeps the enumeration going, so several windows with the same title are
        // all counted.
        return TRUE;
    }, (LPARAM) &search);
    return search.found;
}

void moveTo (juce::Point<int> p) { SetCursorPos (p.x, p.y); }

void click (juce::Point<int> p, bool rightButton)
{
    moveTo (p);
    sendMouse (rightButton ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
    sendMouse (rightButton ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
}

void drag (juce::Point<int> from, juce::Point<int> to)
{
    moveTo (from);
    sendMouse (MOUSEEVENTF_LEFTDOWN);
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i)
    {
        // Multiplying before dividing keeps the integer steps even and ends exactly on the target:
        // from x 0 to 100 the stops are 12, 25, 37 and so on up to 100.
        moveTo (from + (to - from) * i / steps);
        Sleep (20);
    }
    sendMouse (MOUSEEVENTF_LEFTUP);
}

void wheel (juce::Point<int> p, int notches)
{
    moveTo (p);
    sendMouse (MOUSEEVENTF_WHEEL, WHEEL_DELTA * notches);
}

void typeText (const juce::String& ascii)
{
    for (auto ch : ascii)
    {
        // The low byte is the virtual key and bit 0x100 says Shift is needed; -1 means the
        // keyboard layout has no key for the character, which is then skipped.
        const SHORT vk = VkKeyScanW ((WCHAR) ch);
        if (vk == -1)
            continue;
        const bool shifted = (vk & 0x100) != 0;
        // Four events are the most one character needs: "A" gives Shift down, A down, A up, Shift
        // up, while "a" gives two.
        INPUT keys[4] {};
        int n = 0;
        const auto add = [&keys, &n] (WORD code, bool up)
        {
            keys[n].type = INPUT_KEYBOARD;
            keys[n].ki.wVk = code;
            keys[n].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            ++n;
        };
        if (shifted)
            add (VK_SHIFT, false);
        add ((WORD) (vk & 0xFF), false);
        add ((WORD) (vk & 0xFF), true);
        if (shifted)
            add (VK_SHIFT, true);
        SendInput ((UINT) n, keys, sizeof (INPUT));
    }
}

namespace
{
juce::Image grabFrom (HWND window, juce::Rectangle<int> area)
{
    // An empty area still yields a valid 1 x 1 black image, because the copying loops below then
    // run zero times.
    juce::Image image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    HDC screen = GetDC (window);
    HDC memory = CreateCompatibleDC (screen);
    HBITMAP bitmap = CreateCompatibleBitmap (screen, area.getWidth(), area.getHeight());
    auto* previous = SelectObject (memory, bitmap);
    // Layered (translucent) windows, such as the floating window, are on the screen only with
    // CAPTUREBLT.
    BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(), SRCCOPY | CAPTUREBLT);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const COLORREF c = GetPixel (memory, x, y);
            image.setPixelAt (x, y, juce::Colour (GetRValue (c), GetGValue (c), GetBValue (c)));
        }
    // The bitmap has to be deselected before it can be deleted.
    SelectObject (memory, previous);
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (window, screen);
    return image;
}
} // namespace

juce::Image grab (juce::Rectangle<int> area) { return grabFrom (nullptr, area); }

juce::Point<int> windowOrigin (void* nativeHandle)
{
    POINT origin {};
    ClientToScreen ((HWND) nativeHandle, &origin);
    return { (int) origin.x, (int) origin.y };
}

juce::Rectangle<int> windowBounds (void* nativeHandle)
{
    RECT client {};
    if (! GetClientRect ((HWND) nativeHandle, &client))
        return {};
    const auto origin = windowOrigin (nativeHandle);
    // A client rectangle starts at 0, 0, so its position on the screen comes from windowOrigin.
    return { origin.x, origin.y, (int) (client.right - client.left), (int) (client.bottom - client.top) };
}

juce::String titleUnderPointer()
{
    POINT at {};
    wchar_t text[512] {};
    if (GetCursorPos (&at))
        if (const HWND under = WindowFromPoint (at); under != nullptr)
            GetWindowTextW (GetAncestor (under, GA_ROOT), text, 511);
    return juce::String (text);
}

bool isPointerOver (void* nativeHandle)
{
    POINT at {};
    if (! GetCursorPos (&at))
        return false;
    const auto target = (HWND) nativeHandle;
    const HWND under = WindowFromPoint (at);
    return under != nullptr && (under == target || IsChild (target, under));
}

juce::Image grabWindow (void* nativeHandle, juce::Rectangle<int> area)
{
    // What the screen shows where the system puts the window's client area: a window's own
    // device context holds nothing to read once it has been painted.
    POINT origin {};
    ClientToScreen ((HWND) nativeHandle, &origin);
    return grabFrom (nullptr, area.translated ((int) origin.x, (int) origin.y));
}

// A window's messages wait in its thread's queue, which the loop always looks at.
void wakeWindow (void*) {}
bool frameworkHasQueuedEvents() { return false; }
} // namespace DesktopInput
