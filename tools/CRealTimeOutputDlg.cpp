#include "tools/CRealTimeOutputDlg.h"
#include "tools/RawReportRowDelegate.h"
#include "ui/ThreadHandOff.h"

#include "ui/Messages.h"
#include "ui/SupportHelpers.h"
#include "ui/UserDialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <algorithm>
#include <vector>

namespace tavik {

namespace {

constexpr int kColumnWidths[kColumnCount] = { 60, 120, -1 };
constexpr int kColumnBoxIds[kColumnCount]
    = { CRealTimeOutputDlg::IDC_COLUMN_NO, CRealTimeOutputDlg::IDC_COLUMN_TIME, CRealTimeOutputDlg::IDC_COLUMN_DATA };
const char* const kColumnBoxLabels[kColumnCount] = { "序号", "时间", "原始数据" };

// Width left to the data column after the fixed ones and a small margin.
constexpr int kFillMargin = 5;

template <typename W> W* Control(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

CRealTimeOutputDlg::CRealTimeOutputDlg(
    RawReportHookSlot& hookSlot, std::shared_ptr<UserDialogs> dialogs, QWidget* parent)
    : QDialog(parent)
    , dialogs_(std::move(dialogs))
    , clock_(CurrentRowTime)
    , poster_(std::make_shared<RawReportPoster>(this))
{
    setWindowTitle(QStringLiteral("Real-time data"));
    resize(550, 400);

    model_ = new RawReportListModel(this);
    list_ = Control(new QTableView(this), IDC_LIST);
    list_->setModel(model_);
    list_->setItemDelegate(new RawReportRowDelegate(list_));
    list_->setGeometry(5, 5, 535, 340);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->setWordWrap(false);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->verticalHeader()->hide();
    // Fixed row heights keep inserting and scrolling independent of the row count.
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->horizontalHeader()->setMinimumSectionSize(0);
    list_->horizontalHeader()->setStretchLastSection(false);
    list_->viewport()->installEventFilter(this);

    clearButton_ = Control(new QPushButton(QStringLiteral("Clear list"), this), IDC_CLEAR_LIST);
    clearButton_->setGeometry(370, 346, 80, 23);
    saveButton_ = Control(new QPushButton(QStringLiteral("Save to file"), this), IDC_SAVE_TO_FILE);
    saveButton_->setGeometry(460, 346, 80, 23);
    connect(clearButton_, &QPushButton::clicked, this, &CRealTimeOutputDlg::OnClearList);
    connect(saveButton_, &QPushButton::clicked, this, &CRealTimeOutputDlg::OnSaveToFile);

    CreateSettingsPanel();
    for (int i = 0; i < kColumnCount; ++i) {
        columns_[i].width = kColumnWidths[i];
        columns_[i].shown = true;
        columns_[i].box->setChecked(true);
    }
    LayoutColumns(true);
    listOutputBox_->setChecked(true);
    textFormatBox_->setChecked(true);

    // A QC verdict must not rest on a report dropped unseen: the count stays in view.
    droppedLabel_ = new QLabel(this);
    droppedLabel_->setObjectName(QStringLiteral("droppedReports"));
    droppedLabel_->setGeometry(5, 346, 355, 23);
    droppedTimer_.setInterval(500);
    connect(&droppedTimer_, &QTimer::timeout, this, &CRealTimeOutputDlg::ShowDropped);
    ShowDropped();

    frameTimer_.setSingleShot(true);
    connect(&frameTimer_, &QTimer::timeout, this, &CRealTimeOutputDlg::OnFrame);

    hookSlot.SetStamped([poster = poster_](const std::uint8_t* report, std::int32_t length, std::int64_t stampUs) {
        return poster->Post(report, length, stampUs);
    });
}

CRealTimeOutputDlg::~CRealTimeOutputDlg()
{
    // The hook may outlive the window in its slot; from now on it posts nothing.
    poster_->Detach();
}

void CRealTimeOutputDlg::CreateSettingsPanel()
{
    // Lies beyond the window's right edge and stays hidden: the program runs
    // with all columns, list output on, file output off and the text form.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("settingsPanel"));
    panel->setGeometry(550, 0, 190, 400);

    auto* columnsGroup = new QGroupBox(QStringLiteral("列表项"), panel);
    columnsGroup->setGeometry(5, 5, 180, 95);
    for (int i = 0; i < kColumnCount; ++i) {
        auto* box = Control(new QCheckBox(QString::fromUtf8(kColumnBoxLabels[i]), columnsGroup), kColumnBoxIds[i]);
        box->setGeometry(10, 22 + i * 23, 160, 20);
        connect(box, &QCheckBox::clicked, this, [this, i] { OnColumnCheck(i); });
        columns_[i].box = box;
    }

    auto* saveGroup = new QGroupBox(QStringLiteral("保存参数"), panel);
    saveGroup->setGeometry(5, 105, 180, 230);
    (new QLabel(QStringLiteral("输出方式"), saveGroup))->setGeometry(10, 22, 160, 18);
    fileOutputBox_ = Control(new QCheckBox(QStringLiteral("文件"), saveGroup), IDC_FILE_OUTPUT);
    fileOutputBox_->setGeometry(10, 42, 70, 20);
    listOutputBox_ = Control(new QCheckBox(QStringLiteral("列表"), saveGroup), IDC_LIST_OUTPUT);
    listOutputBox_->setGeometry(90, 42, 70, 20);
    (new QLabel(QStringLiteral("文件格式"), saveGroup))->setGeometry(10, 72, 160, 18);
    textFormatBox_ = Control(new QRadioButton(QStringLiteral("文本文档(txt)"), saveGroup), IDC_FORMAT_TEXT);
    textFormatBox_->setGeometry(10, 92, 160, 20);
    csvFormatBox_ = Control(new QRadioButton(QStringLiteral("表格(csv)"), saveGroup), IDC_FORMAT_CSV);
    csvFormatBox_->setGeometry(10, 115, 160, 20);
    recorderFormatBox_
        = Control(new QRadioButton(QStringLiteral("hid-recorder(hid)"), saveGroup), IDC_FORMAT_HID_RECORDER);
    recorderFormatBox_->setGeometry(10, 138, 160, 20);
    auto* saveSelected = Control(new QPushButton(QStringLiteral("保存列表选中项"), saveGroup), IDC_SAVE_SELECTED);
    saveSelected->setGeometry(10, 170, 160, 23);

    connect(fileOutputBox_, &QCheckBox::clicked, this, &CRealTimeOutputDlg::OnFileOutput);
    connect(listOutputBox_, &QCheckBox::clicked, this, &CRealTimeOutputDlg::OnListOutput);
    connect(textFormatBox_, &QRadioButton::clicked, this, [this] { OnFormat(kCaptureText); });
    connect(csvFormatBox_, &QRadioButton::clicked, this, [this] { OnFormat(kCaptureCsv); });
    connect(recorderFormatBox_, &QRadioButton::clicked, this, [this] { OnFormat(kCaptureHidRecorder); });
    connect(saveSelected, &QPushButton::clicked, this, &CRealTimeOutputDlg::OnSaveSelected);

    panel->hide();
}

void CRealTimeOutputDlg::LayoutColumns(bool rebuild)
{
    QHeaderView* header = list_->horizontalHeader();
    const int clientWidth = list_->viewport()->width();
    int sum = 0;
    if (rebuild) {
        for (int i = 0; i < kColumnCount; ++i) {
            if (columns_[i].width > 0) {
                header->resizeSection(i, columns_[i].width);
                sum += columns_[i].width;
            }
        }
        header->resizeSection(2, std::max(0, clientWidth - sum - kFillMargin));
        return;
    }
    for (int i = 0; i < kColumnCount; ++i) {
        if (columns_[i].shown && columns_[i].width > 0) {
            header->resizeSection(i, columns_[i].width);
            sum += columns_[i].width;
        } else if (!columns_[i].shown) {
            header->resizeSection(i, 0);
        }
    }
    if (columns_[2].shown)
        header->resizeSection(2, std::max(0, clientWidth - sum - kFillMargin));
}

void CRealTimeOutputDlg::OnRawReport(const std::uint8_t* data, std::int32_t length)
{
    if (data == nullptr || length <= 0)
        return;
    const std::int64_t stamp = 0;
    AddRows(data, &length, &stamp, 1);
}

void CRealTimeOutputDlg::SetLinkDropCounter(std::function<std::uint64_t()> counter)
{
    linkDrops_ = std::move(counter);
    ShowDropped();
}

QString CRealTimeOutputDlg::DroppedText() const
{
    const std::uint64_t dropped = poster_->Overflows() + (linkDrops_ ? linkDrops_() : 0);
    return QStringLiteral("Dropped reports: %1").arg(dropped);
}

void CRealTimeOutputDlg::ShowDropped()
{
    const QString text = DroppedText();
    if (droppedLabel_->text() != text)
        droppedLabel_->setText(text);
}

void CRealTimeOutputDlg::ScheduleFrame()
{
    // The first batch after a quiet spell is listed at once, later ones at most
    // once per frame: the reports in between wait in the batch.
    if (frameTimer_.isActive())
        return;
    const qint64 since = sinceFrame_.isValid() ? sinceFrame_.elapsed() : kFrameMs;
    frameTimer_.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)));
}

