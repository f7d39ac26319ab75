#pragma once
// The questions the QC panel asks the operator, behind a seam so tests answer
// them and never block on a modal dialog.

#include <QString>

#include <optional>

class QWidget;

namespace tavik {

class QcPanelDialogs {
public:
    virtual ~QcPanelDialogs() = default;

    // Where to write a learned profile; nullopt when cancelled.
    virtual std::optional<QString> ProfileToSave(QWidget* parent, const QString& suggestedPath) = 0;
    // A profile to check units against; nullopt when cancelled.
    virtual std::optional<QString> ProfileToOpen(QWidget* parent) = 0;
    // Why the operator fails the unit (a scratch, a loose cable); nullopt when cancelled.
    virtual std::optional<QString> FailNote(QWidget* parent) = 0;
};

// QFileDialog and QInputDialog.
class QtQcPanelDialogs final : public QcPanelDialogs {
public:
    std::optional<QString> ProfileToSave(QWidget* parent, const QString& suggestedPath) override;
    std::optional<QString> ProfileToOpen(QWidget* parent) override;
    std::optional<QString> FailNote(QWidget* parent) override;
};

} // namespace tavik
