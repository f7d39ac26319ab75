#pragma once
// tavik-qc report and tavik-qc serve: the line's view of its records, as a file or live.

#include "qctool/QcToolOptions.h"

#include <ostream>
#include <string>

namespace tavik {

// The records' database the options name, or the default SQLite file.
std::string RecordsUrlOf(const QcToolOptions& options);
// Writes the report of the records the filter chooses as --html FILE, --json or --csv.
int Report(const QcToolOptions& options, std::ostream& out, std::ostream& err);
// Serves the live report until SIGINT or SIGTERM. A build without the dashboard (the
// Windows build: no HTTP library) says so and returns kQcBadInput.
int Serve(const QcToolOptions& options, std::ostream& out, std::ostream& err);

} // namespace tavik
