# lumora_juce: the JUCE modules, compiled once with the framework's own flags.
# lumora_platform, lumora_modules, lumora_unit and lumora_core: the product's own code in its layers,
# built with our warnings on top of lumora_juce. The deliverables, the tests and the tools link what
# they use; none compiles JUCE's module sources again.

add_library(lumora_juce STATIC)

target_link_libraries(lumora_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_cryptography
        juce::juce_gui_extra
        lumora_image_libs
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(lumora_juce
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_VST3_CAN_REPLACE_VST2=1
    INTERFACE
        $<TARGET_PROPERTY:lumora_juce,COMPILE_DEFINITIONS>)

target_include_directories(lumora_juce
    INTERFACE
        $<TARGET_PROPERTY:lumora_juce,INCLUDE_DIRECTORIES>)

# The framework's recommended flags ask for full debug information in Debug builds; a build that
# needs less (the address-sanitizer build: its reports use line tables only) sets LUMORA_DEBUG_INFO,
# linked after those flags so that it comes last on every command line.
set(LUMORA_DEBUG_INFO "" CACHE STRING "Debug-information flag of Debug builds in place of -g, e.g. -g1")
if(LUMORA_DEBUG_INFO)
    add_library(lumora_debug_info INTERFACE)
    target_compile_options(lumora_debug_info INTERFACE $<$<CONFIG:Debug>:${LUMORA_DEBUG_INFO}>)
    target_link_libraries(lumora_juce PUBLIC lumora_debug_info)
endif()

# The update check's HTTPS requests go through the framework's URL class, which uses libcurl on
# Linux (Debian's libcurl4-gnutls-dev); every program that links the framework needs it.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_libraries(lumora_juce PUBLIC juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
endif()

set_target_properties(lumora_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# lumora_resources: the embedded pictures, drawn at build time by tools/artwork. Linked whole, so
# every deliverable carries all of them, also those that no code of a given build refers to.
# The pictures are the same in every build: a cross-build, which cannot run a tool it builds, and
# the sanitizer builds take those the release build drew (tools/build.sh draws them there first)
# rather than compile the tool and draw the same pictures again.
set(LUMORA_HOST_PICTURES "" CACHE PATH "The embedded pictures as another build of this machine drew them, else drawn here")
if(LUMORA_HOST_PICTURES)
    if(NOT IS_DIRECTORY "${LUMORA_HOST_PICTURES}")
        message(FATAL_ERROR "LUMORA_HOST_PICTURES names no folder: ${LUMORA_HOST_PICTURES}")
    endif()
elseif(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "A cross-build needs LUMORA_HOST_PICTURES: the pictures a build for this machine drew")
else()
    add_subdirectory(tools/artwork)
endif()
add_subdirectory(resources)

# The product's own code, in layers that each see only their own headers and those of the layers
# below them (cmake/LumoraLayers.cmake): platform, the shared modules, the unit's protocol, and on
# top lumora_core, the plug-in itself (the processor and the window, with the right-click menu and
# the preset browser). The deliverables, the tests and the tools link what they use.
include(cmake/LumoraLayers.cmake)

add_library(lumora_platform STATIC)
target_link_libraries(lumora_platform PUBLIC lumora_juce PRIVATE lumora_warnings)
target_include_directories(lumora_platform PUBLIC "${PROJECT_SOURCE_DIR}/platform/include")

add_library(lumora_modules STATIC)
target_link_libraries(lumora_modules PUBLIC lumora_platform PRIVATE lumora_warnings)

add_library(lumora_unit STATIC)
target_link_libraries(lumora_unit PUBLIC lumora_modules PRIVATE lumora_warnings)

add_library(lumora_core STATIC)
target_link_libraries(lumora_core
    PUBLIC lumora_unit "$<LINK_LIBRARY:WHOLE_ARCHIVE,lumora_resources>"
    PRIVATE lumora_warnings)

set_target_properties(lumora_platform lumora_modules lumora_unit lumora_core PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

add_subdirectory(platform)
add_subdirectory("Globale module")
add_subdirectory(Source)

# Our sources include the framework's headers, whose parse costs more than most of them: compiled in
# batches of a few files each (unity builds), a build parses them a fraction as often. A batch is one
# translation unit, so a source whose file-local names (anonymous namespace, static) repeat in
# another source of the target, or that includes the system's headers (their macros would reach the
# sources after it), is compiled alone: lumora_unity_build names them, relative to the project.
option(LUMORA_UNITY_BUILD "Compile the product's and the tests' sources in batches" ON)
set(LUMORA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")
function(lumora_unity_build target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ALONE")
    if(NOT LUMORA_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LUMORA_UNITY_BATCH_SIZE})
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE relative)
        foreach(pattern IN LISTS arg_ALONE)
            if(relative MATCHES "^${pattern}$")
                set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
                break()
            endif()
        endforeach()
    endforeach()
endfunction()

lumora_unity_build(lumora_platform ALONE "platform/.*")
lumora_unity_build(lumora_modules ALONE
    # LevelFailure as in CallHome.cpp.
    "Globale module/Load&Safe/LoadFiles.cpp")
lumora_unity_build(lumora_unit)
lumora_unity_build(lumora_core ALONE
    # tickPeriodMs as in MainComponent.cpp.
    "Globale module/PresetPage/TableDemoComponent.cpp"
    "Globale module/PresetPage/EditableTextCustomComponent.cpp"
    # FreeType's headers.
    "Source/editor/FontFile.cpp")