void CRealTimeOutputDlg::OnFrame()
{
    sinceFrame_.start();
    poster_->Take(batch_);
    if (batch_.Count() == 0)
        return;
    AddRows(batch_.bytes.data(), batch_.lengths.data(), batch_.stamps.data(), batch_.Count());
    frameTimer_.start(kFrameMs);
}

void CRealTimeOutputDlg::AddRows(
    const std::uint8_t* bytes, const std::int32_t* lengths, const std::int64_t* stamps, std::size_t count)
{
    const RowTime now = clock_();
    const bool capturing = fileOutput_ && captureFile_.IsOpen();
    const bool recording = fileOutput_ && recording_.IsOpen();
    int listed = model_->Count();
    std::vector<RawReportRow> rows;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t length = lengths[i];
        const std::uint8_t* data = bytes;
        bytes += length > 0 ? length : 0;
        if (length <= 0)
            continue;
        // More than 2000 rows listed: the list empties and this report is row 1.
        // The rows made before it are listed first, so the view sees every row.
        if (listed > kMaxRows) {
            model_->Append(std::move(rows));
            rows.clear();
            model_->Clear();
            listed = 0;
        }
        RawReportRow row { FormatRowNumber(listed + 1), FormatRowTime(now),
            FormatRowData(data, static_cast<std::size_t>(length)), stamps[i] };
        if (capturing)
            WriteCaptureLine(captureFile_, row.Texts(), ShownColumns(), format_);
        if (recording)
            recording_.Append(stamps[i], recorded_.Recorded(data, static_cast<std::size_t>(length)));
        if (listOutput_) {
            rows.push_back(std::move(row));
            ++listed;
        }
    }
    // Flushed per batch so the file holds every row made so far, and a full
    // disk ends the capture at once instead of losing lines unnoticed.
    if (capturing && !captureFile_.Flush())
        StopCaptureOnWriteError();
    if (recording && !recording_.Flush())
        StopCaptureOnWriteError();

    if (rows.empty())
        return;
    model_->Append(std::move(rows));
    // One scroll after the rows already made: each scroll lays out and repaints
    // the whole list, and no paint happens in between anyway.
    if (!scrollPending_) {
        scrollPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                scrollPending_ = false;
                list_->scrollToBottom();
            },
            Qt::QueuedConnection);
    }
}

