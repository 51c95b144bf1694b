#include "ForegroundWindow.h"

bool ForegroundWindow::isFullScreen (const Info& window)
{
    if (! window.exists || window.isShellDesktop)
        return false;
    // The desktop's own windows cover the monitor too; without a shell (a bare session, Wine)
    // the desktop window itself ("#32769") is in front when nothing else is active.
    if (window.className.equalsIgnoreCase ("Progman") || window.className.equalsIgnoreCase ("WorkerW")
        || window.className == "#32769")
        return false;
    if (window.hasCaption)
        return false;
    const auto& w = window.bounds;
    const auto& m = window.monitor;
    return w.getX() <= m.getX() && w.getY() <= m.getY() && w.getRight() >= m.getRight() && w.getBottom() >= m.getBottom();
}
