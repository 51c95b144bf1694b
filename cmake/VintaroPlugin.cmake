# The plug-in. Its shared-code target "Vintaro" is the one library that holds every product
# source, on the framework's modules of vintaro_juce; the VST3, the Standalone, the tests and
# the benchmarks all link it, so nothing is compiled twice.

juce_add_plugin (Vintaro
    PRODUCT_NAME "Vintaro 1.2"
    COMPANY_NAME "Vintaro"
    VERSION 1.2
    BUNDLE_ID com.vintaro.vintaro
    PLUGIN_MANUFACTURER_CODE VinM
    PLUGIN_CODE VINT
    FORMATS VST3 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx
    VST_NUM_MIDI_INS 1
    COPY_PLUGIN_AFTER_BUILD FALSE)

file (GLOB_RECURSE VINTARO_PLUGIN_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/plugin/*.cpp")
list (FILTER VINTARO_PLUGIN_SOURCES EXCLUDE REGEX "_windows\\.cpp$")
if (WIN32)
    file (GLOB_RECURSE VINTARO_PLUGIN_WINDOWS_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/plugin/*_windows.cpp")
    list (FILTER VINTARO_PLUGIN_SOURCES EXCLUDE REGEX "_linux\\.cpp$")
    list (APPEND VINTARO_PLUGIN_SOURCES ${VINTARO_PLUGIN_WINDOWS_SOURCES})
endif()

target_sources (Vintaro PRIVATE ${VINTARO_PLUGIN_SOURCES})
target_include_directories (Vintaro PUBLIC "${CMAKE_SOURCE_DIR}")
# The project's own VST 2 ABI declarations, searched before any system copy.
target_include_directories (Vintaro BEFORE PRIVATE "${CMAKE_SOURCE_DIR}/plugin/discovery/vst2abi")

# The VST3 wrapper would otherwise give a plug-in with MIDI input 2,080 hidden parameters to
# carry MIDI controllers, which hosts list and scan every block. Notes and other events still
# arrive through the event bus. Only the wrapper reads the flag, so it is set on its target.
set (VINTARO_VST3_WRAPPER_DEFINITIONS JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0)
target_compile_definitions (Vintaro_VST3 PRIVATE ${VINTARO_VST3_WRAPPER_DEFINITIONS})

if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # Global hotkeys use a display connection of their own.
    pkg_check_modules (VINTARO_X11 REQUIRED IMPORTED_TARGET x11)
    # System sound is captured from the sound server's monitor sources.
    pkg_check_modules (VINTARO_PULSE REQUIRED IMPORTED_TARGET libpulse)
    # The font with Chinese glyphs is found through the system's font configuration.
    pkg_check_modules (VINTARO_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
    target_link_libraries (Vintaro PUBLIC PkgConfig::VINTARO_X11 PkgConfig::VINTARO_PULSE PkgConfig::VINTARO_FONTCONFIG)
endif()

target_link_libraries (Vintaro PUBLIC vintaro_juce_api)
target_precompile_headers (Vintaro PRIVATE ${VINTARO_JUCE_PRECOMPILED_HEADERS})
# Sources that set the framework's switches before its headers, which a header parsed ahead
# of them would ignore.
get_target_property (VINTARO_PLUGIN_UTILS_SOURCES juce::juce_audio_plugin_client_utils INTERFACE_SOURCES)
set_source_files_properties (${VINTARO_PLUGIN_UTILS_SOURCES}
    "${CMAKE_SOURCE_DIR}/plugin/common/native/WindowManagerAtoms_linux.cpp"
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
# Sources are compiled in batches of eight (cmake/VintaroUnity.cmake); those that use a whole
# namespace, and the one that sets switches before the framework's headers, alone.
vintaro_unity_batches (Vintaro 8 SOURCES ${VINTARO_PLUGIN_SOURCES} ALONE
    "${CMAKE_SOURCE_DIR}/plugin/common/native/WindowManagerAtoms_linux.cpp"
    "${CMAKE_SOURCE_DIR}/plugin/sandbox/SandboxSession.cpp"
    "${CMAKE_SOURCE_DIR}/plugin/sandbox/SandboxBlockCodec.cpp")

if (WIN32)
    target_link_libraries (Vintaro PUBLIC ole32)
    # The framework gives only its programs the version resource; the plug-in's DLL needs it
    # too (hosts and the file's properties show it).
    get_target_property (VINTARO_GENERATED_SOURCES Vintaro JUCE_GENERATED_SOURCES_DIRECTORY)
    target_sources (Vintaro_VST3 PRIVATE "${VINTARO_GENERATED_SOURCES}/resources.rc")
endif()

# Everything that is not a plug-in wrapper links this to get the library together with
# the module headers and the same configuration macros it was compiled with.
add_library (vintaro_lib INTERFACE)
target_link_libraries (vintaro_lib INTERFACE Vintaro)
target_include_directories (vintaro_lib INTERFACE $<TARGET_PROPERTY:Vintaro,INCLUDE_DIRECTORIES>)
target_compile_definitions (vintaro_lib INTERFACE $<TARGET_PROPERTY:Vintaro,COMPILE_DEFINITIONS>)

# Where the built bundle lives; the host-level tests load it from there.
set (VINTARO_VST3_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Vintaro_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")

# Programs read the plug-in library's precompiled framework headers rather than making their
# own. GCC takes a precompiled header only with the position independence it was made with, the
# library's; a program's code made so links as well. The program's types are hidden as the
# library's are, or each one deriving from a type of the header would be warned about.
function (vintaro_use_plugin_pch target)
    target_precompile_headers (${target} REUSE_FROM Vintaro)
    set_target_properties (${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if (NOT WIN32)
        target_compile_options (${target} PRIVATE -fPIC)
    endif()
endfunction()
