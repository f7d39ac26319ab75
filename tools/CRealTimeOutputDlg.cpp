/*
 * Turns raw input reports into list rows and, while a capture runs, into lines of a file. The hook
 * passes each report to the shared poster; the poster's notice reaches event(), which arms a
 * one-shot frame timer, and OnFrame takes whatever has gathered and gives it to AddRows, where
 * rows and capture lines are both made. The save buttons work on rows already in the model,
 * whereas the capture also gets reports while listing is switched off. Both write with the chosen
 * format and, for text forms, the shown columns, so the column boxes are locked for as long as a
 * capture is open.
 */
#include "tools/CRealTimeOutputDlg.h"
#include "tools/RawReportRowDelegate.h"
#include "tools/RealTimeSettingsPanel.h"
#include "tools/SaveRows.h"
#include "ui/ThreadHandOff.h"

#include "ui/LanguageFile.h"
#include "ui/Messages.h"
#include "ui/SupportHelpers.h"
#include "ui/UserDialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <vector>

namespace tavik {

namespace {

// The -1 marks the column that takes the remaining width. LayoutColumns addresses that column as
// index 2, so reordering this table means changing it too. With a viewport 530 pixels wide the
// data column gets 530 - (60 + 120) - 5 = 345.
constexpr int kColumnWidths[kColumnCount] = { 60, 120, -1 };

// Width left to the data column after the fixed ones and a small margin.
constexpr int kFillMargin = 5;

// Uses the decimal id as the object name, so the list can be looked up as "1119". Returning the
// widget lets the call wrap the new expression.
template <typename W> W* Control(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

// The hook is installed as the last step, when the list, the label and the timers that a report
// leads to already exist.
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
    // A view does not take ownership of its delegate, so the list is made its parent as well.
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
    // Hidden columns are sections of width 0; the style's default minimum would keep a strip of
    // them visible.
    list_->horizontalHeader()->setMinimumSectionSize(0);
    // Stretching the last section would override the width LayoutColumns gives the data column,
    // and would keep it visible after it is switched off.
    list_->horizontalHeader()->setStretchLastSection(false);
    // Mouse events of an item view arrive at its viewport, so a filter on the list itself would
    // miss the double-click that clears it.
    list_->viewport()->installEventFilter(this);

    clearButton_ = Control(new QPushButton(QStringLiteral("Clear list"), this), IDC_CLEAR_LIST);
    clearButton_->setGeometry(370, 346, 80, 23);
    saveButton_ = Control(new QPushButton(QStringLiteral("Save to file"), this), IDC_SAVE_TO_FILE);
    saveButton_->setGeometry(460, 346, 80, 23);
    connect(clearButton_, &QPushButton::clicked, this, &CRealTimeOutputDlg::OnClearList);
    connect(saveButton_, &QPushButton::clicked, this, &CRealTimeOutputDlg::OnSaveToFile);

    RealTimeSettingsPanel::Handlers handlers;
    handlers.column = [this](int column) { OnColumnCheck(column); };
    handlers.fileOutput = [this] { OnFileOutput(); };
    handlers.listOutput = [this] { OnListOutput(); };
    handlers.format = [this](int format) { OnFormat(format); };
    handlers.saveSelected = [this] { OnSaveSelected(); };
    settings_ = new RealTimeSettingsPanel(std::move(handlers), this);
    for (int i = 0; i < kColumnCount; ++i) {
        columns_[i].width = kColumnWidths[i];
        columns_[i].shown = true;
    }
    LayoutColumns(true);

    // A QC verdict must not rest on a report dropped unseen: the count stays in view.
    droppedLabel_ = new QLabel(this);
    droppedLabel_->setObjectName(QStringLiteral("droppedReports"));
    droppedLabel_->setGeometry(5, 346, 355, 23);
    // The drop counts are read by polling, so the label can lag behind them by up to half a
    // second.
    droppedTimer_.setInterval(500);
    connect(&droppedTimer_, &QTimer::timeout, this, &CRealTimeOutputDlg::ShowDropped);
    ShowDropped();

    frameTimer_.setSingleShot(true);
    connect(&frameTimer_, &QTimer::timeout, this, &CRealTimeOutputDlg::OnFrame);

    // The lambda holds a share of the poster and not the window, so a call made after the window
    // is gone still finds a live object.
    hookSlot.SetStamped([poster = poster_](const std::uint8_t* report, std::int32_t length, std::int64_t stampUs) {
        return poster->Post(report, length, stampUs);
    });
}

CRealTimeOutputDlg::~CRealTimeOutputDlg()
{
    // The hook may outlive the window in its slot; from now on it posts nothing.
    poster_->Detach();
}

void CRealTimeOutputDlg::ApplyLanguage(LanguageFile& language)
{
    // The section has to be selected before the lookups below, which name only a key. Without it
    // all built-in texts stay.
    if (!language.IsLoaded() || language.SelectSection("DataWindow") == nullptr)
        return;
    // A key is listed once per text it fills, which is how one translation reaches both save
    // actions.
    const std::pair<const char*, QString*> keys[] = { { "saved", &saveToFileTexts_.saved },
        { "saved", &saveSelectedTexts_.saved }, { "save_failed", &saveToFileTexts_.failed },
        { "save_failed", &saveSelectedTexts_.failed }, { "nothing_selected", &nothingSelectedText_ } };
    for (const auto& [key, text] : keys) {
        if (const char* found = language.LookupText(key))
            *text = Utf8ToWide(found);
    }
}

// Must run again whenever a column's shown flag changes, because widths are computed here and not
// bound to the flags.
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
        // A rebuild does not look at the shown flags. The clamp keeps a very narrow list from
        // asking for a negative width.
        header->resizeSection(2, std::max(0, clientWidth - sum - kFillMargin));
        return;
    }
    // Only shown fixed columns count towards the sum, so the data column grows into the space of
    // hidden ones: at 530 pixels with the time column off it gets 530 - 60 - 5 = 465. A hidden
    // data column gets 0 here and is skipped below.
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

// Bypasses the poster and the frame timer: the report is handled as a batch of one before the call
// returns. The caller supplies no time stamp, so the row carries 0.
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
    // Shows the new total at once; the refresh timer does not run while the window is hidden.
    ShowDropped();
}

