# Two folders and a file of ours hold a '&' in their names ("Globale module/Load&Safe",
# "Globale module/TCPIP/TCP & IP.h"), and Ninja (1.11) has no way to read one in a dependency path:
# without the two measures below, every object depending on such a file would compile again at every
# build, and some would never be rebuilt when a header they include changes.

# 1. Ninja ends a depfile path at '&'. Every compile goes through cmake/depfile-links.sh, before any
# other launcher (ccache), which hands Ninja links without it in place of such paths.
if(CMAKE_GENERATOR MATCHES "Ninja")
    foreach(language C CXX)
        set(CMAKE_${language}_COMPILER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/depfile-links.sh"
            "${CMAKE_BINARY_DIR}/depfile-links" ${CMAKE_${language}_COMPILER_LAUNCHER})
    endforeach()
endif()

# 2. An object is named after its source, so a source under "Load&Safe" compiled on its own gives an
# object path with a '&'. CMake quotes the depfile path of such an object for the shell, and Ninja
# then reads a file whose name holds the quotes: it finds none, and the object keeps no dependencies,
# so a changed header would never rebuild it. Such a source is compiled instead through a file in
# the build folder that only includes it (the same translation unit, __FILE__ included), whose
# object path holds no '&'. Sources in unity batches need nothing: the batch names the object.
function(lumora_plain_object_paths directory)
    get_directory_property(targets DIRECTORY "${directory}" BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        get_target_property(unity ${target} UNITY_BUILD)
        set(kept_sources "")
        set(changed OFF)
        foreach(source IN LISTS sources)
            if(NOT source MATCHES "&" OR NOT source MATCHES "\\.(c|cc|cpp|cxx)$" OR source MATCHES "\\$<")
                list(APPEND kept_sources "${source}")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
            get_source_file_property(alone "${path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
            if(unity AND NOT alone)
                list(APPEND kept_sources "${source}")
                continue()
            endif()
            cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE relative)
            string(REPLACE "%" "%25" relative "${relative}")
            string(REPLACE "&" "%26" relative "${relative}")
            set(wrapper "${PROJECT_BINARY_DIR}/plain-object-paths/${target}/${relative}")
            file(CONFIGURE OUTPUT "${wrapper}" CONTENT "#include \"${path}\"\n")
            list(APPEND kept_sources "${wrapper}")
            set(changed ON)
            set_source_files_properties("${wrapper}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endforeach()
        if(changed)
            set_property(TARGET ${target} PROPERTY SOURCES "${kept_sources}")
        endif()
    endforeach()

    get_directory_property(subdirectories DIRECTORY "${directory}" SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        lumora_plain_object_paths("${subdirectory}")
    endforeach()
endfunction()
