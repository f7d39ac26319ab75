#include "decode/ReportLineParser.h"

#include "link/text/HexBytes.h"
#include "link/text/Tokens.h"

#include <array>

namespace tavik {

namespace {

// The text form pads a row number of up to four digits to six characters and
// leads every byte with one blank, so a two-digit number sits five blanks
// before the first byte.
constexpr std::size_t kRowNumberGap = 5;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

struct Token {
    std::string_view text;
    std::size_t gapBefore = 0; // blanks between this token and the one before
    std::size_t column = 0;
};

std::vector<Token> Tokens(std::string_view text)
{
    std::vector<Token> tokens;
    std::size_t previousEnd = 0;
    for (const std::string_view t : SplitAtBlanks(text)) {
        const auto column = static_cast<std::size_t>(t.data() - text.data());
        tokens.push_back({ t, column - previousEnd, column });
        previousEnd = column + t.size();
    }
    return tokens;
}

bool IsByte(std::string_view t)
{
    return ParseHexByte(t).has_value();
}

// A row number as the list writes it: decimal, no leading zero.
bool IsNumber(std::string_view t)
{
    if (t.empty() || (t[0] == '0' && t.size() > 1))
        return false;
    for (char c : t)
        if (!IsDigit(c))
            return false;
    return true;
}

// "HH:MM:SS.m", as the time column writes it; the fraction is optional.
bool IsTime(std::string_view t)
{
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && IsDigit(t[i]))
            ++i;
        return i > from;
    };
    auto expect = [&](char c) { return i < t.size() && t[i++] == c; };
    if (!digits() || !expect(':') || !digits() || !expect(':') || !digits())
        return false;
    if (i == t.size())
        return true;
    return expect('.') && digits() && i == t.size();
}

bool IsColumnTitle(std::string_view token)
{
    constexpr std::array<std::string_view, 3> titles { "No", "Time", "OriginData" };
    for (auto t : titles)
        if (token == t)
            return true;
    return false;
}

ParsedLine Invalid()
{
    return { LineKind::Invalid, {} };
}

// The report in `text`: hex bytes of two digits each, or nothing.
ParsedLine BytesOf(std::string_view text)
{
    ParsedLine result;
    if (!ParseHexBytes(text, result.bytes))
        return Invalid();
    result.kind = result.bytes.empty() ? LineKind::Skip : LineKind::Report;
    return result;
}

// The report in the tokens of `line` from `first` on.
ParsedLine BytesOf(std::string_view line, const std::vector<Token>& tokens, std::size_t first)
{
    return BytesOf(first < tokens.size() ? line.substr(tokens[first].column) : std::string_view {});
}

// A CSV row: each field stands alone, and the bytes can only be the last field.
ParsedLine ParseCsvRow(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
        const auto comma = line.find(',', from);
        fields.push_back(TrimBlanks(line.substr(from, comma == std::string_view::npos ? line.npos : comma - from)));
        if (comma == std::string_view::npos)
            break;
        from = comma + 1;
    }
    if (IsColumnTitle(fields.front()))
        return {};
    if (fields.size() > 3)
        return Invalid();
    std::size_t next = 0;
    if (fields.size() > 1 && IsNumber(fields[next]))
        ++next;
    if (next < fields.size() - 1 && IsTime(fields[next]))
        ++next;
    if (next == fields.size() - 1 && IsTime(fields[next]))
        return {}; // number and time shown, bytes hidden
    if (next != fields.size() - 1)
        return Invalid();
    return BytesOf(fields[next]);
}

} // namespace

ParsedLine ParseReportLine(std::string_view line)
{
    if (line.find(',') != std::string_view::npos)
        return ParseCsvRow(line);

    const auto tokens = Tokens(line);
    if (tokens.empty() || IsColumnTitle(tokens.front().text))
        return {};

    // Text form: an optional row number, an optional time, then the bytes.
    std::size_t first = 0;
    const auto lead = tokens.front().text;
    if (IsNumber(lead) && !IsByte(lead))
        first = 1; // one digit or more than two: a row number, never a byte
    else if (IsNumber(lead) && tokens.size() > 1 && IsTime(tokens[1].text))
        first = 1;
    if (first < tokens.size() && IsTime(tokens[first].text))
        return BytesOf(line, tokens, first + 1);
    if (first == 1 || tokens.size() < 2 || !IsNumber(lead) || tokens.front().column != 0
        || tokens[1].gapBefore != kRowNumberGap)
        return BytesOf(line, tokens, first);

    // Two decimal digits at the start, five blanks before the next token: the
    // shape of a row whose time is hidden, unless every gap is that wide.
    bool singleGaps = tokens.size() > 2;
    bool rowGaps = true;
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        singleGaps = singleGaps && tokens[i].gapBefore == 1;
        rowGaps = rowGaps && tokens[i].gapBefore == kRowNumberGap;
    }
    if (singleGaps)
        return BytesOf(line, tokens, 1);
    if (rowGaps && tokens.size() > 2)
        return BytesOf(line, tokens, 0);
    auto parsed = BytesOf(line, tokens, 0);
    if (parsed.kind == LineKind::Report)
        parsed = { LineKind::Ambiguous, {} };
    return parsed;
}

} // namespace tavik
