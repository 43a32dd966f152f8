// Opening and closing a container file: the path claimed for a new file, the database connection and
// its settings, the schema of a new container, and the durability a file keeps for its flushes.
#include "internal/zunto_container.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zunto_internal __attribute__((visibility("hidden"))) {

container::container(const std::string &path, char mode, bool create_new) : path_(path), writable_(mode != 'r') {
  bool created = false;
  if (create_new) {
    // Claim the path exclusively: of two creators, one makes the file and the other is refused.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) fail("a file already exists at " + path);
      fail("cannot create " + path + ": " + std::strerror(errno));
    }
    remember_own_file(fd);
    ::close(fd);
    created = true;
  }
  try {
    open_database(mode, create_new);
  } catch (const zunto_error &e) {
    close_database();
    if (created) ::unlink(path.c_str());
    if (e.kind == zunto_error::busy || e.kind == zunto_error::as_is) throw;
    if (e.kind == zunto_error::damaged) fail(path + " holds damaged definitions (" + e.text + ")");
    fail(path + " is not a container file" + (e.text.empty() ? "" : " (" + e.text + ")"));
  } catch (...) {
    close_database();
    if (created) ::unlink(path.c_str());
    throw;
  }
}

// Records how flushes of this file are made durable (ZUNTO_DURABLE or ZUNTO_PROCESS_SAFE); the
// setting lives in the file and takes effect at once and in every later open.
void container::set_durability(int level) {
  require_writable();
  if (level != ZUNTO_DURABLE && level != ZUNTO_PROCESS_SAFE)
    fail("unknown durability " + std::to_string(level) + " (ZUNTO_DURABLE or ZUNTO_PROCESS_SAFE)");
  require_no_read();
  query(stmt(sql::set_durability))->first(std::to_string(level));
  apply_durability(level);
}

int64_t default_memory_limit() {
  static const int64_t limit = [] {
    const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    const int64_t machine = pages > 0 && page_size > 0 ? int64_t(pages) * page_size : 0;
    return std::max(kMinMemoryLimit, machine / kMemoryShare);
  }();
  return limit;
}

void container::set_memory_limit(int64_t bytes) {
  if (bytes < 0) fail("a memory limit cannot be negative");
  memory_limit_ = bytes;
  next_spill_at_ = bytes;
}

void container::open_database(char mode, bool create_new) {
  // A handle that only reads opens the file read-only, so that nothing it meets makes it write, create or
  // delete anything of the file. A connection that may write takes a journal beside the file that no
  // writer holds the file for as one a killed writer left, and undoes its flush; but once another process
  // has replaced the file at its path, the journal is that of the new file's writer at work, whose flush
  // the undoing would break.
  int flags = (mode == 'r' ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  if (mode == 'c') flags |= SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, mapped_vfs_name());
  if (rc != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    close_database();
    fail("cannot open " + path_ + ": " + msg, zunto_error::as_is);
  }
  watch_.watch(db_);
  sqlite3_busy_handler(db_, wait_for_lock, &waiting_since_);
  exec(kCacheSize);
  // Reads take the pages straight from the file's map; the library's VFS keeps another program's rewrite
  // of the file from ending the process there (zunto_mapping.h).
  exec("PRAGMA mmap_size=4294967296");
  if (mode == 'c' || create_new) {
    bool empty = false;
    {
      query q(stmt(sql::count_tables));
      q->first();
      empty = q->integer(0) == 0;
    }
    if (empty) {
      exec("PRAGMA page_size=65536");
      run(sql::begin_write);
      try {
        // Another creator may have made the schema since we looked.
        bool still_empty = false;
        {
          query q(stmt(sql::count_tables));
          q->first();
          still_empty = q->integer(0) == 0;
        }
        if (still_empty) {
          exec(kSchema);
          query(stmt(sql::set_format))->first(std::string(kFormat));
        }
        run(sql::commit);
      } catch (...) {
        roll_back();
        throw;
      }
    }
  }
  {
    query q(stmt(sql::format));
    if (!q->first() || q->text(0) != kFormat) fail("");
  }
  if (writable_) {
    exec("PRAGMA journal_mode=DELETE");
    // Space that a rewrite frees is not cleared: the file keeps no secrets from its readers, and clearing
    // would cost a pass over each new page of a flush, which the pager has cleared already.
    exec("PRAGMA secure_delete=OFF");
    apply_durability(stored_durability());
  }
  load_definitions();
  watch_.opened();
}

