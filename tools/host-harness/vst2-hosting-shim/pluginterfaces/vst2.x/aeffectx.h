/*
 * Routes the VST2 header to the fst-based hosting definitions.
 */
#pragma once
#define FST2VST 1
#include "fstForHosting.h"
