#pragma once
// The application object: sets up the process-wide services, builds the one
// main window, runs it modally and ends when it closes. With --snapshot it
// renders the window to a PNG after a delay and closes it.

#include "app/StartOptions.h"

namespace tavik {

class CTavikApp {
public:
    explicit CTavikApp(StartOptions options)
        : options_(std::move(options))
    {
    }

    // Runs the program in the QApplication that exists; returns the exit code.
    int InitInstance();

private:
    StartOptions options_;
};

} // namespace tavik
