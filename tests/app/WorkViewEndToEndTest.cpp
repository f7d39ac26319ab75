// The simulated tablet through the real session, reader, decoder, queue,
// dispatcher and main window into the work view.
#include "app/CTavikDlg.h"
#include "views/CMainWorkViewDlg.h"

#include "link/platform/sim/SimHidPlatform.h"
#include "link/platform/sim/SimPenTablet.h"
#include "link/session/TabletLink.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tavik::test {
namespace {

// The main window on a simulated platform, shown, its work view mapping the
// whole tablet onto its canvas.
class ShownMainWindow {
public:
    explicit ShownMainWindow(std::shared_ptr<HidPlatform> platform)
    {
        CTavikDlg::Options options;
        options.link = TabletLink::Create(std::move(platform));
        options.executablePath = exeDir_.filePath("tavik");
        options.cursorEmulation = false;
        dlg_ = std::make_unique<CTavikDlg>(options);
        dlg_->OnInitDialog();
        dlg_->show();
        QCoreApplication::processEvents();
        view = dynamic_cast<CMainWorkViewDlg*>(dlg_->Panels().workView);
        if (view != nullptr)
            view->PinScreen(view->size(), QPoint(0, 0));
    }

    CMainWorkViewDlg* view = nullptr;

private:
    QTemporaryDir exeDir_;
    std::unique_ptr<CTavikDlg> dlg_;
};

TEST(WorkViewEndToEnd, SimulatedStrokeReachesTheCanvasAndIdentityTheRows)
{
    constexpr std::uint8_t kHover = 0xA0;
    constexpr std::uint8_t kTouch = 0xA1;
    SimTabletConfig config;
    config.reportsPerSecond = 2000;
    config.echoEvery = 0;
    config.loop = false;
    auto platform = std::make_shared<SimHidPlatform>(config, false);
    platform->Tablet().SetSilent(true);

    ShownMainWindow window(platform);
    CMainWorkViewDlg* view = window.view;
    ASSERT_NE(view, nullptr);

    // The tablet area covers the canvas exactly: tablet units scale to canvas pixels.
    const QSize canvas = view->size();
    ASSERT_GT(canvas.width(), 300);
    ASSERT_GT(canvas.height(), 200);
    const SimGeometry geometry = config.geometry;
    auto tabletX = [&](int px) { return static_cast<std::int32_t>((px + 0.5) * geometry.maxX / canvas.width()); };
    auto tabletY = [&](int px) { return static_cast<std::int32_t>((px + 0.5) * geometry.maxY / canvas.height()); };

    // A horizontal stroke at canvas row 150 from x 200 to 300.
    const std::size_t length = config.inputReportLength;
    std::vector<SimReport> script;
    script.push_back(SimPenReport(kHover, tabletX(200), tabletY(150), 0, length));
    for (int x = 200; x <= 300; x += 5)
        script.push_back(SimPenReport(kTouch, tabletX(x), tabletY(150), 4000, length));
    script.push_back(SimPenReport(kHover, tabletX(300), tabletY(150), 0, length));
    platform->Tablet().SetScript(script);
    platform->Tablet().SetSilent(false);
    ASSERT_TRUE(platform->Tablet().WaitScriptEnd(std::chrono::milliseconds(5000)));

    const auto strokeDrawn = [&] {
        const QImage layer = view->LayerCopy();
        for (int x = 205; x < 300; x += 10) {
            if (layer.pixel(x, 150) != qRgb(255, 0, 0))
                return false;
        }
        return true;
    };
    // Drawn, and emptied again by the lift report's pressure of 0. The stroke's pixels
    // show before the lift is dispatched, so wait for both.
    EXPECT_TRUE(QTest::qWaitFor([&] { return strokeDrawn() && view->PressureBar().BarHeight() == 0; }));
    EXPECT_TRUE(strokeDrawn());
    EXPECT_EQ(view->PressureBar().BarHeight(), 0);

    const std::pair<int, const char*> rows[] = {
        { IDC_DEVICE_NAME, "Tavik Simulated Pen Tablet" },
        { IDC_VENDOR_ID, "6c1e" }, // as the interface path spells it
        { IDC_MAX_PRESSURE, "  8191   0X1FFF" },
        { IDC_FIRMWARE_VERSION, "1.02.0120" },
        { IDC_DATE, "2024-05-01" },
    };
    for (const auto& [id, text] : rows)
        EXPECT_EQ(view->Control(id)->text(), QString::fromUtf8(text)) << id;
}

TEST(WorkViewEndToEnd, AStandardPenTabletIsDrawnAndDescribedFromItsDescriptor)
{
    SimPenTabletConfig config;
    config.reportsPerSecond = 2000;
    auto platform = std::make_shared<SimPenPlatform>(config);

    ShownMainWindow window(platform);
    CMainWorkViewDlg* view = window.view;
    ASSERT_NE(view, nullptr);
    const QSize canvas = view->size();

    const std::pair<int, const char*> rows[] = {
        { IDC_DEVICE_NAME, kSimPenTabletName },
        { IDC_VENDOR_ID, "7a5c" },
        { IDC_PRODUCT_ID, "0031" },
        { IDC_MAX_PRESSURE, "  8191   0X1FFF" },
        { IDC_MAX_X, " 50800  0XC670" },
        { IDC_MAX_Y, " 30480  0X7710" },
        { IDC_SERIAL_NUMBER, kSimPenSerial },
        { IDC_FIRMWARE_VERSION, "1.00" }, // its USB release number
        { IDC_DATE, "" },
    };
    for (const auto& [id, text] : rows)
        EXPECT_EQ(view->Control(id)->text(), QString::fromUtf8(text)) << id;

    // The strokes land on the canvas in the tablet's own range: the script's
    // stroke across the middle of the tablet crosses the middle of the canvas.
    const auto redPixels = [&](int fromX, int toX) {
        const QImage layer = view->LayerCopy();
        int count = 0;
        for (int y = 0; y < layer.height(); ++y)
            for (int x = fromX; x < toX; ++x)
                count += layer.pixel(x, y) == qRgb(255, 0, 0);
        return count;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return redPixels(canvas.width() / 3, 2 * canvas.width() / 3) > 50; }, 10000));

    // The line under the rows: size from the descriptor, tilt in degrees once reports arrive.
    QLabel* details = view->Control(IDC_PEN_DETAILS);
    EXPECT_TRUE(QTest::qWaitFor([&] { return details->text().contains(QStringLiteral("°")); }));
    EXPECT_TRUE(details->isVisible());
    EXPECT_TRUE(details->text().startsWith(QStringLiteral("Max X 50800 · Max Y 30480 · 254.0 × 152.4 mm\nTilt X ")))
        << details->text().toStdString();
    EXPECT_TRUE(details->text().endsWith(QStringLiteral("Eraser off"))) << details->text().toStdString();
}

} // namespace
} // namespace tavik::test
