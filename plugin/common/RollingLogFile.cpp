#include "RollingLogFile.h"

juce::File RollingLogFile::olderFile (const juce::File& file)
{
    return file.getSiblingFile (file.getFileNameWithoutExtension() + ".old" + file.getFileExtension());
}

bool RollingLogFile::append (const juce::File& file, const void* data, size_t numBytes)
{
    const auto lock = lockAppends();
    // A size query before each line is cheap next to the append itself.
    if (file.getSize() >= limitBytes)
        rollOver (file);
    return appendAtEnd (file, data, numBytes);
}
