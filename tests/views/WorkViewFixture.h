/*
 * Gives each test a fresh work view with fixed geometry, device limits and time, so that exact
 * pixels and texts can be expected. A test builds an event with PenEvent, passes it to the view,
 * calls ProcessPosted when the result travels through the event loop, and then reads Grab or Text.
 * The view exists only between SetUp and TearDown.
 */
#pragma once
// A shown work view of 600 x 400 whose screen is the canvas itself, so tablet
// units equal canvas pixels (maximum X 600, maximum Y 400), with a test clock.

#include "views/CMainWorkViewDlg.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace tavik::test {

inline TabletEvent PenEvent(std::int32_t state, int x, int y, int pressure)
{
    TabletEvent event;
    event.kind = Pen;
    event.penState = state;
    event.x = x;
    event.y = y;
    event.pressure = static_cast<std::uint16_t>(pressure);
    return event;
}

inline void ProcessPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

inline bool IsColour(QRgb pixel, int r, int g, int b)
{
    return qRed(pixel) == r && qGreen(pixel) == g && qBlue(pixel) == b;
}

class WorkViewTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 400;
    static constexpr int kMaxPressure = 1000;

    void SetUp() override
    {
        view = std::make_unique<CMainWorkViewDlg>();
        view->resize(kWidth, kHeight);
        view->show();
        view->PinScreen(QSize(kWidth, kHeight), QPoint(0, 0));
        // The view calls back into the fixture for the time, so it must not outlive it.
        view->SetClock([this] { return now; });
        view->ResetDeviceInfo();
        TabletInfo info;
        info.maxX = kWidth;
        info.maxY = kHeight;
        info.maxPressure = kMaxPressure;
        view->ShowDeviceInfo(info);
        ProcessPosted();
    }

    void TearDown() override
    {
        // Delivers what is still queued while the view exists.
        ProcessPosted();
        view.reset();
    }

    QImage Grab() const { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QString Text(int id) const { return view->Control(id)->text(); }

    std::unique_ptr<CMainWorkViewDlg> view;
    // Far from 0, where the view's text clock starts, so the first event always passes the 30 ms
    // limit.
    std::uint32_t now = 100000;
};

} // namespace tavik::test