QString CRealTimeOutputDlg::DroppedText() const
{
    // The two counters cover different places of loss and are added: 3 overflows here and 2 drops
    // in the link show as 5. Without a link counter its part is 0.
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
    // Before the first frame the clock is invalid and counts as a full frame gone by, which gives
    // a delay of 0. If the last frame began 10 ms ago, the timer waits 33 - 10 = 23 ms.
    const qint64 since = sinceFrame_.isValid() ? sinceFrame_.elapsed() : kFrameMs;
    frameTimer_.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)));
}

// Keeps itself going: the timer is single-shot, so a frame that found reports arms the next one,
// while an empty frame leaves it stopped until another UM_RAW_REPORT notice. Arming after the rows
// are made means slow work stretches the interval and frames do not pile up.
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
    // Read once, so all rows of a batch show the same time; the separate stamps keep the reports
    // apart.
    const RowTime now = clock_();
    const bool capturing = capture_.IsCapturing();
    // Counts the model's rows plus those still held in the local vector, since the model is not
    // updated until later. Starting at 1999 with listing on, the next reports become rows 2000 and
    // 2001; the one after finds 2001 > 2000, empties the list and becomes row 1.
    int listed = model_->Count();
    std::vector<RawReportRow> rows;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t length = lengths[i];
        const std::uint8_t* data = bytes;
        // Advances before the length check so that data still points at this report. Lengths of
        // 10, 0 and 8 put the third report at offset 10; a negative length moves nothing.
        bytes += length > 0 ? length : 0;
        if (length <= 0)
            continue;
        // More than 2000 rows listed: the list empties and this report is row 1.
        // The rows made before it are listed first, so the view sees every row.
        if (listed > kMaxRows) {
            model_->Append(std::move(rows));
            // A moved-from vector has no guaranteed content, so it is emptied explicitly before
            // being refilled.
            rows.clear();
            model_->Clear();
            listed = 0;
        }
        // Built even when listing is off, because the capture takes its texts from the row.
        RawReportRow row { FormatRowNumber(listed + 1), FormatRowTime(now),
            FormatRowData(data, static_cast<std::size_t>(length)), stamps[i] };
        if (capturing)
            capture_.Append(row.Texts(), data, static_cast<std::size_t>(length), stamps[i]);
        // Has to follow the capture step, as moving the row into the vector gives up its texts.
        if (listOutput_) {
            rows.push_back(std::move(row));
            ++listed;
        }
    }
    // Flushed per batch so the file holds every row made so far, and a full
    // disk ends the capture at once instead of losing lines unnoticed.
    if (capturing) {
        if (const auto result = capture_.Flush(); result != CaptureSession::Result::Ok)
            ShowCaptureWriteError(result);
    }

    if (rows.empty())
        return;
    model_->Append(std::move(rows));
    // One scroll after the rows already made: each scroll lays out and repaints
    // the whole list, and no paint happens in between anyway.
    if (!scrollPending_) {
        scrollPending_ = true;
        // Queued with the window as context, so Qt discards the call if the window is destroyed
        // first. The flag lets further batches share the one pending scroll.
        QMetaObject::invokeMethod(
            this,
            [this] {
                scrollPending_ = false;
                list_->scrollToBottom();
            },
            Qt::QueuedConnection);
    }
}

