#include "HostControls.h"

#include "plugin/triggers/RampNumberDirectory.h"

HostControls::HostControls (juce::AudioProcessor& owner, ChainModel& c, RampRouter& router, AudioRenderer& renderer,
                            std::function<void()> changed, bool inSession)
    : chain (c),
      hostParameters (owner, chain, [&router, changed] (int index, bool engage) {
          router.triggerPartner (index, engage);
          changed();
      }),
      noteTriggers (chain, [&router, changed] (int index, bool engage) {
          router.triggerPartner (index, engage);
          changed();
      }),
      scenes ({ owner, chain, router,
                { [this] (int number) { return hostParameters.macroParameter (number).get(); },
                  [this] (int number, float value) { hostParameters.moveMacro (number, value); } },
                inSession, changed })
{
    // Notes and scenes engage first, so the ramp parameters announce it in the same block,
    // and a scene's glide moves the macros before the driver moves their targets.
    renderer.addBlockObserver (noteTriggers);
    scenes.addObservers (renderer);
    renderer.addBlockObserver (hostParameters);
    renderer.addBlockObserver (macroDriver);
    parameterLearn.onLearnt = [this, changed] (int slotUid, int macro, const juce::String& parameterId) {
        const auto before = chain.getMacroTargets (chain.findSlotByUid (slotUid));
        if (! macroMappings.add (slotUid, macro, parameterId))
            return;
        changed();
        if (onTargetLearnt)
            onTargetLearnt (slotUid, before);
    };
    noteTriggers.onLearnt = [this, changed] {
        changed();
        noteLearnEnded();
    };
    macroMappings.onLookedUp = [this] (bool anyTargets) { macroDriver.setActive (anyTargets); };
}

HostControls::~HostControls()
{
    RampNumberDirectory::withdraw (publishedInstUid);
}

//============================================================================== learning
bool HostControls::learnMacro (int index, int macro)
{
    auto* instance = chain.getInstance (index);
    if (instance == nullptr || ! MacroTarget::isMacroNumber (macro))
        return false;
    parameterLearn.start (*instance, chain.getUid (index), macro);
    return true;
}

int HostControls::getLearningMacro (int index) const
{
    const bool here = chain.isValidIndex (index) && parameterLearn.getSlotUid() == chain.getUid (index)
                   && parameterLearn.getInstance() == chain.getInstance (index);
    return here ? parameterLearn.getMacro() : 0;
}

void HostControls::learnNote (int index)
{
    if (! chain.isValidIndex (index))
        return;
    cancelNoteLearn();
    noteLearnUid = chain.getUid (index);
    noteBeforeLearn = chain.getNoteTrigger (index);
    noteTriggers.startLearning (noteLearnUid);
}

void HostControls::cancelNoteLearn()
{
    {
        // No block learns while the lock is held: after this none will for the learn that ends.
        const juce::ScopedLock sl (chain.getChainLock());
        noteTriggers.cancelLearning();
    }
    // A note the learn took before the timer told of it is still a step of its own.
    noteLearnEnded();
    noteLearnUid = 0;
}

void HostControls::noteLearnEnded()
{
    if (noteLearnUid == 0 || noteTriggers.getLearningUid() == noteLearnUid)
        return; // none, or still learning (what the timer told was an earlier learn's)
    const int uid = std::exchange (noteLearnUid, 0);
    if (onNoteLearnt)
        onNoteLearnt (uid, noteBeforeLearn);
}

bool HostControls::isLearningNote (int index) const
{
    return chain.isValidIndex (index) && noteTriggers.getLearningUid() == chain.getUid (index);
}

void HostControls::endLearningFor (int index)
{
    if (! chain.isValidIndex (index))
        return;
    if (parameterLearn.getSlotUid() == chain.getUid (index))
        parameterLearn.cancel();
    // Else the next note-on would be swallowed for a slot that is gone.
    if (noteTriggers.getLearningUid() == chain.getUid (index))
        noteTriggers.cancelLearning();
}

//============================================================================== state
void HostControls::beforeRestore()
{
    // What a learn took goes with the chain the restore replaces: nothing is told.
    parameterLearn.cancel();
    noteTriggers.cancelLearning();
    noteLearnUid = 0;
    scenes.dropNoteLearn();
}

void HostControls::afterRestore (const juce::XmlElement& root)
{
    macroMappings.lookUp();
    // The plug-ins' restored states already show where the macros left them.
    hostParameters.afterRestore (SessionState::readMacroValues (root, macroValues()), macroDriver);
    scenes.restore (root);
}

SessionState::MacroValues HostControls::macroValues() const
{
    SessionState::MacroValues values {};
    for (int n = 1; n <= HostParameters::numMacros; ++n)
        values[(size_t) n - 1] = hostParameters.getMacros()[(size_t) n - 1]->get();
    return values;
}

void HostControls::upkeep (bool inSession)
{
    scenes.flushHostNotices();
    if (inSession)
        publishRampNumbers();
}

void HostControls::publishRampNumbers()
{
    std::vector<RampNumberDirectory::Entry> numbers;
    for (int i = 0; i < chain.size(); ++i)
        if (const int number = chain.getRampNumber (i); number > 0)
            numbers.push_back ({ chain.getUid (i), number });
    if (publishedInstUid != chain.getInstUid())
        RampNumberDirectory::withdraw (publishedInstUid); // a restore gave this instance another uid
    publishedInstUid = chain.getInstUid();
    RampNumberDirectory::publish (publishedInstUid, numbers);
    scenes.publish (publishedInstUid);
}
