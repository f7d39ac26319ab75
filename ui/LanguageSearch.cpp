/*
 * Lists the possible paths of the language file and picks the first that is a regular file.
 * LanguageFileCandidates only joins strings and sets the order; FindLanguageFile alone looks at
 * the disk.
 */
#include "ui/LanguageSearch.h"

#include "ui/SupportHelpers.h"

#include <filesystem>
#include <system_error>

namespace tavik {

namespace {

constexpr const char* kFileName = "lang_default.xml";

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

} // namespace

// configHome and home are alternatives, so at most three paths result. A configHome of "cfg" with
// home "/h" gives "/h/.config/tavik/lang_default.xml".
std::vector<std::string> LanguageFileCandidates(const LanguageSearchPlaces& places)
{
    std::vector<std::string> paths;
    if (!places.executableDirectory.empty()) {
        std::string path = places.executableDirectory + "/" + kFileName;
        if (path.size() <= kMaxPathBytes)
            paths.push_back(std::move(path));
    }
    // The base directory rules: a relative $XDG_CONFIG_HOME is invalid and
    // falls back to ~/.config.
    if (IsAbsolute(places.configHome))
        paths.push_back(places.configHome + "/tavik/" + kFileName);
    else if (IsAbsolute(places.home))
        paths.push_back(places.home + "/.config/tavik/" + kFileName);
    if (!places.dataDirectory.empty())
        paths.push_back(places.dataDirectory + "/" + kFileName);
    return paths;
}

std::string FindLanguageFile(const LanguageSearchPlaces& places)
{
    for (const std::string& path : LanguageFileCandidates(places)) {
        // With an error code the check returns false instead of throwing, so an inaccessible
        // directory just moves the search on.
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path;
    }
    return {};
}

} // namespace tavik
