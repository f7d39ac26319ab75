#include "qcui/QcPanelDialogs.h"

#include <QFileDialog>
#include <QInputDialog>

namespace tavik {

namespace {

const char* const kProfileFilter = "QC profiles (*.json);;All files (*)";

} // namespace

std::optional<QString> QtQcPanelDialogs::ProfileToSave(QWidget* parent, const QString& suggestedPath)
{
    const QString path = QFileDialog::getSaveFileName(parent,
        QStringLiteral("Write the profile learned from this unit"), suggestedPath, QString::fromUtf8(kProfileFilter));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> QtQcPanelDialogs::ProfileToOpen(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Check units against the profile"), QString(), QString::fromUtf8(kProfileFilter));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> QtQcPanelDialogs::FailNote(QWidget* parent)
{
    bool ok = false;
    const QString note = QInputDialog::getText(parent, QStringLiteral("Fail unit"),
        QStringLiteral("Why does this unit fail? (a scratch, a loose cable, ...)"), QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return note;
}

} // namespace tavik
