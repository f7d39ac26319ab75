#include "qc/RecordsUrl.h"

#include "qc/SqlConnection.h"

#include <cctype>
#include <filesystem>

namespace tavik {

namespace {

// The scheme of "scheme:rest" (letters, digits, + - . after a letter); empty when there is none.
std::string SchemeOf(const std::string& url)
{
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    for (std::size_t i = 1; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c == ':')
            return url.substr(0, i);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return {};
}

bool IsDrive(const std::string& url)
{
    return url.size() >= 3 && std::isalpha(static_cast<unsigned char>(url[0])) && url[1] == ':'
        && (url[2] == '\\' || url[2] == '/');
}

bool IsSqliteScheme(const std::string& url)
{
    return url.starts_with("sqlite:");
}

} // namespace

bool IsPostgresUrl(const std::string& url)
{
    return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

std::string SqlitePathOf(const std::string& url)
{
    if (IsPostgresUrl(url))
        return {};
    if (url.starts_with("sqlite://"))
        return url.substr(9);
    if (url.starts_with("sqlite:"))
        return url.substr(7);
    return url;
}

bool CheckRecordsUrl(const std::string& url, std::string& error)
{
    if (url.empty()) {
        error = "no records database given";
        return false;
    }
    if (IsPostgresUrl(url)) {
        std::string key;
        return PostgresTargetKey(url, key, error);
    }
    const std::string scheme = SchemeOf(url);
    if (!scheme.empty() && !IsSqliteScheme(url) && !IsDrive(url)) {
        error = "unknown kind of records database '" + scheme
            + ":' (postgresql://..., sqlite:PATH or a file path; write a file name with a colon as ./NAME)";
        return false;
    }
    const std::string path = SqlitePathOf(url);
    if (path.empty()) {
        error = "no records file given in '" + url + "'";
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "the records file " + path + " is a folder";
        return false;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        error = "the folder of the records file " + path + " does not exist";
        return false;
    }
    return true;
}

std::string RecordsTargetKey(const std::string& url)
{
    if (IsPostgresUrl(url)) {
        std::string key;
        std::string error;
        // A URL libpq cannot read reaches no server; it keeps a key of its own (its redacted text).
        return PostgresTargetKey(url, key, error) ? key : "unreadable " + RedactUrl(url);
    }
    const std::string path = SqlitePathOf(url);
    std::error_code ec;
    std::filesystem::path full = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        full = std::filesystem::absolute(path, ec).lexically_normal();
    return "sqlite:" + full.string();
}

} // namespace tavik
