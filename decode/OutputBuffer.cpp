/*
 * Text gathers in a string until it reaches the capacity, then Flush passes it to the sink,
 * repeating after short writes and interrupted calls. The owner must call Flush at the end, since
 * nothing else writes the last partial buffer.
 */
#include "decode/OutputBuffer.h"

#include <cerrno>

#include <unistd.h>

namespace tavik {

OutputBuffer::OutputBuffer(Sink sink, std::size_t capacity)
    : sink_(std::move(sink))
    , capacity_(capacity)
{
    buffer_.reserve(capacity);
}

bool OutputBuffer::Write(std::string_view text)
{
    if (error_ != 0)
        return false;
    buffer_ += text;
    return buffer_.size() < capacity_ || Flush();
}

bool OutputBuffer::Flush()
{
    std::size_t done = 0;
    while (error_ == 0 && done < buffer_.size()) {
        const long n = sink_(buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so EIO stands in and the loop cannot spin.
        if (n <= 0)
            error_ = n < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return error_ == 0;
}

OutputBuffer::Sink FdSink(int fd)
{
    return [fd](const char* data, std::size_t size) { return static_cast<long>(::write(fd, data, size)); };
}

} // namespace tavik
