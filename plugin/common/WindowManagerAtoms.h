#pragma once

/** The names of the window-manager protocols (WM_PROTOCOLS, WM_STATE, ...) that the framework
    puts on every window it makes. On X11 it looks them up once, when it opens its display,
    and only as far as some client already made them: on a server where no window manager ever
    ran (a bare Xvfb, a host run by a script) they stay unset, and its first window sends a
    request that names no atom. Xlib's default error handler then ends the whole process, and
    a plug-in's host has no other. Nothing is missing on Windows.

    Message thread only (it uses the framework's display connection). */
class WindowManagerAtoms
{
public:
    /** Makes every such name on the server and has the framework read them again. Call before
        a window is made; cheap once they exist. */
    static void ensureInterned();
};
