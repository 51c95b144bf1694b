// Real key presses on the test's desktop (Xvfb through XTEST, or SendInput on Windows).
#include "plugin/triggers/GlobalHotkeyManager.h"
#include "plugin/triggers/HotkeySystem.h"
#include "support/ProcessorHarness.h"
#include "support/KeyboardInput.h"

#include <gtest/gtest.h>

namespace
{
constexpr int ext = 0x10000;
// Function keys have consecutive virtual-key codes, so ctrlF (5) gives 0x6F + 5 = 0x74 with the
// 0x10000 flag, and ctrl held.
HotkeyCombo ctrlF (int number) { return { ext | (0x6F + number), true }; }

/** Lets the press travel X server → hotkey thread → message thread. */
void settle (int ms = 300)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

} // namespace

TEST (GlobalHotkeyManager, KeyCodeZeroAndUnknownIdsDoNothing)
{
    auto manager = GlobalHotkeyManager::getShared();
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_EQ (manager->registerHotkey ({}, [] {}), -1);
    manager->unregisterHotkey (-1);
    manager->unregisterHotkey (123456);
    // None of these calls may wait for an answer that never comes, so together they must finish
    // within a second.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    // While a caller still holds the manager, asking again yields the same object.
    EXPECT_EQ (manager, GlobalHotkeyManager::getShared());
}

TEST (GlobalHotkeyManager, ASharedCombinationRunsEveryCallbackInRegistrationOrder)
{
    SKIP_WITHOUT_KEYBOARD_INPUT();
    auto manager = GlobalHotkeyManager::getShared();
    juce::StringArray calls;

    const int first = manager->registerHotkey (ctrlF (5), [&] { calls.add ("first"); });
    const int second = manager->registerHotkey (ctrlF (5), [&] { calls.add ("second"); });
    ASSERT_GE (first, 1);
    ASSERT_GT (second, first);

    ASSERT_TRUE (KeyboardInput::press ("ctrl+F5"));
    // Callbacks arrive through the message loop, so the test has to pump messages rather than just
    // wait.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return calls.size() == 2; }, 3000));
    EXPECT_EQ (calls.joinIntoString (","), "first,second");

    manager->unregisterHotkey (first);
    calls.clear();
    ASSERT_TRUE (KeyboardInput::press ("ctrl+F5"));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return calls.size() == 1; }, 3000));
    // One call already satisfies the wait above; the extra time would let a wrongly kept first
    // callback show up too.
    settle();
    EXPECT_EQ (calls.joinIntoString (","), "second");

    // With Caps Lock and Num Lock on the key still works.
    KeyboardInput::setLocks (true);
    calls.clear();
    ASSERT_TRUE (KeyboardInput::press ("ctrl+F5"));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return calls.size() == 1; }, 3000));
    // The lock state belongs to the whole desktop, so it is switched off again before anything
    // else presses keys.
    KeyboardInput::setLocks (false);

    manager->unregisterHotkey (second);
    calls.clear();
    ASSERT_TRUE (KeyboardInput::press ("ctrl+F5"));
    settle();
    EXPECT_TRUE (calls.isEmpty());

    // Released system-wide: another program can take the key now.
    KeyboardInput::ForeignHotkey other ("ctrl+F5");
    EXPECT_TRUE (other.holds());
    const int third = manager->registerHotkey (ctrlF (5), [] {});
    // The foreign claim came first, so the manager is refused and reports -1 instead of an id.
    EXPECT_EQ (third, -1);
    EXPECT_GT (manager->registerHotkey (ctrlF (6), [] {}), second); // ids are never reused
}

