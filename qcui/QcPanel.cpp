#include "qcui/QcPanel.h"

#include "qc/ProfileFile.h"
#include "qc/SqlConnection.h"
#include "ui/ThreadHandOff.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>

namespace tavik {

namespace {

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

QColor StatusColour(ItemStatus status)
{
    switch (status) {
    case ItemStatus::Pass:
        return QColor(0xc8, 0xe6, 0xc9);
    case ItemStatus::Fail:
        return QColor(0xff, 0xcd, 0xd2);
    case ItemStatus::Pending:
        break;
    }
    return QColor(0xff, 0xff, 0xff);
}

QString Percent(int part, int whole)
{
    return whole > 0 ? QString::number(100.0 * part / whole, 'f', 1) + QStringLiteral(" %") : QStringLiteral("-");
}

QString FailedItems(const std::vector<ItemResult>& items)
{
    QStringList failed;
    for (const ItemResult& i : items) {
        if (i.status == ItemStatus::Fail)
            failed << Q(i.item);
    }
    return failed.join(QStringLiteral(", "));
}

} // namespace

QcPanel::QcPanel(Options options, QWidget* parent)
    : QDialog(parent)
    , options_(std::move(options))
{
    setWindowTitle(QStringLiteral("QC station"));
    if (!options_.dialogs)
        options_.dialogs = std::make_shared<QtQcPanelDialogs>();
    const QcStationOptions& station = options_.station;
    recordsUrl_ = station.recordsUrl.isEmpty() ? Q(DefaultRecordsUrl()) : station.recordsUrl;

    auto* layout = new QVBoxLayout(this);
    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("verdict"));
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setMinimumHeight(110);
    QFont big = banner_->font();
    big.setPointSize(44);
    big.setBold(true);
    banner_->setFont(big);
    layout->addWidget(banner_);

    reason_ = new QLabel(this);
    reason_->setObjectName(QStringLiteral("reason"));
    reason_->setAlignment(Qt::AlignCenter);
    reason_->setWordWrap(true);
    QFont strong = reason_->font();
    strong.setPointSize(strong.pointSize() + 3);
    strong.setBold(true);
    reason_->setFont(strong);
    layout->addWidget(reason_);

    auto* form = new QFormLayout;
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
    form->addRow(QStringLiteral("Profile:"), profileLabel_);
    stationEdit_ = new QLineEdit(station.station.isEmpty() ? QSysInfo::machineHostName() : station.station, this);
    stationEdit_->setObjectName(QStringLiteral("station"));
    form->addRow(QStringLiteral("Station:"), stationEdit_);
    operatorEdit_ = new QLineEdit(station.operatorName, this);
    operatorEdit_->setObjectName(QStringLiteral("operator"));
    form->addRow(QStringLiteral("Operator:"), operatorEdit_);
    records_ = new QLabel(Q(RedactUrl(recordsUrl_.toStdString())), this);
    records_->setObjectName(QStringLiteral("records"));
    records_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Records:"), records_);
    layout->addLayout(form);

    items_ = new QTableWidget(0, 4, this);
    items_->setObjectName(QStringLiteral("items"));
    items_->setHorizontalHeaderLabels(
        { QStringLiteral("Item"), QStringLiteral("Result"), QStringLiteral("Measured"), QStringLiteral("Expected") });
    items_->verticalHeader()->hide();
    // Every item in view at once, without scrolling.
    items_->verticalHeader()->setDefaultSectionSize(items_->fontMetrics().height() + 8);
    items_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    items_->setSelectionMode(QAbstractItemView::NoSelection);
    items_->setWordWrap(false);
    items_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    items_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    items_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    items_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(items_, 1);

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
    finishButton_->setToolTip(QStringLiteral("End this unit's test now: items still pending fail"));
    failButton_ = new QPushButton(QStringLiteral("Fail unit…"), this);
    failButton_->setObjectName(QStringLiteral("failUnit"));
    learnButton_ = new QPushButton(QStringLiteral("Learn profile from this unit…"), this);
    learnButton_->setObjectName(QStringLiteral("learnProfile"));
    auto* openButton = new QPushButton(QStringLiteral("Open profile…"), this);
    openButton->setObjectName(QStringLiteral("openProfile"));
    for (QPushButton* b : { finishButton_, failButton_, learnButton_, openButton }) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(finishButton_, &QPushButton::clicked, this, &QcPanel::FinishUnit);
    connect(failButton_, &QPushButton::clicked, this, &QcPanel::FailUnit);
    connect(learnButton_, &QPushButton::clicked, this, &QcPanel::LearnProfile);
    connect(openButton, &QPushButton::clicked, this, &QcPanel::OpenProfile);
    resize(820, 640);

