// The active window as the window manager announces it on the root window (EWMH).
#include "../ForegroundWindow.h"
#include "../../triggers/native/X11ErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

namespace
{
/** A property of 32-bit items (delivered as longs by Xlib); empty when absent. */
std::vector<long> longsOf (Display* display, Window window, const char* name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // Reads at most 64 items. A property of another type or format gives an empty list, like an
    // absent one.
    if (XGetWindowProperty (display, window, XInternAtom (display, name, False), 0, 64, False, type, &actualType,
                            &format, &count, &remaining, &data) == Success
        && data != nullptr && format == 32)
        values.assign (reinterpret_cast<long*> (data), reinterpret_cast<long*> (data) + count);
    // Xlib allocated the buffer, so it is freed even when its contents were not used.
    if (data != nullptr)
        XFree (data);
    return values;
}

bool hasAtom (const std::vector<long>& atoms, Atom atom)
{
    return std::find (atoms.begin(), atoms.end(), (long) atom) != atoms.end();
}

juce::Rectangle<int> nearestMonitor (juce::Rectangle<int> window)
{
    // The true argument marks the rectangle as physical pixels, while totalArea is logical. Hence
    // the scaling: 1920 by 1080 at scale 2 becomes 3840 by 2160.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window, true);
    if (display == nullptr)
        return {};
    return (display->totalArea.toDouble() * display->scale).toNearestInt();
}
/** The announced active window; may raise X errors when it has gone meanwhile. */
ForegroundWindow::Info readActive (Display* display, Window root)
{
    ForegroundWindow::Info info;
    const auto active = longsOf (display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // An absent property and a window of 0 both leave info at its defaults.
    const Window window = active.empty() ? None : (Window) active[0];
    XWindowAttributes attributes {};
    if (window != None && XGetWindowAttributes (display, window, &attributes) != 0)
    {
        info.exists = true;
        const auto types = longsOf (display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        info.isShellDesktop = hasAtom (types, XInternAtom (display, "_NET_WM_WINDOW_TYPE_DESKTOP", False));

        XClassHint hint {};
        if (XGetClassHint (display, window, &hint) != 0)
        {
            info.className = juce::String (juce::CharPointer_UTF8 (hint.res_class != nullptr ? hint.res_class : "")).substring (0, 64);
            // Both strings belong to the caller after XGetClassHint. className has its own copy by
            // now.
            XFree (hint.res_name);
            XFree (hint.res_class);
        }

        // A title bar is what the window manager adds above the window.
        const auto frame = longsOf (display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        // The four extents are left, right, top and bottom, so index 2 is the top: 1, 1, 28, 1
        // counts as a title bar, 0, 0, 0, 0 does not.
        info.hasCaption = frame.size() == 4 && frame[2] > 0;

        int x = 0, y = 0;
        Window child = None;
        // The position in attributes is relative to the parent, often a frame made by the window
        // manager, so the window's origin is translated to root coordinates instead.
        XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child);
        info.bounds = { x, y, attributes.width, attributes.height };
    }
    return info;
}
} // namespace

ForegroundWindow::Info ForegroundWindow::read()
{
    // Each call opens its own connection and closes it before returning. Without a display the
    // result is a default Info.
    Display* display = XOpenDisplay (nullptr);
    Info info;
    if (display == nullptr)
        return info;

    const Window root = DefaultRootWindow (display);
    {
        // The announced window may be gone already.
        X11ErrorTrap trap (display);
        info = readActive (display, root);
        // X errors arrive asynchronously. XSync waits until the server has handled all requests,
        // so errors show up while the trap is still in place, and a half-read result is then
        // dropped whole.
        XSync (display, False);
        if (X11ErrorTrap::anyFailed())
            info = {};
    }
    XCloseDisplay (display);
    if (info.exists)
        info.monitor = nearestMonitor (info.bounds);
    return info;
}

