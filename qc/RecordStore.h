#pragma once
// Unit records in a SQL database (SQLite file or PostgreSQL server) with a versioned schema.

#include "qc/SqlConnection.h"
#include "qc/UnitRecord.h"

#include <memory>
#include <string>
#include <vector>

namespace tavik {

class RecordStore {
public:
    // The schema version this build writes; older databases are migrated on open.
    static constexpr int kSchemaVersion = 1;

    // url: "postgresql://..." (or "postgres://..."), "sqlite:PATH", or a plain file path.
    static std::unique_ptr<RecordStore> Open(const std::string& url, std::string& error);

    // Stores the record and its items in one transaction. A record whose uid is already
    // stored is not stored again (true).
    bool Save(const UnitRecord& record, std::string& error);
    // Newest first; limit <= 0 means all.
    bool List(std::vector<UnitRecord>& out, int limit, std::string& error);
    int SchemaVersion(std::string& error);
    // The connection is gone: reopen before the next call.
    bool Broken() const { return db_->Broken(); }

private:
    explicit RecordStore(std::unique_ptr<SqlConnection> db)
        : db_(std::move(db))
    {
    }
    bool Migrate(std::string& error);
    bool Rollback();

    std::unique_ptr<SqlConnection> db_;
};

bool IsPostgresUrl(const std::string& url);

} // namespace tavik
