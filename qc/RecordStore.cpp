#include "qc/RecordStore.h"

#include <charconv>
#include <cstdlib>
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
        // 2: what the unit states, the profile's hash, the attempt and the host's stalls; items
        // that were not reached or could not be seen. Stored records are numbered per serial in
        // the order they ended. A CHECK cannot be altered in SQLite, so item_results is rebuilt.
        "ALTER TABLE units ADD COLUMN stated_serial TEXT NOT NULL DEFAULT '';"
        "ALTER TABLE units ADD COLUMN profile_hash TEXT NOT NULL DEFAULT '';"
        "ALTER TABLE units ADD COLUMN attempt INTEGER NOT NULL DEFAULT 1;"
        "ALTER TABLE units ADD COLUMN host_stalls INTEGER NOT NULL DEFAULT 0;"
        "ALTER TABLE units ADD COLUMN longest_stall_us BIGINT NOT NULL DEFAULT 0;"
        "UPDATE units SET attempt = (SELECT COUNT(*) FROM units AS earlier WHERE earlier.serial = units.serial"
        " AND (earlier.ended_at < units.ended_at OR (earlier.ended_at = units.ended_at AND earlier.id <= units.id)))"
        " WHERE serial <> '';"
        "CREATE UNIQUE INDEX units_serial_attempt ON units (serial, attempt) WHERE serial <> '';"
        "CREATE TABLE item_results_v2 ("
        " unit_id BIGINT NOT NULL REFERENCES units (id) ON DELETE CASCADE,"
        " position INTEGER NOT NULL,"
        " item TEXT NOT NULL,"
        " result TEXT NOT NULL CHECK (result IN ('pass', 'fail', 'pending', 'not reached', 'incomplete')),"
        " measured TEXT NOT NULL, expected TEXT NOT NULL,"
        " PRIMARY KEY (unit_id, position));"
        "INSERT INTO item_results_v2 (unit_id, position, item, result, measured, expected)"
        " SELECT unit_id, position, item, result, measured, expected FROM item_results;"
        "DROP TABLE item_results;"
        "ALTER TABLE item_results_v2 RENAME TO item_results;",
        // 3: the figures of record, each with its unit, its limits (NULL: none) and its result.
        "CREATE TABLE measurements ("
        " unit_id BIGINT NOT NULL REFERENCES units (id) ON DELETE CASCADE,"
        " position INTEGER NOT NULL,"
        " name TEXT NOT NULL,"
        " value DOUBLE PRECISION NOT NULL,"
        " unit TEXT NOT NULL,"
        " lower_limit DOUBLE PRECISION,"
        " upper_limit DOUBLE PRECISION,"
        " marginal DOUBLE PRECISION NOT NULL DEFAULT 0,"
        " result TEXT NOT NULL CHECK (result IN ('pass', 'marginal', 'fail')),"
        " PRIMARY KEY (unit_id, position));"
        "CREATE INDEX measurements_name ON measurements (name);",
    };
}

