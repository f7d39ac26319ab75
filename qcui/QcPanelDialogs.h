#pragma once
// The questions the QC panel asks the operator, behind a seam so tests answer
// them and never block on a modal dialog.

#include "qcui/QcStationOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace tavik {

class QcPanelDialogs {
public:
    virtual ~QcPanelDialogs() = default;

    // Where to write a learned profile; nullopt when cancelled.
    virtual std::optional<QString> ProfileToSave(QWidget* parent, const QString& suggestedPath) = 0;
    // Why the operator fails the unit (a scratch, a loose cable); nullopt when cancelled.
    virtual std::optional<QString> FailNote(QWidget* parent) = 0;
    // The station's settings (station, operator, profile, sound) changed; nullopt when cancelled.
    virtual std::optional<QcStationOptions> StationSettings(QWidget* parent, const QcStationOptions& current) = 0;
    // Whether to learn from a unit that did not pass, knowing what it did not show.
    virtual bool LearnDespite(QWidget* parent, const QStringList& problems) = 0;
};

// QFileDialog, QInputDialog, QMessageBox and the station settings dialog.
class QtQcPanelDialogs final : public QcPanelDialogs {
public:
    std::optional<QString> ProfileToSave(QWidget* parent, const QString& suggestedPath) override;
    std::optional<QString> FailNote(QWidget* parent) override;
    std::optional<QcStationOptions> StationSettings(QWidget* parent, const QcStationOptions& current) override;
    bool LearnDespite(QWidget* parent, const QStringList& problems) override;
};

} // namespace tavik
