#pragma once
// tavik-qc report and tavik-qc serve: the line's view of its records, as a file or live.

#include "qctool/QcToolOptions.h"

#include <ostream>

namespace tavik {

// Writes the report of the records the filter chooses as --html FILE, --json or --csv.
int Report(const QcToolOptions& options, std::ostream& out, std::ostream& err);
// Serves the live report until SIGINT or SIGTERM.
int Serve(const QcToolOptions& options, std::ostream& out, std::ostream& err);

} // namespace tavik
