#pragma once

#include "SceneHotkeys.h"
#include "SceneParameter.h"
#include "SceneRecall.h"

/** The instance's scenes as the editor, the host and the floating window reach them: the
    bank and its recall (SceneRecall), the host's "场景" parameter and program list
    (SceneParameter), the scenes' hotkeys (SceneHotkeys), their place in the saved state
    (SceneState) and in the process's scene directory (SceneDirectory).

    Threads: the operations and queries below on the message thread (the bank is changed under
    the chain lock); the program calls on whichever thread the host makes them (a recall is
    then a request the next block takes up); the audio thread only through the two block
    observers added to the renderer. onChanged (a change the host's project should keep) on
    the message thread. onEdited (a change of the user's, for the edit history) on the message
    thread: a store, a rename, a time, a hotkey, a note set, learnt or cleared; never a recall
    or a restore. A rename tells the host that the program names changed, on its UI thread. */
class SceneControl
{
public:
    /** What one edit of a scene changed. */
    enum class Field
    {
        stored, // the slots' states and the macros' values
        name,
        transition,
        hotkey,
        note
    };

    struct Edit
    {
        int number = 0;
        Field field = Field::stored;
        Scene before, after;
    };

    struct Setup
    {
        juce::AudioProcessor& owner;
        ChainModel& chain;
        RampRouter& router;
        SceneRecall::Macros macros;
        /** False for an instance apart: hotkeys only stored, nothing published. */
        bool inSession = true;
        std::function<void()> onChanged;
    };

    explicit SceneControl (Setup setup);
    ~SceneControl();

    /** Before the first block: the recall first, then the parameter that tells the host. */
    void addObservers (AudioRenderer& renderer);
    SceneParameter& getParameter() noexcept { return parameter; }

    //============================================================================== message thread
    void store (int number);
    void recall (int number);
    void rename (int number, const juce::String& name);
    void setTransitionMs (int number, double ms);
    /** False, with the scene unchanged, when the system refuses the combination. */
    bool setHotkey (int number, const HotkeyCombo& combo);
    void clearHotkey (int number);
    /** The next note-on becomes the scene's note; a learn before this one ends. */
    void learnNote (int number);
    /** Ends the note learn; a note it took before the timer told of it is an edit still. */
    void cancelNoteLearn();
    /** Before a restore: ends the note learn, and what it took goes with the scenes replaced. */
    void dropNoteLearn();
    void clearNote (int number);
    /** The field of the scene as the given one has it (an edit undone or redone). */
    void put (int number, Field field, const Scene& from);
    std::function<void (const Edit&)> onEdited;

    juce::String nameOf (int number) const { return recallEngine.getBank().nameOf (number); }
    bool isStored (int number) const;
    double transitionMsOf (int number) const;
    HotkeyCombo hotkeyOf (int number) const;
    NoteTrigger noteOf (int number) const;
    int getLearningNote() const noexcept { return recallEngine.getLearningNote(); }
    /** The scene last recalled, 0 for none. Any thread. */
    int getRecalled() const noexcept { return recallEngine.getRecalled(); }

    //============================================================================== host programs
    /** Programs 0 … 7 are scenes 1 … 8, so a program change 1 … 8 recalls scene 1 … 8; the
        last, "无", is the current one while no scene is: the framework passes a program on
        only when it differs from the current one, so after a restore every scene's can come. */
    static constexpr int numPrograms = SceneBank::numScenes + 1;
    static constexpr int noSceneProgram = SceneBank::numScenes;
    int getCurrentProgram() const noexcept { return getRecalled() > 0 ? getRecalled() - 1 : noSceneProgram; }
    void setCurrentProgram (int index) noexcept { recallEngine.request (index + 1); }
    juce::String getProgramName (int index) const;

    //============================================================================== state
    void save (juce::XmlElement& root) const;
    /** After the chain was restored: the state's scenes (none without them); their hotkeys
        are registered by registerStored, posted by the caller. */
    void restore (const juce::XmlElement& root);
    void registerStored() { hotkeys.registerStored(); }
    /** Message thread timer: the floating window's row shows this instance's scenes. */
    void publish (int instUid);
    /** Message thread: the program names a rename changed, told once the host takes it. */
    void flushHostNotices();
    void withdraw();

private:
    juce::AudioProcessor& owner;
    ChainModel& chain;
    const bool inSession;
    std::function<void()> onChanged;
    SceneRecall recallEngine;
    SceneParameter parameter;
    SceneHotkeys hotkeys;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    int publishedInstUid = 0;
    // The note being learnt (0: none) and what the scene had before.
    int noteLearnNumber = 0;
    NoteTrigger noteBeforeLearn;
    bool programNamesWaiting = false;

    void changed();
    Scene sceneNow (int number) const;
    void edited (int number, Field field, const Scene& before);
    void noteLearnEnded();
    void programNamesChanged();

    JUCE_DECLARE_NON_COPYABLE (SceneControl)
};
