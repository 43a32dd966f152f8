// Statements of the container library: each is prepared once per connection and reset after every use, so
// no finished query keeps a read lock that would hold up another process's flush; and the SQL they run.
#ifndef ZUNTO_STATEMENTS_H
#define ZUNTO_STATEMENTS_H

#include "zunto_internal.h"
#include "zunto_mapping.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace zunto_internal __attribute__((visibility("hidden"))) {

// Runs call, an SQLite call that may take the file's read lock, and gives its result; while that is a
// read-only connection's refusal of a journal it cannot undo, tries again for as long as a call waits
// for another process's lock. A journal beside the file, with no writer holding the file, is either the
// journal of a writer that ended part-way through a flush, which the next handle that may write undoes
// when it opens the file, or the journal of a writer at work on a file that replaced this one at its
// path, which goes when that flush ends. Undoing it is not the reader's to do: in the second case that
// would undo the other writer's flush.
template <typename F>
int waiting_out_unfinished_flush(sqlite3 *db, F call) {
  std::chrono::steady_clock::time_point since;
  for (int tries = 0;; ++tries) {
    const int rc = call();
    if ((rc & 0xff) != SQLITE_READONLY || sqlite3_extended_errcode(db) != SQLITE_READONLY_ROLLBACK ||
        !wait_for_lock(&since, tries))
      return rc;
  }
}


class statement {
 public:
  // Preparing reads the file's schema when the connection has not read it yet. The watch of the file's map
  // must outlive the statement.
  statement(sqlite3 *db, const char *sql, fault_watch &watch) : db_(db), watch_(watch) {
    int rc = waiting_out_unfinished_flush(
        db, [&] { return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr); });
    try {
      watch_.check();
    } catch (...) {
      sqlite3_finalize(stmt_);
      throw;
    }
    if (rc != SQLITE_OK) watch_.fail_call(db, rc);
  }
  statement(const statement &) = delete;
  statement &operator=(const statement &) = delete;
  ~statement() { sqlite3_finalize(stmt_); }

  // Binds values in order and steps to the first row; true when there is one.
  template <typename... Args>
  bool first(const Args &...args) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    [[maybe_unused]] int i = 1;
    (bind(i++, args), ...);
    return step(true);
  }
  bool next() { return step(false); }
  void reset() { sqlite3_reset(stmt_); }
  int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string text(int col) {
    auto p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  const unsigned char *blob(int col, int64_t &length) {
    auto p = static_cast<const unsigned char *>(sqlite3_column_blob(stmt_, col));
    length = sqlite3_column_bytes(stmt_, col);
    return p;
  }

  // A blob bound without a copy; the bytes must outlive the step.
  struct blob_arg {
    const void *data;
    size_t length;
  };

 private:
  // The first step takes the file's read lock.
  bool step(bool first) {
    auto step_once = [&] {
      const int rc = sqlite3_step(stmt_);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) sqlite3_reset(stmt_);
      return rc;
    };
    const int rc = first ? waiting_out_unfinished_flush(db_, step_once) : step_once();
    watch_.check();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    watch_.fail_call(db_, rc);
  }
  void check(int rc) {
    if (rc != SQLITE_OK) fail_sqlite(db_, rc);
  }
  void bind(int i, int64_t v) { check(sqlite3_bind_int64(stmt_, i, v)); }
  void bind(int i, int v) { check(sqlite3_bind_int64(stmt_, i, v)); }
  void bind(int i, const std::string &v) {
    check(sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT));
  }
  void bind(int i, const blob_arg &v) { check(sqlite3_bind_blob64(stmt_, i, v.data, v.length, SQLITE_STATIC)); }
  sqlite3 *db_;
  fault_watch &watch_;
  sqlite3_stmt *stmt_ = nullptr;
};

// One use of a cached statement; the statement is reset when the use ends, also on failure.
class query {
 public:
  explicit query(statement &s) : s_(s) {}
  ~query() { s_.reset(); }
  query(const query &) = delete;
  query &operator=(const query &) = delete;
  statement *operator->() { return &s_; }
  statement &get() { return s_; }

 private:
  statement &s_;
};

// The schema of a new container file: element definitions, cell definitions, groups and attributes are
// small tables, and the values of an element in a group are chunk rows of zunto_data.
extern const char *kSchema;

// The statements of a connection, each under one address, by which a connection keeps its prepared
// statement.
namespace sql {
extern const char *begin_read;
extern const char *begin_write;
extern const char *commit;
extern const char *data_version;
extern const char *count_tables;
extern const char *format;
extern const char *set_format;
extern const char *durability;
extern const char *set_durability;
extern const char *elements;
extern const char *cells;
extern const char *groups;
extern const char *attribute;
extern const char *first_attribute;
extern const char *element_row;
extern const char *cell_row;
extern const char *group_row;
extern const char *insert_element;
extern const char *insert_cell;
extern const char *insert_group;
extern const char *raise_max;
extern const char *set_attribute;
extern const char *chunk_rowid;
extern const char *last_chunk;
extern const char *write_chunk;
}  // namespace sql

}  // namespace zunto_internal

#endif
