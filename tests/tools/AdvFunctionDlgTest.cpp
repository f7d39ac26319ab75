// The advanced function dialog against the in-memory HID platform.
#include "link/platform/fake/FakeHidPlatform.h"
#include "link/session/TabletSession.h"
#include "tests/support/Utf16Bytes.h"
#include "tools/CAdvFunctionDlg.h"
#include "tools/DescriptorFormat.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavik;

namespace {

// Drives the dialog through its own child widgets, as a user would, and checks what it lists,
// reads and reports. SetUp fills the fake platform and hands the dialog a callback that returns
// device_, so a test imitates an unplugged tablet by resetting that pointer. Read types an index
// and clicks; CharValue and RawData then give the two results, while messages_ collects the texts
// that would have popped up. SetUp doesn't initialise the dialog: a test calls OnInitDialog or
// RunModal before it reads.
class AdvFunctionDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The mouse appears twice in different letter case and one interface has an empty id. The
        // list should keep the duplicate, upper-case the first mouse and leave out the empty id,
        // so four interfaces give three rows.
        tablet_ = platform_.AddInterface("HID\\VID_6C1E&PID_0001&REV_0100&MI_02", "/fake/tablet");
        platform_.AddInterface("HID\\vid_046d&pid_c077&rev_7200", "/fake/mouse");
        platform_.AddInterface("HID\\VID_046D&PID_C077&REV_7200", "/fake/mouse2");
        platform_.AddInterface("", "/fake/no-id");
        for (int i : { 1, 12, 255 })
            tablet_->strings[i] = test::Utf16Bytes(u"S" + QString::number(i).toStdU16String());
        device_ = platform_.Open("/fake/tablet");
        dlg_.SetSession({ &platform_, [this] { return device_; } });
    }

    // findChild gives null when no child has both this type and this object name, and the callers
    // dereference the result at once, so a wrong id or widget type crashes the test.
    template <typename W> W* Control(int id) { return dlg_.findChild<W*>(QString::number(id)); }

    // Types the index text and clicks "获取描述".
    void Read(const QString& indexText)
    {
        Control<QComboBox>(CAdvFunctionDlg::IDC_INDEX)->setEditText(indexText);
        Control<QPushButton>(CAdvFunctionDlg::IDC_GET_DESCRIPTOR)->click();
    }

    QString CharValue() { return Control<QLineEdit>(CAdvFunctionDlg::IDC_CHAR_VALUE)->text(); }
    QString RawData() { return Control<QPlainTextEdit>(CAdvFunctionDlg::IDC_RAW_DATA)->toPlainText(); }

    FakeHidPlatform platform_;
    std::shared_ptr<FakeDeviceState> tablet_;
    std::shared_ptr<HidDevice> device_;
    // Records the messages instead of showing them.
    struct Messages final : UserDialogs {
        void ShowMessage(QWidget*, const QString& text) override { shown.push_back(text); }
        std::optional<QColor> ChooseColour(QWidget*, const QColor&) override { return std::nullopt; }
        std::optional<QString> ChooseFileName(const QString&) override { return std::nullopt; }
        std::vector<QString> shown;
    };
    // Must stay ahead of messages_ and dlg_: members are initialised in declaration order, and
    // both use this pointer.
    std::shared_ptr<Messages> dialogs_ = std::make_shared<Messages>();
    std::vector<QString>& messages_ = dialogs_->shown;
    CAdvFunctionDlg dlg_ { dialogs_ };
};

TEST_F(AdvFunctionDlgTest, InitListsSortedUpperCasedIdsAndOffersTheIndexChoices)
{
    ASSERT_TRUE(dlg_.OnInitDialog());
    auto* list = Control<QListWidget>(CAdvFunctionDlg::IDC_DEVICE_LIST);
    QStringList ids;
    for (int i = 0; i < list->count(); ++i)
        ids << list->item(i)->text();
    // The tablet was added first but sorts last, since "VID_0" comes before "VID_6".
    EXPECT_EQ(ids,
        QStringList({ "HID\\VID_046D&PID_C077&REV_7200", "HID\\VID_046D&PID_C077&REV_7200",
            "HID\\VID_6C1E&PID_0001&REV_0100&MI_02" }));

    auto* combo = Control<QComboBox>(CAdvFunctionDlg::IDC_INDEX);
    ASSERT_EQ(combo->count(), 28);
    EXPECT_EQ(combo->itemText(0), "1");
    EXPECT_EQ(combo->itemText(14), "100");
    EXPECT_EQ(combo->itemText(27), "200");
    EXPECT_EQ(combo->currentText(), "1");
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(CAdvFunctionDlg::IDC_GET_DESCRIPTOR)->isEnabled());

    // A second run starts afresh.
    Read("1");
    // The read just before left text in both result fields, so finding them empty shows that
    // initialising clears them; unchanged counts show the lists are refilled, not appended to.
    dlg_.OnInitDialog();
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(combo->count(), 28);
    EXPECT_TRUE(CharValue().isEmpty());
    EXPECT_TRUE(RawData().isEmpty());
}

