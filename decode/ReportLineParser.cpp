#include "ReportLineParser.h"

#include <array>

namespace tavik {

namespace {

bool IsBlankChar(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::vector<std::string_view> Tokens(std::string_view text, bool commaIsBlank = false)
{
    auto IsBlank = [&](char c) { return IsBlankChar(c) || (commaIsBlank && c == ','); };
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

bool IsColumnTitle(std::string_view token)
{
    constexpr std::array<std::string_view, 3> titles { "No", "Time", "OriginData" };
    for (auto t : titles)
        if (token == t)
            return true;
    return false;
}

} // namespace

ParsedLine ParseReportLine(std::string_view line)
{
    ParsedLine result;
    // A CSV row keeps its bytes in the last field.
    std::string_view data = line;
    if (const auto comma = line.rfind(','); comma != std::string_view::npos)
        data = line.substr(comma + 1);

    // A capture file's header line starts with a column title.
    const auto words = Tokens(line, true);
    if (words.empty() || IsColumnTitle(words.front()))
        return result;

    const auto tokens = Tokens(data);
    // A text-form row: number and time come first; the time holds a colon.
    std::size_t first = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].find(':') != std::string_view::npos)
            first = i + 1;

    for (std::size_t i = first; i < tokens.size(); ++i) {
        const auto t = tokens[i];
        if (t.size() != 2 || HexDigit(t[0]) < 0 || HexDigit(t[1]) < 0) {
            result.kind = LineKind::Invalid;
            result.bytes.clear();
            return result;
        }
        result.bytes.push_back(static_cast<std::uint8_t>(HexDigit(t[0]) * 16 + HexDigit(t[1])));
    }
    result.kind = result.bytes.empty() ? LineKind::Skip : LineKind::Report;
    return result;
}

} // namespace tavik
