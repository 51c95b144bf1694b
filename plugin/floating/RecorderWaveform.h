#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The peaks of the current or last recording, one smoothed column per pixel, with a marker
    at the playback position. Message thread; the lock guards the peaks, which paint copies. */
class RecorderWaveform : public juce::Component
{
public:
    void setPeaks (std::vector<float> newPeaks);
    void setProgress (double newProgress);
    double getProgress() const noexcept { return progress; }

    /** The column values before smoothing: each column the largest of the peaks it covers. */
    static std::vector<float> columnsOf (const std::vector<float>& peaks, int numColumns);

    void paint (juce::Graphics&) override;

private:
    juce::CriticalSection lock;
    std::vector<float> peaks;
    double progress = 0.0;

    void paintShape (juce::Graphics&, const std::vector<float>& columns, juce::Rectangle<float> inner) const;
    void paintMarker (juce::Graphics&, juce::Rectangle<float> inner) const;
};
