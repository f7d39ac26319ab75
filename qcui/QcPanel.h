#pragma once
// The QC station's window. It judges the unit on the tablet against a profile
// while the operator works it: the checklist ticks live, a large PASS or FAIL
// shows once every item is decided, and every unit's record is written through
// RecordKeeper on a worker thread (the window says whether it was saved, kept
// locally, or neither). A plug-in starts a new unit; an unplug of an undecided
// one records it as incomplete. The operator can end a unit (items still
// pending fail), fail it by hand with a note, and learn a profile from a golden
// unit. It reads the link's decoded events and their read stamps through the
// feed, which the main window also tells of plug changes.

#include "qcui/QcPanelDialogs.h"
#include "qcui/QcStationOptions.h"
#include "qcui/QcUnitFeed.h"
#include "qcui/QcUnitRun.h"
#include "qcui/RecordWriter.h"

#include "link/session/TabletLink.h"

#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tavik {

class QcPanel : public QDialog {
    Q_OBJECT

public:
    struct Options {
        std::shared_ptr<TabletLink> link; // required
        std::shared_ptr<QcUnitFeed> feed; // required
        QcStationOptions station;
        std::shared_ptr<QcPanelDialogs> dialogs = std::make_shared<QtQcPanelDialogs>();
    };

    struct Tally {
        int units = 0;
        int passed = 0;
        int failed = 0;
        int incomplete = 0;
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

    // The operator's actions (the buttons; the last three ask through the dialogs seam).
    void FinishUnit();
    void FailUnit();
    void LearnProfile();
    void OpenProfile();

    // What the window shows.
    QString VerdictText() const;
    QString SerialText() const;
    QString SaveStatusText() const;
    const Tally& Session() const { return tally_; }
    std::vector<ItemResult> Items() const;
    // Records handed to the worker whose outcome has not come back yet.
    int RecordsInFlight() const { return inFlight_; }
    const std::optional<SaveOutcome>& LastSave() const { return lastSave_; }
    QString RecordsUrl() const { return recordsUrl_; }
    // The unit on the tablet, null between an unplug and the next plug-in.
    const QcUnitRun* CurrentUnit() const { return run_.get(); }

private:
    void StartUnit();
    void CloseUnit(UnitEnding ending, const QString& note = {});
    void OnSaved(const SaveOutcome& outcome);
    StationFields Fields() const;
    void ShowUnit();
    void ShowSession();
    void ShowMessage(const QString& text, bool problem = false);
    void SetBanner(const QString& text, const char* colour);

    Options options_;
    QString recordsUrl_;
    std::optional<QcProfile> profile_;
    QString profilePath_;
    std::unique_ptr<QcUnitRun> run_;
    std::uint64_t dropsAtStart_ = 0;
    std::uint64_t feedLost_ = 0;
    Tally tally_;
    int inFlight_ = 0;
    std::optional<SaveOutcome> lastSave_;
    int observerToken_ = 0;
    std::unique_ptr<RecordWriter> writer_;

    QLabel* banner_ = nullptr;
    QLabel* reason_ = nullptr;
    QLabel* serial_ = nullptr;
    QLabel* unit_ = nullptr;
    QLabel* profileLabel_ = nullptr;
    QLineEdit* stationEdit_ = nullptr;
    QLineEdit* operatorEdit_ = nullptr;
    QLabel* records_ = nullptr;
    QTableWidget* items_ = nullptr;
    QLabel* saveStatus_ = nullptr;
    QLabel* session_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* finishButton_ = nullptr;
    QPushButton* failButton_ = nullptr;
    QPushButton* learnButton_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace tavik