TEST_F(AdvFunctionDlgTest, WithoutTabletTheListIsFilledButReadingIsOff)
{
    device_.reset();
    dlg_.OnInitDialog();
    EXPECT_EQ(Control<QListWidget>(CAdvFunctionDlg::IDC_DEVICE_LIST)->count(), 3);
    EXPECT_FALSE(Control<QComboBox>(CAdvFunctionDlg::IDC_INDEX)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(CAdvFunctionDlg::IDC_GET_DESCRIPTOR)->isEnabled());

    // Unplugged after initialisation: a read does nothing at all.
    device_ = platform_.Open("/fake/tablet");
    // Initialising with the tablet present enables the button. Qt ignores click() on a disabled
    // button, so otherwise the read below would never reach the dialog's handler.
    dlg_.OnInitDialog();
    device_.reset();
    Read("1");
    EXPECT_TRUE(CharValue().isEmpty());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(AdvFunctionDlgTest, IndexTextIsReadAsItsLeadingNumber)
{
    dlg_.OnInitDialog();
    const struct {
        const char* text;
        const char* value; // nullptr: rejected with the message
    } cases[] = {
        { "1", "S1" },
        { "255", "S255" },
        { "  12x", "S12" },
        { "256", nullptr },
        { "0", nullptr },
        { "-1", nullptr },
        { "abc", nullptr },
    };
    // For "  12x" the blanks are skipped and parsing stops at the x, giving index 12 and "S12".
    // 256 and 0 lie just outside the accepted ends.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Read("1"); // a known previous value that a rejected index must keep
        messages_.clear();
        Read(c.text);
        if (c.value) {
            EXPECT_TRUE(messages_.empty());
            EXPECT_EQ(CharValue(), c.value);
        } else {
            EXPECT_EQ(messages_, std::vector<QString> { "错误的索引参数" });
            EXPECT_EQ(CharValue(), "S1");
        }
    }
}

TEST_F(AdvFunctionDlgTest, RawViewShowsEightRowsOfSixteenWithTheSecondHalfZero)
{
    std::vector<std::uint8_t> longString(100, 0xAB);
    tablet_->strings[3] = longString; // the device may fill only 64 bytes
    tablet_->strings[4] = test::Utf16Bytes(u"中文 A");
    dlg_.OnInitDialog();

    Read("3");
    // The text ends in a line break, which would otherwise add an empty ninth part.
    const QStringList lines = RawData().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8);
    for (int row = 0; row < 8; ++row) {
        QString expected;
        for (int i = 0; i < 16; ++i)
            expected += row < 4 ? "ab " : "00 ";
        // Trimming removes the blank after the last byte; one is put back to match the expected
        // row.
        EXPECT_EQ(lines[row].trimmed() + " ", expected) << row;
    }

    Read("4");
    EXPECT_EQ(CharValue(), QString::fromUtf8("中文 A"));
    // U+4E2D is stored low byte first as 2d 4e, and U+6587 as 87 65. The last 00 is already
    // padding.
    EXPECT_TRUE(RawData().startsWith("2d 4e 87 65 20 00 41 00 00 "));

    // An index without a string: empty value, zeros, no message.
    Read("9");
    EXPECT_TRUE(CharValue().isEmpty());
    // 8 rows of 16 make 128 zero bytes, so nothing of the string read before remains.
    EXPECT_EQ(RawData().count("00 "), 128);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(AdvFunctionDlgTest, RunModalReadsFromTheSessionsOpenTablet)
{
    auto shared = std::make_shared<FakeHidPlatform>();
    auto tablet = shared->AddInterface("HID\\VID_6C1E&PID_0001&REV_0100&MI_02", "/fake/tablet");
    tablet->strings[2] = test::Utf16Bytes(u"Pad");
    auto link = TabletLink::Create(shared);
    TabletSession session(link);
    ASSERT_EQ(session.Start(), 0);

    QString value;
    // Queued before RunModal because that call blocks; the timer fires once the dialog's event
    // loop runs, and reject() then ends it.
    QTimer::singleShot(0, &dlg_, [&] {
        Read("2");
        value = CharValue();
        dlg_.reject();
    });
    dlg_.RunModal(&session);
    EXPECT_EQ(value, "Pad");
    // One row instead of the fixture's three shows that the session's platform replaced the one
    // given in SetUp.
    EXPECT_EQ(Control<QListWidget>(CAdvFunctionDlg::IDC_DEVICE_LIST)->count(), 1);
    session.Stop();
}

TEST(DescriptorFormat, GroupsEndInABlankAndEverySixteenthInALineBreak)
{
    std::vector<std::uint8_t> bytes(32, 0);
    bytes[0] = 0x0f;
    bytes[17] = 0xf0;
    const std::string text = FormatDescriptorBytes(bytes);
    // Each byte takes three characters and each of the two rows adds "\r\n": 96 + 4 = 100.
    EXPECT_EQ(text.size(), 32u * 3 + 2 * 2);
    EXPECT_EQ(text.substr(0, 6), "0f 00 ");
    EXPECT_EQ(text.substr(48, 2), "\r\n");
    // The first row fills 0 to 47 and its break 48 and 49, so byte 16 starts at 50 and byte 17 at
    // 53.
    EXPECT_EQ(text.substr(50, 6), "00 f0 ");
    EXPECT_EQ(text.substr(text.size() - 5), "00 \r\n");
}

} // namespace
