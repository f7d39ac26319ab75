#pragma once
// The few POSIX file and time calls the Qt-free code uses, for MinGW-w64, which
// lacks them. The Windows build includes this header before every source file
// and links PosixOnWindows.cpp (CMakeLists.txt), so the code stays as on Linux.
// It leaves out <windows.h>, whose macros would reach every file.

#include <fcntl.h>
#include <io.h>
#include <sys/types.h>
#include <time.h>

// A descriptor that child processes do not inherit.
#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
// Nothing under a file's name on Windows blocks an open (no FIFOs there).
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif

#define LOCK_EX 2

// An exclusive lock of the whole file, held until the descriptor is closed.
int flock(int fd, int operation);
// Reads and writes at an offset; the descriptor's own position is not used.
ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset);
int fsync(int fd);
time_t timegm(struct tm* utc);

// The environment as the C runtime's getenv sees it (the tests point XDG_DATA_HOME at a folder).
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
// Makes a new folder named by the pattern, whose last six characters are XXXXXX.
char* mkdtemp(char* pattern);

// The computer's host name. Winsock's gethostname (int length) needs the network
// library started first; this one (size_t length) is what a call with sizeof picks.
int gethostname(char* name, size_t length);