    const std::string url = recordsUrl_.toStdString();
    writer_ = std::make_unique<RecordWriter>(
        url, DefaultPendingPath(url), [this](const UnitRecord&, const SaveOutcome& outcome) {
            PostCall(this, [this, outcome] { OnSaved(outcome); });
        });

    if (!station.profilePath.isEmpty()) {
        QString error;
        if (!OpenProfileFile(station.profilePath, error))
            ShowMessage(error, true);
    }

    std::shared_ptr<QcUnitFeed> feed = options_.feed;
    feed->SetEnabled(true);
    observerToken_ = options_.link->StampedObservers().Add([feed](const StampedEvent& e) { feed->Event(e); });
    // A tablet already open is the first unit.
    if (options_.link->IsTabletOpen()) {
        feed->Plugged();
        feed->Identified(MakeUnitIdentity(MakeTabletInfo(options_.link->Identity())));
    }

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &QcPanel::Drain);
    timer_->start(kDrainMs);
    Drain();
    ShowUnit();
    ShowSession();
}

QcPanel::~QcPanel()
{
    options_.link->StampedObservers().Remove(observerToken_);
    options_.feed->SetEnabled(false);
    if (run_ && run_->Judged() && !run_->Closed() && (run_->HasEvents() || run_->HasIdentity()))
        writer_->Submit(run_->Close(UnitEnding::Unplugged, Fields(), "incomplete: the station closed first"));
    writer_.reset();
}

bool QcPanel::OpenProfileFile(const QString& path, QString& error)
{
    QcProfile profile;
    std::string why;
    if (!tavik::LoadProfile(path.toStdString(), profile, why)) {
        error = Q(why);
        return false;
    }
    if (profile.name.empty())
        profile.name = QFileInfo(path).completeBaseName().toStdString();
    profile_ = std::move(profile);
    profilePath_ = path;
    // A unit nothing judged yet starts over under the profile.
    if (run_ && !run_->Judged() && !run_->Closed()) {
        const std::optional<UnitIdentity> identity = run_->Identity();
        StartUnit();
        if (identity)
            run_->SetIdentity(*identity);
    }
    ShowUnit();
    return true;
}

StationFields QcPanel::Fields() const
{
    return { stationEdit_->text().trimmed().toStdString(), operatorEdit_->text().trimmed().toStdString() };
}

void QcPanel::StartUnit()
{
    run_ = std::make_unique<QcUnitRun>(profile_, IsoTimeNowUtc());
    dropsAtStart_ = options_.link->Queue().DroppedCount();
    feedLost_ = 0;
}

void QcPanel::Drain()
{
    const std::vector<QcFeedEntry> entries = options_.feed->Take();
    feedLost_ += options_.feed->TakeLost();
    bool changed = !entries.empty();
    for (const QcFeedEntry& e : entries) {
        switch (e.kind) {
        case QcFeedEntry::Kind::Plugged:
            // A unit replugged before anything was seen of it was not tested.
            if (run_ && run_->Judged() && !run_->Closed() && run_->HasEvents())
                CloseUnit(UnitEnding::Unplugged);
            StartUnit();
            break;
        case QcFeedEntry::Kind::Identified:
            if (run_)
                run_->SetIdentity(e.identity);
            break;
        case QcFeedEntry::Kind::Event:
            if (run_)
                run_->Feed(e.event.event, e.event.stampUs);
            break;
        case QcFeedEntry::Kind::Unplugged:
            if (run_ && run_->Judged() && !run_->Closed() && (run_->HasEvents() || run_->HasIdentity()))
                CloseUnit(UnitEnding::Unplugged);
            run_.reset();
            break;
        }
    }
    if (run_ && run_->Judged() && !run_->Closed()) {
        // Events this window could not take in time count as lost reports.
        run_->SetDrops(options_.link->Queue().DroppedCount() - dropsAtStart_ + feedLost_);
        if (run_->Verdict() != ItemStatus::Pending) {
            CloseUnit(UnitEnding::Decided);
            changed = false; // shown by CloseUnit
        }
    }
    if (changed)
        ShowUnit();
}

