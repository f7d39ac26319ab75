#pragma once
// The real-time data window: every raw input report as a numbered, time-stamped
// row of hex bytes, the list's save actions, and the continuous capture that
// copies each new row into a file. Reports arrive through the raw-report hook
// it installs: the reader thread batches copies in a RawReportPoster and posts
// a UM_RAW_REPORT notice when reports start to flow; the window then turns the
// batch into rows on a frame timer, one insert and one scroll per frame, until
// a frame finds no reports. The capture files are written by a CaptureSession
// the window drives; the settings panel holds the controls it reacts to.

#include "tools/CaptureSession.h"
#include "tools/RawReportListModel.h"
#include "tools/RawReportPoster.h"
#include "tools/RowText.h"

#include "link/core/RawReportHook.h"
#include "link/recording/RecordingHeader.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace tavik {

class LanguageFile;
class RealTimeSettingsPanel;
class UserDialogs;

class CRealTimeOutputDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_SAVE_TO_FILE = 1060,
        IDC_SAVE_SELECTED = 1061,
        IDC_CLEAR_LIST = 1062,
        IDC_LIST = 1119,
        IDC_COLUMN_NO = 1121,
        IDC_COLUMN_DATA = 1122,
        IDC_FORMAT_CSV = 1130,
        IDC_COLUMN_TIME = 1131,
        IDC_FORMAT_TEXT = 1132,
        IDC_FILE_OUTPUT = 1135,
        IDC_LIST_OUTPUT = 1136,
        IDC_FORMAT_HID_RECORDER = 1137,
    };

    // More than this many listed rows and the next report empties the list.
    static constexpr int kMaxRows = 2000;
    // Reports waiting in the batch become rows at most this often (30 per second).
    static constexpr int kFrameMs = 33;

    // Initialises the window and installs its hook in `hookSlot`. Messages and
    // the file chooser go through `dialogs`.
    CRealTimeOutputDlg(RawReportHookSlot& hookSlot, std::shared_ptr<UserDialogs> dialogs, QWidget* parent = nullptr);
    ~CRealTimeOutputDlg() override;

    // Takes the save actions' messages from the language file's "DataWindow"
    // section; a missing key keeps the built-in text.
    void ApplyLanguage(LanguageFile& language);

    void SetClock(std::function<RowTime()> clock) { clock_ = std::move(clock); }
    // Where the recording form gets the open tablet's header; nullopt when no
    // tablet is open.
    using RecordingSourceFn = std::function<std::optional<TabletRecordingSource>()>;
    void SetRecordingSource(RecordingSourceFn source) { recordingSource_ = std::move(source); }
    // Where the window reads how many reports the link dropped on the way to
    // the views (its event queue's overflow); shown beside the list's own drops.
    void SetLinkDropCounter(std::function<std::uint64_t()> counter);
    // "Dropped reports: N": every report that reached neither the views nor the list.
    QString DroppedText() const;

    // Applies the column table to the list: rebuild sets every column afresh,
    // otherwise hidden columns get width 0 and the data column takes the rest.
    void LayoutColumns(bool rebuild);

    // Turns one report copy into a row (and a capture line).
    void OnRawReport(const std::uint8_t* data, std::int32_t length);
    // The frame timer: turns every report waiting in the batch into rows.
    void OnFrame();
    // Reports the hook dropped because the GUI thread fell behind.
    std::uint64_t DroppedReports() const { return poster_->Overflows(); }

    // Control handlers, callable directly as the controls call them.
    void OnClearList();
    void OnSaveToFile();
    void OnSaveSelected();
    void OnColumnCheck(int column);
    void OnListOutput();
    void OnFileOutput();
    void OnFormat(int format);

    const RawReportListModel& Model() const { return *model_; }
    QTableView* List() const { return list_; }
    bool IsCapturing() const { return capture_.IsCapturing(); }
    int FileFormat() const { return format_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Column {
        int width = 0; // pixels; <= 0 means "the rest of the list's width"
        bool shown = true;
    };

    // Rows for `count` reports stored back to back in `bytes`, one insert.
    void AddRows(const std::uint8_t* bytes, const std::int32_t* lengths, const std::int64_t* stamps, std::size_t count);
    void ScheduleFrame();
    void ShowDropped();
    ColumnShown ShownColumns() const;
    struct SaveMessages {
        QString saved;
        QString failed;
    };
    // Saves the given rows in the chosen form and says how that went.
    void SaveRows(const std::vector<int>& rows, const SaveMessages& texts);
    // Writes the given rows to `path`; true if the whole file was written.
    bool WriteRows(const std::string& path, const std::vector<int>& rows) const;
    // Starts the continuous capture in the recording form; says why when it cannot.
    CaptureSession::Result StartRecording(const std::string& path);
    // After a capture's write failed (and the session stopped): the controls
    // show it idle and the operator is told what the file holds.
    void ShowCaptureWriteError(CaptureSession::Result result);
    void StopCapture();
    void ShowMessage(const QString& text);
    // The capture file's location from the chooser, offering the default name.
    std::optional<std::string> ChooseLocation();

    RawReportListModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QLabel* droppedLabel_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    RealTimeSettingsPanel* settings_ = nullptr;
    std::array<Column, kColumnCount> columns_ {};

    bool listOutput_ = true;
    bool scrollPending_ = false;
    int format_ = kCaptureText;
    CaptureSession capture_;
    RecordingSourceFn recordingSource_;

    // The save actions' outcomes. Each action has its own built-in wording (one
    // English, one Chinese); a language file's "saved" and "save_failed" give
    // both actions one wording.
    SaveMessages saveToFileTexts_ { QStringLiteral("Saved successfully"),
        QStringLiteral("Error! Please make sure the path exists and has write permission.") };
    SaveMessages saveSelectedTexts_ { QStringLiteral("文件保存成功！"),
        QStringLiteral("打开文件失败！请检查路径是否存在或当前用户是否具有权限") };
    QString nothingSelectedText_ = QStringLiteral("未选中任何内容！");

    std::shared_ptr<UserDialogs> dialogs_;
    std::function<RowTime()> clock_;
    std::shared_ptr<RawReportPoster> poster_;
    RawReportBatch batch_; // the batch being turned into rows; its buffers go back to the reader
    QTimer frameTimer_;
    QTimer droppedTimer_; // refreshes the dropped count while shown
    std::function<std::uint64_t()> linkDrops_;
    QElapsedTimer sinceFrame_;
};

} // namespace tavik
