// The framework's own display connection is read (never used for requests) to see whether
// it holds events it has not handled yet.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "../DesktopInput.h"

#include "plugin/triggers/native/X11ErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <vector>

namespace DesktopInput
{
namespace
{
/** One display connection per call: the framework's own connection stays untouched. */
struct Connection
{
    // Null when no server answers, so callers test it before use; the destructor allows for it
    // too.
    Display* display = XOpenDisplay (nullptr);
    ~Connection()
    {
        if (display != nullptr)
        {
            // Xlib buffers requests. The sync sends them and waits until the server has handled
            // them, so moveTo and wakeWindow need no flush of their own.
            XSync (display, False);
            XCloseDisplay (display);
        }
    }
};

// The last XTest argument is a delay in milliseconds. CurrentTime is 0, so the press and the
// release follow at once.
void pressButton (Display* display, unsigned int button)
{
    XTestFakeButtonEvent (display, button, True, CurrentTime);
    XTestFakeButtonEvent (display, button, False, CurrentTime);
}
} // namespace

// Looks only at the environment; whether a server really answers shows when a Connection is
// opened.
bool isAvailable() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

namespace
{
/** The window a property on w names, or None. */
::Window windowProperty (Display* display, ::Window w, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    ::Window result = None;
    // Asks for one item of type XA_WINDOW; a property of another type comes back with count 0 and
    // so gives None. Xlib hands out 32-bit items as longs, which is why the bytes can be read as a
    // ::Window.
    if (XGetWindowProperty (display, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data) == Success
        && count == 1 && data != nullptr)
        result = *reinterpret_cast<::Window*> (data);
    // Xlib can allocate data even when it holds no items, so it is freed whatever the count.
    if (data != nullptr)
        XFree (data);
    return result;
}
} // namespace

bool hasWindowManager()
{
    Connection c;
    if (c.display == nullptr)
        return false;
    // True means the atom is not created: None tells that nobody on this server has ever named it,
    // so no window manager has announced itself this way.
    const Atom check = XInternAtom (c.display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    // The root keeps the property after its window manager is gone; a live one's own window
    // still names itself.
    const ::Window child = windowProperty (c.display, DefaultRootWindow (c.display), check);
    if (child == None)
        return false;
    X11ErrorTrap trap (c.display);
    // The window named by the root must carry the same property pointing at itself. If it has been
    // destroyed, the request raises an X error, which the trap catches instead of Xlib's default
    // handler ending the process.
    const bool alive = windowProperty (c.display, child, check) == child;
    // X errors arrive asynchronously; the sync brings in those still on their way before the trap
    // is asked.
    XSync (c.display, False);
    return alive && ! X11ErrorTrap::anyFailed();
}

namespace
{
bool isTitled (::Display* display, ::Window window, const juce::String& title)
{
    // Programs set either name, in UTF-8 or Latin-1; both are read as bytes of UTF-8 here.
    for (const Atom name : { XInternAtom (display, "_NET_WM_NAME", False), (Atom) XA_WM_NAME })
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so up to 4096 bytes of the name are read. Format 8 means
        // plain bytes; anything else is not text.
        const bool read = XGetWindowProperty (display, window, name, 0, 1024, False, AnyPropertyType, &type, &format,
                                              &count, &after, &data) == Success && data != nullptr && format == 8;
        const bool same = read && juce::String::fromUTF8 ((const char*) data, (int) count) == title;
        if (data != nullptr)
            XFree (data);
        if (same)
            return true;
    }
    return false;
}

/** Counts mapped windows titled so, down to depth levels below window (frames of a window
    manager hold the programs' own windows). */
int countTitled (::Display* display, ::Window window, const juce::String& title, int depth)
{
    ::Window root = None, parent = None;
    ::Window* children = nullptr;
    unsigned int n = 0;
    // Fails when the window has gone since its parent was listed; it then counts as holding
    // nothing.
    if (! XQueryTree (display, window, &root, &parent, &children, &n))
        return 0;
    int found = 0;
    for (unsigned int i = 0; i < n; ++i)
    {
        XWindowAttributes attributes {};
        // IsViewable requires the ancestors to be mapped too, so a window inside a hidden one does
        // not count.
        const bool viewable = XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable;
        // A match is not searched further: a frame that bears the same title as the program's
        // window inside it counts once, not twice.
        if (viewable && isTitled (display, children[i], title))
            ++found;
        else if (depth > 0)
            found += countTitled (display, children[i], title, depth - 1);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}
} // namespace

int countWindowsTitled (const juce::String& title)
{
    Connection c;
    if (c.display == nullptr)
        return 0;
    X11ErrorTrap trap (c.display); // windows may go while they are asked
    // Depth 3 reaches four levels: the root's children are looked at with 3, theirs with 2, then
    // 1, then 0.
    const int found = countTitled (c.display, DefaultRootWindow (c.display), title, 3);
    XSync (c.display, False);
    return found;
}

// Takes root window coordinates. Screen -1 stands for the one the pointer is on.
void moveTo (juce::Point<int> p)
{
    Connection c;
    if (c.display != nullptr)
        XTestFakeMotionEvent (c.display, -1, p.x, p.y, CurrentTime);
}

void click (juce::Point<int> p, bool rightButton)
{
    Connection c;
    if (c.display == nullptr)
        return;
    XTestFakeMotionEvent (c.display, -1, p.x, p.y, CurrentTime);
    // The pointer has arrived before the button goes down, so the press lands at p.
    XSync (c.display, False);
    pressButton (c.display, rightButton ? 3 : 1);
}

// Holds the left button from the first point to the last. The moves and the release each wait 20
// ms, so a drag takes at least 9 * 20 = 180 ms.
void drag (juce::Point<int> from, juce::Point<int> to)
{
    Connection c;
    if (c.display == nullptr)
        return;
    XTestFakeMotionEvent (c.display, -1, from.x, from.y, CurrentTime);
    XTestFakeButtonEvent (c.display, 1, True, CurrentTime);
    XSync (c.display, False);
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i)
    {
        // Multiplying before dividing makes the last step land exactly on the target: from x 100
        // to x 120, i = 1 gives 102 and i = 8 gives 120.
        const auto p = from + (to - from) * i / steps;
        XTestFakeMotionEvent (c.display, -1, p.x, p.y, 20); // a hand takes a moment per step
        XSync (c.display, False);
    }
    XTestFakeButtonEvent (c.display, 1, False, 20);
}

void wheel (juce::Point<int> p, int notches)
{
    Connection c;
    if (c.display == nullptr)
        return;
    XTestFakeMotionEvent (c.display, -1, p.x, p.y, CurrentTime);
    // X reports the wheel as buttons, 4 for up and 5 for down, with one click per notch: -3 clicks
    // button 5 three times, and 0 only moves the pointer.
    for (int i = 0; i < std::abs (notches); ++i)
        pressButton (c.display, notches > 0 ? 4 : 5);
}

// Goes to whichever window has the keyboard focus; nothing here sets it.
void typeText (const juce::String& ascii)
{
    Connection c;
    if (c.display == nullptr)
        return;
    for (auto ch : ascii)
    {
        const char name[2] = { (char) ch, 0 };
        // The keysym of a letter or digit is named by the character itself, but the space has to
        // be spelt out.
        const KeySym sym = ch == ' ' ? XStringToKeysym ("space") : XStringToKeysym (name);
        const KeyCode code = XKeysymToKeycode (c.display, sym);
        // No key of the current layout gives this symbol: the character is left out and the rest
        // is still typed.
        if (code == 0)
            continue;
        // A keycode stands for a physical key, the same for "a" and "A", so capitals need Shift
        // held around it. "Ab" sends Shift down, A down, A up, Shift up, B down, B up.
        const bool shifted = juce::CharacterFunctions::isUpperCase (ch);
        const KeyCode shift = XKeysymToKeycode (c.display, XStringToKeysym ("Shift_L"));
        if (shifted)
            XTestFakeKeyEvent (c.display, shift, True, CurrentTime);
        XTestFakeKeyEvent (c.display, code, True, CurrentTime);
        XTestFakeKeyEvent (c.display, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent (c.display, shift, False, CurrentTime);
        XSync (c.display, False);
    }
}

namespace
{
juce::Image grabDrawable (Display* display, ::Window drawable, juce::Rectangle<int> area)
{
    // At least 1 × 1 and cleared to black, which is also what the caller gets when the server
    // returns no pixels.
    juce::Image image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    // The area is relative to the drawable's own origin. For a window, X demands that it is
    // viewable and that the area lies within it and on the screen.
    XImage* pixels = XGetImage (display, drawable, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return image;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // Reads the pixel as 0xRRGGBB: 0x336699 gives red 0x33, green 0x66 and blue 0x99.
            const auto value = XGetPixel (pixels, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((value >> 16) & 0xFF), (juce::uint8) ((value >> 8) & 0xFF),
                                                  (juce::uint8) (value & 0xFF)));
        }
    XDestroyImage (pixels);
    return image;
}
} // namespace

juce::Image grab (juce::Rectangle<int> area)
{
    Connection c;
    if (c.display == nullptr)
        return juce::Image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    return grabDrawable (c.display, DefaultRootWindow (c.display), area);
}

juce::Point<int> windowOrigin (void* nativeHandle)
{
    Connection c;
    if (c.display == nullptr)
        return {};
    int x = 0, y = 0;
    ::Window child = None;
    // Translates the window's own (0, 0) to the root, which holds however many frames a window
    // manager has put around it.
    XTranslateCoordinates (c.display, (::Window) (juce::pointer_sized_uint) nativeHandle, DefaultRootWindow (c.display), 0, 0, &x,
                           &y, &child);
    return { x, y };
}

juce::Rectangle<int> windowBounds (void* nativeHandle)
{
    Connection c;
    if (c.display == nullptr)
        return {};
    X11ErrorTrap trap (c.display); // the window may go while it is asked
    const auto window = (::Window) (juce::pointer_sized_uint) nativeHandle;
    int x = 0, y = 0;
    ::Window child = None;
    XWindowAttributes attributes {};
    // The attributes serve for the size only, since their x and y are relative to the parent. A
    // window at (4, 24) in a borderless frame at (100, 50) gives (104, 74).
    if (! XGetWindowAttributes (c.display, window, &attributes)
        || ! XTranslateCoordinates (c.display, window, DefaultRootWindow (c.display), 0, 0, &x, &y, &child))
        return {};
    return { x, y, attributes.width, attributes.height };
}

namespace
{
/** The windows under the pointer, from the root down (a window manager's frame, then the
    program's own window, then its children). */
std::vector<::Window> windowsUnderPointer (Display* display, int depth)
{
    std::vector<::Window> chain;
    ::Window at = DefaultRootWindow (display);
    while ((int) chain.size() < depth)
    {
        ::Window root = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        // Each query names the child of at that holds the pointer, one level deeper per turn. None
        // means the innermost window is reached; the root itself is never in the chain.
        if (! XQueryPointer (display, at, &root, &child, &rootX, &rootY, &x, &y, &mask) || child == None)
            break;
        chain.push_back (child);
        at = child;
    }
    return chain;
}

juce::String titleOf (Display* display, ::Window window)
{
    char* name = nullptr;
    juce::String title;
    // Reads WM_NAME only; a window without one gives an empty title.
    if (XFetchName (display, window, &name) && name != nullptr)
        title = juce::String::fromUTF8 (name);
    if (name != nullptr)
        XFree (name);
    return title;
}
} // namespace

bool isPointerOver (void* nativeHandle)
{
    Connection c;
    if (c.display == nullptr)
        return false;
    X11ErrorTrap trap (c.display);
    const auto chain = windowsUnderPointer (c.display, 8);
    // True also when the pointer is on a child of the window, as the chain holds its ancestors. A
    // window of another branch lying on top leaves this one out of the chain.
    return std::find (chain.begin(), chain.end(), (::Window) (juce::pointer_sized_uint) nativeHandle) != chain.end();
}

// Gives the event loop of the window's owner something to read, without any input that could
// change its state.
void wakeWindow (void* nativeHandle)
{
    Connection c;
    if (c.display == nullptr)
        return;
    X11ErrorTrap trap (c.display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) (juce::pointer_sized_uint) nativeHandle;
    event.xclient.message_type = XInternAtom (c.display, "VINTARO_TEST_WAKE", False);
    event.xclient.format = 32;
    // No event mask: it goes to the window's own client, which ignores a type it does not know.
    XSendEvent (c.display, event.xclient.window, False, NoEventMask, &event);
}

bool frameworkHasQueuedEvents()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return false;
    // QueuedAlready reads nothing from the socket: what the loop has yet to see stays there.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // Counts only what Xlib has already read into its queue, so false does not mean that the
    // server has sent nothing more.
    return XEventsQueued (display, QueuedAlready) > 0;
}

juce::String titleUnderPointer()
{
    Connection c;
    if (c.display == nullptr)
        return {};
    X11ErrorTrap trap (c.display);
    juce::String path;
    // Outermost window first, for example /0x2a "Frame"/0x2b "Editor"; empty when the pointer is
    // over the bare root.
    for (const auto window : windowsUnderPointer (c.display, 4))
        path << "/0x" << juce::String::toHexString ((juce::pointer_sized_int) window) << " \"" << titleOf (c.display, window) << "\"";
    return path;
}

// Here the area is relative to the window, where grab takes it relative to the root.
juce::Image grabWindow (void* nativeHandle, juce::Rectangle<int> area)
{
    Connection c;
    if (c.display == nullptr)
        return juce::Image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    return grabDrawable (c.display, (::Window) (juce::pointer_sized_uint) nativeHandle, area);
}
} // namespace DesktopInput
