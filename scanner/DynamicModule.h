#pragma once

#include <juce_core/juce_core.h>

/** A loaded plug-in binary, unloaded on destruction. */
class DynamicModule
{
public:
    explicit DynamicModule (const juce::File& binary);
    ~DynamicModule();

    bool isLoaded() const noexcept { return handle != nullptr; }
    void* getFunction (const char* name) const;
    /** The platform's handle, as a module's entry point expects it. */
    void* getNativeHandle() const noexcept { return handle; }

private:
    void* handle = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DynamicModule)
};