void QcPanel::CloseUnit(UnitEnding ending, const QString& note)
{
    const UnitRecord record = run_->Close(ending, Fields(), note.toStdString());
    ++tally_.units;
    if (record.verdict == "pass")
        ++tally_.passed;
    else if (record.verdict == "fail")
        ++tally_.failed;
    else
        ++tally_.incomplete;
    ++inFlight_;
    writer_->Submit(record);
    saveStatus_->setText(QStringLiteral("Record: saving…"));
    saveStatus_->setStyleSheet(QString());
    ShowUnit();
    ShowSession();
}

void QcPanel::OnSaved(const SaveOutcome& outcome)
{
    --inFlight_;
    lastSave_ = outcome;
    const QString where = records_->text();
    if (outcome.saved) {
        saveStatus_->setText(QStringLiteral("Record: saved to %1").arg(where));
        saveStatus_->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromUtf8(kPassColour)));
    } else if (outcome.kept) {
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
    if (!run_ || !run_->Judged() || run_->Closed()) {
        ShowMessage(QStringLiteral("No unit under test to finish."));
        return;
    }
    CloseUnit(UnitEnding::Finished);
}

void QcPanel::FailUnit()
{
    if (!run_ || run_->Closed()) {
        ShowMessage(QStringLiteral("No undecided unit to fail."));
        return;
    }
    const std::optional<QString> note = options_.dialogs->FailNote(this);
    if (!note)
        return;
    const QString text = note->trimmed();
    CloseUnit(UnitEnding::FailedByHand, text.isEmpty() ? QStringLiteral("failed by hand") : text);
}

void QcPanel::LearnProfile()
{
    if (!run_ || !run_->HasEvents()) {
        ShowMessage(QStringLiteral("Plug in the golden unit and work it fully before learning from it."));
        return;
    }
    QString dir = profilePath_.isEmpty() ? Q(TavikDataDir()) : QFileInfo(profilePath_).absolutePath();
    QString base = run_->Identity() ? Q(run_->Identity()->productName).trimmed() : QString();
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("-"));
    if (base.isEmpty())
        base = QStringLiteral("profile");
    const std::optional<QString> path
        = options_.dialogs->ProfileToSave(this, QDir(dir).filePath(base + QStringLiteral(".json")));
    if (!path)
        return;
    const QcProfile learned = run_->Learn(QFileInfo(*path).completeBaseName().toStdString());
    {
        std::ofstream out(path->toStdString(), std::ios::binary | std::ios::trunc);
        out << ProfileToJson(learned);
        out.flush();
        if (!out) {
            ShowMessage(QStringLiteral("Cannot write the profile to %1").arg(*path), true);
            return;
        }
    }
    profile_ = learned;
    profilePath_ = *path;
    ShowMessage(
        QStringLiteral("Profile written to %1; units plugged in from now on are checked against it.").arg(*path));
    ShowUnit();
}

void QcPanel::OpenProfile()
{
    const std::optional<QString> path = options_.dialogs->ProfileToOpen(this);
    if (!path)
        return;
    QString error;
    if (OpenProfileFile(*path, error))
        ShowMessage(QStringLiteral("Checking units against %1.").arg(*path));
    else
        ShowMessage(error, true);
}

void QcPanel::ShowMessage(const QString& text, bool problem)
{
    message_->setText(text);
    message_->setStyleSheet(problem ? QStringLiteral("color: %1;").arg(QString::fromUtf8(kFailColour)) : QString());
}

void QcPanel::SetBanner(const QString& text, const char* colour)
{
    banner_->setText(text);
    banner_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: white; border-radius: 8px; }").arg(QString::fromUtf8(colour)));
}

