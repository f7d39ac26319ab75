/*
 * Checks the helpers for paths, file choosing and text conversion without opening a window.
 * ChooseFile talks to a scripted chooser, so a test can set the user's answer and see which name
 * was offered. Its result is judged together with the caller's string, which changes only when a
 * path is accepted.
 */
#include "ui/SupportHelpers.h"

#include "ui/UserDialogs.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(SupportHelpers, GetExeDirectory)
{
    struct Case {
        const char* path;
        bool ok;
        const char* directory;
    } const cases[] = {
        { "C:\\Tools\\Tavik\\tavik.exe", true, "C:\\Tools\\Tavik" },
        { "/opt/tavik/bin/tavik", true, "/opt/tavik/bin" },
        { "C:\\Tools/Tavik\\bin/tavik", true, "C:\\Tools/Tavik\\bin" }, // the later separator counts
        { "C:/a\\tavik", true, "C:/a" },
        { "/tavik", false, "" }, // separator at position 0
        { "C\\tavik", false, "" }, // separator at position 1
        { "tavik", false, "" }, // none
        { "", false, "" },
    };
    for (const Case& c : cases) {
        // The seed matches no expected directory, so a call that leaves its output untouched
        // fails, refused paths included.
        std::string directory = "stale";
        EXPECT_EQ(GetExeDirectory(c.path, directory), c.ok) << c.path;
        EXPECT_EQ(directory, c.directory) << c.path;
    }
    // The directory must fit the 259-byte path limit.
    std::string directory;
    // The limit applies to the directory alone: 1 + 258 = 259 bytes pass although the whole path
    // has 261. One more byte in the directory is refused.
    EXPECT_TRUE(GetExeDirectory("/" + std::string(258, 'd') + "/x", directory));
    EXPECT_FALSE(GetExeDirectory("/" + std::string(259, 'd') + "/x", directory));
}

// Plays the user: answer is what the file dialog returns, with nullopt meaning cancelled, and
// offered keeps the last suggested name. Colour choices are always cancelled and messages are
// dropped.
class ScriptedChooser : public UserDialogs {
public:
    void ShowMessage(QWidget*, const QString&) override { }
    std::optional<QColor> ChooseColour(QWidget*, const QColor&) override { return std::nullopt; }
    std::optional<QString> ChooseFileName(const QString& initialName) override
    {
        offered = initialName;
        return answer;
    }
    std::optional<QString> answer;
    QString offered;
};

TEST(SupportHelpers, ChooseFile)
{
    ScriptedChooser chooser;
    std::string output = "untouched";

    EXPECT_FALSE(ChooseFile(chooser, output, "output.txt")); // cancelled
    EXPECT_EQ(output, "untouched");
    EXPECT_EQ(chooser.offered, "output.txt");

    chooser.answer = QString::fromUtf8("/home/op/采集.txt");
    EXPECT_TRUE(ChooseFile(chooser, output, nullptr));
    EXPECT_EQ(output, "/home/op/采集.txt");
    EXPECT_EQ(chooser.offered, "");

    // A name too long for the path buffer is cut; a chosen path too long is refused.
    const std::string longName(400, 'n');
    chooser.answer = QString::fromStdString("/" + std::string(300, 'p'));
    // The answer is 301 bytes long, so the call fails and output keeps the path accepted before.
    // The chooser was still asked, with the 400-character suggestion cut to 259.
    EXPECT_FALSE(ChooseFile(chooser, output, longName.c_str()));
    EXPECT_EQ(chooser.offered.size(), 259);
    EXPECT_EQ(output, "/home/op/采集.txt");
}

TEST(SupportHelpers, Utf8ToWide)
{
    EXPECT_TRUE(Utf8ToWide(nullptr).isNull());
    EXPECT_TRUE(Utf8ToWide("").isNull());
    EXPECT_EQ(Utf8ToWide("Line1"), "Line1");
    EXPECT_EQ(Utf8ToWide("清除"), QString::fromUtf16(u"清除"));
    // QString counts UTF-16 units, and U+1F58A needs a surrogate pair.
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x96\x8A").size(), 2); // one character outside the BMP
    // 0xC3 opens a two-byte sequence that "(" cannot continue. Only the lead byte is replaced, and
    // the bracket survives.
    EXPECT_EQ(Utf8ToWide("a\xC3("), QString::fromUtf16(u"a\uFFFD("));
}

} // namespace
} // namespace tavik
