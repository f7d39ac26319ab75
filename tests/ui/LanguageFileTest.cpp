#include "ui/LanguageFile.h"

#include "ui/SupportHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik {
namespace {

// The looked-up text of section/key, or nullopt when the lookup gives null.
std::optional<std::string> Lookup(LanguageFile& lang, const char* section, const char* key)
{
    if (lang.SelectSection(section) == nullptr)
        return std::nullopt;
    const char* text = lang.LookupText(key);
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

TEST(LanguageFile, LookupRules)
{
    LanguageFile lang;
    ASSERT_TRUE(lang.LoadLanguageText(R"(<?xml version="1.0" encoding="UTF-8"?>
<anything lang="x">
  <MainDlg><title>First</title><title>Second</title></MainDlg>
  <MainDlg><title>Other section</title><extra>x</extra></MainDlg>
  <Menu><clear></clear><exit><!-- note -->Exit later</exit><full><![CDATA[Ful<l>]]></full>
        <advance><b>bold</b></advance></Menu>
  <menu><single_line>lower-case section</single_line></menu>
</anything>)"));

    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    } const cases[] = {
        { "MainDlg", "title", "First" }, // first key of the first section
        { "MainDlg", "extra", std::nullopt }, // the second MainDlg is never searched
        { "MainDlg", "Title", std::nullopt }, // names are case-sensitive
        { "Menu", "clear", "" }, // empty key: empty label
        { "Menu", "exit", "" }, // first child is a comment
        { "Menu", "full", "Ful<l>" }, // CDATA counts as text
        { "Menu", "advance", "" }, // first child is an element
        { "Menu", "pressure_line", std::nullopt }, // missing key keeps the built-in text
        { "Menu", "single_line", std::nullopt }, // "menu" is not "Menu"
        { "WorkView", "tip", std::nullopt }, // missing section
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lookup(lang, c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST(LanguageFile, MissingSectionKeepsTheCurrentOne)
{
    LanguageFile lang;
    ASSERT_TRUE(lang.LoadLanguageText("<r><Menu><clear>C</clear></Menu></r>"));
    EXPECT_NE(lang.SelectSection("Menu"), nullptr);
    EXPECT_EQ(lang.SelectSection("WorkView"), nullptr);
    ASSERT_NE(lang.LookupText("clear"), nullptr);
    EXPECT_STREQ(lang.LookupText("clear"), "C");
    EXPECT_EQ(lang.LookupText(nullptr), nullptr);
}

TEST(LanguageFile, TextLimitIs511Bytes)
{
    const std::string fits(511, 'a');
    const std::string tooLong(512, 'b');
    // 170 three-byte characters = 510 bytes, one more = 513 bytes.
    std::string chinese;
    for (int i = 0; i < 171; ++i)
        chinese += "字";
    LanguageFile lang;
    ASSERT_TRUE(lang.LoadLanguageText("<r><S><a>" + fits + "</a><b>" + tooLong + "</b><c>" + chinese + "</c></S></r>"));
    EXPECT_EQ(Lookup(lang, "S", "a"), fits);
    EXPECT_EQ(Lookup(lang, "S", "b"), "");
    EXPECT_EQ(Lookup(lang, "S", "c"), "");
}

TEST(LanguageFile, ChineseTitleWithAndWithoutByteOrderMark)
{
    for (const std::string& prefix : { std::string(), std::string("\xEF\xBB\xBF") }) {
        LanguageFile lang;
        ASSERT_TRUE(lang.LoadLanguageText(prefix + "<语言><MainDlg><title>数位板测试</title></MainDlg></语言>"));
        const auto title = Lookup(lang, "MainDlg", "title");
        ASSERT_TRUE(title);
        EXPECT_EQ(Utf8ToWide(title->c_str()), QString::fromUtf8("数位板测试"));
    }
}

TEST(LanguageFile, NothingLoadedGivesNull)
{
    LanguageFile lang;
    EXPECT_FALSE(lang.IsLoaded());
    EXPECT_EQ(lang.SelectSection("MainDlg"), nullptr);
    EXPECT_EQ(lang.LookupText("title"), nullptr);
    EXPECT_FALSE(lang.LoadLanguageFile("/nonexistent/lang_default.xml"));
}

TEST(LanguageFile, MalformedAndHostileFilesLoadNothing)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    const std::string laughs = R"(<?xml version="1.0"?>
<!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>
<r><MainDlg><title>&b;</title></MainDlg></r>)";
    const std::string cases[] = {
        "", // empty
        "\xEF\xBB\xBF", // a byte order mark only
        "just text", // no root element
        "<!-- only a comment -->", // no root element
        "<r><MainDlg><title>x</MainDlg></r>", // mismatched tags
        deep, // deep nesting
        laughs, // entity expansion
        "<r>" + std::string(LanguageFile::kMaxFileBytes, ' ') + "</r>", // too large
    };
    for (const std::string& text : cases) {
        LanguageFile lang;
        EXPECT_FALSE(lang.LoadLanguageText(text)) << text.substr(0, 60);
        EXPECT_EQ(lang.SelectSection("MainDlg"), nullptr);
    }
}

// A character reference beyond Unicode is not a character: it contributes
// nothing to its text, and the keys around it are unaffected.
TEST(LanguageFile, OutOfRangeCharacterReference)
{
    LanguageFile lang;
    ASSERT_TRUE(lang.LoadLanguageText("<r><S><a>&#x8888888888;</a><b>ok</b></S></r>"));
    EXPECT_EQ(Lookup(lang, "S", "a"), "");
    EXPECT_EQ(Lookup(lang, "S", "b"), "ok");
}

// An ill-formed sequence shows as U+FFFD in its own text; the rest of the file
// is used as it stands.
TEST(LanguageFile, IllFormedUtf8BecomesReplacementCharacter)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string expected;
    } const cases[] = {
        { "a\xC3\x28", "a" + fffd + "(" }, // lead byte without its continuation
        { "\xED\xA0\x80", fffd }, // encoded surrogate: one sequence
        { "\xFF\xFEx", fffd + fffd + "x" }, // bytes that never lead
        { "\xC0\xAF", fffd }, // overlong
        { "\xE4\xBD", fffd }, // cut short at the end of the text
        { "\xF4\x90\x80\x80", fffd }, // above U+10FFFF
    };
    for (const Case& c : cases) {
        LanguageFile lang;
        ASSERT_TRUE(lang.LoadLanguageText("<r><S><a>" + c.text + "</a><b>\xE8\xAF\xAD ok</b></S></r>")) << c.expected;
        EXPECT_EQ(Lookup(lang, "S", "a"), c.expected);
        EXPECT_EQ(Lookup(lang, "S", "b"), "\xE8\xAF\xAD ok");
    }
}

// Only a regular file is read: a FIFO under the file's name must not hold the
// caller, a directory or device loads nothing.
TEST(LanguageFile, ReadsRegularFilesOnly)
{
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("lang_default.xml").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto load = std::async(std::launch::async, [&] {
        LanguageFile lang;
        return lang.LoadLanguageFile(fifo);
    });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "loading a FIFO blocks";
        // Release the blocked open so the thread can end.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        load.wait();
        ::close(writer);
    }
    EXPECT_FALSE(load.get());

