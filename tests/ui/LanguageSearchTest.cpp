/*
 * Checks where the language file is looked for, first as a list of paths and then with real files
 * on disk. Candidates run from the executable's directory through the user's configuration
 * directory to the shared data directory. The search returns the first candidate that exists as a
 * file.
 */
#include "ui/LanguageSearch.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace tavik {
namespace {

TEST(LanguageSearch, CandidatesInOrder)
{
    struct Case {
        LanguageSearchPlaces places;
        std::vector<std::string> paths;
    } const cases[] = {
        { { "/opt/t/bin", "/cfg", "/home/u", "/usr/share/tavik" },
            { "/opt/t/bin/lang_default.xml", "/cfg/tavik/lang_default.xml", "/usr/share/tavik/lang_default.xml" } },
        // No usable $XDG_CONFIG_HOME: ~/.config.
        { { "/b", "", "/home/u", "/d" },
            { "/b/lang_default.xml", "/home/u/.config/tavik/lang_default.xml", "/d/lang_default.xml" } },
        { { "/b", "relative/cfg", "/home/u", "/d" },
            { "/b/lang_default.xml", "/home/u/.config/tavik/lang_default.xml", "/d/lang_default.xml" } },
        // Nothing to go by for the user's directory.
        { { "/b", "", "", "/d" }, { "/b/lang_default.xml", "/d/lang_default.xml" } },
        { { "", "", "", "" }, {} },
        // Beside the executable, a path beyond the limit counts as missing.
        { { "/" + std::string(250, 'd'), "/cfg", "", "" }, { "/cfg/tavik/lang_default.xml" } },
    };
    // In the last case the executable's path would be 1 + 250 + 17 = 268 bytes long. Only that
    // candidate is dropped, and the list goes on with the configuration directory.
    for (const Case& c : cases)
        EXPECT_EQ(LanguageFileCandidates(c.places), c.paths) << c.places.executableDirectory;
}

TEST(LanguageSearch, FirstExistingFileWins)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    for (const char* sub : { "exe", "cfg/tavik", "share", "home/.config/tavik" })
        ASSERT_TRUE(dir.mkpath(sub));
    // The temporary root makes these paths absolute. That matters for the configuration directory,
    // because a relative one is passed over in favour of ~/.config.
    const auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
    const LanguageSearchPlaces places { path("exe"), path("cfg"), path("home"), path("share") };
    // The stream is a temporary, so the file is closed and on disk before the next search.
    const auto put = [&](const char* name) { std::ofstream(path(name)) << "<r/>"; };

    EXPECT_EQ(FindLanguageFile(places), "");
    // A directory by the file's name is not a language file.
    ASSERT_TRUE(dir.mkpath("share/lang_default.xml"));
    EXPECT_EQ(FindLanguageFile(places), "");
    // The directory has to go first, or the file of the same name could not be created.
    ASSERT_TRUE(dir.rmdir("share/lang_default.xml"));

    // Files are added from the lowest priority to the highest, so each one on the search path must
    // take over from the one before.
    put("share/lang_default.xml");
    EXPECT_EQ(FindLanguageFile(places), path("share/lang_default.xml"));
    put("home/.config/tavik/lang_default.xml"); // $XDG_CONFIG_HOME is set, so ~/.config is not searched
    EXPECT_EQ(FindLanguageFile(places), path("share/lang_default.xml"));
    put("cfg/tavik/lang_default.xml");
    EXPECT_EQ(FindLanguageFile(places), path("cfg/tavik/lang_default.xml"));
    put("exe/lang_default.xml");
    EXPECT_EQ(FindLanguageFile(places), path("exe/lang_default.xml"));
}

} // namespace
} // namespace tavik
