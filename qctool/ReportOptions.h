#pragma once
// The options of records, report and serve that choose records and say where the report
// goes: --since, --until, --station, --profile, --operator, --serial, --html, --json,
// --csv, --listen.

#include "qctool/QcToolOptions.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tavik {

enum class ReadOption { NotOne, Read, Bad };

// Reads args[i] (and its value, advancing i) when it is one of these options for the
// command already in options; NotOne leaves it to the other options.
ReadOption ReadReportOption(
    const std::vector<std::string>& args, std::size_t& i, QcToolOptions& options, std::string& error);

// After every option is read: report needs exactly one output form.
bool CheckReportOptions(const QcToolOptions& options, std::string& error);

// "127.0.0.1:8080", "[::1]:8080", "0.0.0.0:8080" into address and port (0: any free port).
bool ParseListenAddress(const std::string& text, std::string& host, int& port, std::string& error);

} // namespace tavik