// Reached from the button and from a double-click on the list. Numbering restarts at 1 because row
// numbers derive from the model's count; reports still waiting in the poster are listed
// afterwards.
void CRealTimeOutputDlg::OnClearList()
{
    model_->Clear();
}

ColumnShown CRealTimeOutputDlg::ShownColumns() const
{
    return { columns_[0].shown, columns_[1].shown, columns_[2].shown };
}

bool CRealTimeOutputDlg::WriteRows(const std::string& path, const std::vector<int>& rows) const
{
    // These point into the model and hold only until it changes, so they must not be kept beyond
    // this call.
    std::vector<const RawReportRow*> listed;
    listed.reserve(rows.size());
    for (int r : rows)
        listed.push_back(&model_->Row(r));
    if (format_ != kCaptureHidRecorder)
        return SaveRowsAsText(path, listed, format_, ShownColumns());
    // A recording needs the open tablet's header. Without one the result is false and no file is
    // attempted.
    const auto source = recordingSource_ ? recordingSource_() : std::nullopt;
    return source && SaveRowsAsRecording(path, listed, *source);
}

void CRealTimeOutputDlg::SaveRows(const std::vector<int>& rows, const SaveMessages& texts)
{
    // Cancelling the chooser ends the action without a message.
    const auto path = ChooseLocation();
    if (!path)
        return;
    // A file that could not be written whole is reported like one that could
    // not be opened: the rows are not safely saved.
    ShowMessage(WriteRows(*path, rows) ? texts.saved : texts.failed);
}

CaptureSession::Result CRealTimeOutputDlg::StartRecording(const std::string& path)
{
    // Asked for before the capture is touched; having no tablet is returned as CannotOpen, so
    // OnFileOutput switches the box back off.
    auto source = recordingSource_ ? recordingSource_() : std::nullopt;
    if (!source) {
        ShowMessage(QStringLiteral("No tablet is open: there is nothing to record."));
        return CaptureSession::Result::CannotOpen;
    }
    const auto result = capture_.StartRecording(path, std::move(*source));
    // Only a failed open is reported here. Write failures go back to OnFileOutput, which reports
    // them, so the operator sees one message and not two.
    if (result == CaptureSession::Result::CannotOpen)
        ShowMessage(QStringLiteral("Error! Please make sure the path exists and has write permission."));
    return result;
}

void CRealTimeOutputDlg::OnSaveToFile()
{
    const int n = model_->Count();
    // With an empty list the chooser is not even opened.
    if (n < 1)
        return;
    std::vector<int> rows(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        rows[static_cast<std::size_t>(i)] = i;
    SaveRows(rows, saveToFileTexts_);
}

void CRealTimeOutputDlg::OnSaveSelected()
{
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty()) {
        ShowMessage(nothingSelectedText_);
        return;
    }
    // The selection model does not promise list order: rows picked as 7, 2, 5 are saved as 2, 5,
    // 7.
    std::sort(rows.begin(), rows.end());
    SaveRows(rows, saveSelectedTexts_);
}

