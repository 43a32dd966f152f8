// The SQL of the container library: the schema of a new file and every statement a connection runs.
#include "internal/zunto_statements.h"

#include <cstring>

namespace zunto_internal __attribute__((visibility("hidden"))) {

[[noreturn]] void fail_sqlite(sqlite3 *db, int rc) {
  if (is_busy(rc)) fail(kLockedText, zunto_error::busy);
  // Like a lock, it goes once a handle that may write has opened the file.
  if (db && sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK) fail(kUnfinishedText, zunto_error::busy);
  // A full disk, a file-size limit or a failing disk shows as either code, depending on which file met
  // it first and how; the caller needs to know only that the write did not reach the disk.
  const int code = db ? sqlite3_extended_errcode(db) : rc;
  if ((code & 0xff) == SQLITE_FULL ||
      ((code & 0xff) == SQLITE_IOERR && code != SQLITE_IOERR_READ && code != SQLITE_IOERR_SHORT_READ))
    fail(kUnwrittenText);
  // Pages that do not fit together: damage, or another program writing over the file in place.
  if ((code & 0xff) == SQLITE_CORRUPT) fail(kRewrittenText);
  fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

namespace {

// How SQLite begins the text of a statement that names a table the file lacks.
constexpr const char *kNoSuchTable = "no such table: ";

// Whether the last failure of the connection says that its file, opened as a container, holds one no
// more: it is no database, its pages do not fit together, it lacks bytes that its pages need, or it lost
// the container's tables, the only way in which a statement of the library can fail to find a table. That
// is damage, or another program that writes over the file in place: a copy over it empties it first, and
// SQLite takes an empty file for an empty database.
bool holds_no_container(sqlite3 *db) {
  const int code = sqlite3_extended_errcode(db);
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return true;
    case SQLITE_IOERR:
      return code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ || code == SQLITE_IOERR_MMAP;
    case SQLITE_ERROR:
    case SQLITE_SCHEMA: {
      // The failure itself names the table it missed: the probe below may meet the file later on, in the
      // state another program's copy has taken it to meanwhile, which holds the tables again.
      if (std::strncmp(sqlite3_errmsg(db), kNoSuchTable, std::strlen(kNoSuchTable)) == 0) return true;
      sqlite3_stmt *probe = nullptr;
      const int rc = sqlite3_prepare_v2(db, "SELECT 1 FROM zunto_data LIMIT 0", -1, &probe, nullptr);
      sqlite3_finalize(probe);
      return rc != SQLITE_OK;
    }
    default:
      return false;
  }
}

}  // namespace

void fault_watch::fail_if_lost(sqlite3 *db, int rc) {
  if (!opened_ || !db || is_busy(rc) || !holds_no_container(db)) return;
  stale_ = true;
  fail(kRewrittenText);
}

void fault_watch::fail_call(sqlite3 *db, int rc) {
  // Looking for the tables replaces the connection's code and text of its failure: a failure of another
  // cause keeps SQLite's text, which is all fail_sqlite gives such a code.
  const int code = db ? sqlite3_extended_errcode(db) : rc;
  const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  fail_if_lost(db, rc);
  if ((code & 0xff) == SQLITE_ERROR || (code & 0xff) == SQLITE_SCHEMA) fail(text);
  fail_sqlite(db, rc);
}

const char *kSchema =
    "CREATE TABLE zunto_meta(key TEXT PRIMARY KEY, value TEXT);"
    "CREATE TABLE zunto_element(name TEXT PRIMARY KEY, type TEXT, nbytes INTEGER, quantity TEXT,"
    " unit TEXT, description TEXT, dims TEXT);"
    "CREATE TABLE zunto_cell(name TEXT PRIMARY KEY, elements TEXT);"
    "CREATE TABLE zunto_group(seq INTEGER PRIMARY KEY, name TEXT UNIQUE, cell TEXT, dims TEXT,"
    " max_index INTEGER);"
    "CREATE TABLE zunto_attribute(seq INTEGER PRIMARY KEY, grp TEXT, name TEXT, value INTEGER,"
    " UNIQUE(grp, name));"
    "CREATE TABLE zunto_data(grp TEXT, elm TEXT, chunk INTEGER, bytes BLOB, PRIMARY KEY(grp, elm, chunk));";

namespace sql {
const char *begin_read = "BEGIN";
const char *begin_write = "BEGIN IMMEDIATE";
const char *commit = "COMMIT";
const char *data_version = "PRAGMA data_version";
const char *count_tables = "SELECT count(*) FROM sqlite_master";
const char *format = "SELECT value FROM zunto_meta WHERE key='format'";
const char *set_format = "INSERT INTO zunto_meta VALUES('format', ?)";
const char *durability = "SELECT value FROM zunto_meta WHERE key='durability'";
const char *set_durability = "INSERT OR REPLACE INTO zunto_meta VALUES('durability', ?)";
const char *elements = "SELECT name, type, nbytes, quantity, unit, description, dims FROM zunto_element";
const char *cells = "SELECT name, elements FROM zunto_cell";
const char *groups = "SELECT name, cell, dims, max_index FROM zunto_group ORDER BY seq";
const char *attribute = "SELECT value FROM zunto_attribute WHERE grp = ? AND name = ?";
const char *first_attribute = "SELECT name, value FROM zunto_attribute WHERE grp = ? ORDER BY seq LIMIT 1";
const char *element_row = "SELECT type, nbytes, quantity, unit, description, dims FROM zunto_element WHERE name=?";
const char *cell_row = "SELECT elements FROM zunto_cell WHERE name=?";
const char *group_row = "SELECT cell, dims FROM zunto_group WHERE name=?";
const char *insert_element = "INSERT INTO zunto_element VALUES(?,?,?,?,?,?,?)";
const char *insert_cell = "INSERT INTO zunto_cell VALUES(?,?)";
const char *insert_group = "INSERT INTO zunto_group(name, cell, dims, max_index) VALUES(?,?,?,0)";
const char *raise_max = "UPDATE zunto_group SET max_index = max(max_index, ?) WHERE name = ?";
const char *set_attribute =
    "INSERT INTO zunto_attribute(grp, name, value) VALUES(?,?,?)"
    " ON CONFLICT(grp, name) DO UPDATE SET value = excluded.value";
const char *chunk_rowid = "SELECT rowid FROM zunto_data WHERE grp=? AND elm=? AND chunk=?";
const char *last_chunk = "SELECT chunk FROM zunto_data WHERE grp=? AND elm=? ORDER BY chunk DESC LIMIT 1";
// An upsert keeps the row where it is: a replace would delete it and insert it again under a new rowid,
// which cost most of a small save's flush on a large file.
const char *write_chunk = "INSERT INTO zunto_data VALUES(?,?,?,?)"
                          " ON CONFLICT(grp, elm, chunk) DO UPDATE SET bytes = excluded.bytes";
}  // namespace sql

}  // namespace zunto_internal
