#pragma once
// Runs the tavik executable (or tavik-decode) as the end-to-end tests do:
// without a display, so it renders offscreen only when asked to.

#include "tests/support/RunProgram.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <string>
#include <vector>

namespace tavik::test {

inline ProgramRun RunHeadless(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout)
{
    std::vector<std::string> argv { program.toStdString() };
    for (const QString& a : arguments)
        argv.push_back(a.toStdString());
    ProgramOptions options;
    options.unsetEnvironment = { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" };
    options.timeout = timeout;
    return RunProgram(argv, options);
}

} // namespace tavik::test
