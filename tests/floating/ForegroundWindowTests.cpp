// The full-screen test: its rule on described windows, and the platform reading a real window
// put in front (on the test's X server, or Wine's desktop).
#include "plugin/floating/ForegroundWindow.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
#endif

namespace
{
// A fixed monitor keeps the rule's cases independent of the screen the tests run on.
const juce::Rectangle<int> monitor { 0, 0, 1920, 1080 };

// The defaults describe a window that counts as full screen when its bounds cover the monitor, so
// each case below can change just the property it is about.
ForegroundWindow::Info window (juce::Rectangle<int> bounds, const char* className = "VideoPlayer", bool caption = false)
{
    ForegroundWindow::Info info;
    info.exists = true;
    info.className = className;
    info.hasCaption = caption;
    info.bounds = bounds;
    info.monitor = monitor;
    return info;
}
} // namespace

TEST (ForegroundWindow, OnlyAWindowWithoutTitleBarCoveringItsMonitorIsFullScreen)
{
    struct Case { const char* what; ForegroundWindow::Info info; bool full; };
    auto desktop = window (monitor);
    desktop.isShellDesktop = true;
    // Covering is what counts, not size. The bounds that start at -8 end at 1928 and 1088, past
    // all four edges, while the window moved right has the full size but leaves the monitor's
    // first column bare. The desktop class names are written in unusual case on purpose: they have
    // to match whatever their case.
    const Case cases[] = {
        { "exactly the monitor", window (monitor), true },
        { "beyond every edge", window ({ -8, -8, 1936, 1096 }), true },
        { "one pixel short", window ({ 0, 0, 1920, 1079 }), false },
        { "moved right", window ({ 1, 0, 1920, 1080 }), false },
        { "maximised with a title bar", window (monitor, "Notepad", true), false },
        { "the desktop (Progman)", window (monitor, "progman"), false },
        { "the desktop (WorkerW)", window (monitor, "WORKERW"), false },
        { "the desktop window itself, in front without a shell", window (monitor, "#32769"), false },
        { "the shell's window", desktop, false },
        { "no window", ForegroundWindow::Info(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ForegroundWindow::isFullScreen (c.info), c.full) << c.what;
}

#if JUCE_WINDOWS
TEST (ForegroundWindow, ReadsTheWindowInFront)
{
    const auto* className = L"VintaroTestFullScreen";
    // The class must be registered before CreateWindowExW can use its name, and that name is what
    // the reading has to report as className.
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW (&windowClass);

    // GetMonitorInfoW needs the structure's size filled in before the call; the brace sets that
    // first member.
    MONITORINFO monitorInfo { sizeof (MONITORINFO) };
    ASSERT_TRUE (GetMonitorInfoW (MonitorFromPoint ({ 0, 0 }, MONITOR_DEFAULTTOPRIMARY), &monitorInfo));
    const auto& m = monitorInfo.rcMonitor;

    struct Case { DWORD style; bool full; };
    // Both windows get the monitor's exact bounds, so only the style can decide.
    // WS_OVERLAPPEDWINDOW includes a caption and WS_POPUP does not.
    for (const auto& c : { Case { WS_POPUP, true }, Case { WS_OVERLAPPEDWINDOW, false } })
    {
        HWND hwnd = CreateWindowExW (0, className, L"front", c.style | WS_VISIBLE, m.left, m.top, m.right - m.left,
                                     m.bottom - m.top, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE (hwnd, nullptr);
        SetForegroundWindow (hwnd);
        // The new window belongs to this thread, so its activation and paint messages are handled
        // only while this loop runs. Reading straight away could come too early.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        const auto info = ForegroundWindow::read();
        EXPECT_TRUE (info.exists);
        EXPECT_EQ (info.className, "VintaroTestFullScreen");
        EXPECT_EQ (info.hasCaption, ! c.full);
        EXPECT_EQ (info.monitor, juce::Rectangle<int> (m.left, m.top, m.right - m.left, m.bottom - m.top));
        EXPECT_EQ (ForegroundWindow::isFullScreen (info), c.full);
        // Each window goes before the next pass creates its own, so the two never compete for the
        // foreground.
        DestroyWindow (hwnd);
    }
}
#else
TEST (ForegroundWindow, ReadsTheWindowTheWindowManagerNamesActive)
{
    // The test has its own connection to the server and is skipped, not failed, where no display
    // can be opened.
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "needs an X server: run the tests through scripts/test.sh";

    const Window root = DefaultRootWindow (display);
    const int width = DisplayWidth (display, DefaultScreen (display));
    const int height = DisplayHeight (display, DefaultScreen (display));
    // Left alone by the desktop's window manager, whose part the test plays below.
    XSetWindowAttributes unmanaged {};
    unmanaged.override_redirect = True;
    // CWOverrideRedirect tells XCreateWindow which field of the attributes to read; without that
    // mask the flag set above would be ignored.
    const Window window = XCreateWindow (display, root, 0, 0, (unsigned) width, (unsigned) height, 0, CopyFromParent, InputOutput,
                                         CopyFromParent, CWOverrideRedirect, &unmanaged);
    // XClassHint holds pointers to non-const characters, hence the arrays. The second string, the
    // class, is the one expected back as className, not the first.
    char resName[] = "front", resClass[] = "VideoPlayer";
    XClassHint hint { resName, resClass };
    XSetClassHint (display, window, &hint);
    XMapWindow (display, window);

    // What a window manager announces.
    const auto setLongs = [&] (Window w, const char* name, Atom type, std::initializer_list<long> values) {
        // Xlib takes format 32 data as an array of C longs, even where a long has 64 bits, so the
        // values have to be passed as long and not as a 32-bit type.
        XChangeProperty (display, w, XInternAtom (display, name, False), type, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (values.begin()), (int) values.size());
        // Xlib buffers requests. Waiting for the server here ensures that the property, and the
        // mapping requested earlier, are in place before the next read.
        XSync (display, False);
    };
    const auto atom = [&] (const char* name) { return (long) XInternAtom (display, name, False); };
    setLongs (root, "_NET_ACTIVE_WINDOW", XA_WINDOW, { (long) window });

    auto info = ForegroundWindow::read();
    EXPECT_TRUE (info.exists);
    EXPECT_EQ (info.className, "VideoPlayer");
    EXPECT_EQ (info.bounds, juce::Rectangle<int> (0, 0, width, height));
    EXPECT_EQ (info.monitor, juce::Rectangle<int> (0, 0, width, height));
    EXPECT_TRUE (ForegroundWindow::isFullScreen (info));

    // The extents are in the order left, right, top, bottom, so this is a frame of 24 pixels at
    // the top, as a title bar makes. The window still covers the screen, so the frame alone turns
    // the answer to false.
    setLongs (window, "_NET_FRAME_EXTENTS", XA_CARDINAL, { 0, 0, 24, 0 });
    EXPECT_FALSE (ForegroundWindow::isFullScreen (ForegroundWindow::read()));
    // The frame is taken away again so that the next refusal can come only from the desktop window
    // type.
    setLongs (window, "_NET_FRAME_EXTENTS", XA_CARDINAL, { 0, 0, 0, 0 });
    setLongs (window, "_NET_WM_WINDOW_TYPE", XA_ATOM, { atom ("_NET_WM_WINDOW_TYPE_DESKTOP") });
    info = ForegroundWindow::read();
    EXPECT_TRUE (info.isShellDesktop);
    EXPECT_FALSE (ForegroundWindow::isFullScreen (info));

    XDestroyWindow (display, window);
    // The server must have destroyed the window before the read below, while the root property
    // still names its id.
    XSync (display, False);
    EXPECT_FALSE (ForegroundWindow::read().exists); // the announced window is gone
    // The property sits on the root window and would outlast this test, leaving a dead id for
    // whatever reads the same server next.
    XDeleteProperty (display, root, XInternAtom (display, "_NET_ACTIVE_WINDOW", False));
    XCloseDisplay (display);
}
#endif
