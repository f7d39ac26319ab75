#include "cmake/windows/PosixOnWindows.h"

#include <direct.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

int flock(int fd, int operation)
{
    if (operation != LOCK_EX)
        return -1;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    OVERLAPPED whole {};
    return handle != INVALID_HANDLE_VALUE && LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)
        ? 0
        : -1;
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(offset);
    DWORD done = 0;
    if (!ReadFile(handle, buffer, static_cast<DWORD>(count), &done, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<ssize_t>(done);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(offset);
    DWORD done = 0;
    return WriteFile(handle, buffer, static_cast<DWORD>(count), &done, &at) ? static_cast<ssize_t>(done) : -1;
}

int fsync(int fd)
{
    return _commit(fd);
}

time_t timegm(struct tm* utc)
{
    return _mkgmtime(utc);
}

int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name))
        return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

int unsetenv(const char* name)
{
    // An empty value removes the variable from the C runtime's environment.
    return _putenv_s(name, "") == 0 ? 0 : -1;
}

char* mkdtemp(char* pattern)
{
    const std::string original = pattern;
    // _mktemp_s runs out of names after 26 tries of one pattern; each round starts afresh.
    for (int round = 0; round < 100; ++round) {
        std::memcpy(pattern, original.c_str(), original.size() + 1);
        if (_mktemp_s(pattern, original.size() + 1) != 0)
            return nullptr;
        if (_mkdir(pattern) == 0)
            return pattern;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

int gethostname(char* name, size_t length)
{
    DWORD size = static_cast<DWORD>(length > 0xFFFF ? 0xFFFF : length);
    return name != nullptr && GetComputerNameExA(ComputerNameDnsHostname, name, &size) ? 0 : -1;
}

// Windows opens files and the standard streams in text mode unless told: "\n"
// is written as "\r\n" and a Ctrl-Z byte ends input. Tavik reads and writes bytes
// as they are, as on Linux; every program is linked with this (CMakeLists.txt).
extern "C" int tavik_use_binary_files()
{
    _fmode = _O_BINARY;
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    return 0;
}

namespace {

// Before main and before any file is opened by a static object of the program's own.
[[maybe_unused]] const int kBinaryFiles = tavik_use_binary_files();

} // namespace
