#pragma once

#include "AudioRenderer.h"
#include "ChainModel.h"
#include "HostParameters.h"
#include "MacroDriver.h"
#include "MacroMappings.h"
#include "NoteTriggers.h"
#include "ParameterLearn.h"
#include "RampRouter.h"
#include "SceneControl.h"
#include "SessionState.h"

#include <functional>

/** What the host and the user's hands control besides the chain itself: the host's "渐变 N"
    and "宏 N" parameters, the macros' targets (learnt, edited, moved with each block), the
    MIDI notes that engage ramps, and the ramp numbers the floating window shows. It joins
    them to the renderer's blocks, to the hosted plug-ins' parameter reports, and to the
    state's macro values.

    Threads: construction, destruction, the learn and edit calls, the restore steps and
    upkeep on the message thread; pluginParameterTouched from whichever thread a
    hosted plug-in reports on; the block observers on the audio thread under the chain lock
    (NoteTriggers, SceneRecall, SceneParameter, HostParameters, MacroDriver); stateArriving on the host's thread.
    Locks: none of its own; MacroMappings and HostParameters take the chain lock. */
class HostControls
{
public:
    /** changed(): something the saved state holds was changed (a learnt target or note, a
        ramp the host engaged, a scene). inSession false: scene hotkeys only stored. */
    HostControls (juce::AudioProcessor& owner, ChainModel& chain, RampRouter& router, AudioRenderer& renderer,
                  std::function<void()> changed, bool inSession = true);
    ~HostControls();

    /** Message thread: a learn changed the slot's macro targets or its note (what it had before). */
    std::function<void (int slotUid, const std::vector<MacroTarget>& before)> onTargetLearnt;
    std::function<void (int slotUid, const NoteTrigger& before)> onNoteLearnt;

    HostParameters& getHostParameters() noexcept { return hostParameters; }
    MacroMappings& getMacroMappings() noexcept { return macroMappings; }
    /** The eight scenes, the "场景" parameter and the program list. */
    SceneControl& getScenes() noexcept { return scenes; }

    /** Any thread: a hosted plug-in's parameter moved or began a gesture. */
    void pluginParameterTouched (const juce::AudioProcessor* source, int parameterIndex) { parameterLearn.touched (source, parameterIndex); }

    //============================================================================== learning (message thread)
    bool learnMacro (int index, int macro);
    void cancelMacroLearn() { parameterLearn.cancel(); }
    int getLearningMacro (int index) const;
    void learnNote (int index);
    /** Ends the note learn; a note it took before the timer told of it is told now. */
    void cancelNoteLearn();
    bool isLearningNote (int index) const;
    /** Before the slot's instance goes or changes: a learn waiting on it ends. */
    void endLearningFor (int index);

    //============================================================================== state
    /** Any thread, as the host hands over a state. */
    void stateArriving() noexcept { hostParameters.stateArriving(); }
    /** Message thread, before a restore replaces the chain: every learn ends. */
    void beforeRestore();
    /** Message thread, once the restored chain is in: targets looked up, the host's
        parameters showing the restored ramps and the state's macro values. */
    void afterRestore (const juce::XmlElement& root);
    SessionState::MacroValues macroValues() const;

    /** Message thread (timer): what waits for the host's UI thread is told; in the user's
        session, the floating window's buttons show this instance's ramp numbers and scenes. */
    void upkeep (bool inSession);

private:
    ChainModel& chain;
    HostParameters hostParameters;
    MacroDriver macroDriver { hostParameters.getMacros() };
    MacroMappings macroMappings { chain };
    ParameterLearn parameterLearn;
    NoteTriggers noteTriggers;
    SceneControl scenes; // after the macros: its parameter comes after theirs
    int publishedInstUid = 0;
    int noteLearnUid = 0;
    NoteTrigger noteBeforeLearn;

    void publishRampNumbers();
    /** Tells of the slot's learnt note once its learn is over. */
    void noteLearnEnded();

    JUCE_DECLARE_NON_COPYABLE (HostControls)
};
