# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads: std::thread and
# std::mutex need them). Test programs run under Wine.

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (VINTARO_MINGW_TRIPLET x86_64-w64-mingw32)
set (CMAKE_C_COMPILER   ${VINTARO_MINGW_TRIPLET}-gcc-posix)
set (CMAKE_CXX_COMPILER ${VINTARO_MINGW_TRIPLET}-g++-posix)
set (CMAKE_RC_COMPILER  ${VINTARO_MINGW_TRIPLET}-windres)

set (CMAKE_FIND_ROOT_PATH /usr/${VINTARO_MINGW_TRIPLET} $ENV{VINTARO_WINDOWS_PREFIX})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The framework's CMake package and its helper tool are the build machine's own.
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian's wine64 package puts no wine64 command on PATH; its 64-bit loader runs the programs.
find_program (VINTARO_WINE_LOADER NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if (NOT VINTARO_WINE_LOADER)
    find_program (VINTARO_WINE_LOADER NAMES wine64 wine)
endif()
if (VINTARO_WINE_LOADER)
    # Through a script that puts each test in the Wine prefix of the lane ctest gave it.
    set (CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-lane-run.sh ${VINTARO_WINE_LOADER})
endif()

# No MinGW runtime DLLs beside the outputs.
set (CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# LLVM's linker links a test program in a second or two; the GNU linker takes a quarter of a
# minute for each of them.
find_program (VINTARO_LLD NAMES ld.lld)
if (VINTARO_LLD)
    foreach (kind EXE SHARED MODULE)
        string (APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -fuse-ld=lld")
    endforeach()
endif()
