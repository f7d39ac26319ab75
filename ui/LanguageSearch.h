#pragma once
// Where the language file is looked for, in order: beside the executable, in
// the user's configuration directory, then in the installed data directory. The
// first of these files that exists is the one read; none keeps the built-in labels.

#include <string>
#include <vector>

namespace tavik {

struct LanguageSearchPlaces {
    std::string executableDirectory; // empty: skipped
    std::string configHome; // $XDG_CONFIG_HOME; ignored unless absolute
    std::string home; // $HOME, for ~/.config when configHome is not usable
    std::string dataDirectory; // the installed share/tavik; empty: skipped
};

// The candidate paths in search order. A path beside the executable that would
// not fit the path limit is left out, as if missing.
std::vector<std::string> LanguageFileCandidates(const LanguageSearchPlaces& places);

// The first candidate that is an existing regular file; empty when none is.
std::string FindLanguageFile(const LanguageSearchPlaces& places);

} // namespace tavik
