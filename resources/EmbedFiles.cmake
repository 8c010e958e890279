# Writes BinaryData.h and BinaryData.cpp into OUTPUT_DIR for the files listed in FILE_LIST (one
# path a line): the namespace and functions JUCE's binary-data generator gives, but the bytes come
# into the object file through the assembler's .incbin, not as a C array of numbers that the
# compiler must parse (tens of megabytes of source text, a minute and a half of every build).
#
#   cmake -DOUTPUT_DIR=... -DFILE_LIST=... -P EmbedFiles.cmake
#
# The header is only replaced when it changes, so sources that include it compile again only when
# a file's size does.

file(STRINGS "${FILE_LIST}" files)

set(header "/* Written by resources/EmbedFiles.cmake at build time: do not edit. */

#pragma once

namespace BinaryData
{
")
set(data "")
set(pointers "")
set(names "")
set(original_names "")
set(index 0)
foreach(path IN LISTS files)
    get_filename_component(file_name "${path}" NAME)
    string(MAKE_C_IDENTIFIER "${file_name}" name)
    file(SIZE "${path}" size)
    string(APPEND header "    extern const char*   ${name};\n    const int            ${name}Size = ${size};\n\n")
    # The bytes are followed by a zero, as in JUCE's arrays.
    string(APPEND data "    \"    .balign 16\\n\"\n    \"lumora_embedded_${index}:\\n\"\n    \"    .incbin \\\"${path}\\\"\\n\"\n    \"    .byte 0\\n\"\n")
    string(APPEND pointers "const char* ${name} = lumora_embedded_${index};\n")
    string(APPEND names "    \"${name}\",\n")
    string(APPEND original_names "    \"${file_name}\",\n")
    list(APPEND declarations "lumora_embedded_${index}")
    math(EXPR index "${index} + 1")
endforeach()

string(APPEND header "    // Number of elements in the namedResourceList and originalFileNames arrays.
    const int namedResourceListSize = ${index};

    // Points to the start of a list of resource names.
    extern const char* namedResourceList[];

    // Points to the start of a list of resource filenames.
    extern const char* originalFilenames[];

    // If you provide the name of one of the binary resource variables above, this function will
    // return the corresponding data and its size (or a null pointer if the name isn't found).
    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);

    // If you provide the name of one of the binary resource variables above, this function will
    // return the corresponding original, non-mangled filename (or a null pointer if the name isn't found).
    const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8);
}
")

set(labels "")
set(hidden "")
foreach(label IN LISTS declarations)
    string(APPEND labels "extern \"C\" const char ${label}[];\n")
    string(APPEND hidden "    \"    .globl ${label}\\n\"\n    LUMORA_HIDDEN (\"${label}\")\n")
endforeach()

set(source "/* Written by resources/EmbedFiles.cmake at build time: do not edit. */

#include \"BinaryData.h\"

#include <cstring>

// Read-only data of the object file; on ELF the labels stay inside the library that embeds them.
#if defined(_WIN32)
    #define LUMORA_DATA_SECTION \"    .section .rdata,\\\"dr\\\"\\n\"
    #define LUMORA_HIDDEN(label)
#else
    #define LUMORA_DATA_SECTION \"    .section .rodata.lumora_embedded,\\\"a\\\",@progbits\\n\"
    #define LUMORA_HIDDEN(label) \"    .hidden \" label \"\\n\"
#endif

__asm__ (LUMORA_DATA_SECTION
${hidden}${data}    \"    .text\\n\");

${labels}
namespace BinaryData
{
${pointers}
const char* namedResourceList[] = {
${names}};

const char* originalFilenames[] = {
${original_names}};

const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes)
{
    static const char* const* const data[] = {
")
foreach(path IN LISTS files)
    get_filename_component(file_name "${path}" NAME)
    string(MAKE_C_IDENTIFIER "${file_name}" name)
    string(APPEND source "        &${name},\n")
endforeach()
string(APPEND source "    };
    static const int sizes[] = {
")
foreach(path IN LISTS files)
    get_filename_component(file_name "${path}" NAME)
    string(MAKE_C_IDENTIFIER "${file_name}" name)
    string(APPEND source "        ${name}Size,\n")
endforeach()
string(APPEND source "    };

    for (int i = 0; resourceNameUTF8 != nullptr && i < namedResourceListSize; ++i)
    {
        if (std::strcmp (namedResourceList[i], resourceNameUTF8) == 0)
        {
            dataSizeInBytes = sizes[i];
            return *data[i];
        }
    }

    dataSizeInBytes = 0;
    return nullptr;
}

const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8)
{
    for (int i = 0; resourceNameUTF8 != nullptr && i < namedResourceListSize; ++i)
        if (std::strcmp (namedResourceList[i], resourceNameUTF8) == 0)
            return originalFilenames[i];

    return nullptr;
}
}
")

file(WRITE "${OUTPUT_DIR}/BinaryData.h.next" "${header}")
file(COPY_FILE "${OUTPUT_DIR}/BinaryData.h.next" "${OUTPUT_DIR}/BinaryData.h" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT_DIR}/BinaryData.h.next")
file(WRITE "${OUTPUT_DIR}/BinaryData.cpp" "${source}")