    for (const std::string& path : { dir.path().toStdString(), std::string("/dev/zero") }) {
        LanguageFile lang;
        EXPECT_FALSE(lang.LoadLanguageFile(path)) << path;
    }
}

TEST(LanguageFile, LoadsFromAFileAndRejectsAHugeOne)
{
    QTemporaryDir dir;
    const std::string good = dir.filePath("good.xml").toStdString();
    std::ofstream(good) << "<r><MainDlg><title>T</title></MainDlg></r>";
    const std::string huge = dir.filePath("huge.xml").toStdString();
    {
        std::ofstream out(huge);
        out << "<r>";
        out << std::string(10 << 20, ' '); // 10 MB
        out << "</r>";
    }
    LanguageFile lang;
    EXPECT_TRUE(lang.LoadLanguageFile(good));
    EXPECT_EQ(Lookup(lang, "MainDlg", "title"), "T");
    EXPECT_FALSE(lang.LoadLanguageFile(huge));
    EXPECT_FALSE(lang.IsLoaded());
}

} // namespace
} // namespace tavik

namespace tavik {
namespace {

// The shipped Chinese sample loads and translates every key Tavik looks up.
TEST(LanguageFile, ShippedChineseSampleCoversEveryKey)
{
    const QByteArray source = qgetenv("TAVIK_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty()) << "TAVIK_SOURCE_DIR is not set";
    LanguageFile lang;
    ASSERT_TRUE(lang.LoadLanguageFile(source.toStdString() + "/resources/lang_zh.xml"));
    const std::pair<const char*, std::vector<const char*>> sections[] = {
        { "MainDlg", { "title" } },
        { "Menu", { "full", "single_line", "pressure_line", "clear", "exit", "advance" } },
        { "WorkView",
            { "tip", "now_pre", "attribute", "value", "device", "vid", "pid", "firmware_version", "date", "max_pre" } },
        { "StatePanel", { "pk", "vk", "wheel", "pen" } },
        { "ToolBar", { "title", "clear", "menu", "state" } },
    };
    for (const auto& [section, keys] : sections) {
        ASSERT_NE(lang.SelectSection(section), nullptr) << section;
        for (const char* key : keys) {
            const char* text = lang.LookupText(key);
            ASSERT_NE(text, nullptr) << section << "/" << key;
            EXPECT_GT(std::strlen(text), 0u) << section << "/" << key;
        }
    }
}

} // namespace
} // namespace tavik
