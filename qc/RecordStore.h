#pragma once
// Unit records in a SQL database (SQLite file or PostgreSQL server) with a versioned schema.

#include "qc/RecordFilter.h"
#include "qc/RecordsUrl.h"
#include "qc/SqlConnection.h"
#include "qc/UnitRecord.h"

#include <memory>
#include <string>
#include <vector>

namespace tavik {

class RecordStore {
public:
    // The schema version this build writes; older databases are migrated on open.
    static constexpr int kSchemaVersion = 3;

    // url: "postgresql://..." (or "postgres://..."), "sqlite:PATH", or a plain file path.
    static std::unique_ptr<RecordStore> Open(const std::string& url, std::string& error);
    // For readers that must never write (a dashboard): nothing is created or migrated, and a
    // database at another schema version is refused with a message saying what to do.
    static std::unique_ptr<RecordStore> OpenReadOnly(const std::string& url, std::string& error);

    // Stores the record, its items and its measurements in one transaction, as the next attempt of its serial
    // (1 + the highest stored; 1 without a serial), which attempt receives. A record whose
    // uid is already stored is not stored again (true, with the attempt it was stored as).
    // The record's own attempt field is not read.
    bool Save(const UnitRecord& record, std::string& error, int* attempt = nullptr);
    // How many records of this serial are stored (0 for an empty serial).
    bool CountAttempts(const std::string& serial, int& count, std::string& error);
    // Newest first; limit <= 0 means all.
    bool List(std::vector<UnitRecord>& out, int limit, std::string& error);
    // Those the filter lets through, newest first; limit <= 0 means all.
    bool List(std::vector<UnitRecord>& out, const RecordFilter& filter, int limit, std::string& error);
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
    bool StoredAttempt(const std::string& uid, int* attempt, std::string& error);

    std::unique_ptr<SqlConnection> db_;
};

} // namespace tavik
