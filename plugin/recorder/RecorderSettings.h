#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** What the recorder records and where: the two sources, their gains in the mix and the
    recordings folder, kept in RecorderSettings.xml in the application-data folder. A plain
    record; RecorderEngine guards its copy with its settings lock. */
struct RecorderSettings
{
    /** The version of the automatic device choice; an older file gets the microphone
        chosen again. */
    static constexpr int currentSeedVersion = 6;
    static constexpr float minGain = 0.0f, maxGain = 4.0f;
    /** A handful of attributes; a larger file is foreign and not read. */
    static constexpr size_t maxFileBytes = 64 * 1024;

    juce::String micDevice;      // the capture device's name; empty: no microphone
    juce::String loopbackDevice; // the render endpoint whose sound is captured; empty: none
    float micGain = 1.0f;
    float playerGain = 1.0f;
    juce::String recordingDirectory; // a full path; empty: defaultRecordingDirectory()
    bool sourcesConfigured = false;
    int seedVersion = 0;

    /** A gain within [0, 4]; what is not a number counts as the default 1. */
    static float clampGain (double gain);

    static juce::File getFile();
    /** The child "Recordings" of the application-data folder. */
    static juce::File defaultRecordingDirectory();
    /** The folder recordings go to: recordingDirectory, or the default when that is empty. */
    juce::File recordingFolder() const;

    /** The attributes of any root element; missing or unreadable ones keep their defaults,
        gains are clamped and a folder that is not a full path counts as unset. */
    static RecorderSettings fromXml (const juce::XmlElement& root);
    /** The file's contents, or nothing when it is missing, unreadable or too large. */
    static std::optional<RecorderSettings> read (const juce::File& file);

    std::unique_ptr<juce::XmlElement> toXml() const;
    /** Replaces the file as a whole (never a half-written file); false when it cannot. */
    bool write (const juce::File& file) const;
};