TEST (GlobalHotkeyManager, ACombinationTakenByAnotherProgramIsRefused)
{
    SKIP_WITHOUT_KEYBOARD_INPUT();
    KeyboardInput::ForeignHotkey other ("ctrl+shift+F7");
    auto manager = GlobalHotkeyManager::getShared();
    EXPECT_EQ (manager->registerHotkey ({ ext | 0x76, true, false, true }, [] {}), -1);
    // Adding alt makes it a different combination, which the foreign claim on ctrl+shift+F7 does
    // not cover.
    EXPECT_GE (manager->registerHotkey ({ ext | 0x76, true, true, true }, [] {}), 1);
}

TEST (SlotHotkeys, StartAndStopKeysRampTheirSlotWhereverItMoves)
{
    SKIP_WITHOUT_KEYBOARD_INPUT();
    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        // With fade times of zero the mix jumps straight to 0 or 1, which allows the exact
        // comparisons below.
        processor.setSlotFadeInMs (i, 0.0);
        processor.setSlotFadeOutMs (i, 0.0);
        processor.setSlotFadeEnabled (i, true);
    }
    processConstant (processor, 64, 64, 0.1f, 0.1f);

    ASSERT_TRUE (processor.setSlotStartHotkey (1, ctrlF (9)));
    ASSERT_TRUE (processor.setSlotStopHotkey (1, ctrlF (10)));
    EXPECT_EQ (processor.getSlotStartHotkey (1), ctrlF (9));
    // The keys were set on index 1 and must now act on index 0, because they belong to the slot
    // and not to its position.
    processor.moveSlot (1, 0);

    // The mix moves only while audio is processed, so each poll runs one 64-sample block before
    // reading it.
    auto mixAfterBlock = [&] (int index) { processConstant (processor, 64, 64, 0.1f, 0.1f); return processor.getSlotCurrentMix (index); };

    ASSERT_TRUE (KeyboardInput::press ("ctrl+F9"));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return mixAfterBlock (0) == 1.0f; }));
    EXPECT_EQ (processor.getSlotCurrentMix (1), 0.0f);

    ASSERT_TRUE (KeyboardInput::press ("ctrl+F10"));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return mixAfterBlock (0) == 0.0f; }));

    // A key the system refuses keeps the slot's previous one.
    {
        // The inner scope ends the foreign claim as soon as the refusal has been checked.
        KeyboardInput::ForeignHotkey other ("ctrl+F11");
        EXPECT_FALSE (processor.setSlotStartHotkey (0, ctrlF (11)));
    }
    EXPECT_EQ (processor.getSlotStartHotkey (0), ctrlF (9));
    // Pressing the old key shows that it is still registered, and not merely still stored in the
    // slot.
    ASSERT_TRUE (KeyboardInput::press ("ctrl+F9"));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return mixAfterBlock (0) == 1.0f; }));

    // After removal the key is released and a press does nothing.
    processor.removeSlot (0);
    settle();
    KeyboardInput::ForeignHotkey other ("ctrl+F9");
    EXPECT_TRUE (other.holds());
    ASSERT_TRUE (KeyboardInput::press ("ctrl+F9"));
    settle();
    // Index 0 is now the slot that never had a key, so its mix has to stay at 0.
    EXPECT_EQ (mixAfterBlock (0), 0.0f);
}

#if JUCE_LINUX
TEST (GlobalHotkeyManager, WithoutADisplayRegistrationsFailAndNothingElseDoes)
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    // DISPLAY is missing only while the system opens and is put back before the checks, so later
    // tests still find their desktop.
    unsetenv ("DISPLAY");
    auto system = HotkeySystem::create();
    const bool opened = system->open();
    if (display.isNotEmpty())
        setenv ("DISPLAY", display.toRawUTF8(), 1);

    EXPECT_FALSE (opened);
    // After a failed open the object must stay usable: registering is refused, while
    // unregistering, waking and a 10 ms wait return without reporting a press.
    EXPECT_FALSE (system->registerKey (1, ctrlF (3)));
    system->unregisterKey (1);
    system->wake();
    int presses = 0;
    system->waitForEvents (10, [&] (int) { ++presses; });
    EXPECT_EQ (presses, 0);
}
#endif
