#pragma once
// tavik-decode's output: collected in a buffer and handed on in large writes,
// so piped output costs no more than output to a file. The first failed write
// is remembered; nothing more is written after it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tavik {

class OutputBuffer {
public:
    // Writes like write(2): bytes written, -1 with errno set on failure.
    using Sink = std::function<long(const char* data, std::size_t size)>;

    explicit OutputBuffer(Sink sink, std::size_t capacity = 64 * 1024);

    // False once any write failed.
    bool Write(std::string_view text);
    bool Flush();
    int WriteError() const { return error_; }

private:
    Sink sink_;
    std::size_t capacity_;
    std::string buffer_;
    int error_ = 0;
};

// An OutputBuffer sink writing a file descriptor.
OutputBuffer::Sink FdSink(int fd);

} // namespace tavik