// A call that met the file rewritten leaves the connection holding what it read of the file until then:
// the pages SQLite keeps, and the definitions this handle read from them. SQLite trusts its pages for as
// long as the file's header holds the counts of changes and pages it held when they were read, and a copy
// of another file, or of this one at another state, may hold the very same counts: the empty database that
// SQLite saw in a file a copy had emptied then stayed in use after the copy ended, and so did definitions
// read from a file half copied. The next call, once no transaction holds pages of the file, drops them
// both, and reads the file as it is. A read span whose transaction so ended lost its one state.
void container::renew_if_rewritten() {
  if (!sqlite3_get_autocommit(db_)) return;
  // With no transaction open, a rewrite that a lock met is of a call before, which reported it or failed.
  watch_.failed_call();
  if (!watch_.stale()) return;
  if (read_depth_ > 0) span_lost_ = true;
  close_blob();
  sqlite3_db_release_memory(db_);
  known_version_ = -1;
  watch_.renewed();
}

void container::end_call() {
  if (db_) watch_.check();
}

void container::close_database() {
  close_blob();
  statements_.clear();
  if (db_) {
    roll_back();
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

statement &container::stmt(const char *sql_text) {
  auto it = statements_.find(sql_text);
  if (it == statements_.end())
    it = statements_.emplace(sql_text, std::make_unique<statement>(db_, sql_text, watch_)).first;
  return *it->second;
}

// One-off statements of an open: pragmas and the schema. The first of them reads the file's schema.
void container::exec(const char *sql_text) {
  char *msg = nullptr;
  int rc = waiting_out_unfinished_flush(db_, [&] {
    sqlite3_free(msg);
    msg = nullptr;
    return sqlite3_exec(db_, sql_text, nullptr, nullptr, &msg);
  });
  try {
    watch_.check();
  } catch (...) {
    sqlite3_free(msg);
    throw;
  }
  if (rc != SQLITE_OK) {
    std::string text = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    if (is_busy(rc) || sqlite3_extended_errcode(db_) == SQLITE_READONLY_ROLLBACK) fail_sqlite(db_, rc);
    watch_.fail_if_lost(db_, rc);
    // Pages that do not fit together (damage, or a copy over the file half-way) are named as a statement's
    // failure names them.
    if ((sqlite3_extended_errcode(db_) & 0xff) == SQLITE_CORRUPT) fail_sqlite(db_, rc);
    fail(text);
  }
}

int container::stored_durability() {
  query q(stmt(sql::durability));
  if (!q->first()) return ZUNTO_DURABLE;
  return q->text(0) == std::to_string(ZUNTO_PROCESS_SAFE) ? ZUNTO_PROCESS_SAFE : ZUNTO_DURABLE;
}

// A durable commit waits until the operating system has the file and its journal on disk, so that a
// power loss at any moment leaves either the old or the new state, and then until the journal's removal,
// which is the commit, is on disk too: otherwise the journal could come back after a power loss and
// undo a flush that had returned. A process-safe commit only waits until the operating system has the
// bytes, which a killed process cannot undo.
//
// The page cache follows: a process-safe flush writes a page out as soon as the cache needs its room, at
// no cost but the write, so a cache small enough to stay in the processor's cache serves it best (each
// new page is cleared, filled and written while it is hot, instead of after seven more megabytes have
// passed through). A durable flush must sync the journal before it writes out a page early, so it keeps
// the larger cache, which writes out early less often.
void container::apply_durability(int level) {
  exec(level == ZUNTO_PROCESS_SAFE ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=EXTRA");
  exec(level == ZUNTO_PROCESS_SAFE ? kProcessSafeCacheSize : kCacheSize);
}

void container::require_writable() const {
  if (!writable_) fail("the file is open for reading only");
}

}  // namespace zunto_internal
