// Saving the list, saving selected rows, and the continuous capture, through
// the window's controls with the chooser answering a chosen path.
#include "tests/tools/RealTimeOutputFixture.h"

#include "link/recording/HidRecording.h"
#include "ui/LanguageFile.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTableView>

#include <csignal>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace tavik::test {
namespace {

using Dlg = CRealTimeOutputDlg;

const std::string kTextHeader = "No    Time            OriginData                          \r\n";
const std::string kTextRow1 = "1     09:05:03.7       08 80" + std::string(30, ' ') + "\r\n";

class CaptureActionsTest : public RealTimeOutputFixture {
protected:
    QAbstractButton* Button(int id) const { return dlg->findChild<QAbstractButton*>(QString::number(id)); }
    void Click(int id) const { Button(id)->click(); }
};

TEST_F(CaptureActionsTest, SaveToFileWritesTheExactTextFormAndReplacesTheFile)
{
    chosenPath = PathIn("rows.txt");
    {
        std::ofstream old(chosenPath);
        old << std::string(500, 'z'); // replaced, not appended to
    }
    Row({ 0x08, 0x80 });
    Click(Dlg::IDC_SAVE_TO_FILE);
    EXPECT_EQ(chooserNames, std::vector<std::string> { "output.txt" });
    EXPECT_EQ(ReadFile(chosenPath), kTextHeader + kTextRow1);
    EXPECT_EQ(messages, std::vector<std::string> { "Saved successfully" });
}

TEST_F(CaptureActionsTest, CsvFormWithAndWithoutHiddenColumns)
{
    chosenPath = PathIn("rows.csv");
    Click(Dlg::IDC_FORMAT_CSV);
    Row({ 0x08, 0x80 });
    Click(Dlg::IDC_SAVE_TO_FILE);
    EXPECT_EQ(chooserNames.back(), "output.csv");
    EXPECT_EQ(ReadFile(chosenPath), "No,Time,OriginData\r\n1   ,09:05:03.7, 08 80\r\n");

    Click(Dlg::IDC_COLUMN_TIME);
    Click(Dlg::IDC_SAVE_TO_FILE);
    EXPECT_EQ(ReadFile(chosenPath), "No,OriginData\r\n1   , 08 80\r\n");
}

TEST_F(CaptureActionsTest, EmptyListOrCancelledChooserDoNothing)
{
    chosenPath = PathIn("never.txt");
    Click(Dlg::IDC_SAVE_TO_FILE); // no rows: not even the chooser
    EXPECT_TRUE(chooserNames.empty());

    Row({ 0x02 });
    dlg->List()->selectAll();
    chosenPath.clear();
    Click(Dlg::IDC_SAVE_TO_FILE);
    Click(Dlg::IDC_SAVE_SELECTED);
    Click(Dlg::IDC_FILE_OUTPUT);
    EXPECT_EQ(chooserNames.size(), 3u);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(dlg->IsCapturing());
    EXPECT_FALSE(Button(Dlg::IDC_FILE_OUTPUT)->isChecked());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// A file the user may not write. Root may write any ordinary file, but not a
// read-only sysfs attribute; empty when neither is available.
std::string ReadOnlyPath(const QString& dir)
{
    if (::geteuid() != 0) {
        const QString path = QDir(dir).filePath("read-only.txt");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.close();
            file.setPermissions(QFile::ReadOwner);
            return path.toStdString();
        }
        return {};
    }
    const char* attribute = "/sys/devices/system/cpu/online";
    return ::access(attribute, F_OK) == 0 ? attribute : std::string();
}

TEST_F(CaptureActionsTest, OpenOrWriteFailureIsNeverReportedAsSaved)
{
    Row({ 0x08, 0x80 });
    dlg->List()->selectAll();
    const std::string saveError = "Error! Please make sure the path exists and has write permission.";
    const std::string selectedError = "打开文件失败！请检查路径是否存在或当前用户是否具有权限";
    // A missing folder and a file without write permission fail to open; a full
    // disk fails when the lines are written, which a continuous capture says.
    struct Case {
        std::string path;
        bool failsOnWrite;
    };
    std::vector<Case> cases { { PathIn("missing/rows.txt"), false }, { "/dev/full", true } };
    if (const std::string readOnly = ReadOnlyPath(dir.path()); !readOnly.empty())
        cases.push_back({ readOnly, false });
    for (const Case& c : cases) {
        chosenPath = c.path;
        messages.clear();
        Click(Dlg::IDC_SAVE_TO_FILE);
        Click(Dlg::IDC_SAVE_SELECTED);
        EXPECT_EQ(messages, (std::vector<std::string> { saveError, selectedError })) << c.path;

        Click(Dlg::IDC_FILE_OUTPUT);
        EXPECT_FALSE(dlg->IsCapturing()) << c.path;
        EXPECT_FALSE(Button(Dlg::IDC_FILE_OUTPUT)->isChecked());
        EXPECT_TRUE(Button(Dlg::IDC_COLUMN_NO)->isEnabled());
        ASSERT_EQ(messages.size(), c.failsOnWrite ? 3u : 2u) << c.path;
        if (c.failsOnWrite) {
            EXPECT_NE(messages[2].find("could not be written"), std::string::npos) << messages[2];
        }
    }
}

TEST_F(CaptureActionsTest, SaveSelectedRowsInListOrder)
{
    chosenPath = PathIn("selected.txt");
    Click(Dlg::IDC_SAVE_SELECTED);
    EXPECT_EQ(messages, std::vector<std::string> { "未选中任何内容！" });
    EXPECT_TRUE(chooserNames.empty());

    for (std::uint8_t b : { 0x10, 0x11, 0x12 })
        Row({ b });
    auto* selection = dlg->List()->selectionModel();
    const auto& model = dlg->Model();
    selection->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Click(Dlg::IDC_SAVE_SELECTED);
    const std::string pad(33, ' ');
    EXPECT_EQ(ReadFile(chosenPath),
        kTextHeader + "1     09:05:03.7       10" + pad + "\r\n" + "3     09:05:03.7       12" + pad + "\r\n");
    EXPECT_EQ(messages.back(), "文件保存成功！");
}

// Each save action has its own built-in wording; the language file's
// DataWindow section replaces them key by key, one wording for both actions.
TEST_F(CaptureActionsTest, SaveOutcomesFromTheLanguageFile)
{
    const std::string fileSaved = "Saved successfully";
    const std::string fileFailed = "Error! Please make sure the path exists and has write permission.";
    const std::string selectedSaved = "文件保存成功！";
    const std::string selectedFailed = "打开文件失败！请检查路径是否存在或当前用户是否具有权限";
    const std::string none = "未选中任何内容！";
    const QByteArray source = qgetenv("TAVIK_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty()) << "TAVIK_SOURCE_DIR is not set";
    struct Case {
        std::string xml; // empty: nothing loaded
        std::vector<std::string> messages; // nothing selected; saved (file, selected); failed (file, selected)
    };
    const Case cases[] = {
        { "", { none, fileSaved, selectedSaved, fileFailed, selectedFailed } },
        { "<l><Menu><saved>S</saved></Menu></l>", { none, fileSaved, selectedSaved, fileFailed, selectedFailed } },
        { "<l><DataWindow><saved>S</saved><nothing_selected/></DataWindow></l>",
            { "", "S", "S", fileFailed, selectedFailed } },
        { ReadFile(source.toStdString() + "/resources/lang_zh.xml"),
            { none, selectedSaved, selectedSaved, selectedFailed, selectedFailed } },
    };
    for (const Case& c : cases) {
        SetUp(); // a window that has seen no language file
        LanguageFile language;
        if (!c.xml.empty()) {
            ASSERT_TRUE(language.LoadLanguageText(c.xml));
        }
        dlg->ApplyLanguage(language);
        messages.clear();
        Click(Dlg::IDC_SAVE_SELECTED);
        Row({ 0x08, 0x80 });
        dlg->List()->selectAll();
        for (const std::string& path : { PathIn("rows.txt"), PathIn("missing/rows.txt") }) {
            chosenPath = path;
            Click(Dlg::IDC_SAVE_TO_FILE);
            Click(Dlg::IDC_SAVE_SELECTED);
        }
        EXPECT_EQ(messages, c.messages) << c.xml;
    }
}

TEST_F(CaptureActionsTest, ContinuousCaptureWritesEveryRowUntilUntickedOrClosed)
{
    dlg->show();
    chosenPath = PathIn("capture.csv");
    Click(Dlg::IDC_FORMAT_CSV);
    Row({ 0x01 }); // before the capture: not in the file
    Click(Dlg::IDC_FILE_OUTPUT);
    ASSERT_TRUE(dlg->IsCapturing());
    EXPECT_FALSE(Button(Dlg::IDC_COLUMN_NO)->isEnabled());
    EXPECT_EQ(ReadFile(chosenPath), "No,Time,OriginData\r\n"); // header at once

    // Lines keep coming with list output off; the number repeats.
    Click(Dlg::IDC_LIST_OUTPUT);
    Row({ 0x02 });
    Row({ 0x03 });
    Click(Dlg::IDC_LIST_OUTPUT);
    Row({ 0x04 });
    EXPECT_EQ(dlg->Model().Count(), 2);
    const std::string expected = "No,Time,OriginData\r\n2   ,09:05:03.7, 02\r\n2   ,09:05:03.7, 03\r\n"
                                 "2   ,09:05:03.7, 04\r\n";
    EXPECT_EQ(ReadFile(chosenPath), expected);

    // The column set is fixed while the file is open.
    dlg->OnColumnCheck(0);
    EXPECT_EQ(messages, std::vector<std::string> { "输出文件时不允许修改列表,请先关闭文件！" });
    EXPECT_TRUE(Button(Dlg::IDC_COLUMN_NO)->isChecked());

    Click(Dlg::IDC_FILE_OUTPUT); // untick: idle
    EXPECT_FALSE(dlg->IsCapturing());
    EXPECT_TRUE(Button(Dlg::IDC_COLUMN_NO)->isEnabled());
    Row({ 0x05 });
    EXPECT_EQ(ReadFile(chosenPath), expected);

    // Capturing again truncates; closing the window ends it.
    Click(Dlg::IDC_FILE_OUTPUT);
    ASSERT_TRUE(dlg->IsCapturing());
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->IsCapturing());
    EXPECT_FALSE(Button(Dlg::IDC_FILE_OUTPUT)->isChecked());
    EXPECT_TRUE(Button(Dlg::IDC_COLUMN_NO)->isEnabled());
    EXPECT_EQ(ReadFile(chosenPath), "No,Time,OriginData\r\n");
}

// A failed write ends the capture with a message, and the file ends at the
// last whole row instead of in a torn one.
TEST_F(CaptureActionsTest, CaptureThatCannotWriteStopsSaysSoAndKeepsWholeRows)
{
    chosenPath = PathIn("limited.txt");
    Click(Dlg::IDC_FILE_OUTPUT);
    ASSERT_TRUE(dlg->IsCapturing());

    // A file size limit makes the next writes fail, as a full disk would.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = kTextHeader.size() + kTextRow1.size() + 10; // room for part of a second row
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Row({ 0x08, 0x80 });
    const bool stillCapturingAfterFirst = dlg->IsCapturing();
    Row({ 0x08, 0x80 });
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(stillCapturingAfterFirst);
    EXPECT_FALSE(dlg->IsCapturing());
    EXPECT_FALSE(Button(Dlg::IDC_FILE_OUTPUT)->isChecked());
    EXPECT_TRUE(Button(Dlg::IDC_COLUMN_NO)->isEnabled());
    EXPECT_EQ(ReadFile(chosenPath), kTextHeader + kTextRow1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be written"), std::string::npos);
    EXPECT_NE(messages[0].find("ends with the last complete row"), std::string::npos);
}

HidRecording ReadRecording(const std::string& text)
{
    std::istringstream in(text);
    HidRecording recording;
    HidRecordingError error;
    EXPECT_TRUE(ReadHidRecording(in, recording, error)) << text;
    return recording;
}

TEST_F(CaptureActionsTest, RecordingFormCapturesAndSavesTheOpenTabletsReports)
{
    // An unnumbered tablet: the reader puts an id byte in front that the recording leaves out.
    TabletRecordingSource source;
    source.header.descriptor = { 0x05, 0x0D, 0x09, 0x02, 0xA1, 0x01, 0xC0 };
    source.header.name = "Test Tablet";
    source.header.physicalPath = "usb-0000:00:14.0-1/input0";
    source.header.bus = 3;
    source.header.vendorId = 0x256C;
    source.header.productId = 0x006D;
    source.comments = { "recorded by a test" };
    source.dropIdByte = true;
    bool tabletOpen = true;
    dlg->SetRecordingSource([&]() -> std::optional<TabletRecordingSource> {
        if (!tabletOpen)
            return std::nullopt;
        return source;
    });
    dlg->show();
    Click(Dlg::IDC_FORMAT_HID_RECORDER);
    chosenPath = PathIn("capture.hid");
    Click(Dlg::IDC_FILE_OUTPUT);
    EXPECT_EQ(chooserNames.back(), "output.hid");
    ASSERT_TRUE(dlg->IsCapturing());
    Report({ 0x00, 0xA1, 0x10 }, 5'000'000);
    Report({ 0x00, 0xA0, 0x00 }, 5'004'250);
    Click(Dlg::IDC_FILE_OUTPUT);
    EXPECT_FALSE(dlg->IsCapturing());

    const std::string text = ReadFile(chosenPath);
    EXPECT_NE(text.find("E: 000000.004250 2 a0 00\n"), std::string::npos) << text;
    const HidRecording captured = ReadRecording(text);
    ASSERT_EQ(captured.devices.size(), 1u);
    EXPECT_EQ(captured.devices[0].name, "Test Tablet");
    EXPECT_EQ(captured.devices[0].descriptor, source.header.descriptor);
    EXPECT_EQ(captured.devices[0].vendorId, 0x256C);
    ASSERT_EQ(captured.reports.size(), 2u);
    EXPECT_EQ(captured.reports[0].bytes, (std::vector<std::uint8_t> { 0xA1, 0x10 }));
    EXPECT_EQ(captured.reports[1].timeUs, 4250);

    // Saving the list in the same form keeps each row's read stamp.
    chosenPath = PathIn("rows.hid");
    Click(Dlg::IDC_SAVE_TO_FILE);
    EXPECT_EQ(messages, std::vector<std::string> { "Saved successfully" });
    const HidRecording saved = ReadRecording(ReadFile(chosenPath));
    ASSERT_EQ(saved.reports.size(), 2u);
    EXPECT_EQ(saved.reports[1].timeUs, 4250);
    EXPECT_EQ(saved.reports[1].bytes, (std::vector<std::uint8_t> { 0xA0, 0x00 }));

    // Without an open tablet there is no header to write: nothing starts, and the operator is told.
    tabletOpen = false;
    messages.clear();
    chosenPath = PathIn("none.hid");
    Click(Dlg::IDC_FILE_OUTPUT);
    EXPECT_FALSE(dlg->IsCapturing());
    EXPECT_FALSE(Button(Dlg::IDC_FILE_OUTPUT)->isChecked());
    EXPECT_EQ(messages, std::vector<std::string> { "No tablet is open: there is nothing to record." });
    EXPECT_FALSE(QFile::exists(QString::fromStdString(chosenPath)));
}

} // namespace
} // namespace tavik::test
