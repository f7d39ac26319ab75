#include "qc/SqlConnection.h"

#include <regex>

namespace tavik {

std::string RedactUrl(const std::string& url)
{
    // scheme://user:password@host -> scheme://user:***@host; password=... in a query too.
    static const std::regex userinfo(R"(^([a-zA-Z][a-zA-Z0-9+.-]*://[^:/@?#]*):[^@/?#]*@)");
    static const std::regex query(R"(([?&]password=)[^&]*)");
    return std::regex_replace(std::regex_replace(url, userinfo, "$1:***@"), query, "$1***");
}

} // namespace tavik
