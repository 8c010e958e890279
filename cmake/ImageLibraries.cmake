# lumora_image_libs: the PNG, JPEG and zlib code under JUCE's image loaders. Debian's JUCE leaves
# out its own copies: on Linux the system libraries come through pkg-config; for Windows,
# tools/windows/mingw-deps.sh builds libpng and libjpeg-turbo for MinGW (LUMORA_MINGW_DEPS) and
# libz-mingw-w64-dev provides zlib.
add_library(lumora_image_libs INTERFACE)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(deps "${LUMORA_MINGW_DEPS}")
    if(NOT EXISTS "${deps}/lib/libpng.a" OR NOT EXISTS "${deps}/lib/libjpeg.a")
        message(FATAL_ERROR "No MinGW libpng and libjpeg in LUMORA_MINGW_DEPS (${deps}): run tools/windows/mingw-deps.sh")
    endif()
    find_library(LUMORA_ZLIB_LIBRARY NAMES libz.a z REQUIRED)
    target_include_directories(lumora_image_libs SYSTEM INTERFACE "${deps}/include")
    target_link_libraries(lumora_image_libs INTERFACE "${deps}/lib/libpng.a" "${deps}/lib/libjpeg.a" "${LUMORA_ZLIB_LIBRARY}")
else()
    target_link_libraries(lumora_image_libs INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
