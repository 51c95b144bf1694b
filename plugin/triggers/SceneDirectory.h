#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** The scenes of every instance in this process, for the floating window's scene row: each
    instance publishes its stored scenes' names and the one last recalled, with a function that
    recalls one of them. The ramp channel's shared layout has no place for scenes, so scenes of
    another process are not shown.

    Threads: publish, withdraw and entries from any thread (one lock, never held while calling
    out); recall on the message thread, which is where an instance's recall function runs. */
class SceneDirectory
{
public:
    struct Scene
    {
        int number = 0;
        juce::String name;
    };

    struct Instance
    {
        int instUid = 0;
        /** Stored scenes only, in number order. */
        std::vector<Scene> scenes;
        int recalled = 0;
    };

    using RecallFn = std::function<void (int sceneNumber)>;

    /** Replaces what the instance published before; the function stays until withdrawn. */
    static void publish (const Instance& instance, RecallFn recall);
    static void withdraw (int instUid);
    /** Every instance that has a stored scene, in the order they first published. */
    static std::vector<Instance> entries();
    /** Message thread: recalls the scene in that instance; false when it is gone. */
    static bool recall (int instUid, int sceneNumber);
};
