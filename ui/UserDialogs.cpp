#include "ui/UserDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace tavik {

void QtUserDialogs::ShowMessage(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QStringLiteral("Tavik"), text, QMessageBox::Ok);
}

std::optional<QColor> QtUserDialogs::ChooseColour(QWidget* parent, const QColor& initial)
{
    const QColor chosen = QColorDialog::getColor(initial, parent);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

std::optional<QString> QtUserDialogs::ChooseFileName(const QString& initialName)
{
    // Any name is accepted, new or existing, and an existing file is taken
    // without a question: capture files are chosen here before they exist.
    QFileDialog dialog(nullptr);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.selectFile(initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace tavik
