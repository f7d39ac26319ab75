#pragma once
// The QC station's window. It judges the unit on the tablet against a profile
// while the operator works it: the checklist ticks live, the banner turns FAIL
// as soon as an item fails and lists every failed item in large type, and the
// unit ends when every item is decided, its time limit runs out, or the operator
// finishes it. Each unit's one record is written through RecordKeeper on a
// worker thread (the window says whether it was saved, kept locally, or
// neither). A serial field holds the keyboard focus: a barcode scanner's serial
// names the unit. Station, operator and profile change only through "Station
// settings…", never while a unit is under test. The verdict stays on screen
// until the next unit starts. It reads the link's decoded events, every report's
// arrival, and plug changes through the feed.

#include "qcui/QcPanelDialogs.h"
#include "qcui/QcStationOptions.h"
#include "qcui/QcUnitFeed.h"
#include "qcui/RecordWriter.h"

#include "link/session/TabletLink.h"
#include "qc/UnitRun.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tavik {

class AccuracyTargets;
class MeasurementBars;

class QcPanel : public QDialog {
    Q_OBJECT

public:
    struct Options {
        std::shared_ptr<TabletLink> link; // required
        std::shared_ptr<QcUnitFeed> feed; // required
        QcStationOptions station;
        std::shared_ptr<QcPanelDialogs> dialogs = std::make_shared<QtQcPanelDialogs>();
        // Plays the verdict's sound (true: PASS); by default the system bell, once for a
        // pass and three times for a fail.
        std::function<void(bool pass)> sound;
    };

    // This session's units; a serial tested again is one unit, counted by its latest verdict.
    struct Tally {
        int units = 0;
        int tests = 0;
        int passed = 0; // units whose latest test passed
        int failed = 0;
        int incomplete = 0;
        int firstPass = 0; // units whose first test passed
    };

    explicit QcPanel(Options options, QWidget* parent = nullptr);
    // An undecided unit still on the tablet is recorded as incomplete; every
    // record handed to the worker is written (or kept locally) before it returns.
    ~QcPanel() override;

    // Checks units plugged in from now on (and the present one, if nothing
    // judged it yet) against the profile in `path`. False with a message.
    bool OpenProfileFile(const QString& path, QString& error);

    // Takes what the feed holds into the unit and the window; a timer does it
    // twenty times a second.
    void Drain();

    // The operator's actions (the buttons and the serial field).
    void FinishUnit();
    void FailUnit();
    void LearnProfile();
    void EditStationSettings();
    void SubmitSerial(const QString& text);
    void SetFullScreen(bool on);
    // Takes the last measuring step again.
    void RedoStep();

    // What the window shows.
    QString VerdictText() const;
    QString ReasonText() const;
    QString SerialText() const;
    QString SaveStatusText() const;
    QString SessionText() const;
    QString MessageText() const;
    QString StationText() const;
    // The measuring step the operator is asked to do; empty when there is none.
    QString StepText() const;
    const MeasurementBars& Bars() const { return *bars_; }
    const Tally& Session() const { return tally_; }
    std::vector<ItemResult> Items() const;
    // Records handed to the worker whose outcome has not come back yet.
    int RecordsInFlight() const { return inFlight_; }
    const std::optional<SaveOutcome>& LastSave() const { return lastSave_; }
    QString RecordsUrl() const { return recordsUrl_; }
    const QcStationOptions& Station() const { return station_; }
    // The unit on the tablet, or the last one while its verdict is shown; null before the first.
    const UnitRun* CurrentUnit() const { return run_.get(); }
    // Whether the unit shown is still on the tablet.
    bool UnitPlugged() const { return plugged_; }
    // The serial scanned for the next unit, if any.
    QString NextSerial() const { return nextSerial_; }
    // Units recorded in this window (the records handed to the worker), newest last.
    const std::vector<UnitRecord>& Recorded() const { return recorded_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StartUnit();
    void CloseUnit(UnitEnding ending, const QString& note = {});
    void OnSaved(const SaveOutcome& outcome);
    void Count(const UnitRecord& record);
    StationFields Fields() const;
    bool Testing() const;
    void ShowUnit();
    void ShowSession();
    void ShowMessage(const QString& text, bool problem = false);
    void SetBanner(const QString& text, const char* colour);
    void KeepSerialFocus();

    Options options_;
    QcStationOptions station_;
    QString recordsUrl_;
    std::optional<QcProfile> profile_;
    std::string profileHash_;
    QString profilePath_;
    std::unique_ptr<UnitRun> run_;
    std::uint64_t unitNumber_ = 0; // bumped by every new unit
    bool plugged_ = false;
    QString nextSerial_;
    std::uint64_t dropsAtStart_ = 0;
    std::uint64_t feedLost_ = 0;
    Tally tally_;
    // Per serial: the first and the latest verdict, for the session's yields.
    std::map<std::string, std::pair<std::string, std::string>> serials_;
    std::vector<UnitRecord> recorded_;
    int inFlight_ = 0;
    std::optional<SaveOutcome> lastSave_;
    int observerToken_ = 0;
    int reportToken_ = 0;
    std::unique_ptr<RecordWriter> writer_;

    QLabel* banner_ = nullptr;
    QLabel* reason_ = nullptr;
    QLabel* details_ = nullptr;
    QLineEdit* serialEdit_ = nullptr;
    QLabel* serial_ = nullptr;
    QLabel* unit_ = nullptr;
    QLabel* profileLabel_ = nullptr;
    QLabel* stationLabel_ = nullptr;
    QLabel* records_ = nullptr;
    QLabel* readerLabel_ = nullptr;
    QTableWidget* items_ = nullptr;
    QLabel* step_ = nullptr;
    MeasurementBars* bars_ = nullptr;
    AccuracyTargets* targets_ = nullptr; // a window of its own, over the pen display's screen
    QScrollArea* barsArea_ = nullptr;
    QPushButton* redoButton_ = nullptr;
    QLabel* saveStatus_ = nullptr;
    QLabel* session_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* finishButton_ = nullptr;
    QPushButton* failButton_ = nullptr;
    QPushButton* learnButton_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* fullScreenButton_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace tavik
