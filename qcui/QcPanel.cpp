/*
 * Runs the window of a test station, where one plugged-in unit at a time is judged and recorded.
 * Link observers put tablet events and reports into a shared feed; Drain empties it on a timer and
 * passes the entries to the current UnitRun. When the test ends, CloseUnit makes the record,
 * counts it and submits it to the writer, whose outcome comes back through OnSaved. ShowUnit
 * rebuilds the unit's display from run_, profile_, plugged_ and nextSerial_, so it has to be
 * called after these change.
 */
#include "qcui/QcPanel.h"

#include "qcui/AccuracyTargets.h"
#include "qcui/MeasurementBars.h"

#include "link/core/StampedEvent.h"
#include "qc/ProfileFile.h"
#include "qc/ProfileHash.h"
#include "qc/RecordsUrl.h"
#include "qc/SqlConnection.h"
#include "ui/ThreadHandOff.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSysInfo>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <regex>

namespace tavik {

namespace {

// Milliseconds between two drains. Events carry their own time stamps into the run, so this delays
// the display and the noticing of an ending, not the timing of the events.
constexpr int kDrainMs = 50;

const char* const kPassColour = "#1b7f2a";
const char* const kFailColour = "#c62828";
const char* const kIncompleteColour = "#e65100";
const char* const kTestingColour = "#37474f";
const char* const kIdleColour = "#9e9e9e";

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// NotReached shares the red of Fail, while Incomplete has its own orange. Pending falls out of the
// switch to white.
QColor StatusColour(ItemStatus status)
{
    switch (status) {
    case ItemStatus::Pass:
        return QColor(0xc8, 0xe6, 0xc9);
    case ItemStatus::Fail:
    case ItemStatus::NotReached:
        return QColor(0xff, 0xcd, 0xd2);
    case ItemStatus::Incomplete:
        return QColor(0xff, 0xe0, 0xb2);
    case ItemStatus::Pending:
        break;
    }
    return QColor(0xff, 0xff, 0xff);
}

// 7 of 8 gives "87.5 %"; before the first unit there is nothing to divide by, so a dash is shown.
QString Percent(int part, int whole)
{
    return whole > 0 ? QString::number(100.0 * part / whole, 'f', 1) + QStringLiteral(" %") : QStringLiteral("-");
}

// Every failed item by name, large; what was measured, smaller beneath.
std::pair<QString, QString> FailureText(const std::vector<ItemResult>& items)
{
    QStringList names;
    QStringList details;
    for (const ItemResult& i : items) {
        if (!ItemFailed(i.status) && i.status != ItemStatus::Incomplete)
            continue;
        // A plain failure needs only the item's name in the large line; other states are added in
        // brackets so that they are not read as a measured fault.
        const QString name = i.status == ItemStatus::Fail
            ? Q(i.item)
            : QStringLiteral("%1 (%2)").arg(Q(i.item), Q(std::string(ItemStatusName(i.status))));
        names << name;
        details << QStringLiteral("%1: %2").arg(Q(i.item), Q(i.measured));
    }
    // Both texts are empty when nothing failed. ShowUnit relies on that to fall back to the
    // record's note.
    return { names.join(QStringLiteral("  ·  ")), details.join(QLatin1Char('\n')) };
}

void Bell(bool pass)
{
    // Distinct by rhythm: one ring for a pass, three for a fail.
    QApplication::beep();
    if (!pass) {
        // The timers return at once, so the rings at 0, 250 and 500 ms do not hold up the window.
        QTimer::singleShot(250, [] { QApplication::beep(); });
        QTimer::singleShot(500, [] { QApplication::beep(); });
    }
}

QFont Sized(QFont font, int points, bool bold = true)
{
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

} // namespace

// Order matters here: the widgets are built first, because opening the profile and the first drain
// both end in ShowUnit, which touches nearly all of them. The writer comes next, and the feed is
// connected only when a record could be submitted.
QcPanel::QcPanel(Options options, QWidget* parent)
    : QDialog(parent)
    , options_(std::move(options))
    , station_(options_.station)
{
    setWindowTitle(QStringLiteral("QC station"));
    // Dialogs and sound can be passed in by the caller; the real ones are filled in only where
    // none was given, so later code calls both without a check.
    if (!options_.dialogs)
        options_.dialogs = std::make_shared<QtQcPanelDialogs>();
    if (!options_.sound)
        options_.sound = Bell;
    // Records need some station name, so the computer's name stands in for an empty setting.
    if (station_.station.isEmpty())
        station_.station = QSysInfo::machineHostName();
    recordsUrl_ = station_.recordsUrl.isEmpty() ? Q(DefaultRecordsUrl()) : station_.recordsUrl;

    auto* layout = new QVBoxLayout(this);
    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("verdict"));
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setMinimumHeight(130);
    banner_->setFont(Sized(banner_->font(), 56));
    layout->addWidget(banner_);

    // The failed items, readable from two metres; what was measured beneath.
    reason_ = new QLabel(this);
    reason_->setObjectName(QStringLiteral("reason"));
    reason_->setAlignment(Qt::AlignCenter);
    reason_->setWordWrap(true);
    reason_->setFont(Sized(reason_->font(), 28));
    layout->addWidget(reason_);
    details_ = new QLabel(this);
    details_->setObjectName(QStringLiteral("details"));
    details_->setAlignment(Qt::AlignCenter);
    details_->setWordWrap(true);
    details_->setFont(Sized(details_->font(), details_->font().pointSize() + 3, false));
    // The reasons are never cut short: the item table gives up room first.
    for (QLabel* l : { banner_, reason_, details_ })
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(details_);

