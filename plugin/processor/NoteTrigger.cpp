/*
 * Builds the display text of a trigger from its note and channel, or a fixed text when none is
 * set.
 */
#include "NoteTrigger.h"

#include "plugin/common/UiText.h"

#include <juce_audio_basics/juce_audio_basics.h>

juce::String NoteTrigger::describe() const
{
    if (! isSet())
        return UiText::str (UiText::noNoteTrigger);
    // Sharps and octave are shown: note 61 reads C#3.
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3) + " / " + UiText::str (UiText::midiChannelHead)
         + juce::String (channel);
}
