#pragma once

namespace lumora::test
{
/** True in a Windows program that runs under wine rather than on Windows, for the few tests of a
    Windows behaviour that wine does not have. */
bool runsUnderWine();
}