    // The measuring step in large type, for an operator whose hands are on the fixtures.
    step_ = new QLabel(this);
    step_->setObjectName(QStringLiteral("step"));
    step_->setAlignment(Qt::AlignCenter);
    step_->setWordWrap(true);
    step_->setFont(Sized(step_->font(), 20));
    // The height is reserved for two lines, so a change from a short instruction to a long one
    // does not move what lies below.
    step_->setMinimumHeight(QFontMetrics(step_->font()).lineSpacing() * 2 + 16); // two lines never cut
    step_->setStyleSheet(QStringLiteral("QLabel { background: #e3f2fd; color: #0d47a1; padding: 6px; }"));
    step_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    step_->hide();
    layout->addWidget(step_);

    auto* form = new QFormLayout;
    const QFont strong = Sized(font(), font().pointSize() + 4);
    serialEdit_ = new QLineEdit(this);
    serialEdit_->setObjectName(QStringLiteral("serialInput"));
    serialEdit_->setFont(strong);
    serialEdit_->setPlaceholderText(QStringLiteral("Scan or type the unit's serial, then Enter"));
    connect(serialEdit_, &QLineEdit::returnPressed, this, [this] { SubmitSerial(serialEdit_->text()); });
    form->addRow(QStringLiteral("Scan serial:"), serialEdit_);
    serial_ = new QLabel(this);
    serial_->setObjectName(QStringLiteral("serial"));
    serial_->setFont(strong);
    serial_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Serial:"), serial_);
    unit_ = new QLabel(this);
    unit_->setObjectName(QStringLiteral("unit"));
    form->addRow(QStringLiteral("Unit:"), unit_);
    profileLabel_ = new QLabel(this);
    profileLabel_->setObjectName(QStringLiteral("profile"));
    profileLabel_->setWordWrap(true);
    form->addRow(QStringLiteral("Profile:"), profileLabel_);
    stationLabel_ = new QLabel(this);
    stationLabel_->setObjectName(QStringLiteral("station"));
    form->addRow(QStringLiteral("Station:"), stationLabel_);
    // The label gets the redacted address, and OnSaved takes its wording from this label, so its
    // messages show the redacted form as well.
    records_ = new QLabel(Q(RedactUrl(recordsUrl_.toStdString())), this);
    records_->setObjectName(QStringLiteral("records"));
    records_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Records:"), records_);
    readerLabel_ = new QLabel(this);
    readerLabel_->setObjectName(QStringLiteral("reader"));
    form->addRow(QStringLiteral("Reader:"), readerLabel_);
    layout->addLayout(form);

    items_ = new QTableWidget(0, 4, this);
    items_->setObjectName(QStringLiteral("items"));
    items_->setHorizontalHeaderLabels(
        { QStringLiteral("Item"), QStringLiteral("Result"), QStringLiteral("Measured"), QStringLiteral("Expected") });
    items_->verticalHeader()->hide();
    items_->verticalHeader()->setDefaultSectionSize(items_->fontMetrics().height() + 8);
    items_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    items_->setSelectionMode(QAbstractItemView::NoSelection);
    items_->setFocusPolicy(Qt::NoFocus);
    items_->setWordWrap(false);
    items_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    items_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    items_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    items_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(items_, 1);
    // Every figure against its limits; scrolled when there are more than the window has room for.
    bars_ = new MeasurementBars;
    barsArea_ = new QScrollArea(this);
    // The bars were made without a parent; setWidget makes the scroll area their owner.
    barsArea_->setWidget(bars_);
    // Lets the bars follow the width of the window while their size hint still decides when
    // scrolling is needed.
    barsArea_->setWidgetResizable(true);
    barsArea_->setFrameShape(QFrame::NoFrame);
    barsArea_->setFocusPolicy(Qt::NoFocus);
    barsArea_->hide();
    layout->addWidget(barsArea_, 1);

    saveStatus_ = new QLabel(this);
    saveStatus_->setObjectName(QStringLiteral("saveStatus"));
    saveStatus_->setWordWrap(true);
    layout->addWidget(saveStatus_);
    session_ = new QLabel(this);
    session_->setObjectName(QStringLiteral("session"));
    layout->addWidget(session_);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    layout->addWidget(message_);

