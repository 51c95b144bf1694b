#include "EditorSession.h"

#include <gtest/gtest.h>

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

void EditorSession::click (juce::Component& c, std::optional<juce::Point<int>> local, bool rightButton)
{
    const auto point = local.value_or (c.getLocalBounds().getCentre());
    DesktopInput::click (physicalScreenPoint (c, point), rightButton);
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

juce::Array<juce::Component*> EditorSession::openMenuItems (const juce::String& screenshotName)
{
    // A menu counts once it shows its items: on a busy desktop its window can be seen on the
    // screen a moment before they are laid out in it.
    juce::Component::SafePointer<juce::Component> menu;
    juce::Array<juce::Component*> items;
    pumpMessagesUntil ([&menu, &items]
    {
        if (const auto menus = openMenus(); ! menus.isEmpty())
            menu = menus.getLast();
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
    DesktopInput::click (physicalScreenPoint (item, item.getLocalBounds().getCentre()));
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