std::vector<ItemResult> QcPanel::Items() const
{
    return run_ ? run_->Results() : std::vector<ItemResult> {};
}

QString QcPanel::VerdictText() const
{
    return banner_->text();
}

QString QcPanel::SerialText() const
{
    return serial_->text();
}

QString QcPanel::SaveStatusText() const
{
    return saveStatus_->text();
}

void QcPanel::ShowUnit()
{
    profileLabel_->setText(profile_ ? QStringLiteral("%1 (%2)").arg(Q(profile_->name), profilePath_)
                                    : QStringLiteral("none: open one, or learn one from a golden unit"));
    const std::vector<ItemResult> items = Items();
    if (!run_) {
        SetBanner(QStringLiteral("NO UNIT"), kIdleColour);
        reason_->setText(QStringLiteral("Plug in the next unit."));
    } else if (const auto& closed = run_->ClosedVerdict()) {
        if (*closed == "pass") {
            SetBanner(QStringLiteral("PASS"), kPassColour);
            reason_->clear();
        } else if (*closed == "fail") {
            SetBanner(QStringLiteral("FAIL"), kFailColour);
            const QString names = FailedItems(items);
            reason_->setText(names.isEmpty() ? QString() : QStringLiteral("Failed: %1").arg(names));
        } else {
            SetBanner(QStringLiteral("INCOMPLETE"), kIncompleteColour);
            reason_->setText(QStringLiteral("Unplugged before every item was decided."));
        }
    } else if (!run_->Judged()) {
        SetBanner(QStringLiteral("NO PROFILE"), kIdleColour);
        reason_->setText(QStringLiteral("Open a profile, or learn one from this unit if it is a golden unit."));
    } else {
        const auto decided = std::count_if(
            items.begin(), items.end(), [](const ItemResult& i) { return i.status != ItemStatus::Pending; });
        SetBanner(QStringLiteral("TESTING  %1 / %2").arg(decided).arg(items.size()), kTestingColour);
        reason_->setText(QStringLiteral(
            "Work the unit: every key, the wheel, the barrel buttons, the four corners, full pressure."));
    }

    const std::optional<UnitIdentity> id = run_ ? run_->Identity() : std::nullopt;
    serial_->setText(id ? (id->serial.empty() ? QStringLiteral("(none stated)") : Q(id->serial)) : QStringLiteral("-"));
    unit_->setText(id ? QStringLiteral("%1  %2:%3  firmware %4")
                            .arg(Q(id->productName), Q(id->vendorId), Q(id->productId), Q(id->firmware))
                      : QStringLiteral("-"));

    items_->setRowCount(static_cast<int>(items.size()));
    for (int row = 0; row < static_cast<int>(items.size()); ++row) {
        const ItemResult& r = items[static_cast<std::size_t>(row)];
        const QString cells[] = { Q(r.item), Q(std::string(ItemStatusName(r.status))), Q(r.measured), Q(r.expected) };
        for (int col = 0; col < 4; ++col) {
            QTableWidgetItem* cell = items_->item(row, col);
            if (cell == nullptr) {
                cell = new QTableWidgetItem;
                items_->setItem(row, col, cell);
            }
            cell->setText(cells[col]);
            cell->setToolTip(cells[col]);
            cell->setBackground(StatusColour(r.status));
            if (col == 1) {
                QFont f = cell->font();
                f.setBold(r.status != ItemStatus::Pending);
                cell->setFont(f);
            }
        }
    }
    const bool open = run_ && !run_->Closed();
    finishButton_->setEnabled(open && run_->Judged());
    failButton_->setEnabled(open);
    learnButton_->setEnabled(run_ != nullptr);
}

void QcPanel::ShowSession()
{
    session_->setText(QStringLiteral("Session: %1 units: %2 passed, %3 failed, %4 incomplete; pass rate %5")
                          .arg(tally_.units)
                          .arg(tally_.passed)
                          .arg(tally_.failed)
                          .arg(tally_.incomplete)
                          .arg(Percent(tally_.passed, tally_.units)));
}

} // namespace tavik
