/*
 * Wraps Qt's standard modal dialogs, each call blocking until the user answers, and turns a
 * cancelled choice into an empty optional.
 */
#include "UserDialogs.h"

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
    // Qt returns an invalid colour on cancel.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

std::optional<QString> QtUserDialogs::ChooseFileName(const QString& initialName)
{
    const QString chosen = QFileDialog::getOpenFileName(nullptr, QString(), initialName);
    // An empty name means the user cancelled.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

}  // namespace tavik
