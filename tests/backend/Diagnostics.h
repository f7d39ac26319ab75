#pragma once
// A diagnostics stream for code that writes its messages to a FILE*.

#include <cstdio>
#include <string>

namespace tavik::test {

class Diagnostics {
public:
    Diagnostics()
        : file_(std::tmpfile())
    {
    }
    ~Diagnostics() { std::fclose(file_); }
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    std::FILE* File() { return file_; }

    // Everything written so far.
    std::string Text()
    {
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_))
            text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* file_;
};

} // namespace tavik::test
