/*
 * Trims and splits text at blanks without copying: the results are views into the caller's text,
 * which must outlive them.
 */
#include "link/text/Tokens.h"

namespace tavik {

std::string_view TrimLeadingBlanks(std::string_view text)
{
    // The empty test comes first because front() needs at least one character; text of blanks
    // alone ends up empty.
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view TrimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view TrimBlanks(std::string_view text)
{
    return TrimTrailingBlanks(TrimLeadingBlanks(text));
}

std::vector<std::string_view> SplitAtBlanks(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        // Trailing blanks leave i equal to start, so "a b " gives two tokens and no empty third.
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

} // namespace tavik