void CRealTimeOutputDlg::OnClearList()
{
    model_->Clear();
}

ColumnShown CRealTimeOutputDlg::ShownColumns() const
{
    return { columns_[0].shown, columns_[1].shown, columns_[2].shown };
}

bool CRealTimeOutputDlg::SaveRows(const std::string& path, const std::vector<int>& rows, bool* opened)
{
    if (format_ == kCaptureHidRecorder) {
        *opened = true;
        return SaveRowsAsRecording(path, rows);
    }
    CaptureFile file;
    *opened = file.Open(path);
    if (!*opened)
        return false;
    const ColumnShown shown = ShownColumns();
    WriteCaptureLine(file, kColumnTitles, shown, format_);
    for (int r : rows)
        WriteCaptureLine(file, model_->Row(r).Texts(), shown, format_);
    return file.Close();
}

bool CRealTimeOutputDlg::SaveRowsAsRecording(const std::string& path, const std::vector<int>& rows)
{
    const auto source = recordingSource_ ? recordingSource_() : std::nullopt;
    if (!source)
        return false;
    HidRecordingFile file;
    std::string error;
    if (!file.Open(path, source->header, source->comments, error))
        return false;
    std::vector<std::uint8_t> bytes;
    for (int r : rows) {
        const RawReportRow& row = model_->Row(r);
        ParseRowData(row.data, bytes);
        file.Append(row.stampUs, source->Recorded(bytes.data(), bytes.size()));
    }
    return file.Close(error);
}

bool CRealTimeOutputDlg::StartRecording(const std::string& path)
{
    auto source = recordingSource_ ? recordingSource_() : std::nullopt;
    if (!source) {
        ShowMessage(QStringLiteral("No tablet is open: there is nothing to record."));
        return false;
    }
    std::string error;
    if (!recording_.Open(path, source->header, source->comments, error)) {
        ShowMessage(QStringLiteral("Error! Please make sure the path exists and has write permission."));
        return false;
    }
    recorded_ = std::move(*source);
    return true;
}

void CRealTimeOutputDlg::OnSaveToFile()
{
    const int n = model_->Count();
    if (n < 1)
        return;
    const auto path = ChooseLocation();
    if (!path)
        return;
    std::vector<int> rows(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        rows[static_cast<std::size_t>(i)] = i;
    bool opened = false;
    // A file that could not be written whole is reported like one that could
    // not be opened: the rows are not safely saved.
    if (!SaveRows(*path, rows, &opened)) {
        ShowMessage(QStringLiteral("Error! Please make sure the path exists and has write permission."));
        return;
    }
    ShowMessage(QStringLiteral("Saved successfully"));
}

void CRealTimeOutputDlg::OnSaveSelected()
{
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty()) {
        ShowMessage(QStringLiteral("未选中任何内容！"));
        return;
    }
    std::sort(rows.begin(), rows.end());
    const auto path = ChooseLocation();
    if (!path)
        return;
    bool opened = false;
    if (!SaveRows(*path, rows, &opened)) {
        ShowMessage(QStringLiteral("打开文件失败！请检查路径是否存在或当前用户是否具有权限"));
        return;
    }
    ShowMessage(QStringLiteral("文件保存成功！"));
}

