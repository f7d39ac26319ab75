/*
 * Next hands out views into one fixed buffer, scanning the unread bytes from begin_ to end_ for a
 * line end and calling the source only when none is found. Left-over bytes move to the front
 * before each read, which is why an earlier view goes stale. Once the source returns 0, the
 * remaining bytes form a last line without a line end, and then End follows.
 */
#include "decode/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace tavik {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

} // namespace

// At most maxLine bytes are held when a read starts, so at least kChunk + 1 are free and the
// source is never asked for 0 bytes, whose result would look like the end of input.
LineReader::LineReader(Source source, std::size_t maxLine)
    : source_(std::move(source))
    , maxLine_(maxLine)
    , buffer_(maxLine + kChunk + 1)
{
}

LineStatus LineReader::Next(std::string_view& line)
{
    for (;;) {
        // The flag outlasts an empty buffer, so a CR LF split between two reads still ends one
        // line.
        if (skipLf_ && begin_ < end_) {
            if (buffer_[begin_] == '\n')
                ++begin_;
            skipLf_ = false;
        }
        const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(begin_ + scanned_);
        const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
        const auto stop = std::find_if(first, last, [](char c) { return c == '\n' || c == '\r'; });
        if (stop != last) {
            const auto at = static_cast<std::size_t>(stop - buffer_.begin());
            if (at - begin_ > maxLine_)
                return LineStatus::TooLong;
            line = std::string_view(buffer_.data() + begin_, at - begin_);
            skipLf_ = *stop == '\r';
            begin_ = at + 1;
            scanned_ = 0;
            return LineStatus::Line;
        }
        scanned_ = end_ - begin_;
        if (scanned_ > maxLine_)
            return LineStatus::TooLong;
        if (eof_) {
            if (begin_ == end_)
                return LineStatus::End;
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            scanned_ = 0;
            return LineStatus::Line;
        }
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        const long n = source_(buffer_.data() + end_, buffer_.size() - end_);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = errno;
            return LineStatus::Error;
        }
        if (n == 0)
            eof_ = true;
        end_ += static_cast<std::size_t>(n);
    }
}

LineReader::Source FdSource(int fd)
{
    return [fd](char* buffer, std::size_t size) { return static_cast<long>(::read(fd, buffer, size)); };
}

} // namespace tavik
