# Cross-builds Windows (x86-64) binaries on Debian with MinGW-w64 (package g++-mingw-w64-x86-64).
# The posix-threads variant of the compiler gives the standard library its threads.
# The C and C++ runtimes are linked statically, so the binaries import Windows system DLLs only.
#
# LUMORA_MINGW_DEPS (environment or cache): the prefix holding libpng and libjpeg-turbo built for
# MinGW by tools/windows/mingw-deps.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_AR ${mingw_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

# The environment's prefix wins over the cached one: the cache folder changes with the sources.
if(DEFINED ENV{LUMORA_MINGW_DEPS})
    set(LUMORA_MINGW_DEPS "$ENV{LUMORA_MINGW_DEPS}" CACHE PATH "libpng and libjpeg-turbo built for MinGW" FORCE)
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${LUMORA_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Debian's JUCE package (the modules' sources and the build-time helper juceaide) is the build
# machine's; its configuration lies in the machine's multiarch folder.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
file(GLOB juce_configs /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake)
if(juce_configs AND NOT JUCE_DIR)
    list(GET juce_configs 0 juce_config)
    get_filename_component(juce_config_dir "${juce_config}" DIRECTORY)
    set(JUCE_DIR "${juce_config_dir}" CACHE PATH "Debian's JUCE package configuration")
endif()

# -static: libgcc, libstdc++ and winpthread go inside each binary.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static")
endforeach()
