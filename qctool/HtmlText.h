#pragma once
// Text from the records (serials, notes, station names come from the floor) made safe for
// an HTML page and for the query of a link.

#include <string>
#include <string_view>

namespace tavik {

// & < > " ' as entities, so the text is shown and never read as markup, in an element or
// an attribute; bytes that are not UTF-8 become U+FFFD.
std::string HtmlEscape(std::string_view text);

// A query parameter's value, percent-encoded except for unreserved characters.
std::string UrlEncode(std::string_view text);

// A figure in a page: up to `digits` significant digits, '.' whatever the locale.
std::string Num(double value, int digits = 4);
// 0.875 -> "87.5 %"
std::string PercentText(double fraction);

} // namespace tavik
