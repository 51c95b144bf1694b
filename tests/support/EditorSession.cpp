#include "EditorSession.h"

#include <gtest/gtest.h>

#include <iostream>

EditorSession::EditorSession() : owner (std::make_unique<VintaroAudioProcessor>())
{
    owner->setScannerWorkerFile (TestPlugins::bundledWorker());
    owner->prepareToPlay (48000.0, 256);
}

EditorSession::~EditorSession()
{
    close();
    dismissAlerts();
    owner.reset();
}

void EditorSession::open()
{
    view = std::make_unique<VintaroAudioProcessorEditor> (*owner);
    if (! DesktopInput::isAvailable())
        return;
   #if JUCE_WINDOWS
    // Without a frame of its own, as a host embeds it: under Wine a native caption makes
    // the screen's pixels and the system's client coordinates disagree by the frame.
    view->addToDesktop (0);
   #else
    view->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
   #endif
    view->setTopLeftPosition (40, 60);
    view->setVisible (true);
    view->toFront (true);
    pumpMessagesUntil ([this] { return view->isShowing() && view->getPeer() != nullptr; }, 5000);
    settle (500);
    // Active before the test starts, as a window the user works in: the window's first focus
    // would otherwise come in the middle of the test and move the keyboard focus to the editor.
    makeActive (*view);
}

void EditorSession::close()
{
    view.reset();
    settle (50);
}

void EditorSession::settle (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    pumpMessagesUntil ([end] { return juce::Time::getMillisecondCounter() >= end; }, milliseconds + 1000);
}

juce::Point<int> EditorSession::physicalScreenPoint (juce::Component& c, juce::Point<int> local)
{
    auto* peer = c.getPeer();
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    if (peer == nullptr)
        return (c.localPointToGlobal (local).toFloat() * scale).roundToInt();
    const auto inWindow = peer->getComponent().getLocalPoint (&c, local).toFloat() * scale * (float) peer->getPlatformScaleFactor();
    return DesktopInput::windowOrigin (peer->getNativeHandle()) + inWindow.roundToInt();
}

namespace
{
bool isMenuWindow (juce::ComponentPeer& peer) { return peer.getComponent().getName() == "menu"; }

/** Whether the window system and the framework agree on where the window is, and the pointer
    rests on it. */
bool isAimedAt (juce::ComponentPeer& peer)
{
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor() * (float) peer.getPlatformScaleFactor();
    const auto believed = (peer.getBounds().toFloat() * scale).toNearestInt();
    return DesktopInput::windowBounds (peer.getNativeHandle()) == believed && DesktopInput::isPointerOver (peer.getNativeHandle());
}
} // namespace

void EditorSession::makeActive (juce::Component& c)
{
    // A pop-up menu closes itself at once while none of the process's windows has the
    // keyboard focus. On a busy desktop the window manager may hand the focus to a new window
    // late, or to another one: the window is made active as a user's first click would.
    juce::Component::SafePointer<juce::Component> target (&c);
    const auto active = [&target]
    {
        auto* peer = target != nullptr ? target->getPeer() : nullptr;
        return peer == nullptr || isMenuWindow (*peer) || (peer->getStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses) != 0
               || (juce::Process::isForegroundProcess() && peer->isFocused());
    };
    for (int attempt = 0; attempt < 3 && ! active(); ++attempt)
    {
        target->getPeer()->toFront (true);
        target->getPeer()->grabFocus();
        pumpMessagesUntil (active, 1000);
    }
    // The focus query says what the window system knows; the window's own focus event may
    // still wait, read but unhandled, and would move the keyboard focus when handled later.
    if (target != nullptr && target->getPeer() != nullptr)
        handleReadWindowEvents (*target->getPeer());
}

void EditorSession::handleReadWindowEvents (juce::ComponentPeer& peer)
{
    // The focus query before this read everything the window system had sent into the queue.
    if (! DesktopInput::frameworkHasQueuedEvents())
        return;
    DesktopInput::wakeWindow (peer.getNativeHandle());
    pumpMessagesUntil ([] { return ! DesktopInput::frameworkHasQueuedEvents(); }, 2000);
}

bool EditorSession::awaitKeyboardFocus (juce::Component& c)
{
    // Keys go to the window that has the focus: typing waits until it is this one.
    makeActive (c);
    juce::Component::SafePointer<juce::Component> target (&c);
    const auto focused = [&target]
    {
        auto* peer = target != nullptr ? target->getPeer() : nullptr;
        if (peer == nullptr || ! peer->isFocused() || ! juce::Process::isForegroundProcess())
            return false;
        // A modal component gets the keys of its window whichever component has the focus.
        return target->hasKeyboardFocus (true) || juce::Component::getCurrentlyModalComponent() == target.getComponent();
    };
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (! pumpMessagesUntil (focused, 4000))
            return false;
        // The queries above read the window's events; one that moves the focus is handled
        // now, before the keys, and the focus is given back to where it was.
        juce::Component::SafePointer<juce::Component> holder (juce::Component::getCurrentlyFocusedComponent());
        handleReadWindowEvents (*target->getPeer());
        if (focused())
            return true;
        if (holder != nullptr)
            holder->grabKeyboardFocus();
    }
    return false;
}

