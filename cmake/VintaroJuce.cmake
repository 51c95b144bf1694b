# The framework's modules, compiled once for every program of the project: the plug-in and
# its Standalone, the scanner worker, the command-line tool, the test programs and the
# benchmarks' reference plug-in all link vintaro_juce. (Each would otherwise compile its own
# copy of the modules, the costliest part of a build.)
#
# The modules are built with the configuration the plug-in needs, which the worker shares.
# Consumers get the module headers and the same configuration macros through
# vintaro_juce_api, never the macros that only name the plug-in.

set (VINTARO_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

add_library (vintaro_juce STATIC)
target_link_libraries (vintaro_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_gui_extra
        # Only the optimisation the build type already asks for; kept from the programs, so
        # that a program may choose its own (the test programs build quickly).
        juce::juce_recommended_config_flags
    PUBLIC
        vintaro_codecs
        juce::juce_recommended_warning_flags)
# The project's own VST 2 ABI declarations, searched before any system copy.
target_include_directories (vintaro_juce BEFORE PRIVATE "${CMAKE_SOURCE_DIR}/plugin/discovery/vst2abi")
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # Debian's framework reads images with the system's codecs.
    target_link_libraries (vintaro_juce PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
target_compile_definitions (vintaro_juce
    PUBLIC
        ${VINTARO_JUCE_DEFINITIONS}
    PRIVATE
        # What the modules would see inside the plug-in: its name for accessibility and the
        # sound server, and no splash-screen object on its windows.
        JucePlugin_Name="Vintaro 1.2"
        JucePlugin_Build_Standalone=1)
# As a plug-in's own code is built: a host loading several modules sees none of our symbols.
set_target_properties (vintaro_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

add_library (vintaro_juce_api INTERFACE)
target_link_libraries (vintaro_juce_api INTERFACE vintaro_juce)
target_include_directories (vintaro_juce_api INTERFACE $<TARGET_PROPERTY:vintaro_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions (vintaro_juce_api INTERFACE
    $<FILTER:$<TARGET_PROPERTY:vintaro_juce,COMPILE_DEFINITIONS>,EXCLUDE,^JucePlugin_>)

# The framework's headers, parsed once per target instead of once per source file.
set (VINTARO_JUCE_PRECOMPILED_HEADERS
    <juce_audio_utils/juce_audio_utils.h>
    <juce_gui_extra/juce_gui_extra.h>)
