# The layers of the product see only their own headers and those of the layers below them. The
# project writes its includes from the top of the tree ("Globale module/TCPIP/TCP & IP.h",
# "Source/unit/KnobMap.h"), so no layer is given the top of the tree itself: each is given a view of
# it, a folder in the build folder that holds links to the layer's own folders alone, under their
# own names. A layer's view is public, so the layers above it see through it too; an include of a
# higher layer's header finds no file, and the compiler names it.

# Gives the target a view of the tree that shows the folders named (relative to the top of the tree).
function(lumora_layer_view target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS")
    # A view is named after what it shows: a view that shows more or less is a new folder, and no
    # link of an older one is ever left in it.
    string(SHA1 shown "${arg_FOLDERS}")
    string(SUBSTRING "${shown}" 0 12 shown)
    set(view "${PROJECT_BINARY_DIR}/layers/${target}-${shown}")
    foreach(folder IN LISTS arg_FOLDERS)
        if(NOT IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${folder}")
            message(FATAL_ERROR "The view of ${target} names no folder of the tree: ${folder}")
        endif()
        set(link "${view}/${folder}")
        cmake_path(GET link PARENT_PATH parent)
        file(MAKE_DIRECTORY "${parent}")
        if(NOT IS_SYMLINK "${link}")
            file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${link}" SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PUBLIC "${view}")
endfunction()
