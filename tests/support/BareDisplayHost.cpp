// A host as scripts run them on an X server where no window manager ever ran (xvfb-run's
// default): it loads the built "Vintaro 1.2.vst3" through the framework's VST3 hosting,
// restores a state, opens the editor in a window of its own and plays blocks through it.
// Like such hosts it installs no X error handler: an X error ends it through Xlib's default.
//   vintaro_bare_display_host <state file> <screenshot.png> --floating|--no-floating
// Prints, a line each: "loaded", "windows N" (viewable top-level windows once the floating
// window is up, or a while after the restore with --no-floating), "editor W H embedded N" (the
// editor's size and the viewable windows inside the host's), "played X" (a sample of the last
// block, input 0.25), "closed"; ends with 0.
#include "plugin/common/WindowManagerAtoms.h"
#include "support/DesktopInput.h"
#include "support/TestPlugins.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int screenWidth = 1280, screenHeight = 800; // the test starts the server with this screen

void say (const juce::String& line)
{
    std::printf ("%s\n", line.toRawUTF8());
    std::fflush (stdout);
}

/** Viewable windows below window (its children, and theirs when deep). */
int countViewable (Display* display, Window window, bool deep)
{
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    int found = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            ++found;
        if (deep)
            found += countViewable (display, children[i], true);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return condition();
}

std::unique_ptr<juce::AudioPluginInstance> loadVintaro()
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> found;
    vst3.findAllTypesForFile (found, TestPlugins::vintaroPluginFile().getFullPathName());
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    return formats.createPluginInstance (*found.getFirst(), 48000.0, 256, error);
}

/** The display, tried again for a few seconds: once, on a machine running two test runs at
    once, a server that had just said it takes connections refused this program's. */
Display* openDisplay()
{
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        if (auto* display = XOpenDisplay (nullptr))
            return display;
        juce::Thread::sleep (100);
    }
    return nullptr;
}

struct HostWindow : juce::DocumentWindow
{
    HostWindow() : juce::DocumentWindow ("Bare host", juce::Colours::black, 0, true) {}
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const juce::File stateFile { juce::String (argv[1]) }, screenshot { juce::String (argv[2]) };
    const bool floating = std::strcmp (argv[3], "--floating") == 0;

    juce::ScopedJuceInitialiser_GUI framework;
    // This program's own look at the display; it makes no atom.
    Display* display = openDisplay();
    if (display == nullptr)
    {
        std::fprintf (stderr, "no connection to the display %s\n", std::getenv ("DISPLAY"));
        return 3;
    }
    const Window root = DefaultRootWindow (display);

    auto vintaro = loadVintaro();
    if (vintaro == nullptr)
        return 4;
    juce::MemoryBlock state;
    stateFile.loadFileAsData (state);
    vintaro->setStateInformation (state.getData(), (int) state.getSize());
    say ("loaded");

    if (floating)
        runUntil ([&] { return countViewable (display, root, false) > 0; }, 10000);
    else
        runUntil ([] { return false; }, 1500);
    say ("windows " + juce::String (countViewable (display, root, false)));

    // The host's own copy of the framework has the same gap on this display as Vintaro's; it is
    // closed here so that only Vintaro's windows are on trial.
    WindowManagerAtoms::ensureInterned();
    auto window = std::make_unique<HostWindow>();
    auto* editor = vintaro->createEditorIfNeeded();
    if (editor == nullptr)
        return 5;
    window->setContentNonOwned (editor, true);
    window->setTopLeftPosition (40, 40);
    window->setVisible (true);
    const auto hostWindow = (Window) window->getWindowHandle();
    runUntil ([&] { return countViewable (display, hostWindow, true) > 0; }, 10000);
    runUntil ([] { return false; }, 500); // painted
    say ("editor " + juce::String (editor->getWidth()) + " " + juce::String (editor->getHeight()) + " embedded "
         + juce::String (countViewable (display, hostWindow, true)));
    screenshot.deleteFile();
    if (juce::FileOutputStream png (screenshot); png.openedOk())
        juce::PNGImageFormat().writeImageToStream (DesktopInput::grab ({ 0, 0, screenWidth, screenHeight }), png);

    vintaro->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, 256);
        vintaro->processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    say ("played " + juce::String (buffer.getSample (0, 255), 4));
    vintaro->releaseResources();

    window->clearContentComponent();
    delete editor;
    window.reset();
    vintaro.reset();
    runUntil ([] { return false; }, 300);
    XCloseDisplay (display);
    say ("closed");
    return 0;
}
