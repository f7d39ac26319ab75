#pragma once
// Where records go: the forms a records URL takes, the check made before one is used, and
// the key of its target (what a local queue is named by).

#include <string>

namespace tavik {

// postgresql://... or postgres://...
bool IsPostgresUrl(const std::string& url);

// The SQLite file a URL names ("sqlite:PATH", "sqlite://PATH" or a plain path); empty for
// PostgreSQL URLs.
std::string SqlitePathOf(const std::string& url);

// False with a message for a URL that cannot name a records database: an unknown scheme
// ("mysql://x"), a malformed PostgreSQL URL, no file, or a file in a folder that does not
// exist. A one-letter scheme before ":\" or ":/" is a drive ("C:\qc\line.sqlite"): a path.
// Nothing is created or connected to.
bool CheckRecordsUrl(const std::string& url, std::string& error);

// Where a URL's records land, without what only lets one in: for PostgreSQL the user,
// host, port, database (and socket folder), never the password or other settings; for
// SQLite the absolute path of the file. Two URLs that differ only in their password (or
// spelling of the same file) share a key.
std::string RecordsTargetKey(const std::string& url);

} // namespace tavik