// The box has already changed when this runs, while the table still holds the old state; that is
// what allows the change to be undone. The column is used as an index and must be below
// kColumnCount.
void CRealTimeOutputDlg::OnColumnCheck(int column)
{
    Column& entry = columns_[static_cast<std::size_t>(column)];
    QCheckBox* box = settings_->ColumnBox(column);
    if (capture_.IsCapturing()) {
        box->setChecked(entry.shown); // the column set is fixed while a file is open
        ShowMessage(QStringLiteral("输出文件时不允许修改列表,请先关闭文件！"));
        return;
    }
    entry.shown = box->isChecked();
    LayoutColumns(false);
}

void CRealTimeOutputDlg::OnListOutput()
{
    listOutput_ = settings_->ListOutputBox()->isChecked();
}

void CRealTimeOutputDlg::OnFormat(int format)
{
    // Takes effect with the next save or capture; a running capture was handed its format when it
    // started.
    format_ = format;
}

void CRealTimeOutputDlg::OnFileOutput()
{
    if (!settings_->FileOutputBox()->isChecked()) {
        StopCapture();
        return;
    }
    using Result = CaptureSession::Result;
    const auto path = ChooseLocation();
    // Starting from CannotOpen sends a cancelled chooser down the same path as a failed open: the
    // switch goes back off and the column boxes stay usable.
    Result result = Result::CannotOpen;
    if (path)
        result = format_ == kCaptureHidRecorder ? StartRecording(*path)
                                                : capture_.StartText(*path, format_, ShownColumns());
    if (result == Result::Ok) {
        settings_->SetColumnBoxesEnabled(false);
    } else if (result == Result::CannotOpen) {
        settings_->FileOutputBox()->setChecked(false); // still idle: the switch says so
    } else {
        ShowCaptureWriteError(result);
    }
}

void CRealTimeOutputDlg::ShowCaptureWriteError(CaptureSession::Result result)
{
    // The switch that shows the capture is often out of sight, so the operator is told.
    StopCapture();
    ShowMessage(result == CaptureSession::Result::StoppedAtLastRow
            ? QStringLiteral("Error! The capture file could not be written (is the disk full or the medium "
                             "removed?). The capture has stopped; the file ends with the last complete row.")
            : QStringLiteral("Error! The capture file could not be written (is the disk full or the medium "
                             "removed?). The capture has stopped; the last row in the file may be incomplete."));
}

// The switch, a failed write and closing the window all end here, so each leaves the same state:
// session stopped, switch off, column boxes enabled.
void CRealTimeOutputDlg::StopCapture()
{
    capture_.Stop();
    settings_->FileOutputBox()->setChecked(false);
    settings_->SetColumnBoxesEnabled(true);
}

void CRealTimeOutputDlg::ShowMessage(const QString& text)
{
    dialogs_->ShowMessage(this, text);
}

std::optional<std::string> CRealTimeOutputDlg::ChooseLocation()
{
    std::string path;
    // The suggested name follows the current format. Its temporary string lives until the whole
    // condition is evaluated, so the pointer is valid throughout the call.
    if (!ChooseFile(*dialogs_, path, DefaultCaptureFileName(format_).c_str()))
        return std::nullopt;
    return path;
}

bool CRealTimeOutputDlg::event(QEvent* event)
{
    HandOffReceived();
    // The notice only arms the timer; the report bytes stay with the poster until OnFrame takes
    // them, so several notices before a frame cost no extra work.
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
        // Returning true keeps the table from also handling the double-click.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CRealTimeOutputDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    poster_->SetVisible(true);
    // The count may have grown while hidden, and the timer's first tick is half a second away.
    ShowDropped();
    droppedTimer_.start();
}

void CRealTimeOutputDlg::hideEvent(QHideEvent* event)
{
    // A minimised window still counts as shown and keeps listing.
    if (!event->spontaneous()) {
        // Reached for hides the program asked for, such as hide() or closing; spontaneous hide
        // events come from the window system.
        poster_->SetVisible(false);
        droppedTimer_.stop();
    }
    QDialog::hideEvent(event);
}

void CRealTimeOutputDlg::closeEvent(QCloseEvent* event)
{
    // hide() sends no close event, so leaving with Enter does not end a capture, whereas closing
    // does.
    if (capture_.IsCapturing())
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
