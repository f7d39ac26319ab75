/*
 * Asks the operator the QC panel's questions with modal Qt dialogs and turns each answer into a
 * plain value. Each call blocks in a nested event loop until the operator answers, so the caller
 * gets the result directly. A cancelled file, note or settings dialog yields nullopt, while the
 * learn question yields false. The methods keep no state between calls: what a dialog starts with
 * comes in as an argument, and nothing is applied or saved here.
 */
#include "qcui/QcPanelDialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace tavik {

namespace {

const char* const kProfileFilter = "QC profiles (*.json);;All files (*)";

} // namespace

std::optional<QString> QtQcPanelDialogs::ProfileToSave(QWidget* parent, const QString& suggestedPath)
{
    // Qt returns an empty string on cancel, so an empty path can stand for "no answer" without a
    // separate flag.
    const QString path = QFileDialog::getSaveFileName(parent,
        QStringLiteral("Write the profile learned from this unit"), suggestedPath, QString::fromUtf8(kProfileFilter));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> QtQcPanelDialogs::FailNote(QWidget* parent)
{
    // The flag tells cancel from an empty answer: OK on a blank field returns an empty note, and
    // the unit still fails.
    bool ok = false;
    const QString note = QInputDialog::getText(parent, QStringLiteral("Fail unit"),
        QStringLiteral("Why does this unit fail? (a scratch, a loose cable, ...)"), QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return note;
}

std::optional<QcStationOptions> QtQcPanelDialogs::StationSettings(QWidget* parent, const QcStationOptions& current)
{
    // The dialog lives on the stack and owns its widgets, so every return path below frees them.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Station settings"));
    auto* form = new QFormLayout(&dialog);
    auto* station = new QLineEdit(current.station, &dialog);
    auto* operatorName = new QLineEdit(current.operatorName, &dialog);
    auto* profile = new QLineEdit(current.profilePath, &dialog);
    auto* browse = new QPushButton(QStringLiteral("Browse…"), &dialog);
    // Capturing locals by reference works because the button can be clicked only while exec()
    // runs, when they all still exist.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString path = QFileDialog::getOpenFileName(&dialog, QStringLiteral("Check units against the profile"),
            profile->text(), QString::fromUtf8(kProfileFilter));
        // Cancelling the file dialog keeps the path already typed.
        if (!path.isEmpty())
            profile->setText(path);
    });
    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(profile, 1);
    profileRow->addWidget(browse);
    auto* sound = new QCheckBox(QStringLiteral("A sound for each verdict"), &dialog);
    sound->setChecked(current.sound);
    form->addRow(QStringLiteral("Station:"), station);
    form->addRow(QStringLiteral("Operator:"), operatorName);
    form->addRow(QStringLiteral("Profile:"), profileRow);
    form->addRow(QString(), sound);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Starting from the current options carries over recordsUrl and fullScreen, which the form
    // does not show.
    QcStationOptions out = current;
    // Trimming makes a field of blanks empty, so "  " as station means the host name, just like a
    // cleared field.
    out.station = station->text().trimmed();
    out.operatorName = operatorName->text().trimmed();
    out.profilePath = profile->text().trimmed();
    out.sound = sound->isChecked();
    return out;
}

bool QtQcPanelDialogs::LearnDespite(QWidget* parent, const QStringList& problems)
{
    // Cancel is the default button, so pressing Enter at once does not learn from a failed unit.
    return QMessageBox::warning(parent, QStringLiteral("Learn from this unit?"),
               QStringLiteral("This unit did not pass, so it is not a golden unit:\n\n%1\n\nLearn from it anyway? "
                              "The profile will list what was left out.")
                   .arg(problems.join(QLatin1Char('\n'))),
               QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Yes;
}

} // namespace tavik