    auto* buttons = new QHBoxLayout;
    finishButton_ = new QPushButton(QStringLiteral("Finish unit"), this);
    finishButton_->setObjectName(QStringLiteral("finishUnit"));
    finishButton_->setToolTip(QStringLiteral("End this unit's test now: items still open are not reached"));
    failButton_ = new QPushButton(QStringLiteral("Fail unit…"), this);
    failButton_->setObjectName(QStringLiteral("failUnit"));
    learnButton_ = new QPushButton(QStringLiteral("Learn profile from this unit…"), this);
    learnButton_->setObjectName(QStringLiteral("learnProfile"));
    settingsButton_ = new QPushButton(QStringLiteral("Station settings…"), this);
    settingsButton_->setObjectName(QStringLiteral("stationSettings"));
    redoButton_ = new QPushButton(QStringLiteral("Redo step"), this);
    redoButton_->setObjectName(QStringLiteral("redoStep"));
    redoButton_->setToolTip(QStringLiteral("Take the last measuring step again"));
    fullScreenButton_ = new QPushButton(QStringLiteral("Full screen (F11)"), this);
    fullScreenButton_->setObjectName(QStringLiteral("fullScreen"));
    fullScreenButton_->setCheckable(true);
    // Buttons never take the keyboard: whatever a scanner types lands in the serial field.
    for (QPushButton* b :
        { finishButton_, failButton_, redoButton_, learnButton_, settingsButton_, fullScreenButton_ }) {
        // In a QDialog a push button is an auto-default by itself, and the Enter that ends a scan
        // could then press it.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(finishButton_, &QPushButton::clicked, this, &QcPanel::FinishUnit);
    connect(failButton_, &QPushButton::clicked, this, &QcPanel::FailUnit);
    connect(redoButton_, &QPushButton::clicked, this, &QcPanel::RedoStep);
    connect(learnButton_, &QPushButton::clicked, this, &QcPanel::LearnProfile);
    connect(settingsButton_, &QPushButton::clicked, this, &QcPanel::EditStationSettings);
    // Both a click and setChecked arrive through toggled, so the button's state and the window's
    // mode change together.
    connect(fullScreenButton_, &QPushButton::toggled, this, &QcPanel::SetFullScreen);
    resize(900, 760);

    const std::string url = recordsUrl_.toStdString();
    std::string urlError;
    // A bad address does not stop the station: the writer is created anyway and the problem is
    // reported once the window can show it.
    const bool urlOk = CheckRecordsUrl(url, urlError);
    // The callback only posts the outcome on to the panel, because OnSaved writes to labels and Qt
    // allows widgets to be used on the GUI thread alone.
    writer_ = std::make_unique<RecordWriter>(
        url, DefaultPendingPath(url), [this](const UnitRecord&, const SaveOutcome& outcome) {
            PostCall(this, [this, outcome] { OnSaved(outcome); });
        });

    if (!urlOk)
        ShowMessage(
            QStringLiteral("Records: %1; records are kept locally until it is set right.").arg(Q(urlError)), true);
    if (!station_.profilePath.isEmpty()) {
        QString error;
        if (!OpenProfileFile(station_.profilePath, error))
            ShowMessage(error, true);
    }

    // The observers hold their own shared pointer to the feed and never touch the panel, so a call
    // in progress depends on the feed's life and not on the window's.
    std::shared_ptr<QcUnitFeed> feed = options_.feed;
    feed->SetEnabled(true);
    // The tokens are kept because the destructor must remove exactly these two observers from a
    // link that can outlive the panel.
    observerToken_ = options_.link->StampedObservers().Add([feed](const StampedEvent& e) { feed->Event(e); });
    reportToken_ = options_.link->ReportObservers().Add([feed](const ReportArrival& r) { feed->Report(r); });
    // A tablet already open is the first unit.
    if (options_.link->IsTabletOpen()) {
        // The plug-in of a tablet that is already open happened before the observers were added,
        // so the same two entries are put into the feed by hand.
        feed->Plugged();
        feed->Identified(
            MakeUnitIdentity(MakeTabletInfo(options_.link->Identity()), options_.link->OpenPenInterface().get()));
    }

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &QcPanel::Drain);
    timer_->start(kDrainMs);
    // Takes the entries made above now instead of at the first tick. ShowUnit follows separately,
    // since Drain draws nothing when the feed was empty.
    Drain();
    ShowUnit();
    ShowSession();
    // Checking the button is enough: its toggled signal calls SetFullScreen.
    if (station_.fullScreen)
        fullScreenButton_->setChecked(true);
    KeepSerialFocus();
}

// Tears down in the opposite direction of the data: first the sources, then the feed, then the
// open test, and the writer last so that it can still take that record.
QcPanel::~QcPanel()
{
    options_.link->ReportObservers().Remove(reportToken_);
    options_.link->StampedObservers().Remove(observerToken_);
    options_.feed->SetEnabled(false);
    // A test cut short by closing the window still leaves a record if the unit was seen at all. It
    // goes directly to the writer, because CloseUnit would also count it and redraw a window that
    // is going away.
    if (Testing() && (run_->HasEvents() || run_->HasIdentity())) {
        if (auto record = run_->Close(UnitEnding::Unplugged, Fields(), "incomplete: the station closed first"))
            writer_->Submit(*record);
    }
    // Ended by hand while the other members still exist, since the writer's callback refers to
    // this panel.
    writer_.reset();
}

// Loads a profile and makes it the current one. On failure it returns false with the reason in
// error, and the profile in use stays as it was because loading goes into a local copy.
bool QcPanel::OpenProfileFile(const QString& path, QString& error)
{
    QcProfile profile;
    std::string why;
    if (!tavik::LoadProfile(path.toStdString(), profile, why)) {
        error = Q(why);
        return false;
    }
    // An unnamed profile takes its file's name, so "pad.v2.json" becomes "pad.v2". This comes
    // before the hash, so that the hash is taken from the profile exactly as the runs receive it.
    if (profile.name.empty())
        profile.name = QFileInfo(path).completeBaseName().toStdString();
    profileHash_ = ProfileHash(profile);
    profile_ = std::move(profile);
    profilePath_ = path;
    station_.profilePath = path;
    // A unit nothing judged yet starts over under the profile.
    if (run_ && !run_->Judged() && !run_->Closed() && plugged_) {
        // StartUnit replaces run_, so what is known of the unit is copied out beforehand. Events
        // already fed to the old run are not carried over.
        const std::optional<UnitIdentity> identity = run_->Identity();
        const std::string serial = run_->ScannedSerial();
        StartUnit();
        run_->SetSerial(serial);
        if (identity)
            run_->SetIdentity(*identity);
    }
    ShowUnit();
    return true;
}

// Read when a record is made, not when the unit is plugged in; surrounding blanks are dropped here
// and stay in the settings.
StationFields QcPanel::Fields() const
{
    return { station_.station.trimmed().toStdString(), station_.operatorName.trimmed().toStdString() };
}

// True only between plug-in and verdict, and only with something to judge against. The plugged_
// part matters because run_ outlives the unit on screen, and the Closed part because a unit may
// stay plugged in after its verdict.
bool QcPanel::Testing() const
{
    return run_ && plugged_ && run_->Judged() && !run_->Closed();
}

// Replaces any earlier run without recording it, so a caller that still has an open test must
// close it first.
void QcPanel::StartUnit()
{
    run_ = std::make_unique<UnitRun>(profile_, profileHash_, IsoTimeNowUtc(), SteadyMicros());
    // The pen is mapped onto the primary screen: the accuracy targets are placed on it.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->physicalSize().isValid())
        run_->SetScreen(screen->physicalSize().width(), screen->physicalSize().height());
    // FailUnit remembers this number while its question is open, to notice that another unit has
    // taken the place of the one it asked about.
    ++unitNumber_;
    plugged_ = true;
    // A serial scanned ahead is used up by the first unit plugged in, so it cannot name a second
    // one by accident.
    if (!nextSerial_.isEmpty()) {
        run_->SetSerial(nextSerial_.toStdString());
        nextSerial_.clear();
    }
    // The queue's count is a running total, so each unit needs its starting point: with 12 at the
    // start and 15 now, 3 drops belong to this unit.
    dropsAtStart_ = options_.link->Queue().DroppedCount();
    feedLost_ = 0;
}

// Entries are handled in the order they were taken, so one batch can end a unit and start the
// next. The ending by time is looked at afterwards, once the run has seen all that had arrived.
void QcPanel::Drain()
{
    const std::vector<QcFeedEntry> entries = options_.feed->Take();
    feedLost_ += options_.feed->TakeLost();
    bool changed = !entries.empty();
    for (const QcFeedEntry& e : entries) {
        switch (e.kind) {
        case QcFeedEntry::Kind::Plugged:
            // A unit replugged before anything was seen of it was not tested.
            if (Testing() && run_->HasEvents())
                CloseUnit(UnitEnding::Unplugged);
            StartUnit();
            break;
        case QcFeedEntry::Kind::Identified:
            // Entries that come with no unit plugged in are dropped, here and in the two cases
            // below.
            if (run_ && plugged_)
                run_->SetIdentity(e.identity);
            break;
        case QcFeedEntry::Kind::Event:
            if (run_ && plugged_)
                run_->Feed(e.event.event, e.event.stampUs);
            break;
        case QcFeedEntry::Kind::Report:
            if (run_ && plugged_)
                run_->FeedReport(e.report);
            break;
        case QcFeedEntry::Kind::Unplugged:
            // Testing() needs plugged_, so the flag is cleared only after the unit has been
            // closed. Unlike a replug, a removal also gives a record to a unit that was identified
            // but sent no events.
            if (Testing() && (run_->HasEvents() || run_->HasIdentity()))
                CloseUnit(UnitEnding::Unplugged);
            // The unit's verdict stays on screen until the next one is plugged in.
            if (run_ && !run_->Closed())
                run_.reset();
            plugged_ = false;
            break;
        }
    }
    if (Testing()) {
        // Events this window could not take in time count as lost reports.
        run_->SetDrops(options_.link->Queue().DroppedCount() - dropsAtStart_ + feedLost_);
        // The end of the test is found by polling: the run is asked at each drain whether an
        // ending is due at the current steady time.
        if (const auto ending = run_->DueEnding(SteadyMicros())) {
            CloseUnit(*ending);
            changed = false; // shown by CloseUnit
        } else {
            changed = true; // the countdown
        }
    }
    if (changed)
        ShowUnit();
}

// The way in which a test started here normally ends: the run gives a record once, and counting,
// saving, sound and display follow from it. An empty result means there is nothing to record, and
// none of those steps happen.
void QcPanel::CloseUnit(UnitEnding ending, const QString& note)
{
    const std::optional<UnitRecord> record = run_->Close(ending, Fields(), note.toStdString());
    if (!record)
        return;
    Count(*record);
    recorded_.push_back(*record);
    // Raised before Submit so that the outcome, which lowers it again in OnSaved, cannot arrive
    // first.
    ++inFlight_;
    writer_->Submit(*record);
    saveStatus_->setText(QStringLiteral("Record: saving…"));
    saveStatus_->setStyleSheet(QString());
    // An incomplete test is silent, because the two ring patterns mean only pass and fail.
    if (station_.sound && record->verdict != "incomplete")
        options_.sound(record->verdict == "pass");
    ShowUnit();
    ShowSession();
    // Brings the keyboard back to the serial field, so the next unit can be scanned without
    // touching the mouse.
    KeepSerialFocus();
}

void QcPanel::Count(const UnitRecord& record)
{
    ++tally_.tests;
    // A unit without a serial cannot be told from the next: each is a unit of its own.
    const std::string key = record.serial.empty() ? "\x01" + record.uid : record.serial;
    // Each entry keeps the first verdict and the latest. try_emplace leaves an existing entry
    // alone, so the first verdict is never replaced by a retest.
    auto [it, first] = serials_.try_emplace(key, record.verdict, record.verdict);
    if (!first)
        it->second.second = record.verdict;
    // Everything except the number of tests is counted again from the map, so a unit that fails
    // and then passes moves from one column to the other. That serial alone gives 2 tests, 1 unit,
    // 0 first passes and 1 passed.
    tally_ = Tally { 0, tally_.tests, 0, 0, 0, 0 };
    for (const auto& [serial, verdicts] : serials_) {
        ++tally_.units;
        tally_.firstPass += verdicts.first == "pass";
        tally_.passed += verdicts.second == "pass";
        tally_.failed += verdicts.second == "fail";
        tally_.incomplete += verdicts.second == "incomplete";
    }
}

// Takes two kinds of outcome: the answer to a record just submitted, and the writer's later
// attempts at records that had to wait. Only the first kind replaces lastSave_ and lowers
// inFlight_.
void QcPanel::OnSaved(const SaveOutcome& outcome)
{
    const QString where = records_->text();
    if (outcome.retry) {
        // The writer's own retry of records that waited: say what it sent, keep what is shown
        // about the last unit's record otherwise.
        if (outcome.sent > 0)
            ShowMessage(
                QStringLiteral("%1 queued records sent to %2%3.")
                    .arg(outcome.sent)
                    .arg(where)
                    .arg(outcome.pending > 0 ? QStringLiteral("; %1 still wait").arg(outcome.pending) : QString()));
        // The line about the last record is corrected only if it said "not saved" and this retry
        // succeeded; a retry that failed leaves it standing.
        if (lastSave_ && !lastSave_->saved && outcome.saved) {
            lastSave_->saved = true;
            lastSave_->pending = 0;
            saveStatus_->setText(
                QStringLiteral("Record: saved to %1 (sent when the database answered again)").arg(where));
            saveStatus_->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromUtf8(kPassColour)));
        }
        return;
    }
    // Retries have returned above, so this matches the single increment in CloseUnit.
    --inFlight_;
    lastSave_ = outcome;
    if (outcome.saved) {
        saveStatus_->setText(QStringLiteral("Record: saved to %1 (attempt %2)").arg(where).arg(outcome.attempt));
        saveStatus_->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromUtf8(kPassColour)));
        // A limit of 3 warns from the fourth attempt on, and 0 means no limit. It is a message
        // only: the record is saved and the verdict stands.
        if (profile_ && profile_->maxAttempts > 0 && outcome.attempt > profile_->maxAttempts)
            ShowMessage(QStringLiteral("This serial has now been tested %1 times; the profile allows %2. Send it to "
                                       "repair instead of testing it again.")
                            .arg(outcome.attempt)
                            .arg(profile_->maxAttempts),
                true);
    } else if (outcome.kept) {
        // Kept apart from a plain failure: the record exists on this computer and is waiting, so
        // the line is orange with the number still queued, while the lost one below is red.
        saveStatus_->setText(QStringLiteral("Record: kept locally, NOT saved to %1 yet (%2 waiting): %3")
                                 .arg(where)
                                 .arg(outcome.pending)
                                 .arg(Q(outcome.message)));
        saveStatus_->setStyleSheet(
            QStringLiteral("color: %1; font-weight: bold;").arg(QString::fromUtf8(kIncompleteColour)));
    } else {
        saveStatus_->setText(QStringLiteral("Record: NOT saved and NOT kept: %1").arg(Q(outcome.message)));
        saveStatus_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(QString::fromUtf8(kFailColour)));
    }
}