// A figure as text that reads back as the same double (shortest round-trip form).
std::string FigureParam(double value)
{
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

std::string OptionalFigureParam(const std::optional<double>& value)
{
    return value ? FigureParam(*value) : std::string();
}

// Read without the C locale's help: a station set to a comma-decimal language must read
// "0.36" as 0.36, not 0.
double Figure(const std::string& text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::optional<double> OptionalFigure(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    return Figure(text);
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

std::unique_ptr<RecordStore> RecordStore::Open(const std::string& url, std::string& error)
{
    std::unique_ptr<SqlConnection> db;
    if (IsPostgresUrl(url)) {
        db = OpenPostgres(url, error);
    } else {
        const std::string path = SqlitePathOf(url);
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

std::unique_ptr<RecordStore> RecordStore::OpenReadOnly(const std::string& url, std::string& error)
{
    std::unique_ptr<SqlConnection> db;
    if (IsPostgresUrl(url)) {
        db = OpenPostgresReadOnly(url, error);
    } else {
        const std::string path = SqlitePathOf(url);
        if (path.empty()) {
            error = "no records file given";
            return nullptr;
        }
        db = OpenSqliteReadOnly(path, error);
    }
    if (!db)
        return nullptr;
    std::vector<SqlRow> rows;
    std::string why;
    if (!db->Exec("SELECT version FROM schema_version", {}, &rows, why) || rows.size() != 1) {
        error = "the records database " + RedactUrl(url) + " holds no records schema (" + why
            + "); a station or tavik-qc records creates it";
        return nullptr;
    }
    const int version = std::atoi(rows[0][0].c_str());
    if (version != kSchemaVersion) {
        error = "the records database " + RedactUrl(url) + " has schema version " + rows[0][0] + ", this build reads "
            + std::to_string(kSchemaVersion) + "; "
            + (version < kSchemaVersion ? "it is not changed from here: run tavik-qc records on it once to migrate it"
                                        : "update Tavik");
        return nullptr;
    }
    return std::unique_ptr<RecordStore>(new RecordStore(std::move(db)));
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
    // A database already at this version is not written to at all, so one this station may
    // only read can still be listed.
    std::vector<SqlRow> current;
    std::string ignored;
    if (db_->Exec("SELECT version FROM schema_version", {}, &current, ignored) && current.size() == 1
        && current[0][0] == std::to_string(kSchemaVersion))
        return true;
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

bool RecordStore::Save(const UnitRecord& r, std::string& error, int* attempt)
{
    // One transaction per serial at a time (LockKey, or SQLite's single writer), so two
    // stations retesting the same unit never take the same attempt; the unique index on
    // (serial, attempt) refuses it should they anyway.
    if (!db_->BeginWrite(error) || (!r.serial.empty() && !db_->LockKey(r.serial, error)))
        return Rollback();
    // A uid already stored (a retry after a lost acknowledgement) is not stored again.
    std::vector<SqlRow> rows;
    if (!db_->Exec("SELECT attempt FROM units WHERE uid = $1", { r.uid }, &rows, error))
        return Rollback();
    if (!rows.empty()) {
        if (attempt)
            *attempt = std::stoi(rows[0][0]);
        std::string ignored;
        db_->Exec("ROLLBACK", {}, nullptr, ignored);
        return true;
    }
    std::string next = "1";
    if (!r.serial.empty()) {
        if (!db_->Exec("SELECT COALESCE(MAX(attempt), 0) + 1 FROM units WHERE serial = $1", { r.serial }, &rows, error)
            || rows.empty())
            return Rollback();
        next = rows[0][0];
    }
    rows.clear();
    if (!db_->Exec("INSERT INTO units (uid, serial, stated_serial, vendor_id, product_id, product_name, firmware,"
                   " station, operator, profile, profile_hash, attempt, host_stalls, longest_stall_us, started_at,"
                   " ended_at, verdict, note)"
                   " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18)"
                   " ON CONFLICT (uid) DO NOTHING RETURNING id",
            { r.uid, r.serial, r.statedSerial, r.vendorId, r.productId, r.productName, r.firmware, r.station,
                r.operatorName, r.profile, r.profileHash, next, std::to_string(r.hostStalls),
                std::to_string(r.longestStallUs), r.startedAt, r.endedAt, r.verdict, r.note },
            &rows, error))
        return Rollback();
    if (rows.empty()) {
        // The same uid committed by another connection since the check above: stored once.
        std::string ignored;
        db_->Exec("ROLLBACK", {}, nullptr, ignored);
        return StoredAttempt(r.uid, attempt, error);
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
    for (std::size_t i = 0; i < r.measurements.size(); ++i) {
        const Measurement& m = r.measurements[i];
        // Limits travel as text like every parameter; an empty one is stored as NULL.
        if (!db_->Exec("INSERT INTO measurements (unit_id, position, name, value, unit, lower_limit, upper_limit,"
                       " marginal, result) VALUES ($1, $2, $3, CAST($4 AS DOUBLE PRECISION), $5,"
                       " CAST(NULLIF($6, '') AS DOUBLE PRECISION), CAST(NULLIF($7, '') AS DOUBLE PRECISION),"
                       " CAST($8 AS DOUBLE PRECISION), $9)",
                { id, std::to_string(i), m.name, FigureParam(m.value), m.unit, OptionalFigureParam(m.lower),
                    OptionalFigureParam(m.upper), FigureParam(m.marginal),
                    std::string(MeasurementResultName(m.Result())) },
                nullptr, error))
            return Rollback();
    }
    if (!db_->Exec("COMMIT", {}, nullptr, error))
        return Rollback();
    if (attempt)
        *attempt = std::stoi(next);
    return true;
}

bool RecordStore::StoredAttempt(const std::string& uid, int* attempt, std::string& error)
{
    std::vector<SqlRow> rows;
    if (!db_->Exec("SELECT attempt FROM units WHERE uid = $1", { uid }, &rows, error))
        return false;
    if (rows.empty()) {
        error = "the record " + uid + " was neither stored nor found";
        return false;
    }
    if (attempt)
        *attempt = std::stoi(rows[0][0]);
    return true;
}

bool RecordStore::CountAttempts(const std::string& serial, int& count, std::string& error)
{
    count = 0;
    if (serial.empty())
        return true;
    std::vector<SqlRow> rows;
    if (!db_->Exec("SELECT COUNT(*) FROM units WHERE serial = $1", { serial }, &rows, error) || rows.empty())
        return false;
    count = std::stoi(rows[0][0]);
    return true;
}

bool RecordStore::List(std::vector<UnitRecord>& out, int limit, std::string& error)
{
    return List(out, RecordFilter {}, limit, error);
}

bool RecordStore::List(std::vector<UnitRecord>& out, const RecordFilter& filter, int limit, std::string& error)
{
    // Only the conditions given are written, each value as a parameter, so the index on
    // ended_at serves a time range and nothing from the command line or a query is run as SQL.
    std::vector<std::string> params;
    std::string where;
    auto condition = [&](const char* column, const char* op, const std::string& value) {
        if (value.empty())
            return;
        params.push_back(value);
        where += std::string(where.empty() ? " WHERE " : " AND ") + column + " " + op + " $"
            + std::to_string(params.size());
    };
    condition("ended_at", ">=", filter.since);
    condition("ended_at", "<", filter.until);
    condition("station", "=", filter.station);
    condition("profile", "=", filter.profile);
    condition("operator", "=", filter.operatorName);
    condition("serial", "=", filter.serial);
    const std::string newest = "SELECT id FROM units" + where + " ORDER BY ended_at DESC, id DESC"
        + (limit > 0 ? " LIMIT " + std::to_string(limit) : std::string());
    // One snapshot for the three queries, so a record written meanwhile is seen whole or not
    // at all, and each query picks the same newest records.
    if (!db_->BeginRead(error))
        return Rollback();
    std::vector<SqlRow> units;
    std::vector<SqlRow> items;
    std::vector<SqlRow> figures;
    if (!db_->Exec("SELECT id, uid, serial, vendor_id, product_id, product_name, firmware, station, operator,"
                   " profile, started_at, ended_at, verdict, note, stated_serial, profile_hash, attempt, host_stalls,"
                   " longest_stall_us FROM units WHERE id IN ("
                + newest + ") ORDER BY ended_at DESC, id DESC",
            params, &units, error)
        || !db_->Exec("SELECT unit_id, item, result, measured, expected FROM item_results WHERE unit_id IN (" + newest
                + ") ORDER BY unit_id, position",
            params, &items, error)
        || !db_->Exec("SELECT unit_id, name, value, unit, lower_limit, upper_limit, marginal FROM measurements"
                      " WHERE unit_id IN ("
                + newest + ") ORDER BY unit_id, position",
            params, &figures, error))
        return Rollback();
    std::string ignored;
    db_->Exec("COMMIT", {}, nullptr, ignored);
    std::map<std::string, std::vector<ItemResult>> byUnit;
    for (SqlRow& i : items)
        byUnit[i[0]].push_back(ItemResult { i[1], ItemStatusFromName(i[2]), i[3], i[4] });
    std::map<std::string, std::vector<Measurement>> figuresByUnit;
    for (SqlRow& f : figures) {
        figuresByUnit[f[0]].push_back(
            Measurement { f[1], Figure(f[2]), f[3], OptionalFigure(f[4]), OptionalFigure(f[5]), Figure(f[6]) });
    }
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
        r.statedSerial = u[14];
        r.profileHash = u[15];
        r.attempt = std::stoi(u[16]);
        r.hostStalls = std::stoi(u[17]);
        r.longestStallUs = std::stoll(u[18]);
        if (auto it = byUnit.find(u[0]); it != byUnit.end())
            r.items = std::move(it->second);
        if (auto it = figuresByUnit.find(u[0]); it != figuresByUnit.end())
            r.measurements = std::move(it->second);
        out.push_back(std::move(r));
    }
    return true;
}

} // namespace tavik
