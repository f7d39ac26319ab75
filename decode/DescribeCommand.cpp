#include "DescribeCommand.h"

#include "DescriptorFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tavik {

int RunDescribe(const char* file)
{
    if (file == nullptr) {
        std::fprintf(stderr, "tavik-decode: --describe needs a FILE\n");
        return 1;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tavik-decode: cannot read %s: %s\n", file, std::strerror(errno));
        return 1;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadDescriptorBytes(content, bytes, error)) {
        std::fprintf(stderr, "tavik-decode: %s: %s\n", file, error.c_str());
        return 2;
    }
    ReportDescriptor descriptor;
    const auto parse = ParseHidReportDescriptor(bytes, descriptor);
    if (parse.error != DescriptorError::None) {
        const auto what = DescribeDescriptorError(parse.error);
        std::fprintf(stderr, "tavik-decode: %s: malformed report descriptor: %.*s (byte %zu)\n", file,
            static_cast<int>(what.size()), what.data(), parse.errorOffset);
        return 2;
    }
    for (const auto& f : MapDigitizer(descriptor).fields)
        std::printf("%s\n", RoleFieldJson(f).c_str());
    return 0;
}

} // namespace tavik