void QcPanel::FinishUnit()
{
    if (!Testing()) {
        ShowMessage(QStringLiteral("No unit under test to finish."));
        return;
    }
    // Goes the same way as an ending by time, with the items judged as far as the unit got.
    CloseUnit(UnitEnding::Finished);
}

void QcPanel::RedoStep()
{
    // Procedure() is null when the run has no measuring steps, so this test must come before the
    // run is asked to step back.
    if (!Testing() || !run_->Procedure()) {
        ShowMessage(QStringLiteral("No measuring step to redo."));
        return;
    }
    run_->RedoStep();
    ShowUnit();
}

QString QcPanel::StepText() const
{
    // isHidden looks at the label's own state, so the answer is right even while the whole window
    // is not on screen.
    return step_->isHidden() ? QString() : step_->text();
}

void QcPanel::FailUnit()
{
    // Does not ask for Testing(), so an open unit without a profile passes this check too; the
    // button itself is enabled only during a test.
    if (!run_ || run_->Closed() || !plugged_) {
        ShowMessage(QStringLiteral("No undecided unit to fail."));
        return;
    }
    // The question leaves the drain timer running, so the number is noted before it opens.
    const std::uint64_t asked = unitNumber_;
    const std::optional<QString> note = options_.dialogs->FailNote(this);
    KeepSerialFocus();
    if (!note)
        return;
    // The unit may have been decided, or replaced, while the question was open: a unit
    // gets one record, so a late fail is refused rather than recorded a second time.
    if (asked != unitNumber_ || !run_ || run_->Closed()) {
        // The actual verdict is named only if it is still the same unit; after a replacement, run_
        // describes a different one and the message just says "recorded".
        const QString verdict = run_ && asked == unitNumber_ && run_->Record() ? Q(run_->Record()->verdict).toUpper()
                                                                               : QStringLiteral("recorded");
        ShowMessage(QStringLiteral("The unit was already %1 before the fail was confirmed, and a unit gets one "
                                   "record: the fail was NOT recorded. To fail it, test it again.")
                        .arg(verdict),
            true);
        return;
    }
    // An empty note is still a confirmed fail, unlike a cancelled question, and gets a standard
    // text so that the record states why.
    const QString text = note->trimmed();
    CloseUnit(UnitEnding::FailedByHand, text.isEmpty() ? QStringLiteral("failed by hand") : text);
}

