/*
 * Takes a snapshot of the foreground window through Win32 queries; bounds and monitor keep their
 * defaults when their query fails.
 */
#include "../ForegroundWindow.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

namespace
{
juce::Rectangle<int> toRectangle (const RECT& r)
{
    return { (int) r.left, (int) r.top, (int) (r.right - r.left), (int) (r.bottom - r.top) };
}
} // namespace

ForegroundWindow::Info ForegroundWindow::read()
{
    Info info;
    HWND window = GetForegroundWindow();
    if (window == nullptr)
        return info;

    info.exists = true;
    info.isShellDesktop = window == GetShellWindow();

    WCHAR className[65] {};
    const int length = GetClassNameW (window, className, 65);
    info.className = juce::String (className, (size_t) juce::jmax (0, length)).substring (0, 64);

    const auto style = (DWORD) GetWindowLongW (window, GWL_STYLE);
    // WS_CAPTION combines the bits of WS_BORDER and WS_DLGFRAME, so a mere non-zero test would
    // accept a window that has just a border.
    info.hasCaption = (style & WS_CAPTION) == WS_CAPTION;

    RECT bounds {};
    if (GetWindowRect (window, &bounds))
        info.bounds = toRectangle (bounds);

    MONITORINFO monitor {};
    // GetMonitorInfoW reads cbSize to tell which structure it was given, so it must be set before
    // the call.
    monitor.cbSize = sizeof (monitor);
    if (GetMonitorInfoW (MonitorFromWindow (window, MONITOR_DEFAULTTONEAREST), &monitor))
        info.monitor = toRectangle (monitor.rcMonitor);
    return info;
}
