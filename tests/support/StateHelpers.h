#pragma once

#include "support/ProcessorHarness.h"

/** The framework's binary wrapping of a state written as XML text. */
juce::MemoryBlock stateBlock (const juce::String& xmlText);

/** Hands the processor a state written as XML text, as a host restores one. */
void restoreXml (VintaroAudioProcessor& processor, const juce::String& xmlText);

/** A processor's saved state, unwrapped. */
std::unique_ptr<juce::XmlElement> savedState (VintaroAudioProcessor& processor);

/** A processor that starts the worker built into the test bundle. */
std::unique_ptr<VintaroAudioProcessor> makeTestProcessor();

/** The lines of ChainRestore.log. */
juce::StringArray chainRestoreLog();