// Writes a profile made from what the current run has seen. The run may already be closed or its
// unit unplugged, since run_ is kept until the next plug-in.
void QcPanel::LearnProfile()
{
    if (!run_ || !run_->HasEvents()) {
        ShowMessage(QStringLiteral("Plug in the golden unit and work it fully before learning from it."));
        return;
    }
    // A unit with faults would teach those faults as the expected state, so they are listed and
    // the operator has to agree.
    const std::vector<std::string> problems = run_->LearnProblems();
    if (!problems.empty()) {
        QStringList list;
        for (const std::string& p : problems)
            list << Q(p);
        if (!options_.dialogs->LearnDespite(this, list)) {
            ShowMessage(QStringLiteral("Not learned: this unit did not pass."));
            KeepSerialFocus();
            return;
        }
    }
    // Suggests the folder of the profile in use, or the data folder if there is none.
    QString dir = profilePath_.isEmpty() ? Q(TavikDataDir()) : QFileInfo(profilePath_).absolutePath();
    QString base = run_->Identity() ? Q(run_->Identity()->productName).trimmed() : QString();
    // Runs of other characters become one dash, so the product name "Pen Pad (M)" suggests
    // "Pen-Pad-M-.json".
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("-"));
    if (base.isEmpty())
        base = QStringLiteral("profile");
    const std::optional<QString> path
        = options_.dialogs->ProfileToSave(this, QDir(dir).filePath(base + QStringLiteral(".json")));
    KeepSerialFocus();
    if (!path)
        return;
    // The profile is named after the file the operator chose, not after the product.
    const QcProfile learned = run_->Learn(QFileInfo(*path).completeBaseName().toStdString());
    {
        // The stream has a block of its own so that the file is closed before OpenProfileFile
        // reads it back.
        std::ofstream out(path->toStdString(), std::ios::binary | std::ios::trunc);
        out << ProfileToJson(learned);
        // Output is buffered, so an error such as a full disk may show in the stream only after
        // the flush.
        out.flush();
        if (!out) {
            ShowMessage(QStringLiteral("Cannot write the profile to %1").arg(*path), true);
            return;
        }
    }
    // A station already checking against a profile keeps it: switching is a station setting.
    if (profile_) {
        ShowMessage(QStringLiteral("Profile written to %1. The station still checks against %2; choose the new "
                                   "one in Station settings… to use it.")
                        .arg(*path, Q(profile_->name)));
        return;
    }
    QString error;
    // Reading the file back goes through the same checks as any other profile and sets the path
    // and hash on the way.
    if (OpenProfileFile(*path, error))
        ShowMessage(
            QStringLiteral("Profile written to %1; units plugged in from now on are checked against it.").arg(*path));
    else
        ShowMessage(error, true);
}

