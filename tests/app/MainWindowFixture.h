#pragma once
// A main window over the in-memory HID platform, with an injected clock,
// recording dialogs, a fixed cursor position and a temporary executable folder
// (where a test may put a language file).

#include "app/CTavikDlg.h"
#include "link/platform/fake/FakeHidPlatform.h"
#include "tests/app/RecordingDialogs.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace tavik::test {

inline const std::string kTabletHardwareId = "HID\\VID_6C1E&PID_0120&REV_0100&MI_02";
inline const std::string kTabletPath = "fake/hid#vid_6c1e&pid_0120&mi_02#1";

inline void DeliverPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

class MainWindowFixture : public ::testing::Test {
protected:
    void WriteLanguageFile(const std::string& text)
    {
        std::ofstream(QDir(exeDir.path()).filePath("lang_default.xml").toStdString(), std::ios::binary) << text;
    }

    // Makes and initialises the main window.
    CTavikDlg& Open()
    {
        CTavikDlg::Options options;
        options.link = TabletLink::Create(platform);
        options.clock = [this] { return now; };
        options.dialogs = dialogs;
        options.executablePath = QDir(exeDir.path()).filePath("tavik");
        options.cursorEmulation = false;
        options.cursorPosition = [this] { return cursor; };
        dlg = std::make_unique<CTavikDlg>(options);
        dlg->OnInitDialog();
        return *dlg;
    }

    // Offers an event to the link's data listeners as the dispatcher thread
    // does; the result of the last listener offered it.
    std::int32_t Offer(const TabletEvent& event)
    {
        std::int32_t result = 1;
        for (const auto& listener : *dlg->Link().DataListeners().Calls()) {
            if ((result = listener(event)) == 0)
                break;
        }
        return result;
    }

    void TearDown() override
    {
        dlg.reset();
        DeliverPosted();
    }

    std::shared_ptr<FakeHidPlatform> platform = std::make_shared<FakeHidPlatform>();
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    QTemporaryDir exeDir;
    std::uint32_t now = 0;
    QPoint cursor { 500, 400 };
    std::unique_ptr<CTavikDlg> dlg;
};

} // namespace tavik::test
