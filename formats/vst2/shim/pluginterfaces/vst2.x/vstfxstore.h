#pragma once
// The VST2 bank record that the VST3 wrapper writes in front of the processor's state so that the
// VST3 plug-in can stand in for the VST2 one. fst has no such header. All numbers are stored
// big-endian by the writer; the chunk follows the 160-byte head directly.
// JUCE includes this file inside its own namespace, so it declares types only.

struct fxBank
{
    int chunkMagic;  // "CcnK"
    int byteSize;    // size of everything after this field
    int fxMagic;     // "FBCh": an opaque chunk
    int version;
    int fxID;        // the plug-in's unique identifier
    int fxVersion;
    int numPrograms;
    char future[128];

    union
    {
        struct
        {
            int size;
            char chunk[1];
        } data;
    } content;
};
