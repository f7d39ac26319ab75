#pragma once
// tavik-qc's command line: one command and its options.

#include "qc/RecordFilter.h"

#include <string>
#include <vector>

namespace tavik {

enum class QcCommand { None, Learn, Check, Records, Report, Serve };

struct QcToolOptions {
    bool help = false;
    bool version = false;
    QcCommand command = QcCommand::None;
    std::string recording; // learn, check
    std::string name; // learn: the profile's name
    std::string profile; // check; learn: the profile the unit must pass first
    std::string serial; // check: the serial scanned or typed for the unit
    bool force = false; // learn: from a unit that did not pass
    std::string station; // check; empty: this host's name
    std::string operatorName; // check
    std::string recordsUrl; // check, records; empty: the SQLite file in the data directory
    bool csv = false; // records, report
    RecordFilter filter; // records, report: which records
    std::string htmlFile; // report: the page to write
    bool json = false; // report
    std::string listen = "127.0.0.1:8080"; // serve: ADDRESS:PORT
};

// False with a one-line reason when the arguments are not understood.
bool ParseQcToolOptions(const std::vector<std::string>& args, QcToolOptions& options, std::string& error);

const char* QcToolHelp();

} // namespace tavik
