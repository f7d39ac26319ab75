/*
 * Builds a fixed-size modal dialog that lists hardware ids and reads one string from the tablet at
 * a time. RunModal stores the access to the tablet link, and DoModal refills the controls through
 * OnInitDialog before it enters the modal loop. Each click on the read button goes to
 * OnGetDescriptor, which fetches the device afresh, checks the index and shows one buffer in two
 * forms. The access has to be set before the run, because the list and the enabled state are
 * decided only at its start.
 */
#include "tools/CAdvFunctionDlg.h"

#include "link/session/TabletSession.h"
#include "tools/DescriptorFormat.h"
#include "tools/HidHardwareIds.h"
#include "ui/DialogUnits.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <cstdint>

namespace tavik {

namespace {

// Suggestions only: the combo box is editable, so other indexes can be typed.
constexpr std::array<int, 28> kIndexChoices { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 21, 22, 23, 100, 101, 102, 103, 105,
    109, 110, 168, 169, 170, 171, 172, 173, 200 };

// Returns the widget it was given, with its own type, so that creation, naming and placing fit in
// one expression. An id of 0 marks a static label that gets no object name.
template <typename Widget> Widget* Place(Widget* w, int id, QRect rect)
{
    if (id != 0)
        w->setObjectName(QString::number(id));
    w->setGeometry(rect);
    return w;
}

// Joins byte pairs with the low byte first and stops at the first zero unit: 0x41 0x00 becomes
// 0x0041, the letter A. The bound i + 1 keeps the second byte of a pair inside the buffer.
QString TextOfUtf16(const std::array<std::uint8_t, CAdvFunctionDlg::kBufferBytes>& buffer)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
        if (unit == 0)
            break;
        text += unit;
    }
    return QString::fromStdU16String(text);
}

} // namespace

CAdvFunctionDlg::CAdvFunctionDlg(std::shared_ptr<UserDialogs> dialogs, QWidget* parent)
    : QDialog(parent)
    , dialogs_(std::move(dialogs))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("高级功能"));
    setModal(true);
    setFixedSize(DluSize(490, 262));

    Place(new QLabel(QStringLiteral("本机设备接口列表"), this), 0, DluRect(7, 7, 180, 9));
    deviceList_ = Place(new QListWidget(this), IDC_DEVICE_LIST, DluRect(7, 18, 180, 214));
    deviceList_->setSortingEnabled(true);
    deviceList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Place(new QLabel(QStringLiteral("描述索引值"), this), 0, DluRect(195, 7, 80, 9));
    index_ = Place(new QComboBox(this), IDC_INDEX, DluRect(195, 18, 80, 14));
    // Lets the user type an index; NoInsert keeps typed values from being added to the list of
    // choices.
    index_->setEditable(true);
    index_->setInsertPolicy(QComboBox::NoInsert);
    getDescriptor_
        = Place(new QPushButton(QStringLiteral("获取描述"), this), IDC_GET_DESCRIPTOR, DluRect(282, 17, 60, 15));
    // A push button in a QDialog is auto-default, so with the focus it would take the Enter key
    // over from the OK button.
    getDescriptor_->setAutoDefault(false);

    Place(new QLabel(QStringLiteral("字符值:"), this), 0, DluRect(195, 38, 80, 9));
    charValue_ = Place(new QLineEdit(this), IDC_CHAR_VALUE, DluRect(195, 49, 288, 14));
    charValue_->setReadOnly(true);

    Place(new QLabel(QStringLiteral("原始数据:"), this), 0, DluRect(195, 69, 80, 9));
    rawData_ = Place(new QPlainTextEdit(this), IDC_RAW_DATA, DluRect(195, 80, 288, 152));
    rawData_->setReadOnly(true);
    rawData_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rawData_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Byte groups line up in columns only in a fixed-pitch font.
    rawData_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* ok = Place(new QPushButton(QStringLiteral("确定"), this), IDOK, DluRect(375, 240, 50, 15));
    auto* cancel = Place(new QPushButton(QStringLiteral("取消"), this), IDCANCEL, DluRect(433, 240, 50, 15));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(getDescriptor_, &QPushButton::clicked, this, &CAdvFunctionDlg::OnGetDescriptor);

    // Reading stays off until OnInitDialog has found an open device.
    index_->setEnabled(false);
    getDescriptor_->setEnabled(false);
}

void CAdvFunctionDlg::SetSession(TabletAccess access)
{
    // An access without a platform counts as no session at all, even if it carries an openDevice
    // function.
    session_ = std::move(access);
    sessionSet_ = session_.platform != nullptr;
}

// A null session leaves any access set earlier in place. The stored lambda refers to the link and
// does not own it, so the session must outlive every use of the dialog's access, which is kept
// after the run returns.
void CAdvFunctionDlg::RunModal(TabletSession* session)
{
    if (session != nullptr) {
        TabletLink& link = session->Link();
        SetSession({ &link.Platform(), [&link] { return link.OpenDevice(); } });
    }
    DoModal();
}

int CAdvFunctionDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

bool CAdvFunctionDlg::OnInitDialog()
{
    // The dialog object can run more than once, so the old entries go first; otherwise each run
    // would add the choices again.
    index_->clear();
    for (int choice : kIndexChoices)
        index_->addItem(QString::number(choice));
    index_->setCurrentIndex(0);
    charValue_->clear();
    rawData_->clear();

    deviceList_->clear();
    if (sessionSet_)
        for (const std::string& id : ListHidHardwareIds(*session_.platform))
            deviceList_->addItem(QString::fromStdString(id));

    // Opens the device only to see whether it is there and drops the pointer at once. The check of
    // openDevice comes first because calling an empty std::function throws.
    const bool tabletOpen = sessionSet_ && session_.openDevice && session_.openDevice() != nullptr;
    index_->setEnabled(tabletOpen);
    getDescriptor_->setEnabled(tabletOpen);
    return true;
}

void CAdvFunctionDlg::OnGetDescriptor()
{
    // The tablet may have gone since the dialog opened, so the device is asked for again; the
    // shared pointer then holds it for the whole read.
    const std::shared_ptr<HidDevice> device = sessionSet_ && session_.openDevice ? session_.openDevice() : nullptr;
    if (!device)
        return;

    const long index = ParseDescriptorIndex(index_->currentText().toStdString());
    // String indexes are a single byte, and USB reserves index 0 for the language table. So 1 and
    // 255 pass, while 0 and 256 bring up the message and leave both fields as they were.
    if (index < 1 || index > 255) {
        dialogs_->ShowMessage(this, QStringLiteral("错误的索引参数"));
        return;
    }

    // Only the first 64 of the 128 bytes are offered to the read. The rest stay zero, which ends
    // the text even when the device fills its whole part.
    std::array<std::uint8_t, kBufferBytes> buffer {};
    // A device that does not answer may still have written part of the buffer;
    // a failed read shows nothing but zeros.
    if (!device->GetIndexedString(static_cast<int>(index), std::span(buffer).first(kReadBytes)))
        buffer.fill(0);

    charValue_->setText(TextOfUtf16(buffer));
    rawData_->setPlainText(QString::fromStdString(FormatDescriptorBytes(buffer)));
}

} // namespace tavik
