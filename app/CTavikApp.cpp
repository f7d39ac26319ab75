#include "app/CTavikApp.h"

#include "app/CTavikDlg.h"
#include "app/QtScreenMetrics.h"
#include "app/WindowSnapshot.h"
#include "backend/HidBackend.h"
#include "qc/ProfileFile.h"
#include "qc/RecordsUrl.h"
#include "qcui/QcPanel.h"
#include "ui/Messages.h"

#include <QCoreApplication>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace tavik {

int CTavikApp::InitInstance()
{
    // The settings key the platform would store per-user state under; Tavik stores none.
    QCoreApplication::setOrganizationName(QString::fromUtf8("应用程序向导生成的本地应用程序"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavik"));

    if (!options_.qcProfile.isEmpty()) {
        QcProfile profile;
        std::string error;
        if (!LoadProfile(options_.qcProfile.toStdString(), profile, error)) {
            std::fprintf(stderr, "tavik: --qc: %s\n", error.c_str());
            return 2;
        }
        // A simulated unit checked against a measuring profile is worked by a simulated operator,
        // so the whole procedure runs with nobody at the station.
        if (profile.measure.Enabled() && options_.backend.simulate) {
            SimFaults& sim = options_.backend.simFaults;
            sim.guided = true;
            // ... and taps the accuracy targets where the profile has them, as at a pen display.
            const auto& steps = profile.measure.steps;
            if (sim.pen.targets == 0 && std::any_of(steps.begin(), steps.end(), [](const MeasureStep& s) {
                    return s.kind == StepKind::Targets;
                }))
                sim.pen.targets = profile.measure.targets;
        }
    }
    if (!options_.recordsUrl.isEmpty()) {
        std::string error;
        if (!CheckRecordsUrl(options_.recordsUrl.toStdString(), error)) {
            std::fprintf(stderr, "tavik: --records: %s\n", error.c_str());
            return 2;
        }
    }

    HidBackendChoice backend;
    if (!ChooseHidBackend(options_.backend, backend, stderr))
        return 1;
    auto link = TabletLink::Create(backend.platform);
    link->SetScreenMetrics(std::make_shared<QtScreenMetrics>());
    if (backend.injector)
        link->SetPointerInjector(backend.injector);

    CTavikDlg::Options dialogOptions;
    dialogOptions.link = link;
    dialogOptions.qc = { options_.qcProfile, options_.station, options_.operatorName, options_.recordsUrl };
    int exitCode = 0;
    {
        CTavikDlg dialog(dialogOptions);
        dialog.OnInitDialog();
        // The simulated strokes sweep the pressure up and down; the pressure
        // line shows that in the stroke width, as if chosen from the menu.
        if (backend.simulated)
            dialog.OnMainCommand(CMD_PRESSURE_LINE, 0);
        if (!options_.qcProfile.isEmpty())
            dialog.ShowQcPanel();
        if (!options_.snapshotPath.isEmpty()) {
            QTimer::singleShot(options_.snapshotAfterMs, &dialog, [&] {
                QImage image = RenderWithOwnedWindows(dialog);
                image.setText(QStringLiteral("Title"), dialog.windowTitle());
                if (!image.save(options_.snapshotPath, "PNG")) {
                    std::fprintf(stderr, "tavik: cannot write the snapshot to %s\n", qPrintable(options_.snapshotPath));
                    exitCode = 1;
                }
                dialog.close();
            });
        }
        dialog.Run();
    }
    return exitCode;
}

} // namespace tavik
