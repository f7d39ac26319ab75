// Test runner for the tests that need a real X server: each run starts its own
// Xvfb with openbox and runs Qt's xcb platform on it. Listing the tests starts
// nothing; without Xvfb or openbox every test skips.
#include "tests/x11/X11Session.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    tavik::test::X11Session session;
    bool available = false;
    if (!GTEST_FLAG_GET(list_tests)) {
        std::string error;
        available = session.Start(error);
        if (!available)
            std::fprintf(stderr, "no X server for the tests: %s\n", error.c_str());
    }
    tavik::test::SetX11Available(available);
    qputenv("QT_QPA_PLATFORM", available ? "xcb" : "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
