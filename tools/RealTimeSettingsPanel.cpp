/*
 * Builds the whole panel in its constructor and ties each control to one callback in handlers_. A
 * click passes straight through to that callback, and the settings themselves are not stored here
 * beyond the controls' own checked states. The controls belong to their Qt parents, so the
 * pointers kept for the accessors do not own them.
 */
#include "tools/RealTimeSettingsPanel.h"

#include "tools/CRealTimeOutputDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

namespace tavik {

namespace {

using Dlg = CRealTimeOutputDlg;

// The position in this table is the column number. It also indexes the labels and columnBoxes_ and
// is the argument of the column callback, so a reordering must be made in both tables.
constexpr int kColumnBoxIds[kColumnCount] = { Dlg::IDC_COLUMN_NO, Dlg::IDC_COLUMN_TIME, Dlg::IDC_COLUMN_DATA };
const char* const kColumnBoxLabels[kColumnCount] = { "序号", "时间", "原始数据" };

// Stores the numeric id as the object name, so a control can be found by its number with
// findChild, and returns the widget with its own type.
template <typename W> W* Control(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

// All five handlers must be set: they are called without a check, and calling an empty
// std::function throws.
RealTimeSettingsPanel::RealTimeSettingsPanel(Handlers handlers, QWidget* parent)
    : QWidget(parent)
    , handlers_(std::move(handlers))
{
    setObjectName(QStringLiteral("settingsPanel"));
    setGeometry(550, 0, 190, 400);

    auto* columnsGroup = new QGroupBox(QStringLiteral("列表项"), this);
    columnsGroup->setGeometry(5, 5, 180, 95);
    for (int i = 0; i < kColumnCount; ++i) {
        auto* box = Control(new QCheckBox(QString::fromUtf8(kColumnBoxLabels[i]), columnsGroup), kColumnBoxIds[i]);
        // Columns 0, 1 and 2 land at y 22, 45 and 68, so the last box ends at 88, inside the
        // group's height of 95.
        box->setGeometry(10, 22 + i * 23, 160, 20);
        box->setChecked(true);
        // The clicked signal follows a click but not setChecked, so changing a box from code does
        // not run the handler. The index is captured by value because the loop variable is gone by
        // then.
        connect(box, &QCheckBox::clicked, this, [this, i] { handlers_.column(i); });
        columnBoxes_[static_cast<std::size_t>(i)] = box;
    }

    auto* saveGroup = new QGroupBox(QStringLiteral("保存参数"), this);
    saveGroup->setGeometry(5, 105, 180, 230);
    (new QLabel(QStringLiteral("输出方式"), saveGroup))->setGeometry(10, 22, 160, 18);
    fileOutputBox_ = Control(new QCheckBox(QStringLiteral("文件"), saveGroup), Dlg::IDC_FILE_OUTPUT);
    fileOutputBox_->setGeometry(10, 42, 70, 20);
    listOutputBox_ = Control(new QCheckBox(QStringLiteral("列表"), saveGroup), Dlg::IDC_LIST_OUTPUT);
    listOutputBox_->setGeometry(90, 42, 70, 20);
    listOutputBox_->setChecked(true);
    (new QLabel(QStringLiteral("文件格式"), saveGroup))->setGeometry(10, 72, 160, 18);
    // The three radio buttons exclude each other because they share saveGroup as parent. Clicking
    // the one already checked still emits clicked, so the format handler can receive the form
    // already in use.
    auto* textFormat = Control(new QRadioButton(QStringLiteral("文本文档(txt)"), saveGroup), Dlg::IDC_FORMAT_TEXT);
    textFormat->setGeometry(10, 92, 160, 20);
    textFormat->setChecked(true);
    auto* csvFormat = Control(new QRadioButton(QStringLiteral("表格(csv)"), saveGroup), Dlg::IDC_FORMAT_CSV);
    csvFormat->setGeometry(10, 115, 160, 20);
    auto* recorderFormat
        = Control(new QRadioButton(QStringLiteral("hid-recorder(hid)"), saveGroup), Dlg::IDC_FORMAT_HID_RECORDER);
    recorderFormat->setGeometry(10, 138, 160, 20);
    auto* saveSelected = Control(new QPushButton(QStringLiteral("保存列表选中项"), saveGroup), Dlg::IDC_SAVE_SELECTED);
    saveSelected->setGeometry(10, 170, 160, 23);

    connect(fileOutputBox_, &QCheckBox::clicked, this, [this] { handlers_.fileOutput(); });
    connect(listOutputBox_, &QCheckBox::clicked, this, [this] { handlers_.listOutput(); });
    connect(textFormat, &QRadioButton::clicked, this, [this] { handlers_.format(kCaptureText); });
    connect(csvFormat, &QRadioButton::clicked, this, [this] { handlers_.format(kCaptureCsv); });
    connect(recorderFormat, &QRadioButton::clicked, this, [this] { handlers_.format(kCaptureHidRecorder); });
    connect(saveSelected, &QPushButton::clicked, this, [this] { handlers_.saveSelected(); });

    // An explicitly hidden child stays hidden when its parent is shown.
    hide();
}

void RealTimeSettingsPanel::SetColumnBoxesEnabled(bool enabled)
{
    for (QCheckBox* box : columnBoxes_)
        box->setEnabled(enabled);
}

} // namespace tavik
