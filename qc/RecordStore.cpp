#include "qc/RecordStore.h"

#include <map>

namespace tavik {

namespace {

// Step n takes a database from version n to n + 1. Never edit a released step:
// append a new one, so every station's database arrives at the same schema.
std::vector<std::string> MigrationSteps(const std::string& autoId)
{
    return {
        "CREATE TABLE units ("
        " id "
            + autoId
            + ","
              " uid TEXT NOT NULL UNIQUE,"
              " serial TEXT NOT NULL,"
              " vendor_id TEXT NOT NULL, product_id TEXT NOT NULL,"
              " product_name TEXT NOT NULL, firmware TEXT NOT NULL,"
              " station TEXT NOT NULL, operator TEXT NOT NULL, profile TEXT NOT NULL,"
              " started_at TEXT NOT NULL, ended_at TEXT NOT NULL,"
              " verdict TEXT NOT NULL CHECK (verdict IN ('pass', 'fail', 'incomplete')),"
              " note TEXT NOT NULL);"
              "CREATE INDEX units_ended_at ON units (ended_at);"
              "CREATE INDEX units_serial ON units (serial);"
              "CREATE TABLE item_results ("
              " unit_id BIGINT NOT NULL REFERENCES units (id) ON DELETE CASCADE,"
              " position INTEGER NOT NULL,"
              " item TEXT NOT NULL,"
              " result TEXT NOT NULL CHECK (result IN ('pass', 'fail', 'pending')),"
              " measured TEXT NOT NULL, expected TEXT NOT NULL,"
              " PRIMARY KEY (unit_id, position));",
    };
}

// Runs a script of several statements one by one (prepared statements take one each).
bool ExecScript(SqlConnection& db, const std::string& script, std::string& error)
{
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find(';', start);
        if (end == std::string::npos)
            end = script.size();
        const std::string stmt = script.substr(start, end - start);
        if (stmt.find_first_not_of(" \n\t") != std::string::npos && !db.Exec(stmt, {}, nullptr, error))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool IsPostgresUrl(const std::string& url)
{
    return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

std::unique_ptr<RecordStore> RecordStore::Open(const std::string& url, std::string& error)
{
    std::unique_ptr<SqlConnection> db;
    if (IsPostgresUrl(url)) {
        db = OpenPostgres(url, error);
    } else {
        std::string path = url;
        if (path.starts_with("sqlite://"))
            path = path.substr(9);
        else if (path.starts_with("sqlite:"))
            path = path.substr(7);
        if (path.empty()) {
            error = "no records file given";
            return nullptr;
        }
        db = OpenSqlite(path, error);
    }
    if (!db)
        return nullptr;
    std::unique_ptr<RecordStore> store(new RecordStore(std::move(db)));
    if (!store->Migrate(error))
        return nullptr;
    return store;
}

// Ends a failed transaction; the first error stays the one reported.
bool RecordStore::Rollback()
{
    std::string ignored;
    db_->Exec("ROLLBACK", {}, nullptr, ignored);
    return false;
}

int RecordStore::SchemaVersion(std::string& error)
{
    std::vector<SqlRow> rows;
    if (!db_->Exec("SELECT version FROM schema_version", {}, &rows, error) || rows.empty())
        return -1;
    return std::stoi(rows[0][0]);
}

bool RecordStore::Migrate(std::string& error)
{
    if (!db_->BeginWrite(error) || !db_->LockSchema(error))
        return Rollback();
    // IF NOT EXISTS: a second station may have created it between our checks.
    if (!db_->Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", {}, nullptr, error))
        return Rollback();
    std::vector<SqlRow> rows;
    if (!db_->Exec("SELECT version FROM schema_version", {}, &rows, error))
        return Rollback();
    int version = 0;
    if (rows.empty()) {
        if (!db_->Exec("INSERT INTO schema_version (version) VALUES (0)", {}, nullptr, error))
            return Rollback();
    } else {
        version = std::stoi(rows[0][0]);
    }
    if (version > kSchemaVersion) {
        error = "the records database has schema version " + std::to_string(version) + ", newer than this build's "
            + std::to_string(kSchemaVersion) + "; update Tavik";
        return Rollback();
    }
    const std::vector<std::string> steps = MigrationSteps(db_->AutoIdType());
    for (int v = version; v < kSchemaVersion; ++v) {
        if (!ExecScript(*db_, steps[static_cast<std::size_t>(v)], error)
            || !db_->Exec("UPDATE schema_version SET version = $1", { std::to_string(v + 1) }, nullptr, error))
            return Rollback();
    }
    if (!db_->Exec("COMMIT", {}, nullptr, error))
        return Rollback();
    return true;
}

bool RecordStore::Save(const UnitRecord& r, std::string& error)
{
    if (!db_->BeginWrite(error))
        return Rollback();
    // A uid already stored (a retry after a lost acknowledgement) inserts nothing and returns no id.
    std::vector<SqlRow> rows;
    if (!db_->Exec("INSERT INTO units (uid, serial, vendor_id, product_id, product_name, firmware, station, operator,"
                   " profile, started_at, ended_at, verdict, note)"
                   " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)"
                   " ON CONFLICT (uid) DO NOTHING RETURNING id",
            { r.uid, r.serial, r.vendorId, r.productId, r.productName, r.firmware, r.station, r.operatorName, r.profile,
                r.startedAt, r.endedAt, r.verdict, r.note },
            &rows, error))
        return Rollback();
    if (rows.empty()) {
        std::string ignored;
        db_->Exec("ROLLBACK", {}, nullptr, ignored);
        return true;
    }
    const std::string id = rows[0][0];
    for (std::size_t i = 0; i < r.items.size(); ++i) {
        const ItemResult& item = r.items[i];
        if (!db_->Exec("INSERT INTO item_results (unit_id, position, item, result, measured, expected)"
                       " VALUES ($1, $2, $3, $4, $5, $6)",
                { id, std::to_string(i), item.item, std::string(ItemStatusName(item.status)), item.measured,
                    item.expected },
                nullptr, error))
            return Rollback();
    }
    if (!db_->Exec("COMMIT", {}, nullptr, error))
        return Rollback();
    return true;
}

bool RecordStore::List(std::vector<UnitRecord>& out, int limit, std::string& error)
{
    const std::string newest = "SELECT id FROM units ORDER BY ended_at DESC, id DESC"
        + (limit > 0 ? " LIMIT " + std::to_string(limit) : std::string());
    // One snapshot for both queries, so a record written meanwhile is seen whole or not at all.
    if (!db_->BeginWrite(error))
        return Rollback();
    std::vector<SqlRow> units;
    std::vector<SqlRow> items;
    if (!db_->Exec("SELECT id, uid, serial, vendor_id, product_id, product_name, firmware, station, operator,"
                   " profile, started_at, ended_at, verdict, note FROM units WHERE id IN ("
                + newest + ") ORDER BY ended_at DESC, id DESC",
            {}, &units, error)
        || !db_->Exec("SELECT unit_id, item, result, measured, expected FROM item_results WHERE unit_id IN (" + newest
                + ") ORDER BY unit_id, position",
            {}, &items, error))
        return Rollback();
    std::string ignored;
    db_->Exec("COMMIT", {}, nullptr, ignored);
    std::map<std::string, std::vector<ItemResult>> byUnit;
    for (SqlRow& i : items)
        byUnit[i[0]].push_back(ItemResult { i[1], ItemStatusFromName(i[2]), i[3], i[4] });
    out.clear();
    for (SqlRow& u : units) {
        UnitRecord r;
        r.uid = u[1];
        r.serial = u[2];
        r.vendorId = u[3];
        r.productId = u[4];
        r.productName = u[5];
        r.firmware = u[6];
        r.station = u[7];
        r.operatorName = u[8];
        r.profile = u[9];
        r.startedAt = u[10];
        r.endedAt = u[11];
        r.verdict = u[12];
        r.note = u[13];
        if (auto it = byUnit.find(u[0]); it != byUnit.end())
            r.items = std::move(it->second);
        out.push_back(std::move(r));
    }
    return true;
}

} // namespace tavik
