// Runs the tavik executable headless and checks the window it renders.

#include "tests/app/HeadlessRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

#ifdef TAVIK_EXECUTABLE

// Starts the built tavik program without a display and checks it from outside, by exit code, error
// text and the PNG it writes. The image gives both the drawn pixels and, as a text entry, the
// window title. Exit code 1 is expected when a run can't go ahead and 2 when the options are
// wrong.
tavik::test::ProgramRun RunTavik(const QString& program, const QStringList& arguments)
{
    return tavik::test::RunHeadless(program, arguments, std::chrono::seconds(30));
}

TEST(SnapshotEndToEnd, SimulatedRunRendersTheWindow)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("window.png");
    const auto run = RunTavik(TAVIK_EXECUTABLE, { "--simulate", "--snapshot", png, "--after", "1000" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A fixed pixel format lets the loops below compare with exact qRgb values.
    const QImage image = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(843, 598));
    EXPECT_EQ(image.text("Title"), "Tavik 2.2");

    // The simulated tablet holds two express keys while it draws: the key
    // panel on the left shows them lit.
    int litKeyPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < 128; ++x)
            litKeyPixels += image.pixel(x, y) == qRgb(0, 240, 0);
    }
    // 2 * 30 * 10 = 600 lit pixels, a lower bound for the two held keys together.
    EXPECT_GT(litKeyPixels, 2 * 30 * 10);

    // It starts in the pressure-line mode, so its strokes, whose pressure
    // rises and falls, are drawn in the pen colour at more than one width.
    int thinnest = image.height();
    // The two start at opposite extremes, so with no stroke drawn thinnest stays at the image
    // height and the checks below fail.
    int thickest = 0;
    for (int x = 130; x < image.width() - 10; ++x) {
        int run = 0;
        // Goes one row past the image so that a run touching the bottom edge is still closed and
        // counted. The height test comes first and keeps pixel() in range.
        for (int y = 0; y <= image.height(); ++y) {
            if (y < image.height() && image.pixel(x, y) == qRgb(255, 0, 0)) {
                ++run;
            } else if (run > 0) {
                thinnest = std::min(thinnest, run);
                thickest = std::max(thickest, run);
                run = 0;
            }
        }
    }
    EXPECT_LE(thinnest, 2);
    EXPECT_GE(thickest, 4);
}

TEST(SnapshotEndToEnd, LanguageFileBesideTheExecutableTitlesTheWindow)
{
    QTemporaryDir dir;
    const QString exe = dir.filePath("tavik");
    // The language file is looked up beside the executable, so a copy is run from the temporary
    // folder and the build folder stays untouched.
    ASSERT_TRUE(QFile::copy(TAVIK_EXECUTABLE, exe));
    QFile lang(dir.filePath("lang_default.xml"));
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    // The escapes are the UTF-8 bytes of the title expected below.
    lang.write("<lang><MainDlg><title>\xE6\x95\xB0\xE4\xBD\x8D\xE6\x9D\xBF</title></MainDlg></lang>");
    lang.close();
    const QString png = dir.filePath("window.png");
    const auto run = RunTavik(exe, { "--simulate", "--snapshot", png, "--after", "0" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(QImage(png).text("Title"), QString::fromUtf8("数位板"));
}

TEST(SnapshotEndToEnd, WithoutDisplayOrSnapshotSaysWhatToDo)
{
    const auto run = RunTavik(TAVIK_EXECUTABLE, { "--simulate" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("xvfb-run"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--snapshot"), std::string::npos) << run.err;
}

TEST(SnapshotEndToEnd, BadOptionsAndHelp)
{
    // In turn: an unknown option, an option without its value, a value that is no number, and
    // --after without --snapshot.
    for (const QStringList& args : { QStringList { "--bogus" }, QStringList { "--snapshot" },
             QStringList { "--snapshot", "x.png", "--after", "soon" }, QStringList { "--after", "10" } }) {
        EXPECT_EQ(RunTavik(TAVIK_EXECUTABLE, args).exitCode, 2) << args.join(' ').toStdString();
    }
    tavik::test::ProgramOptions quick;
    quick.timeout = std::chrono::seconds(10);
    // Help is run directly and not through RunTavik, with a shorter limit of 10 seconds.
    const auto help = tavik::test::RunProgram({ TAVIK_EXECUTABLE, "--help" }, quick);
    ASSERT_NE(help.exitCode, -1);
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : { "--simulate", "--snapshot", "--after", "--help" })
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

#endif

} // namespace
