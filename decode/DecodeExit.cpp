/*
 * Turns the end of a decode run into an exit status, with any reason on standard error; a failed
 * write of the output yields 1 whatever status was passed in.
 */
#include "decode/DecodeExit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavik {

int FinishOutput(int status)
{
    // The error flag also catches a write that failed earlier, which this last flush alone could
    // miss.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tavik-decode: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}

int InputEndStatus(LineStatus status, const LineReader& in, long lineNumber)
{
    if (status == LineStatus::TooLong) {
        std::fflush(stdout);
        std::fprintf(stderr, "tavik-decode: line %ld too long\n", lineNumber);
        return 2;
    }
    if (status == LineStatus::Error) {
        std::fflush(stdout);
        std::fprintf(stderr, "tavik-decode: cannot read the input: %s\n", std::strerror(in.ReadError()));
        return 1;
    }
    return 0;
}

} // namespace tavik