// Tests for a unit twice, since one can be plugged in while the dialog is open and its record must
// not mix old and new settings.
void QcPanel::EditStationSettings()
{
    if (Testing()) {
        ShowMessage(QStringLiteral("Station settings are locked while a unit is under test."), true);
        return;
    }
    const std::optional<QcStationOptions> changed = options_.dialogs->StationSettings(this, station_);
    KeepSerialFocus();
    if (!changed)
        return;
    if (Testing()) {
        ShowMessage(QStringLiteral("A unit was plugged in meanwhile: the settings were NOT changed."), true);
        return;
    }
    // The profile comes first because it is the one setting that can fail; if it does, the others
    // stay unchanged as well.
    if (changed->profilePath != profilePath_ && !changed->profilePath.isEmpty()) {
        QString error;
        if (!OpenProfileFile(changed->profilePath, error)) {
            ShowMessage(error, true);
            return;
        }
    }
    station_.station = changed->station.isEmpty() ? QSysInfo::machineHostName() : changed->station;
    station_.operatorName = changed->operatorName;
    station_.sound = changed->sound;
    ShowMessage(QStringLiteral("Station settings changed."));
    ShowUnit();
}

// Accepts a serial from the field or from the caller. It goes either to the unit under test or to
// the next one, never to both.
void QcPanel::SubmitSerial(const QString& text)
{
    const QString serial = text.trimmed();
    // Cleared even when the serial is refused below, so a new scan does not get appended to the
    // old text.
    serialEdit_->clear();
    if (serial.isEmpty())
        return;
    // regex_match needs the whole serial to fit: the pattern [A-Z]{2}[0-9]{4} takes "AB1234" but
    // not "XAB1234".
    if (profile_ && !profile_->serialPattern.empty()
        && !std::regex_match(serial.toStdString(), std::regex(profile_->serialPattern))) {
        ShowMessage(QStringLiteral("Serial \"%1\" does not match the profile's pattern %2: scan it again.")
                        .arg(serial, Q(profile_->serialPattern)),
            true);
        return;
    }
    // The unit under test takes the serial if it has none yet; otherwise the next unit does.
    if (Testing() && run_->ScannedSerial().empty()) {
        run_->SetSerial(serial.toStdString());
        ShowMessage(QStringLiteral("Serial %1 names this unit.").arg(serial));
    } else {
        // Just one serial waits at a time; a second scan before the plug-in replaces the first.
        nextSerial_ = serial;
        ShowMessage(QStringLiteral("Serial %1 names the next unit plugged in.").arg(serial));
    }
    ShowUnit();
}

void QcPanel::SetFullScreen(bool on)
{
    station_.fullScreen = on;
    if (on)
        showFullScreen();
    else
        showNormal();
    // After F11 the button is still in its old state, and setting it calls this function again
    // through toggled. That inner call finds the button already right and goes no deeper.
    if (fullScreenButton_->isChecked() != on)
        fullScreenButton_->setChecked(on);
    KeepSerialFocus();
}

void QcPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F11) {
        SetFullScreen(!station_.fullScreen);
        return;
    }
    // Enter and Escape must not close the station.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // An Enter typed in the serial field is passed on to the dialog after returnPressed, so an
        // ordinary scan comes through here too.
        KeepSerialFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QcPanel::KeepSerialFocus()
{
    // Called after dialogs and mode changes, because a scanner acts as a keyboard and types into
    // whatever has the focus.
    serialEdit_->setFocus(Qt::OtherFocusReason);
}

void QcPanel::ShowMessage(const QString& text, bool problem)
{
    message_->setText(text);
    // An ordinary message sets an empty style, which removes the red left by an earlier problem.
    message_->setStyleSheet(
        problem ? QStringLiteral("color: %1; font-weight: bold;").arg(QString::fromUtf8(kFailColour)) : QString());
}

void QcPanel::SetBanner(const QString& text, const char* colour)
{
    banner_->setText(text);
    banner_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: white; border-radius: 8px; }").arg(QString::fromUtf8(colour)));
}

// Without a run the list is empty, which also empties the item table.
std::vector<ItemResult> QcPanel::Items() const
{
    return run_ ? run_->Results() : std::vector<ItemResult> {};
}

QString QcPanel::VerdictText() const
{
    // Reads the label back, so this is what was last displayed; during a test it includes the item
    // count and the seconds left.
    return banner_->text();
}

QString QcPanel::ReasonText() const
{
    return reason_->text();
}

QString QcPanel::SerialText() const
{
    return serial_->text();
}

QString QcPanel::SaveStatusText() const
{
    return saveStatus_->text();
}

QString QcPanel::SessionText() const
{
    return session_->text();
}

QString QcPanel::MessageText() const
{
    return message_->text();
}

QString QcPanel::StationText() const
{
    return stationLabel_->text();
}

