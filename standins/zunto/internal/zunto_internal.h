// What every file of the container library shares: its limits, its one kind of failure and the texts
// of the failures that callers tell apart.
#ifndef ZUNTO_INTERNAL_H
#define ZUNTO_INTERNAL_H

#include "zunto.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>

// Nothing of the library's inside is exported: a program links only the C calls of zunto.h.
namespace zunto_internal __attribute__((visibility("hidden"))) {

constexpr const char *kFormat = "zunto-sqlite-1";  // marks a database as one of our container files
constexpr int64_t kChunkBytes = 65408;               // largest blob that stays on a 64 KiB page, multiple of 8
constexpr int64_t kMinChunkBytes = 64;               // first allocation of a chunk; doubled as it fills
// By default a handle keeps unflushed values in memory up to this share of the machine's memory, and at
// least kMinMemoryLimit bytes: a save or an output that the machine can hold costs no more than writing its
// bytes, and only a larger one moves values out of memory.
constexpr int64_t kMemoryShare = 8;
constexpr int64_t kMinMemoryLimit = 256LL << 20;
// A handle over its memory limit moves out the chunks it wrote least recently until it holds this many
// eighths of the limit: the chunks a writer is still filling stay, and the next move waits for the eighth.
constexpr int64_t kKeptEighths = 7;
// The page cache of a connection (negative: in KiB), and the smaller one of a handle whose flushes are
// process-safe (see apply_durability); a read within the file's memory map needs neither.
constexpr const char *kCacheSize = "PRAGMA cache_size=-8192";
constexpr const char *kProcessSafeCacheSize = "PRAGMA cache_size=-1024";
constexpr int kBusyMilliseconds = 5000;              // how long a call waits for another process's lock
constexpr int64_t kMaxCellBytes = kChunkBytes * 16;  // most bytes of one element's values in one cell
// A growing dimension never passes this index, so every byte offset below fits 64 bits with room to spare.
constexpr int64_t kMaxGrowingIndex = int64_t(1) << 30;
constexpr int64_t kMaxArrayBytes = int64_t(1) << 60;  // most bytes of one element's values in one group

// A failure inside the library; the C calls turn it into a status and the last error text.
struct zunto_error {
  enum kind_t {
    general,
    busy,     // another process holds the lock longer than a call waits
    damaged,  // the file's definitions cannot be right
    as_is,    // an open that failed before the file was looked at; the text says all
  };
  std::string text;
  kind_t kind = general;
};

[[noreturn]] inline void fail(std::string text, zunto_error::kind_t kind = zunto_error::general) {
  throw zunto_error{std::move(text), kind};
}

constexpr const char *kLockedText = "the file is locked by another process";
constexpr const char *kUnwrittenText = "the disk did not take the write (full, over a file-size limit or failing)";
// What a read meets when the pages of the file do not fit together, or were taken from under its map.
constexpr const char *kRewrittenText = "the file is damaged, or another program wrote over it in place while it was read";
// What keeps a handle from moving values out of memory, or from taking them back.
constexpr const char *kSpillFolderText = "no temporary folder for the values moved out of memory";
constexpr const char *kSpillCreateText = "cannot make the temporary file for the values moved out of memory";
constexpr const char *kSpillWriteText = "cannot write the values moved out of memory";
constexpr const char *kSpillReadText = "cannot read back the values moved out of memory";
constexpr const char *kUnfinishedText =
    "the file holds a flush that its writer did not finish, which only a handle open for writing can undo";

// The memory limit of a new handle: kMemoryShare of the machine's memory, at least kMinMemoryLimit.
int64_t default_memory_limit();

// Called while another process holds a lock that a connection needs, or the journal of a flush that a
// handle reading only cannot undo; since holds the start of the current wait. Nonzero tries again.
int wait_for_lock(void *since, int tries);

// Whether an SQLite result means that another connection holds a lock this one needs.
inline bool is_busy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Fails with the text a caller needs for an SQLite result: a lock held too long, a write the disk did not
// take, or SQLite's own text.
[[noreturn]] void fail_sqlite(sqlite3 *db, int rc);

inline std::string quoted(const std::string &name) { return "\"" + name + "\""; }

// a * b, or false when the product leaves 0..limit.
inline bool checked_product(int64_t a, int64_t b, int64_t limit, int64_t &out) {
  return !__builtin_mul_overflow(a, b, &out) && out >= 0 && out <= limit;
}

}  // namespace zunto_internal

#endif
