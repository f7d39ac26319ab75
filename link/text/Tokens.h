#pragma once
// Blanks and the tokens between them, as the text forms of reports,
// recordings and descriptors separate their fields. A blank is a space, a
// tab, CR or LF.

#include <string_view>
#include <vector>

namespace tavik {

constexpr bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimLeadingBlanks(std::string_view text);
std::string_view TrimTrailingBlanks(std::string_view text);
std::string_view TrimBlanks(std::string_view text);

// The runs of non-blank characters of `text`, in order, never an empty one.
// Each is a view into `text`, so its column is token.data() - text.data().
std::vector<std::string_view> SplitAtBlanks(std::string_view text);

} // namespace tavik