juce::Point<int> EditorSession::aimAt (juce::Component& c, juce::Point<int> local)
{
    // A window manager may still be moving, resizing or stacking a window a moment after the
    // framework asked: the pointer goes to the point once both say the same, and rests on it.
    juce::Component::SafePointer<juce::Component> target (&c);
    auto point = physicalScreenPoint (c, local);
    const auto end = juce::Time::getMillisecondCounter() + 4000;
    for (int tries = 0;; ++tries)
    {
        auto* peer = target != nullptr ? target->getPeer() : nullptr;
        if (peer == nullptr)
            break;
        point = physicalScreenPoint (*target, local);
        DesktopInput::moveTo (point);
        if (isAimedAt (*peer))
            break;
        if (juce::Time::getMillisecondCounter() >= end)
        {
            // Said, so that a click that does nothing is explained.
            std::cerr << "aimAt: the pointer at " << point.toString() << " is not on the window 0x"
                      << juce::String::toHexString ((juce::pointer_sized_int) peer->getNativeHandle()) << " "
                      << (DesktopInput::isPointerOver (peer->getNativeHandle()) ? "" : "(" + DesktopInput::titleUnderPointer() + " is in front) ")
                      << "or the window system has it at " << DesktopInput::windowBounds (peer->getNativeHandle()).toString()
                      << " and the framework at " << peer->getBounds().toString() << std::endl;
            break;
        }
        if (tries == 25 && ! isMenuWindow (*peer))
            peer->toFront (false); // something else is in front of it
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return point;
}

void EditorSession::click (juce::Component& c, std::optional<juce::Point<int>> local, bool rightButton)
{
    makeActive (c);
    const auto point = aimAt (c, local.value_or (c.getLocalBounds().getCentre()));
    DesktopInput::click (point, rightButton);
    settle();
}

juce::File EditorSession::screenshotFolder()
{
    auto folder = juce::File (VINTARO_SCREENSHOT_DIR);
    folder.createDirectory();
    return folder;
}

namespace
{
void writePng (const juce::Image& image, const juce::String& name)
{
    auto file = EditorSession::screenshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

juce::Image EditorSession::screenshot (const juce::String& name) { return grabComponent (*view, name); }

juce::Image EditorSession::grabComponent (juce::Component& c, const juce::String& name)
{
    juce::Component::SafePointer<juce::Component> alive (&c);
    settle (150);
    if (alive == nullptr)
        return {};
    auto* peer = c.getPeer();
    if (peer == nullptr)
        return {};
    // From the window itself: the frame the window manager adds is not the plug-in's.
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor() * (float) peer->getPlatformScaleFactor();
    auto& top = peer->getComponent();
    const auto area = (top.getLocalArea (&c, c.getLocalBounds()).toFloat() * scale).getSmallestIntegerContainer();
    auto image = DesktopInput::grabWindow (peer->getNativeHandle(), area);
    writePng (image, name);
    return image;
}

juce::Point<int> EditorSession::quietHeaderPoint (VintaroAudioProcessorEditor& editor)
{
    // The title and its underline take 100 px either side of the centre.
    const auto header = editor.getHeaderArea();
    return { header.getCentreX() + 140, header.getY() + 5 };
}

namespace
{
/** The framework's pop-up menus on the screen, in the desktop's order. */
juce::Array<juce::Component*> openMenus()
{
    juce::Array<juce::Component*> menus;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu" && c->isShowing())
            menus.add (c);
    return menus;
}

/** Whether the item is still in a menu on the screen, asked without touching it: a menu that
    closed by itself (the framework closes one whose process seems to lose the foreground)
    has deleted its items. */
bool isInOpenMenu (juce::Component* item)
{
    for (auto* menu : openMenus())
        if (menu->getChildren().contains (item))
            return true;
    return false;
}
} // namespace

juce::Array<juce::Component*> EditorSession::openMenuItems (const juce::String& screenshotName, juce::Component* notInMenuOf)
{
    // A menu counts once it shows its items: on a busy desktop its window can be seen on the
    // screen a moment before they are laid out in it.
    juce::Component::SafePointer<juce::Component> menu;
    juce::Array<juce::Component*> items;
    pumpMessagesUntil ([&menu, &items, notInMenuOf]
    {
        menu = nullptr;
        for (auto* open : openMenus())
            if (notInMenuOf == nullptr || ! open->getChildren().contains (notInMenuOf))
                menu = open;
        items.clear();
        if (menu != nullptr)
            for (auto* child : menu->getChildren())
                if (child->isVisible() && child->getHeight() > 10)
                    items.add (child);
        return ! items.isEmpty();
    }, 6000);
    if (menu != nullptr && screenshotName.isNotEmpty())
        grabComponent (*menu, screenshotName);
    return items;
}

juce::Array<juce::Component*> EditorSession::openSubmenuItems (juce::Component& parentItem, const juce::String& screenshotName)
{
    // The sub-menu opens after a pause of the pointer, later on a busy machine.
    aimAt (parentItem, parentItem.getLocalBounds().getCentre());
    return openMenuItems (screenshotName, &parentItem);
}

void EditorSession::chooseMenuItem (juce::Component& item)
{
    if (! isInOpenMenu (&item))
    {
        ADD_FAILURE() << "the menu closed before its item could be chosen";
        return;
    }
    DesktopInput::moveTo (physicalScreenPoint (item, item.getLocalBounds().getCentre()));
    settle (400);
    if (! isInOpenMenu (&item))
    {
        ADD_FAILURE() << "the menu closed while the pointer rested on its item";
        return;
    }
    DesktopInput::click (aimAt (item, item.getLocalBounds().getCentre()));
    settle();
}

juce::Array<juce::AlertWindow*> EditorSession::openAlerts()
{
    juce::Array<juce::AlertWindow*> alerts;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            alerts.add (alert);
    return alerts;
}

void EditorSession::dismissAlerts()
{
    for (auto* alert : openAlerts())
        alert->exitModalState (0);
    settle (50);
}
