#include "app/ParentConsole.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

namespace tavik {

#ifdef _WIN32

namespace {

bool HasHandle(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

void UseParentConsole()
{
    const bool out = HasHandle(STD_OUTPUT_HANDLE);
    const bool err = HasHandle(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // The console's output device; a stream that already has a file or pipe keeps it.
    if (!out && !std::freopen("CONOUT$", "w", stdout))
        return;
    if (!err)
        std::freopen("CONOUT$", "w", stderr);
}

#else

void UseParentConsole() { }

#endif

} // namespace tavik
