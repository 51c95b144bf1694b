#pragma once

#include "support/ProcessorHarness.h"

#include <functional>

/** The built "Vintaro 1.2.vst3" loaded through the framework's VST3 hosting, as a DAW
    loads it, and the states such a host keeps of it. */
namespace HostedVintaro
{
juce::PluginDescription describe();
/** A new hosted instance at 48 kHz (a test failure when it does not load). */
std::unique_ptr<juce::AudioPluginInstance> load (int blockSize = 128);
/** The state of an in-process processor that setUp filled (the hosted instances find the
    fixtures through the shared plug-in cache). */
juce::MemoryBlock stateOf (const std::function<void (VintaroAudioProcessor&)>& setUp);
/** Vintaro's own state inside what the hosting keeps of it. */
std::unique_ptr<juce::XmlElement> stateInside (const juce::MemoryBlock& hostState);
} // namespace HostedVintaro
