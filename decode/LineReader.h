#pragma once
// Splits a byte stream into lines for tavik-decode. CR, LF and CR LF each end a
// line, so files saved on any system read the same. A line longer than the cap
// is reported instead of being collected, so memory stays bounded whatever the input.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace tavik {

inline constexpr std::size_t kMaxLineLength = 1024 * 1024;

enum class LineStatus {
    Line, // the next line, without its line end
    End, // the input ended
    TooLong, // the next line exceeds the cap
    Error, // a read failed; ReadError() holds its errno
};

class LineReader {
public:
    // Reads like read(2): bytes read, 0 at the end, -1 with errno set on failure.
    using Source = std::function<long(char* buffer, std::size_t size)>;

    explicit LineReader(Source source, std::size_t maxLine = kMaxLineLength);

    // The view stays valid until the next call.
    LineStatus Next(std::string_view& line);
    int ReadError() const { return error_; }

private:
    Source source_;
    std::size_t maxLine_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0; // first unread byte
    std::size_t scanned_ = 0; // bytes from begin_ known to hold no line end
    std::size_t end_ = 0;
    bool skipLf_ = false; // the last line ended in CR: an LF right after it belongs to it
    bool eof_ = false;
    int error_ = 0;
};

// A LineReader source reading a file descriptor.
LineReader::Source FdSource(int fd);

} // namespace tavik