void CRealTimeOutputDlg::OnColumnCheck(int column)
{
    Column& entry = columns_[static_cast<std::size_t>(column)];
    if (captureFile_.IsOpen() || recording_.IsOpen()) {
        entry.box->setChecked(entry.shown); // the column set is fixed while a file is open
        ShowMessage(QStringLiteral("输出文件时不允许修改列表,请先关闭文件！"));
        return;
    }
    entry.shown = entry.box->isChecked();
    LayoutColumns(false);
}

void CRealTimeOutputDlg::OnListOutput()
{
    listOutput_ = listOutputBox_->isChecked();
}

void CRealTimeOutputDlg::OnFormat(int format)
{
    format_ = format;
}

void CRealTimeOutputDlg::OnFileOutput()
{
    if (!fileOutputBox_->isChecked()) {
        StopCapture();
        return;
    }
    if (captureFile_.IsOpen())
        captureFile_.Close();
    const auto path = ChooseLocation();
    if (path && format_ == kCaptureHidRecorder) {
        if (!StartRecording(*path)) {
            fileOutputBox_->setChecked(false);
            return;
        }
        SetColumnBoxesEnabled(false);
        fileOutput_ = true;
        return;
    }
    if (!path || !captureFile_.Open(*path)) {
        fileOutputBox_->setChecked(false); // still idle: the switch says so
        return;
    }
    SetColumnBoxesEnabled(false);
    WriteCaptureLine(captureFile_, kColumnTitles, ShownColumns(), format_);
    if (!captureFile_.Flush()) {
        StopCaptureOnWriteError();
        return;
    }
    fileOutput_ = true;
}

void CRealTimeOutputDlg::StopCaptureOnWriteError()
{
    // The switch that shows the capture is often out of sight, so the operator is told.
    const bool cut = !recording_.IsOpen() && captureFile_.CloseAtLastFlush();
    StopCapture();
    ShowMessage(cut
            ? QStringLiteral("Error! The capture file could not be written (is the disk full or the medium "
                             "removed?). The capture has stopped; the file ends with the last complete row.")
            : QStringLiteral("Error! The capture file could not be written (is the disk full or the medium "
                             "removed?). The capture has stopped; the last row in the file may be incomplete."));
}

void CRealTimeOutputDlg::StopCapture()
{
    fileOutput_ = false;
    fileOutputBox_->setChecked(false);
    SetColumnBoxesEnabled(true);
    if (captureFile_.IsOpen())
        captureFile_.Close();
    if (recording_.IsOpen()) {
        std::string error;
        recording_.Close(error);
    }
}

void CRealTimeOutputDlg::SetColumnBoxesEnabled(bool enabled)
{
    for (Column& c : columns_)
        c.box->setEnabled(enabled);
}

void CRealTimeOutputDlg::ShowMessage(const QString& text)
{
    dialogs_->ShowMessage(this, text);
}

std::optional<std::string> CRealTimeOutputDlg::ChooseLocation()
{
    std::string path;
    if (!ChooseFile(*dialogs_, path, DefaultCaptureFileName(format_).c_str()))
        return std::nullopt;
    return path;
}

bool CRealTimeOutputDlg::event(QEvent* event)
{
    HandOffReceived();
    if (event->type() == static_cast<QEvent::Type>(UM_RAW_REPORT)) {
        ScheduleFrame();
        return true;
    }
    return QDialog::event(event);
}

bool CRealTimeOutputDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        OnClearList();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CRealTimeOutputDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    poster_->SetVisible(true);
    ShowDropped();
    droppedTimer_.start();
}

void CRealTimeOutputDlg::hideEvent(QHideEvent* event)
{
    // A minimised window still counts as shown and keeps listing.
    if (!event->spontaneous()) {
        poster_->SetVisible(false);
        droppedTimer_.stop();
    }
    QDialog::hideEvent(event);
}

void CRealTimeOutputDlg::closeEvent(QCloseEvent* event)
{
    if (fileOutput_ || captureFile_.IsOpen())
        StopCapture();
    QDialog::closeEvent(event);
}

void CRealTimeOutputDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter hides the window like Esc; only a button that has the focus takes
    // it instead (Qt would otherwise press the first button, "Clear list").
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tavik

#include "moc_CRealTimeOutputDlg.cpp"
