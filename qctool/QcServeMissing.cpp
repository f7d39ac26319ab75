// tavik-qc serve in a build without the dashboard's HTTP server (the Windows build).
#include "qctool/QcReportCommand.h"
#include "qctool/QcToolCommands.h"

namespace tavik {

int Serve(const QcToolOptions&, std::ostream&, std::ostream& err)
{
    err << "tavik-qc: serve is not part of this build; write the report with tavik-qc report --html FILE\n";
    return kQcBadInput;
}

} // namespace tavik