// Builds the display anew from the current state instead of following single changes, so it may be
// called at any time once the widgets exist. The banner goes through four cases in order: no unit,
// a recorded unit, a unit with no profile, and a unit under test.
void QcPanel::ShowUnit()
{
    profileLabel_->setText(profile_
            ? QStringLiteral("%1 (%2)").arg(Q(profile_->name), profilePath_)
            : QStringLiteral("none: choose one in Station settings…, or learn one from a golden unit"));
    stationLabel_->setText(
        QStringLiteral("%1    operator: %2")
            .arg(station_.station, station_.operatorName.isEmpty() ? QStringLiteral("-") : station_.operatorName));
    const std::vector<ItemResult> items = Items();
    const auto [failedNames, failedDetails] = FailureText(items);
    const QString next = nextSerial_.isEmpty() ? QString() : QStringLiteral("Next unit: %1").arg(nextSerial_);
    // Cleared first because several of the cases below never set it, and the text of the last unit
    // would stay.
    details_->clear();
    if (!run_) {
        SetBanner(QStringLiteral("NO UNIT"), kIdleColour);
        reason_->setText(next.isEmpty() ? QStringLiteral("Scan the serial and plug in the next unit.") : next);
    } else if (const auto& record = run_->Record()) {
        if (record->verdict == "pass") {
            SetBanner(QStringLiteral("PASS"), kPassColour);
            reason_->setText(next);
        } else if (record->verdict == "fail") {
            SetBanner(QStringLiteral("FAIL"), kFailColour);
            // A unit failed by hand may have no failed item, so its note takes the large line
            // instead.
            reason_->setText(failedNames.isEmpty() ? Q(record->note) : failedNames);
            details_->setText(failedNames.isEmpty() ? QString() : failedDetails);
        } else {
            SetBanner(QStringLiteral("INCOMPLETE"), kIncompleteColour);
            reason_->setText(failedNames.isEmpty() ? QStringLiteral("Test it again: %1").arg(Q(record->note))
                                                   : QStringLiteral("Test it again: %1").arg(failedNames));
            details_->setText(failedDetails);
        }
        // The verdict stays readable after removal; the request for the next unit is added below
        // it, on a new line if there are details.
        if (!plugged_)
            details_->setText(details_->text() + (details_->text().isEmpty() ? QString() : QStringLiteral("\n"))
                + QStringLiteral("Unplugged. Scan the serial and plug in the next unit."));
    } else if (!run_->Judged()) {
        SetBanner(QStringLiteral("NO PROFILE"), kIdleColour);
        reason_->setText(QStringLiteral(
            "Choose a profile in Station settings…, or learn one from this unit if it is a golden unit."));
    } else {
        const auto decided = std::count_if(
            items.begin(), items.end(), [](const ItemResult& i) { return i.status != ItemStatus::Pending; });
        // Rounds up, so 12.3 seconds left shows 13 and exactly 12 shows 12. The lower bound keeps
        // a time already past from showing as negative.
        const int left = std::max(0, static_cast<int>(run_->SecondsLeft(SteadyMicros()) + 0.999));
        const bool failing = VerdictOf(items) == ItemStatus::Fail;
        // The banner turns FAIL at the first failure; the unit is still judged to name every fault.
        SetBanner(QStringLiteral("%1  %2 / %3   %4 s")
                      .arg(failing ? QStringLiteral("FAIL") : QStringLiteral("TESTING"))
                      .arg(decided)
                      .arg(items.size())
                      .arg(left),
            failing ? kFailColour : kTestingColour);
        if (failing) {
            reason_->setText(failedNames);
            details_->setText(failedDetails);
        } else {
            reason_->setText(QStringLiteral(
                "Work the unit: every key, the wheel, the barrel buttons, the four corners, full pressure."));
        }
    }

    const std::optional<UnitIdentity> id = run_ ? run_->Identity() : std::nullopt;
    QString serialText = QStringLiteral("-");
    if (run_) {
        // A scanned serial goes before the one the unit states, and both are shown when they
        // differ so the operator can spot a mix-up.
        const QString scanned = Q(run_->ScannedSerial());
        const QString stated = id ? Q(id->serial) : QString();
        if (!scanned.isEmpty() && !stated.isEmpty() && scanned != stated)
            serialText = QStringLiteral("%1 (the unit states %2)").arg(scanned, stated);
        else if (!scanned.isEmpty())
            serialText = scanned;
        else if (!stated.isEmpty())
            serialText = stated;
        else
            serialText = QStringLiteral("(none: scan it)");
    }
    serial_->setText(serialText);
    unit_->setText(id ? QStringLiteral("%1  %2:%3  firmware %4")
                            .arg(Q(id->productName), Q(id->vendorId), Q(id->productId), Q(id->firmware))
                      : QStringLiteral("-"));
    QString reader = Q(options_.link->ReaderScheduling());
    if (reader.isEmpty())
        reader = QStringLiteral("-");
    if (run_ && run_->Judged()) {
        // A recorded unit shows what its record kept; one under test, its timing so far.
        TimingVerdict timing;
        if (const auto& record = run_->Record()) {
            timing.stalls = record->hostStalls;
            timing.longestStallUs = record->longestStallUs;
        } else {
            timing = run_->Timing();
        }
        if (timing.stalls > 0)
            reader += QStringLiteral("    ") + Q(HostStallsText(timing));
    }
    readerLabel_->setText(reader);

    // Rows that remain keep their cells, so only new rows need them created below. This runs at
    // every drain during a test.
    items_->setRowCount(static_cast<int>(items.size()));
    for (int row = 0; row < static_cast<int>(items.size()); ++row) {
        const ItemResult& r = items[static_cast<std::size_t>(row)];
        const QString cells[] = { Q(r.item), Q(std::string(ItemStatusName(r.status))), Q(r.measured), Q(r.expected) };
        for (int col = 0; col < 4; ++col) {
            QTableWidgetItem* cell = items_->item(row, col);
            if (cell == nullptr) {
                cell = new QTableWidgetItem;
                // The table takes ownership of the cell.
                items_->setItem(row, col, cell);
            }
            cell->setText(cells[col]);
            // The cells do not wrap, so the tooltip is where a long text can be read in full.
            cell->setToolTip(cells[col]);
            cell->setBackground(StatusColour(r.status));
            if (col == 1) {
                QFont f = cell->font();
                f.setBold(r.status != ItemStatus::Pending);
                cell->setFont(f);
            }
        }
    }
    const bool testing = Testing();
    const GuidedProcedure* procedure = run_ ? run_->Procedure() : nullptr;
    if (testing && procedure && !procedure->Done()) {
        // The step index counts from 0, hence the 1 added for the operator.
        step_->setText(QStringLiteral("Step %1 of %2: %3")
                           .arg(procedure->StepIndex() + 1)
                           .arg(procedure->StepCount())
                           .arg(Q(procedure->Instruction())));
        step_->show();
    } else {
        step_->clear();
        step_->hide();
    }
    if (testing && procedure && procedure->AtStep(StepKind::Targets)) {
        // Created at the first target step and used again afterwards. The panel is its parent and
        // deletes it, though it shows as a window of its own.
        if (targets_ == nullptr)
            targets_ = new AccuracyTargets(this);
        // Made with a value of 0 only to learn the limit for "accuracy", which becomes the radius
        // of the inner ring; without an upper limit the radius is given as 0.
        const Measurement limit = procedure->Setup().Make("accuracy", 0);
        targets_->ShowTargets(QGuiApplication::primaryScreen(), procedure->Targets(), procedure->ScreenWidthMm(),
            procedure->ScreenHeightMm(), procedure->TargetIndex(), limit.upper.value_or(0),
            Q(procedure->Instruction()));
    } else if (targets_ != nullptr) {
        targets_->hide();
    }
    std::vector<Measurement> figures = run_ ? run_->Measurements() : std::vector<Measurement> {};
    // Must be read before the list is moved into the bars on the next line.
    barsArea_->setVisible(!figures.empty());
    bars_->SetMeasurements(std::move(figures));
    finishButton_->setEnabled(testing);
    failButton_->setEnabled(testing);
    // On the first step there is nothing earlier to take again, so an index of 0 keeps the button
    // off.
    redoButton_->setEnabled(testing && procedure && procedure->StepIndex() > 0);
    redoButton_->setVisible(profile_ && profile_->measure.Enabled());
    // Stays on after the verdict, as learning needs only the events that the run has kept.
    learnButton_->setEnabled(run_ != nullptr && run_->HasEvents());
    settingsButton_->setEnabled(!testing);
}

void QcPanel::ShowSession()
{
    // Both yields are shares of units, not of tests: four units of which two passed at once and
    // one more after a retest give 50.0 % first-pass and 75.0 % final.
    session_->setText(QStringLiteral("Session: %1 units (%2 tests): first-pass yield %3, final yield %4; %5 passed, "
                                     "%6 failed, %7 incomplete")
                          .arg(tally_.units)
                          .arg(tally_.tests)
                          .arg(Percent(tally_.firstPass, tally_.units))
                          .arg(Percent(tally_.passed, tally_.units))
                          .arg(tally_.passed)
                          .arg(tally_.failed)
                          .arg(tally_.incomplete));
}

} // namespace tavik
