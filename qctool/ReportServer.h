#pragma once
// The live line report over HTTP: the report page, a unit's record, the report as JSON and
// the records as CSV, for a database it only reads. GET and HEAD only.

#include <atomic>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace tavik {

class ReportServer {
public:
    // Every request reads the records afresh, on a read-only connection of its own.
    explicit ReportServer(std::string recordsUrl, int refreshSeconds = 15);
    ~ReportServer();
    ReportServer(const ReportServer&) = delete;
    ReportServer& operator=(const ReportServer&) = delete;

    // Port 0 picks a free port; Port() then says which.
    bool Bind(const std::string& host, int port, std::string& error);
    int Port() const { return port_; }
    // Serves until Stop (from another thread); false when it could not serve at all.
    bool Run();
    void Stop();

private:
    std::string url_;
    int refreshSeconds_;
    int port_ = 0;
    std::unique_ptr<httplib::Server> server_;
    // A Stop that comes before Run has started listening must still end it.
    std::atomic<bool> stopping_ { false };
    std::atomic<bool> runEntered_ { false };
    std::atomic<bool> runReturned_ { false };
};

} // namespace tavik
