#pragma once
// The modal dialogs the program shows: message box, colour chooser, file chooser.
// They go through this seam so tests substitute a recording implementation and
// never block on a modal dialog.

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace tavik {

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A message box with one OK button.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // The colour chooser; nullopt when cancelled.
    virtual std::optional<QColor> ChooseColour(QWidget* parent, const QColor& initial) = 0;
    // The open-file chooser without owner or filter; nullopt when cancelled.
    virtual std::optional<QString> ChooseFileName(const QString& initialName) = 0;
};

// The real dialogs (QMessageBox, QColorDialog, QFileDialog).
class QtUserDialogs final : public UserDialogs {
public:
    void ShowMessage(QWidget* parent, const QString& text) override;
    std::optional<QColor> ChooseColour(QWidget* parent, const QColor& initial) override;
    std::optional<QString> ChooseFileName(const QString& initialName) override;
};

} // namespace tavik
