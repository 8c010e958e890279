// The AAX deliverable's own code. Its registration with the host is built on the shared processor;
// until then the module only carries the shared code.
#include "Source/PluginProcessor.h"
