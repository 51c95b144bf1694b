// The framework's X11 window system, reached through the switch its module offers for code
// that needs its display.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "../WindowManagerAtoms.h"

#include <algorithm>
#include <iterator>

namespace
{
/** Every name the framework's atom table takes only when it already exists. */
constexpr const char* lookedUpNames[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                          "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                          "_NET_WM_STATE_HIDDEN" };

bool complete (const juce::XWindowSystemUtilities::Atoms& atoms)
{
    const Atom found[] = { atoms.protocols, atoms.protocolList[0], atoms.protocolList[1], atoms.protocolList[2],
                           atoms.changeState, atoms.state, atoms.windowType, atoms.windowState, atoms.windowStateHidden };
    static_assert (std::size (found) == std::size (lookedUpNames));
    return std::none_of (std::begin (found), std::end (found), [] (Atom a) { return a == None; });
}
} // namespace

void WindowManagerAtoms::ensureInterned()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem->getDisplay();
    if (display == nullptr || complete (windowSystem->getAtoms()))
        return;

    auto* x = juce::X11Symbols::getInstance();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        for (auto* name : lookedUpNames)
            x->xInternAtom (display, name, False);
    }
    // The framework's own table, built again now that every name exists; the names it made
    // itself come back unchanged.
    const_cast<juce::XWindowSystemUtilities::Atoms&> (windowSystem->getAtoms()) = juce::XWindowSystemUtilities::Atoms (display);
}
