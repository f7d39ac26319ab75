#include "qc/RecordStore.h"
#include "qc/SqlConnection.h"
#include "qctool/QcReportCommand.h"
#include "qctool/QcToolCommands.h"
#include "qctool/ReportOptions.h"
#include "qctool/ReportServer.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace tavik {

int Serve(const QcToolOptions& o, std::ostream& out, std::ostream& err)
{
    const std::string url = RecordsUrlOf(o);
    std::string error;
    // Said at once rather than on every page: a database this build cannot read.
    if (!RecordStore::OpenReadOnly(url, error)) {
        err << "tavik-qc: " << error << "\n";
        return kQcRecordsUnavailable;
    }
    std::string host;
    int port = 0;
    ParseListenAddress(o.listen, host, port, error);
    ReportServer server(url);
    if (!server.Bind(host, port, error)) {
        err << "tavik-qc: " << error << "\n";
        return kQcBadInput;
    }
    // SIGINT and SIGTERM are taken by a thread of their own, which stops the server; the
    // server's threads inherit the mask, so no handler runs on them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    // A shell starts a background job with SIGINT ignored, and an ignored signal never
    // reaches sigwait: take both back (blocked, so neither ends the process by itself).
    struct sigaction deflt { };
    deflt.sa_handler = SIG_DFL;
    struct sigaction oldInt { };
    struct sigaction oldTerm { };
    sigaction(SIGINT, &deflt, &oldInt);
    sigaction(SIGTERM, &deflt, &oldTerm);
    std::atomic<bool> done { false };
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (!done)
            server.Stop();
    });
    const bool bracket = host.find(':') != std::string::npos;
    out << "tavik-qc: serving the line report of " << RedactUrl(url) << " at http://" << (bracket ? "[" : "") << host
        << (bracket ? "]" : "") << ":" << server.Port() << "/" << std::endl;
    const bool served = server.Run();
    done = true;
    pthread_kill(waiter.native_handle(), SIGTERM); // wakes the waiter when the server ended by itself
    waiter.join();
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!served) {
        err << "tavik-qc: the server stopped: it could not accept connections\n";
        return kQcBadInput;
    }
    return kQcPass;
}

} // namespace tavik
