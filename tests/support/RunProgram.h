#pragma once
// Runs a program as a child of the test and collects its standard output,
// standard error and exit code. Plain POSIX, so Qt and non-Qt test runners
// alike use it. The child's standard input is /dev/null.

#include "link/platform/linux/UniqueFd.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavik::test {

struct ProgramRun {
    // The exit code; -1 when the program did not start, died of a signal or
    // was killed at the timeout.
    int exitCode = -1;
    std::string out;
    std::string err; // empty with ProgramOptions::mergeErrors
};

struct ProgramOptions {
    // Standard error goes to `out`, interleaved as written (as 2>&1 would).
    bool mergeErrors = false;
    // Environment variables the program does not inherit.
    std::vector<std::string> unsetEnvironment;
    // The program is killed once this has passed.
    std::chrono::milliseconds timeout { 60000 };

    static ProgramOptions ErrorsInOutput()
    {
        ProgramOptions options;
        options.mergeErrors = true;
        return options;
    }
};

namespace detail {

inline bool OpenPipe(UniqueFd& readEnd, UniqueFd& writeEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readEnd.Reset(ends[0]);
    writeEnd.Reset(ends[1]);
    return true;
}

} // namespace detail

// Runs `argv` (argv[0] is the program's path; no PATH search).
inline ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {})
{
    ProgramRun run;
    if (argv.empty())
        return run;

    // Everything the child needs is built before the fork: a test runner may
    // have threads, so the child only calls what is safe after fork().
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        bool drop = false;
        for (const auto& name : options.unsetEnvironment)
            drop = drop || entry.compare(0, name.size() + 1, name + "=") == 0;
        if (!drop)
            env.push_back(*e);
    }
    env.push_back(nullptr);

    UniqueFd input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    UniqueFd outRead, outWrite, errRead, errWrite;
    if (input.Get() < 0 || !detail::OpenPipe(outRead, outWrite)
        || (!options.mergeErrors && !detail::OpenPipe(errRead, errWrite)))
        return run;

    const pid_t pid = ::fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        const int errFd = options.mergeErrors ? outWrite.Get() : errWrite.Get();
        if (::dup2(input.Get(), 0) < 0 || ::dup2(outWrite.Get(), 1) < 0 || ::dup2(errFd, 2) < 0)
            ::_exit(127);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    outWrite.Reset();
    errWrite.Reset();

    // Both pipes are read together, so a program that fills one while the
    // test waits on the other cannot stall.
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    std::array<pollfd, 2> fds { { { outRead.Get(), POLLIN, 0 }, { errRead.Get(), POLLIN, 0 } } };
    std::array<std::string*, 2> sinks { &run.out, &run.err };
    bool abandoned = false; // timed out, or poll failed
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            abandoned = true;
            break;
        }
        if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0) {
            if (errno == EINTR)
                continue;
            abandoned = true;
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            std::array<char, 4096> chunk;
            const ssize_t n = ::read(fds[i].fd, chunk.data(), chunk.size());
            if (n > 0)
                sinks[i]->append(chunk.data(), static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                fds[i].fd = -1; // poll skips negative descriptors
        }
    }
    if (abandoned)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (!abandoned && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

// Runs a shell command line (sh -c), for tests that need its redirections.
inline ProgramRun RunShell(const std::string& commandLine, const ProgramOptions& options = {})
{
    return RunProgram({ "/bin/sh", "-c", commandLine }, options);
}

} // namespace tavik::test
