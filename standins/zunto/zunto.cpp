// The container-file library: groups, cells, elements and attributes kept in one SQLite database per file.
//
// Storage. Element definitions, cell definitions, groups and attributes are small tables. The values of
// one element in one group form a linear byte array (cell after cell, first group dimension fastest,
// each cell's own values in order) cut into chunks of kChunkBytes, one row per chunk, so a chunk fits on
// one 64 KiB database page and reads need no overflow chains. Reads copy a chunk's bytes straight from
// the database page into the caller's buffer through SQLite's blob reader.
//
// Writes. Every change of a handle (definitions, attributes, values) is kept until the next flush and
// then committed as one transaction, so a killed process leaves the file as it stood at its last flush,
// and a writer holds the database's write lock only while it flushes. Each changed chunk remembers which
// of its bytes this handle wrote; a flush that finds the chunk changed by another handle since it was
// read writes only those bytes over the fresh chunk, so two handles writing different values of one chunk
// never undo each other. A handle whose unflushed values outgrow its memory limit moves them into a
// temporary database of its own connection, outside the file: a flush that fails (disk full, a lock held
// too long) rolls the file back and leaves every unflushed value where it was, ready for the next try.
//
// Sharing. The database keeps a rollback journal: a commit takes the file's write lock for as long as it
// writes, readers wait for it briefly (kBusyMilliseconds at most) and otherwise read what was last
// flushed. A killed commit leaves a journal that the next open rolls back, and no other file stays beside
// the container, so a closed container is always a single self-contained file.
#include "zunto.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char *kFormat = "zunto-sqlite-1";  // marks a database as one of our container files
constexpr int64_t kChunkBytes = 65408;               // largest blob that stays on a 64 KiB page, multiple of 8
constexpr int64_t kMinChunkBytes = 64;               // first allocation of a chunk; doubled as it fills
constexpr int64_t kMemoryLimit = 256LL << 20;        // unflushed values a handle keeps in memory by default
constexpr int kBusyMilliseconds = 5000;              // how long a call waits for another process's lock
constexpr int64_t kMaxCellBytes = kChunkBytes * 16;  // most bytes of one element's values in one cell
// A growing dimension never passes this index, so every byte offset below fits 64 bits with room to spare.
constexpr int64_t kMaxGrowingIndex = int64_t(1) << 30;
constexpr int64_t kMaxArrayBytes = int64_t(1) << 60;  // most bytes of one element's values in one group

thread_local std::string last_error;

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

[[noreturn]] void fail(std::string text, zunto_error::kind_t kind = zunto_error::general) {
  throw zunto_error{std::move(text), kind};
}

constexpr const char *kLockedText = "the file is locked by another process";
constexpr const char *kUnwrittenText = "the disk did not take the write (full, over a file-size limit or failing)";

bool is_busy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

[[noreturn]] void fail_sqlite(sqlite3 *db, int rc) {
  if (is_busy(rc)) fail(kLockedText, zunto_error::busy);
  // A full disk, a file-size limit or a failing disk shows as either code, depending on which file met
  // it first and how; the caller needs to know only that the write did not reach the disk.
  const int code = db ? sqlite3_extended_errcode(db) : rc;
  if ((code & 0xff) == SQLITE_FULL ||
      ((code & 0xff) == SQLITE_IOERR && code != SQLITE_IOERR_READ && code != SQLITE_IOERR_SHORT_READ))
    fail(kUnwrittenText);
  fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// Called by SQLite while another process holds a lock this connection needs; nonzero tries again. A
// writer that flushes back to back leaves the lock free only for the short moment between two commits,
// and a durable commit spends most of its time in fsync with the lock held. SQLite's own timed wait
// sleeps up to 100 ms between tries and so rarely meets that moment: a reader of a busy file could wait
// out its whole limit and fail. Trying again within a millisecond meets it.
int wait_for_lock(void *since, int tries) {
  auto &started = *static_cast<std::chrono::steady_clock::time_point *>(since);
  const auto now = std::chrono::steady_clock::now();
  if (tries == 0) started = now;
  if (now - started >= std::chrono::milliseconds(kBusyMilliseconds)) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(tries < 10 ? 100 : 1000));
  return 1;
}

std::string quoted(const std::string &name) { return "\"" + name + "\""; }

// a * b, or false when the product leaves 0..limit.
bool checked_product(int64_t a, int64_t b, int64_t limit, int64_t &out) {
  return !__builtin_mul_overflow(a, b, &out) && out >= 0 && out <= limit;
}

// ------------------------------------------------------------------------------------------------------
// Statements: each is prepared once per connection and reset after every use, so no finished query keeps
// a read lock that would hold up another process's flush.

class statement {
 public:
  statement(sqlite3 *db, const char *sql) : db_(db) {
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) fail_sqlite(db, rc);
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
    return next();
  }
  bool next() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(stmt_);
    fail_sqlite(db_, rc);
  }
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

// ------------------------------------------------------------------------------------------------------
// Definitions

struct element_def {
  std::string type;  // "INTEGER", "REAL" or "CHARACTER"
  int nbytes = 0;    // bytes of one value; a text's width
  std::string quantity, unit, description;
  std::vector<int> dims;  // own dimensions, each >= 1
  int64_t values = 1;     // values per cell: the product of dims
  int64_t cell_bytes() const { return values * nbytes; }
};

struct group_def {
  std::string name;
  std::string cell;
  std::vector<int> dims;    // sizes; only the last may be 0 (growing)
  int64_t committed_max = 0;  // highest written last-dimension index in the file
  int64_t pending_max = 0;    // highest index written by this handle since its last flush
  bool pending = false;       // defined by this handle and not yet flushed
  int64_t max_index() const { return std::max(committed_max, pending_max); }
};

std::string join_ints(const std::vector<int> &v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s;
}

std::vector<std::string> split_names(const std::string &s) {
  std::vector<std::string> v;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t comma = s.find(',', pos);
    if (comma == std::string::npos) comma = s.size();
    v.push_back(s.substr(pos, comma - pos));
    pos = comma + 1;
  }
  return v;
}

// A stored dimension list: 1 to ZUNTO_MAX_RANGES decimal numbers of at most INT_MAX, comma-separated.
std::vector<int> parse_dims(const std::string &text, const std::string &owner) {
  std::vector<int> dims;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t comma = std::min(text.find(',', pos), text.size());
    const std::string field = text.substr(pos, comma - pos);
    int64_t value = 0;
    bool good = !field.empty() && field.size() <= 10;
    for (char c : field) {
      if (c < '0' || c > '9') good = false;
      else value = value * 10 + (c - '0');
    }
    if (!good || value > INT_MAX || dims.size() == ZUNTO_MAX_RANGES)
      fail(owner + " has a damaged dimension list " + quoted(text));
    dims.push_back(int(value));
    pos = comma + 1;
  }
  return dims;
}

// Checks an element definition; gives its values per cell.
int64_t element_values(const std::string &name, const std::string &type, int nbytes, const std::vector<int> &dims) {
  if (type != "INTEGER" && type != "REAL" && type != "CHARACTER")
    fail("element " + quoted(name) + ": unknown type " + quoted(type) + " (INTEGER, REAL or CHARACTER)");
  if (type != "CHARACTER" && nbytes != 4)
    fail("element " + quoted(name) + ": a " + type + " value has 4 bytes, not " + std::to_string(nbytes));
  if (nbytes < 1) fail("element " + quoted(name) + ": a text width must be at least 1");
  if (dims.empty() || dims.size() > ZUNTO_MAX_RANGES)
    fail("element " + quoted(name) + " needs 1 to " + std::to_string(ZUNTO_MAX_RANGES) + " own dimensions");
  int64_t values = 1, bytes = 0;
  for (int d : dims) {
    if (d < 1) fail("element " + quoted(name) + ": own dimensions must be at least 1");
    if (!checked_product(values, d, kMaxCellBytes, values)) values = kMaxCellBytes + 1;
  }
  if (!checked_product(values, nbytes, kMaxCellBytes, bytes))
    fail("element " + quoted(name) + " is too large for one cell");
  return values;
}

// Checks a group's dimensions against every element of its cell: each element's values in the group must
// be addressable, counting a growing dimension at its highest possible index.
void check_group(const std::string &name, const std::vector<int> &dims, const std::vector<const element_def *> &cell) {
  if (dims.empty() || dims.size() > ZUNTO_MAX_RANGES)
    fail("group " + quoted(name) + " needs 1 to " + std::to_string(ZUNTO_MAX_RANGES) + " dimensions");
  int64_t cells = 1;
  bool fits = true;
  for (size_t i = 0; i < dims.size(); ++i) {
    if (dims[i] < 0 || (dims[i] == 0 && i + 1 != dims.size()))
      fail("group " + quoted(name) + ": dimension sizes must be at least 1; only the last may be 0 (growing)");
    fits = fits && checked_product(cells, dims[i] == 0 ? kMaxGrowingIndex : dims[i], kMaxArrayBytes, cells);
  }
  int64_t bytes = 0;
  for (const element_def *e : cell) fits = fits && checked_product(cells, e->cell_bytes(), kMaxArrayBytes, bytes);
  if (!fits) fail("group " + quoted(name) + " with dimensions " + join_ints(dims) + " is too large to address");
}

// ------------------------------------------------------------------------------------------------------
// Unflushed values

// A chunk's bytes. Growing keeps the old bytes and leaves the new ones to the caller, so appending
// values costs one copy, not a clear and a copy.
struct chunk_bytes {
  std::unique_ptr<unsigned char[]> data;
  size_t length = 0;    // bytes in use
  size_t capacity = 0;  // bytes allocated
  unsigned char *begin() { return data.get(); }
  size_t size() const { return length; }
  // Makes the chunk at least n bytes long; bytes from the old end up to keep_until are cleared.
  void grow(size_t n, size_t room, size_t keep_until) {
    if (n > capacity) {
      const size_t bigger_capacity = std::max(n, room);
      auto bigger = std::make_unique_for_overwrite<unsigned char[]>(bigger_capacity);
      if (length) std::memcpy(bigger.get(), data.get(), length);
      data = std::move(bigger);
      capacity = bigger_capacity;
    }
    if (keep_until > length) std::memset(data.get() + length, 0, std::min(keep_until, n) - length);
    length = std::max(length, n);
  }
  void assign(const unsigned char *p, size_t n) {
    length = 0;
    grow(n, n, 0);
    if (n) std::memcpy(data.get(), p, n);
  }
};

// Which bytes of a chunk this handle wrote: one bit per byte.
class byte_mask {
 public:
  void mark(int64_t from, int64_t to) {
    if (size_t(to + 63) / 64 > words_.size()) words_.resize(size_t(to + 63) / 64, 0);
    while (from < to && from % 64) set(from++);
    for (; from + 64 <= to; from += 64) words_[size_t(from / 64)] = ~uint64_t(0);
    while (from < to) set(from++);
  }
  bool empty() const {
    return std::all_of(words_.begin(), words_.end(), [](uint64_t w) { return w == 0; });
  }
  // Calls f(from, to) for each run of marked bytes, in order.
  template <typename F>
  void for_each_run(F f) const {
    const int64_t bits = int64_t(words_.size()) * 64;
    int64_t i = 0;
    while (i < bits) {
      if (!test(i)) {
        i = words_[size_t(i / 64)] == 0 ? (i / 64 + 1) * 64 : i + 1;
        continue;
      }
      int64_t j = i;
      while (j < bits && test(j)) j = (j % 64 == 0 && words_[size_t(j / 64)] == ~uint64_t(0)) ? j + 64 : j + 1;
      f(i, j);
      i = j;
    }
  }
  statement::blob_arg bytes() const { return {words_.data(), words_.size() * sizeof(uint64_t)}; }
  void assign(const unsigned char *p, int64_t n) {
    words_.assign(size_t(n) / sizeof(uint64_t), 0);
    if (!words_.empty()) std::memcpy(words_.data(), p, words_.size() * sizeof(uint64_t));
  }

 private:
  void set(int64_t i) { words_[size_t(i / 64)] |= uint64_t(1) << (i % 64); }
  bool test(int64_t i) const { return words_[size_t(i / 64)] >> (i % 64) & 1; }
  std::vector<uint64_t> words_;
};

struct dirty_chunk {
  chunk_bytes bytes;           // the chunk as this handle sees it
  byte_mask written;           // the bytes this handle changed
  int64_t loaded_version = 0;  // data version of the file when the chunk was read
};

// Key of one chunk: group, element and chunk number.
struct chunk_key {
  std::string group, element;
  int64_t chunk;
  bool operator<(const chunk_key &o) const {
    return std::tie(group, element, chunk) < std::tie(o.group, o.element, o.chunk);
  }
};

// ------------------------------------------------------------------------------------------------------
// Selections: an index table turned into byte spans of an element's linear array, visited in delivery
// order without being stored, so a request costs no memory beyond its buffer.

struct index_range {
  int64_t start, step, count;
  int64_t last() const { return start + (count - 1) * step; }
};

struct selection {
  std::vector<index_range> cells;  // one range per group dimension
  index_range positions{1, 1, 1};  // positions within a cell's values
  std::vector<int64_t> stride;     // cells per index of each dimension
  int64_t values = 1;              // values per cell
  int64_t value_bytes = 0;
  bool empty = false;              // some range counts 0
  int64_t last_index = 0;          // highest selected index of the last group dimension

  // Calls f(offset, length) for each span in delivery order, merging adjacent spans; stops when f
  // returns false.
  template <typename F>
  void for_each_span(F f) const {
    if (empty) return;
    const int64_t cell_bytes = values * value_bytes;
    const bool whole_cells = positions.start == 1 && positions.step == 1 && positions.count == values;
    int64_t pending_offset = 0, pending_length = 0;
    bool go_on = true;
    auto add = [&](int64_t offset, int64_t length) {
      if (pending_length > 0 && pending_offset + pending_length == offset) {
        pending_length += length;
        return;
      }
      if (pending_length > 0) go_on = f(pending_offset, pending_length);
      pending_offset = offset;
      pending_length = length;
    };
    const size_t ndim = cells.size();
    std::vector<int64_t> index(ndim, 0);  // counters over the higher dimensions
    while (go_on) {
      int64_t base = 0;
      for (size_t d = 1; d < ndim; ++d) base += (cells[d].start - 1 + index[d] * cells[d].step) * stride[d];
      const index_range &first = cells[0];
      if (whole_cells && first.step == 1) {
        add((base + first.start - 1) * cell_bytes, first.count * cell_bytes);
      } else {
        for (int64_t i = 0; i < first.count && go_on; ++i) {
          const int64_t cell_offset = (base + first.start - 1 + i * first.step) * cell_bytes;
          if (positions.step == 1) {
            add(cell_offset + (positions.start - 1) * value_bytes, positions.count * value_bytes);
          } else {
            for (int64_t p = 0; p < positions.count && go_on; ++p)
              add(cell_offset + (positions.start - 1 + p * positions.step) * value_bytes, value_bytes);
          }
        }
      }
      size_t d = 1;
      for (; d < ndim; ++d) {
        if (++index[d] < cells[d].count) break;
        index[d] = 0;
      }
      if (d >= ndim) break;
    }
    if (go_on && pending_length > 0) f(pending_offset, pending_length);
  }
};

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

// The statements of a connection. Spilled values live in the connection's temporary database under the
// generation of the flush they wait for, so rows of a flush that has committed are never applied again.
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
const char *write_chunk = "INSERT OR REPLACE INTO zunto_data VALUES(?,?,?,?)";
const char *create_spill =
    "CREATE TEMP TABLE IF NOT EXISTS zunto_spill(gen INTEGER, grp TEXT, elm TEXT, chunk INTEGER,"
    " version INTEGER, bytes BLOB, mask BLOB, PRIMARY KEY(gen, grp, elm, chunk))";
const char *spill_chunk = "INSERT OR REPLACE INTO temp.zunto_spill VALUES(?,?,?,?,?,?,?)";
const char *spilled_chunk =
    "SELECT version, bytes, mask FROM temp.zunto_spill WHERE gen=? AND grp=? AND elm=? AND chunk=?";
const char *spilled_chunks = "SELECT grp, elm, chunk, version, bytes, mask FROM temp.zunto_spill WHERE gen=?";
const char *drop_spilled = "DELETE FROM temp.zunto_spill WHERE gen<?";
const char *spill_begin = "SAVEPOINT zunto_spill";
const char *spill_end = "RELEASE zunto_spill";
}  // namespace sql

// One open container file.
class container {
 public:
  container(const std::string &path, char mode, bool create_new) : path_(path), writable_(mode != 'r') {
    bool created = false;
    if (create_new) {
      // Claim the path exclusively: of two creators, one makes the file and the other is refused.
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno == EEXIST) fail("a file already exists at " + path);
        fail("cannot create " + path + ": " + std::strerror(errno));
      }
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

  ~container() { close_database(); }

  // Records how flushes of this file are made durable (ZUNTO_DURABLE or ZUNTO_PROCESS_SAFE); the
  // setting lives in the file and takes effect at once and in every later open.
  void set_durability(int level) {
    require_writable();
    if (level != ZUNTO_DURABLE && level != ZUNTO_PROCESS_SAFE)
      fail("unknown durability " + std::to_string(level) + " (ZUNTO_DURABLE or ZUNTO_PROCESS_SAFE)");
    require_no_read();
    query(stmt(sql::set_durability))->first(std::to_string(level));
    apply_durability(level);
  }

  void set_memory_limit(int64_t bytes) {
    if (bytes < 0) fail("a memory limit cannot be negative");
    memory_limit_ = bytes;
    next_spill_at_ = bytes;
  }

  // Commits everything this handle changed since its last flush, in one transaction. On any failure the
  // file is rolled back and the handle keeps all it had, so the flush can be tried again.
  void flush() {
    if (!has_pending()) return;
    require_no_read();
    run(sql::begin_write);
    flushing_ = true;
    try {
      const int64_t version = data_version();
      for (auto &name : pending_elements_) {
        const element_def &e = elements_.at(name);
        const std::string dims = join_ints(e.dims);
        if (!flushed_by_another(sql::element_row, "element", name,
                                {e.type, std::to_string(e.nbytes), e.quantity, e.unit, e.description, dims}))
          query(stmt(sql::insert_element))->first(name, e.type, e.nbytes, e.quantity, e.unit, e.description, dims);
      }
      for (auto &name : pending_cells_) {
        std::string list;
        for (auto &el : cells_.at(name)) list += (list.empty() ? "" : ",") + el;
        if (!flushed_by_another(sql::cell_row, "cell", name, {list})) query(stmt(sql::insert_cell))->first(name, list);
      }
      for (auto &g : groups_) {
        if (!g.pending) continue;
        const std::string dims = join_ints(g.dims);
        if (!flushed_by_another(sql::group_row, "group", g.name, {g.cell, dims}))
          query(stmt(sql::insert_group))->first(g.name, g.cell, dims);
      }
      if (spilled_) write_spilled_chunks(version);
      for (auto &[key, chunk] : dirty_) write_chunk(key, chunk, version);
      for (auto &g : groups_)
        if (g.pending_max > 0) query(stmt(sql::raise_max))->first(g.pending_max, g.name);
      for (auto &[group, list] : pending_attributes_)
        for (auto &[name, value] : list) query(stmt(sql::set_attribute))->first(group, name, value);
      close_blob();
      run(sql::commit);
      flushing_ = false;
    } catch (...) {
      flushing_ = false;
      close_blob();
      // SQLite may have rolled back already (disk full, I/O error) or kept the transaction (busy).
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    dirty_.clear();
    last_dirty_ = dirty_.end();
    dirty_bytes_ = 0;
    next_spill_at_ = memory_limit_;
    pending_attributes_.clear();
    pending_elements_.clear();
    pending_cells_.clear();
    for (auto &g : groups_) {
      g.pending = false;
      g.committed_max = g.max_index();
      g.pending_max = 0;
    }
    if (spilled_) {
      spilled_ = false;
      ++spill_generation_;
      // Rows of older generations are never read again; dropping them only frees the space.
      try {
        query(stmt(sql::drop_spilled))->first(spill_generation_);
      } catch (const zunto_error &) {
      }
    }
  }

  // Forgets everything this handle wrote or defined since its last flush, spilled values included: the
  // file keeps its last flushed state, and the handle reads it from then on as any other handle does.
  void discard() {
    require_no_read();
    // The handle drops its own definitions before it reads the file's again, so that it stays whole
    // when that reading fails (a damaged file, a lock held too long) and the next call reads again.
    dirty_.clear();
    last_dirty_ = dirty_.end();
    dirty_bytes_ = 0;
    next_spill_at_ = memory_limit_;
    pending_attributes_.clear();
    for (auto &name : pending_elements_) elements_.erase(name);
    for (auto &name : pending_cells_) cells_.erase(name);
    pending_elements_.clear();
    pending_cells_.clear();
    groups_.erase(std::remove_if(groups_.begin(), groups_.end(), [](const group_def &g) { return g.pending; }),
                  groups_.end());
    index_groups();
    for (auto &g : groups_) g.pending_max = 0;
    known_version_ = -1;
    if (spilled_) {
      spilled_ = false;
      ++spill_generation_;
      try {
        query(stmt(sql::drop_spilled))->first(spill_generation_);
      } catch (const zunto_error &) {
      }
    }
    load_definitions();
  }

  // Holds one read transaction across several reads, so they all see one flushed state.
  void begin_read() {
    if (read_depth_ == 0) run(sql::begin_read);
    ++read_depth_;
  }
  void end_read() {
    if (read_depth_ == 0) fail("no read is under way");
    if (--read_depth_ == 0) {
      close_blob();
      run(sql::commit);
    }
  }

  // Definitions ------------------------------------------------------------------------------------

  void define_element(const std::string &name, const std::string &type, int nbytes, const std::string &quantity,
                      const std::string &unit, const std::string &description, std::vector<int> dims) {
    require_writable();
    check_name(name, "element");
    refresh_unless_known(name, nullptr);
    if (elements_.count(name)) fail("element " + quoted(name) + " is already defined");
    const int64_t values = element_values(name, type, nbytes, dims);
    elements_[name] = element_def{type, nbytes, quantity, unit, description, std::move(dims), values};
    pending_elements_.push_back(name);
  }

  void define_cell(const std::string &name, std::vector<std::string> elements) {
    require_writable();
    check_name(name, "cell");
    refresh();
    if (cells_.count(name)) fail("cell " + quoted(name) + " is already defined");
    if (elements.empty()) fail("cell " + quoted(name) + " holds no element");
    for (size_t i = 0; i < elements.size(); ++i) {
      if (!elements_.count(elements[i]))
        fail("cell " + quoted(name) + ": element " + quoted(elements[i]) + " is not defined");
      if (std::find(elements.begin(), elements.begin() + long(i), elements[i]) != elements.begin() + long(i))
        fail("cell " + quoted(name) + ": element " + quoted(elements[i]) + " is listed twice");
    }
    cells_[name] = std::move(elements);
    pending_cells_.push_back(name);
  }

  void define_group(const std::string &name, const std::string &cell, std::vector<int> dims) {
    require_writable();
    check_name(name, "group");
    refresh();
    if (find_group(name)) fail("group " + quoted(name) + " is already defined");
    auto it = cells_.find(cell);
    if (it == cells_.end()) fail("group " + quoted(name) + ": cell " + quoted(cell) + " is not defined");
    check_group(name, dims, cell_elements(it->second));
    groups_.push_back(group_def{name, cell, std::move(dims), 0, 0, true});
    group_index_[name] = groups_.size() - 1;
  }

  // Inquiries. Definitions never change once made, so a name this handle knows needs no look at what
  // other handles flushed, except for a group's highest index (fresh). The definitions returned stay
  // valid until the next call on this handle.

  const group_def &group(const std::string &name, bool fresh = false) {
    if (fresh || !find_group(name)) refresh();
    const group_def *g = find_group(name);
    if (!g) fail("group " + quoted(name) + " does not exist");
    return *g;
  }

  const element_def &element(const std::string &name) {
    refresh_unless_known(name, nullptr);
    auto it = elements_.find(name);
    if (it == elements_.end()) fail("element " + quoted(name) + " does not exist");
    return it->second;
  }

  const std::vector<std::string> &cell(const std::string &name) {
    if (!cells_.count(name)) refresh();
    auto it = cells_.find(name);
    if (it == cells_.end()) fail("cell " + quoted(name) + " does not exist");
    return it->second;
  }

  // The group at the iteration cursor; restart moves the cursor to the first group.
  const group_def &group_at_cursor(bool restart) {
    refresh();
    if (restart) cursor_ = 0;
    if (cursor_ >= groups_.size()) fail(restart ? "the file holds no group" : "there is no further group");
    return groups_[cursor_++];
  }

  int attribute(const std::string &grp, const std::string &name) {
    group(grp);
    if (const int *pending = pending_attribute(grp, name)) return *pending;
    query q(stmt(sql::attribute));
    if (!q->first(grp, name)) fail("group " + quoted(grp) + " has no attribute " + quoted(name));
    return int(q->integer(0));
  }

  std::pair<std::string, int> first_attribute(const std::string &grp) {
    group(grp);
    {
      query q(stmt(sql::first_attribute));
      if (q->first(grp)) {
        std::string name = q->text(0);
        const int *pending = pending_attribute(grp, name);
        return {name, pending ? *pending : int(q->integer(1))};
      }
    }
    auto pending = pending_attributes_.find(grp);
    if (pending == pending_attributes_.end() || pending->second.empty())
      fail("group " + quoted(grp) + " has no attribute");
    return pending->second.front();
  }

  void set_attribute(const std::string &grp, const std::string &name, int value) {
    require_writable();
    group(grp);
    check_name(name, "attribute");
    auto &list = pending_attributes_[grp];
    for (auto &[n, v] : list)
      if (n == name) {
        v = value;
        return;
      }
    list.emplace_back(name, value);
  }

  // Values ------------------------------------------------------------------------------------------

  // Reads the selected values into buffer, at most size bytes; returns the bytes delivered. One read
  // sees one flushed state, even when it spans chunks that another process is rewriting.
  int64_t read(const std::string &grp, const std::string &elm, const int *table, unsigned char *buffer,
               int64_t size) {
    int64_t done = 0;
    in_one_state([&] {
      const selection sel = select(grp, elm, table, false);
      chunk_view view;
      sel.for_each_span([&](int64_t offset, int64_t length) {
        const int64_t n = std::min(length, size - done);
        if (n > 0) copy_out(grp, elm, offset, n, buffer + done, view);
        done += std::max<int64_t>(n, 0);
        return done < size;
      });
    });
    return done;
  }

  void write(const std::string &grp, const std::string &elm, const int *table, const unsigned char *buffer) {
    require_writable();
    const selection sel = select(grp, elm, table, true);
    int64_t done = 0;
    sel.for_each_span([&](int64_t offset, int64_t length) {
      copy_in(grp, elm, offset, length, buffer + done);
      done += length;
      return true;
    });
    if (sel.last_index > 0) {
      group_def &g = groups_[group_index_.at(grp)];
      g.pending_max = std::max(g.pending_max, sel.last_index);
    }
    if (dirty_bytes_ > next_spill_at_) spill();
  }

 private:
  // Runs f inside a read transaction, so all it reads comes from one flushed state of the file; inside a
  // flush or a begin_read span, the transaction already open serves.
  template <typename F>
  void in_one_state(F f) {
    const bool own_transaction = read_depth_ == 0 && !flushing_;
    if (own_transaction) run(sql::begin_read);
    try {
      f();
    } catch (...) {
      if (own_transaction) {
        close_blob();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      }
      throw;
    }
    if (own_transaction) {
      close_blob();
      run(sql::commit);
    }
  }

  void open_database(char mode, bool create_new) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == 'c') flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK && mode == 'r') {
      // A file we may not write is still readable.
      sqlite3_close(db_);
      db_ = nullptr;
      rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (rc != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      close_database();
      fail("cannot open " + path_ + ": " + msg, zunto_error::as_is);
    }
    sqlite3_busy_handler(db_, wait_for_lock, &waiting_since_);
    exec("PRAGMA cache_size=-8192");
    exec("PRAGMA mmap_size=4294967296");
    exec("PRAGMA temp_store=FILE");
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
          if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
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
      apply_durability(stored_durability());
    }
    load_definitions();
  }

  void close_database() {
    close_blob();
    statements_.clear();
    if (db_) {
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close_v2(db_);
      db_ = nullptr;
    }
  }

  statement &stmt(const char *sql_text) {
    auto it = statements_.find(sql_text);
    if (it == statements_.end()) it = statements_.emplace(sql_text, std::make_unique<statement>(db_, sql_text)).first;
    return *it->second;
  }

  // Runs a statement that returns no rows.
  void run(const char *sql_text) { query(stmt(sql_text))->first(); }

  // One-off statements of an open: pragmas and the schema.
  void exec(const char *sql_text) {
    char *msg = nullptr;
    int rc = sqlite3_exec(db_, sql_text, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
      std::string text = msg ? msg : sqlite3_errstr(rc);
      sqlite3_free(msg);
      if (is_busy(rc)) fail(kLockedText, zunto_error::busy);
      fail(text);
    }
  }

  void require_no_read() const {
    if (read_depth_ > 0) fail("a read is under way on this handle");
  }

  const int *pending_attribute(const std::string &grp, const std::string &name) const {
    auto pending = pending_attributes_.find(grp);
    if (pending != pending_attributes_.end())
      for (auto &[n, v] : pending->second)
        if (n == name) return &v;
    return nullptr;
  }

  std::vector<const element_def *> cell_elements(const std::vector<std::string> &names) const {
    std::vector<const element_def *> list;
    for (auto &name : names) list.push_back(&elements_.at(name));
    return list;
  }

  // Turns an index table into a selection of the element's linear array. All definitions it needs are
  // looked up after the one refresh it may make, so no reference outlives a reload.
  selection select(const std::string &grp, const std::string &elm, const int *table, bool writing) {
    // A write needs fresh definitions only when it names something this handle has not seen yet.
    if (writing)
      refresh_unless_known(elm, &grp);
    else
      refresh();
    const group_def *found = find_group(grp);
    if (!found) fail("group " + quoted(grp) + " does not exist");
    const group_def &g = *found;
    auto element_it = elements_.find(elm);
    if (element_it == elements_.end()) fail("element " + quoted(elm) + " does not exist");
    const element_def &e = element_it->second;
    const auto &cell_elements = cells_.at(g.cell);
    if (std::find(cell_elements.begin(), cell_elements.end(), elm) == cell_elements.end())
      fail("element " + quoted(elm) + " is not in cell " + quoted(g.cell) + " of group " + quoted(grp));
    if (!table) fail("no index table given");
    std::vector<index_range> ranges;
    for (int r = 0; r < ZUNTO_MAX_RANGES; ++r) {
      const int *row = table + 3 * r;
      if (row[0] == 0 && row[1] == 0 && row[2] == 0) break;
      int64_t start = row[0], end = row[1], step = row[2];
      if (start < 1 || step < 1 || end - start < -step)
        fail("index range " + std::to_string(r + 1) + " {" + std::to_string(start) + ", " + std::to_string(end) +
             ", " + std::to_string(step) + "} is not valid");
      ranges.push_back({start, step, (end - start) / step + 1});
    }
    const size_t ndim = g.dims.size();
    if (ranges.empty()) fail("the index table selects nothing");
    if (ranges.size() > ndim + 1)
      fail(std::to_string(ranges.size()) + " index ranges for a group of " + std::to_string(ndim) + " dimensions");
    selection sel;
    sel.values = e.values;
    sel.value_bytes = e.nbytes;
    sel.positions = index_range{1, 1, e.values};
    if (ranges.size() == ndim + 1) {
      sel.positions = ranges.back();
      ranges.pop_back();
      if (sel.positions.count > 0 && sel.positions.last() > e.values)
        fail("value position " + std::to_string(sel.positions.last()) + " is beyond the " +
             std::to_string(e.values) + " values of a cell");
    }
    while (ranges.size() < ndim) ranges.push_back({1, 1, 1});
    sel.empty = sel.positions.count == 0 ||
                std::any_of(ranges.begin(), ranges.end(), [](const index_range &r) { return r.count == 0; });
    if (sel.empty) return sel;
    for (size_t d = 0; d < ndim; ++d) {
      const int64_t last = ranges[d].last();
      const bool growing = g.dims[d] == 0;
      if (!growing && last > g.dims[d])
        fail("index " + std::to_string(last) + " is beyond dimension " + std::to_string(d + 1) + " of size " +
             std::to_string(g.dims[d]));
      if (growing && !writing && last > g.max_index())
        fail("index " + std::to_string(last) + " is beyond the highest written index " +
             std::to_string(g.max_index()));
      if (growing && last > kMaxGrowingIndex) fail("index " + std::to_string(last) + " is too large");
    }
    sel.last_index = ranges[ndim - 1].last();
    // Linear cell number of the first cell of each combination of the higher dimensions; the group's
    // definition was checked to keep every offset within 64 bits.
    sel.stride.assign(ndim, 1);
    for (size_t d = 1; d < ndim; ++d) sel.stride[d] = sel.stride[d - 1] * g.dims[d - 1];
    sel.cells = std::move(ranges);
    return sel;
  }

  // Where a read copies the bytes of one chunk from.
  struct chunk_view {
    int64_t chunk = -1;
    const unsigned char *memory = nullptr;  // this handle's unflushed bytes, or the loaded buffer below
    bool from_blob = false;                 // read through blob_, which the chunk's row is open in
    int64_t available = 0;                  // bytes the chunk holds
    std::vector<unsigned char> loaded;      // a spilled chunk read back
  };

  void copy_out(const std::string &grp, const std::string &elm, int64_t offset, int64_t length,
                unsigned char *out, chunk_view &view) {
    while (length > 0) {
      const int64_t chunk = offset / kChunkBytes, within = offset % kChunkBytes;
      const int64_t n = std::min(length, kChunkBytes - within);
      if (view.chunk != chunk) locate(chunk_key{grp, elm, chunk}, view);
      const int64_t have = std::clamp<int64_t>(view.available - within, 0, n);
      if (have > 0) {
        if (view.from_blob) {
          int rc = sqlite3_blob_read(blob_, out, int(have), int(within));
          if (rc != SQLITE_OK) fail_sqlite(db_, rc);
        } else {
          std::memcpy(out, view.memory + within, size_t(have));
        }
      }
      if (have < n) std::memset(out + have, 0, size_t(n - have));
      out += n;
      offset += n;
      length -= n;
    }
  }

  // Points the view at a chunk: this handle's unflushed bytes first, then its spilled ones, then the file.
  void locate(const chunk_key &key, chunk_view &view) {
    view.chunk = key.chunk;
    view.memory = nullptr;
    view.from_blob = false;
    view.available = 0;
    auto it = dirty_.find(key);
    if (it != dirty_.end()) {
      view.memory = it->second.bytes.begin();
      view.available = int64_t(it->second.bytes.size());
      return;
    }
    if (spilled_) {
      dirty_chunk spilled;
      if (read_spilled(key, spilled)) {
        view.loaded.assign(spilled.bytes.begin(), spilled.bytes.begin() + spilled.bytes.size());
        view.memory = view.loaded.data();
        view.available = int64_t(view.loaded.size());
        return;
      }
    }
    view.from_blob = open_chunk(key, view.available);
  }

  // Opens the chunk's row in blob_; false when the file has no such chunk.
  bool open_chunk(const chunk_key &key, int64_t &length) {
    int64_t rowid = 0;
    {
      query q(stmt(sql::chunk_rowid));
      if (!q->first(key.group, key.element, key.chunk)) {
        length = 0;
        return false;
      }
      rowid = q->integer(0);
    }
    int rc = blob_ ? sqlite3_blob_reopen(blob_, rowid) : SQLITE_ABORT;
    if (rc != SQLITE_OK) {
      // A row this connection rewrote closes the blob reader; open a new one.
      close_blob();
      rc = sqlite3_blob_open(db_, "main", "zunto_data", "bytes", rowid, 0, &blob_);
      if (rc != SQLITE_OK) {
        close_blob();
        fail_sqlite(db_, rc);
      }
    }
    length = sqlite3_blob_bytes(blob_);
    return true;
  }

  void close_blob() {
    if (blob_) sqlite3_blob_close(blob_);
    blob_ = nullptr;
  }

  void read_chunk(const chunk_key &key, chunk_bytes &bytes) {
    int64_t length = 0;
    bytes.length = 0;
    if (!open_chunk(key, length)) return;
    bytes.grow(size_t(length), size_t(length), 0);
    int rc = sqlite3_blob_read(blob_, bytes.begin(), int(length), 0);
    // Outside a transaction an open reader would keep other processes from committing.
    if (read_depth_ == 0 && !flushing_) close_blob();
    if (rc != SQLITE_OK) fail_sqlite(db_, rc);
  }

  void copy_in(const std::string &grp, const std::string &elm, int64_t offset, int64_t length,
               const unsigned char *in) {
    while (length > 0) {
      const int64_t chunk = offset / kChunkBytes, within = offset % kChunkBytes;
      const int64_t n = std::min(length, kChunkBytes - within);
      dirty_chunk &d = dirty(chunk_key{grp, elm, chunk});
      if (int64_t(d.bytes.size()) < within + n) {
        // An element that outgrew its first chunk is a large one: its chunks get their full size at once.
        int64_t room = std::max<int64_t>(kMinChunkBytes, int64_t(d.bytes.capacity) * 2);
        if (chunk > 0) room = kChunkBytes;
        const size_t before = d.bytes.size();
        d.bytes.grow(size_t(within + n), size_t(std::min(room, kChunkBytes)), size_t(within));
        dirty_bytes_ += int64_t(d.bytes.size() - before);
      }
      std::memcpy(d.bytes.begin() + within, in, size_t(n));
      d.written.mark(within, within + n);
      in += n;
      offset += n;
      length -= n;
    }
  }

  // The chunk as this handle will write it: from memory, from the spill, or read from the file.
  dirty_chunk &dirty(const chunk_key &key) {
    // Writers move through a chunk in steps, so the chunk of the last write is usually the one asked for.
    if (last_dirty_ != dirty_.end() && last_dirty_->first.chunk == key.chunk &&
        last_dirty_->first.element == key.element && last_dirty_->first.group == key.group)
      return last_dirty_->second;
    auto it = dirty_.find(key);
    if (it == dirty_.end()) {
      dirty_chunk d;
      // The version and the bytes must belong to one state of the file: between two separate reads
      // another process may commit, and its rewritten chunk row has a new row id.
      if (!spilled_ || !read_spilled(key, d)) in_one_state([&] {
          d.loaded_version = data_version();
          read_chunk(key, d.bytes);
        });
      dirty_bytes_ += int64_t(d.bytes.size());
      it = dirty_.emplace(key, std::move(d)).first;
    }
    last_dirty_ = it;
    return it->second;
  }

  // Writes a chunk into the flush's transaction. When another handle flushed since the chunk was read,
  // only the bytes this handle wrote go over the fresh chunk.
  void write_chunk(const chunk_key &key, dirty_chunk &chunk, int64_t version) {
    if (chunk.written.empty()) return;
    if (chunk.loaded_version != version) {
      chunk_bytes fresh;
      read_chunk(key, fresh);
      const size_t length = std::max(fresh.size(), chunk.bytes.size());
      fresh.grow(length, length, length);
      chunk.written.for_each_run([&](int64_t from, int64_t to) {
        std::memcpy(fresh.begin() + from, chunk.bytes.begin() + from, size_t(to - from));
      });
      chunk.bytes = std::move(fresh);
      chunk.loaded_version = version;
    }
    query(stmt(sql::write_chunk))
        ->first(key.group, key.element, key.chunk, statement::blob_arg{chunk.bytes.begin(), chunk.bytes.size()});
  }

  void write_spilled_chunks(int64_t version) {
    query q(stmt(sql::spilled_chunks));
    for (bool row = q->first(spill_generation_); row; row = q->next()) {
      chunk_key key{q->text(0), q->text(1), q->integer(2)};
      if (dirty_.count(key)) continue;  // a later write brought the chunk back into memory
      dirty_chunk d;
      read_spill_row(q.get(), 3, d);
      write_chunk(key, d, version);
    }
  }

  void read_spill_row(statement &s, int col, dirty_chunk &d) {
    d.loaded_version = s.integer(col);
    int64_t length = 0;
    const unsigned char *p = s.blob(col + 1, length);
    d.bytes.assign(p, size_t(length));
    p = s.blob(col + 2, length);
    d.written.assign(p, length);
  }

  bool read_spilled(const chunk_key &key, dirty_chunk &d) {
    query q(stmt(sql::spilled_chunk));
    if (!q->first(spill_generation_, key.group, key.element, key.chunk)) return false;
    read_spill_row(q.get(), 0, d);
    return true;
  }

  // Moves unflushed values into the connection's temporary database to bound the memory a long writer
  // holds. The file is not touched, so other handles go on as before. When the move fails (no room for
  // the temporary database) the values stay in memory and the next try waits for as many bytes again.
  void spill() {
    try {
      if (!spill_table_made_) {
        exec(sql::create_spill);
        spill_table_made_ = true;
      }
      run(sql::spill_begin);
      try {
        for (auto &[key, chunk] : dirty_)
          query(stmt(sql::spill_chunk))
              ->first(spill_generation_, key.group, key.element, key.chunk, chunk.loaded_version,
                      statement::blob_arg{chunk.bytes.begin(), chunk.bytes.size()}, chunk.written.bytes());
        run(sql::spill_end);
      } catch (...) {
        sqlite3_exec(db_, "ROLLBACK TO zunto_spill; RELEASE zunto_spill", nullptr, nullptr, nullptr);
        throw;
      }
    } catch (const zunto_error &) {
      next_spill_at_ = dirty_bytes_ + std::max<int64_t>(memory_limit_, kChunkBytes);
      return;
    }
    spilled_ = true;
    dirty_.clear();
    last_dirty_ = dirty_.end();
    dirty_bytes_ = 0;
    next_spill_at_ = memory_limit_;
  }

  bool has_pending() const {
    if (!dirty_.empty() || spilled_ || !pending_attributes_.empty() || !pending_elements_.empty() ||
        !pending_cells_.empty())
      return true;
    for (auto &g : groups_)
      if (g.pending || g.pending_max > 0) return true;
    return false;
  }

  int stored_durability() {
    query q(stmt(sql::durability));
    if (!q->first()) return ZUNTO_DURABLE;
    return q->text(0) == std::to_string(ZUNTO_PROCESS_SAFE) ? ZUNTO_PROCESS_SAFE : ZUNTO_DURABLE;
  }

  // A durable commit waits until the operating system has the file and its journal on disk, so that a
  // power loss at any moment leaves either the old or the new state, and then until the journal's removal,
  // which is the commit, is on disk too: otherwise the journal could come back after a power loss and
  // undo a flush that had returned. A process-safe commit only waits until the operating system has the
  // bytes, which a killed process cannot undo.
  void apply_durability(int level) {
    exec(level == ZUNTO_PROCESS_SAFE ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=EXTRA");
  }

  int64_t data_version() {
    query q(stmt(sql::data_version));
    q->first();
    return q->integer(0);
  }

  // Re-reads the definitions when another handle has flushed since we last looked.
  void refresh() {
    if (data_version() != known_version_) load_definitions();
  }

  // Refreshes only when the element (and the group, when given) is not known yet.
  void refresh_unless_known(const std::string &elm, const std::string *grp) {
    if (!elements_.count(elm) || (grp && !find_group(*grp))) refresh();
  }

  // Reads every definition and checks it, so a damaged file is refused here and never reaches a read or
  // a write. What this handle defined or wrote and has not flushed is kept.
  void load_definitions() {
    std::unordered_map<std::string, element_def> elements;
    std::unordered_map<std::string, std::vector<std::string>> cells;
    std::vector<group_def> groups;
    try {
      {
        query q(stmt(sql::elements));
        for (bool row = q->first(); row; row = q->next()) {
          const std::string name = q->text(0);
          element_def e{q->text(1), int(std::clamp<int64_t>(q->integer(2), INT_MIN, INT_MAX)), q->text(3),
                        q->text(4), q->text(5), parse_dims(q->text(6), "element " + quoted(name)), 1};
          e.values = element_values(name, e.type, e.nbytes, e.dims);
          elements[name] = std::move(e);
        }
      }
      for (auto &name : pending_elements_) elements[name] = elements_.at(name);
      {
        query q(stmt(sql::cells));
        for (bool row = q->first(); row; row = q->next()) {
          const std::string name = q->text(0);
          std::vector<std::string> list = split_names(q->text(1));
          if (list.empty()) fail("cell " + quoted(name) + " holds no element");
          for (auto &el : list)
            if (!elements.count(el)) fail("cell " + quoted(name) + ": element " + quoted(el) + " is not defined");
          cells[name] = std::move(list);
        }
      }
      for (auto &name : pending_cells_) cells[name] = cells_.at(name);
      {
        query q(stmt(sql::groups));
        for (bool row = q->first(); row; row = q->next()) {
          group_def g{q->text(0), q->text(1), parse_dims(q->text(2), "group " + quoted(q->text(0))),
                      q->integer(3), 0, false};
          auto cell = cells.find(g.cell);
          if (cell == cells.end()) fail("group " + quoted(g.name) + ": cell " + quoted(g.cell) + " is not defined");
          std::vector<const element_def *> members;
          for (auto &el : cell->second) members.push_back(&elements.at(el));
          check_group(g.name, g.dims, members);
          if (g.committed_max < 0 || g.committed_max > kMaxGrowingIndex)
            fail("group " + quoted(g.name) + " has a damaged highest index " + std::to_string(g.committed_max));
          groups.push_back(std::move(g));
        }
      }
    } catch (const zunto_error &e) {
      if (e.kind == zunto_error::busy) throw;
      fail(e.text, zunto_error::damaged);
    }
    for (auto &old : groups_) {
      auto it = std::find_if(groups.begin(), groups.end(), [&](const group_def &g) { return g.name == old.name; });
      if (it == groups.end()) {
        if (old.pending) groups.push_back(old);
      } else if (old.pending && (it->cell != old.cell || it->dims != old.dims)) {
        // Another handle flushed a different group of this name after this handle defined its own: the
        // handle's values are laid out by its own, which it keeps; its flush is then refused.
        *it = old;
      } else {
        it->pending_max = old.pending_max;
      }
    }
    elements_ = std::move(elements);
    cells_ = std::move(cells);
    groups_ = std::move(groups);
    index_groups();
    known_version_ = data_version();
  }

  // Whether another handle has flushed a definition of this name since this handle made its own, as the
  // statement's columns give it: the same one is taken as flushed (the handle has not read the file since,
  // so its next look reads the definitions again); a different one refuses the flush.
  bool flushed_by_another(const char *sql_text, const char *kind, const std::string &name,
                          const std::vector<std::string> &fields) {
    query q(stmt(sql_text));
    if (!q->first(name)) return false;
    for (size_t i = 0; i < fields.size(); ++i)
      if (q->text(int(i)) != fields[i])
        fail(std::string(kind) + " " + quoted(name) + " was defined differently by another handle meanwhile");
    return true;
  }

  void index_groups() {
    group_index_.clear();
    for (size_t i = 0; i < groups_.size(); ++i) group_index_[groups_[i].name] = i;
  }

  const group_def *find_group(const std::string &name) const {
    auto it = group_index_.find(name);
    return it == group_index_.end() ? nullptr : &groups_[it->second];
  }

  void require_writable() const {
    if (!writable_) fail("the file is open for reading only");
  }

  static void check_name(const std::string &name, const char *kind) {
    if (name.empty()) fail(std::string("an empty ") + kind + " name");
    if (name.size() > ZUNTO_NAME_MAX)
      fail(std::string(kind) + " name " + quoted(name) + " is longer than " + std::to_string(ZUNTO_NAME_MAX) +
           " characters");
    if (name.find(',') != std::string::npos) fail(std::string(kind) + " name " + quoted(name) + " holds a comma");
  }

  std::string path_;
  bool writable_;
  sqlite3 *db_ = nullptr;
  std::unordered_map<const char *, std::unique_ptr<statement>> statements_;  // by their SQL text constant
  sqlite3_blob *blob_ = nullptr;  // the reader of one chunk row; closed before every commit
  int read_depth_ = 0;            // begin_read calls not yet ended; a read transaction is open while > 0
  std::chrono::steady_clock::time_point waiting_since_;  // start of the current wait for a lock
  bool flushing_ = false;         // a flush's write transaction is open
  int64_t known_version_ = -1;    // data version the loaded definitions belong to
  std::unordered_map<std::string, element_def> elements_;
  std::unordered_map<std::string, std::vector<std::string>> cells_;
  std::vector<group_def> groups_;                        // in definition order
  std::unordered_map<std::string, size_t> group_index_;  // name -> position in groups_
  size_t cursor_ = 0;                                    // next group of Inqnxt
  std::vector<std::string> pending_elements_, pending_cells_;
  std::map<std::string, std::vector<std::pair<std::string, int>>> pending_attributes_;  // group -> name, value
  std::map<chunk_key, dirty_chunk> dirty_;
  std::map<chunk_key, dirty_chunk>::iterator last_dirty_ = dirty_.end();  // chunk of the last write
  int64_t dirty_bytes_ = 0;               // bytes of the chunks in dirty_
  int64_t memory_limit_ = kMemoryLimit;   // dirty_bytes_ beyond which values move to the spill
  int64_t next_spill_at_ = kMemoryLimit;  // the memory limit, or more after a failed spill
  bool spilled_ = false;                  // the spill holds chunks of the coming flush
  bool spill_table_made_ = false;         // the connection's temporary database has the spill table
  int64_t spill_generation_ = 0;          // the flush the spilled chunks wait for
};

std::mutex registry_mutex;
std::unordered_map<int, std::shared_ptr<container>> registry;
int next_handle = 1;

std::shared_ptr<container> lookup(const int *handle) {
  if (!handle) fail("no handle given");
  std::lock_guard<std::mutex> lock(registry_mutex);
  auto it = registry.find(*handle);
  if (it == registry.end()) fail("handle " + std::to_string(*handle) + " is not an open file");
  return it->second;
}

int add_to_registry(int *handle, std::shared_ptr<container> c) {
  std::lock_guard<std::mutex> lock(registry_mutex);
  if (next_handle == INT32_MAX) fail("too many files opened");
  int h = next_handle++;
  registry[h] = std::move(c);
  *handle = h;
  return 0;
}

std::string name_arg(const char *name, const char *what) {
  if (!name) fail(std::string("no ") + what + " name given");
  return name;
}

// Copies a text into an output slot of size bytes, NUL-terminated and cut to fit.
void put_text(char *out, size_t size, const std::string &text) {
  if (!out || size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Runs one call: returns 0, or records "call: what went wrong" as the last error and returns -1.
// The context text is built only when the call fails.
template <typename C, typename F>
int guarded(const char *call, C &&context, F &&body) {
  std::string what;
  try {
    body();
    return 0;
  } catch (const zunto_error &e) {
    what = e.text;
  } catch (const std::bad_alloc &) {
    what = "out of memory";
  } catch (const std::exception &e) {
    what = e.what();
  }
  try {
    last_error = std::string(call) + ": " + what + context();
  } catch (...) {
    last_error = call;
  }
  return -1;
}

std::string in_file(const int *handle) { return handle ? " (handle " + std::to_string(*handle) + ")" : ""; }

std::string at(const char *group, const char *element) {
  std::string s = " (";
  s += group ? "group " + quoted(group) : "no group";
  if (element) s += std::string(", element ") + quoted(element);
  return s + ")";
}

std::vector<int> dims_arg(int ndim, const int *dims, const char *what) {
  if (ndim < 1 || ndim > ZUNTO_MAX_RANGES)
    fail(std::string(what) + " needs 1 to " + std::to_string(ZUNTO_MAX_RANGES) + " dimensions, not " +
         std::to_string(ndim));
  if (!dims) fail("no dimension sizes given");
  return std::vector<int>(dims, dims + ndim);
}

void check_order(const int *order) {
  if (order)
    for (int i = 0; i < ZUNTO_MAX_RANGES; ++i)
      if (order[i] != i + 1) fail("only the user order {1, 2, 3, 4, 5} is supported");
}

}  // namespace

extern "C" {

int Crezun(int *handle, const char *data_file, const char *def_file, char coding, char mode) {
  (void)coding;
  return guarded("Crezun", [&] { return data_file ? " (file " + std::string(data_file) + ")" : ""; }, [&] {
    if (!handle) fail("no handle given");
    std::string path = name_arg(data_file, "file");
    if (!def_file || path != def_file) fail("the definition file must be the data file");
    if (mode != 'c' && mode != 'r' && mode != 'u') fail(std::string("unknown mode '") + mode + "'");
    add_to_registry(handle, std::make_shared<container>(path, mode, false));
  });
}

int zun_create(int *handle, const char *path) {
  return guarded("zun_create", [&] { return path ? " (file " + std::string(path) + ")" : ""; }, [&] {
    if (!handle) fail("no handle given");
    add_to_registry(handle, std::make_shared<container>(name_arg(path, "file"), 'u', true));
  });
}

int Clszun(int *handle) {
  return guarded("Clszun", [&] { return in_file(handle); }, [&] {
    auto c = lookup(handle);
    c->flush();
    std::lock_guard<std::mutex> lock(registry_mutex);
    registry.erase(*handle);
  });
}

int Flsdef(int *handle) {
  return guarded("Flsdef", [&] { return in_file(handle); }, [&] { lookup(handle)->flush(); });
}

int Flsdat(int *handle) {
  return guarded("Flsdat", [&] { return in_file(handle); }, [&] { lookup(handle)->flush(); });
}

int zun_discard(int *handle) {
  return guarded("zun_discard", [&] { return in_file(handle); }, [&] { lookup(handle)->discard(); });
}

int Inqgrp(int *handle, const char *group, char *cell, int *ndim, int *dims, int *order) {
  return guarded("Inqgrp", [&] { return at(group, nullptr); }, [&] {
    auto c = lookup(handle);
    const group_def &g = c->group(name_arg(group, "group"));
    if (!ndim) fail("no dimension count given");
    int room = std::clamp(*ndim, 0, ZUNTO_MAX_RANGES);
    for (int i = 0; i < room && i < int(g.dims.size()); ++i) {
      if (dims) dims[i] = g.dims[size_t(i)];
      if (order) order[i] = i + 1;
    }
    put_text(cell, ZUNTO_NAME_BUF, g.cell);
    *ndim = int(g.dims.size());
  });
}

int Inqelm(int *handle, const char *element, char *type, int *nbytes, char *quantity, char *unit,
           char *description, int *ndim, int *dims) {
  return guarded("Inqelm", [&] { return at(nullptr, element); }, [&] {
    auto c = lookup(handle);
    const element_def &e = c->element(name_arg(element, "element"));
    if (!ndim) fail("no dimension count given");
    int room = std::clamp(*ndim, 0, ZUNTO_MAX_RANGES);
    for (int i = 0; i < room && i < int(e.dims.size()); ++i)
      if (dims) dims[i] = e.dims[size_t(i)];
    put_text(type, ZUNTO_TEXT_BUF, e.type);
    if (nbytes) *nbytes = e.nbytes;
    put_text(quantity, ZUNTO_TEXT_BUF, e.quantity);
    put_text(unit, ZUNTO_TEXT_BUF, e.unit);
    put_text(description, ZUNTO_DESC_BUF, e.description);
    *ndim = int(e.dims.size());
  });
}

int Inqcel3(int *handle, const char *cell, int *count, char *names) {
  return guarded("Inqcel3", [&] { return cell ? " (cell " + quoted(cell) + ")" : std::string(); }, [&] {
    auto c = lookup(handle);
    const auto &list = c->cell(name_arg(cell, "cell"));
    if (!count) fail("no name count given");
    int room = std::max(*count, 0);
    for (int i = 0; i < room && i < int(list.size()); ++i)
      if (names) put_text(names + size_t(i) * ZUNTO_NAME_BUF, ZUNTO_NAME_BUF, list[size_t(i)]);
    *count = int(list.size());
  });
}

static int iterate_groups(const char *call, int *handle, char *group, char *cell, bool restart) {
  return guarded(call, [&] { return in_file(handle); }, [&] {
    auto c = lookup(handle);
    const group_def &g = c->group_at_cursor(restart);
    put_text(group, ZUNTO_NAME_BUF, g.name);
    put_text(cell, ZUNTO_NAME_BUF, g.cell);
  });
}

int Inqfst(int *handle, char *group, char *cell) { return iterate_groups("Inqfst", handle, group, cell, true); }

int Inqnxt(int *handle, char *group, char *cell) { return iterate_groups("Inqnxt", handle, group, cell, false); }

int Inqfia(int *handle, const char *group, char *attribute, int *value) {
  return guarded("Inqfia", [&] { return at(group, nullptr); }, [&] {
    auto [name, v] = lookup(handle)->first_attribute(name_arg(group, "group"));
    put_text(attribute, ZUNTO_TEXT_BUF, name);
    if (value) *value = v;
  });
}

int Inqmxi(int *handle, const char *group, int *max_index) {
  return guarded("Inqmxi", [&] { return at(group, nullptr); }, [&] {
    auto c = lookup(handle);
    const group_def &g = c->group(name_arg(group, "group"), true);
    if (!max_index) fail("no result given");
    *max_index = int(g.max_index());
  });
}

static int read_values(const char *call, int *handle, const char *group, const char *element,
                       const int *index_table, const int *order, int *buffer_size, void *buffer) {
  return guarded(call, [&] { return at(group, element); }, [&] {
    auto c = lookup(handle);
    if (!buffer_size || *buffer_size < 0) fail("no buffer size given");
    if (!buffer && *buffer_size > 0) fail("no buffer given");
    check_order(order);
    *buffer_size = int(c->read(name_arg(group, "group"), name_arg(element, "element"), index_table,
                               static_cast<unsigned char *>(buffer), *buffer_size));
  });
}

int Getelt(int *handle, const char *group, const char *element, const int *index_table, const int *order,
           int *buffer_size, void *buffer) {
  return read_values("Getelt", handle, group, element, index_table, order, buffer_size, buffer);
}

int Getels(int *handle, const char *group, const char *element, const int *index_table, const int *order,
           int *buffer_size, char *buffer) {
  return read_values("Getels", handle, group, element, index_table, order, buffer_size, buffer);
}

int Putelt(int *handle, const char *group, const char *element, const int *index_table, const int *order,
           const void *buffer) {
  return guarded("Putelt", [&] { return at(group, element); }, [&] {
    auto c = lookup(handle);
    if (!buffer) fail("no buffer given");
    check_order(order);
    c->write(name_arg(group, "group"), name_arg(element, "element"), index_table,
             static_cast<const unsigned char *>(buffer));
  });
}

int Getiat(int *handle, const char *group, const char *attribute, int *value) {
  return guarded("Getiat", [&] { return at(group, nullptr); }, [&] {
    int v = lookup(handle)->attribute(name_arg(group, "group"), name_arg(attribute, "attribute"));
    if (!value) fail("no result given");
    *value = v;
  });
}

int Putiat(int *handle, const char *group, const char *attribute, const int *value) {
  return guarded("Putiat", [&] { return at(group, nullptr); }, [&] {
    if (!value) fail("no value given");
    lookup(handle)->set_attribute(name_arg(group, "group"), name_arg(attribute, "attribute"), *value);
  });
}

int Zunerr(int flag, char *text) {
  if (flag != 0 || !text) return -1;
  put_text(text, ZUNTO_ERROR_BUF, last_error);
  return 0;
}

int zun_set_durability(int *handle, int level) {
  return guarded("zun_set_durability", [&] { return in_file(handle); },
                 [&] { lookup(handle)->set_durability(level); });
}

int zun_set_memory_limit(int *handle, long long bytes) {
  return guarded("zun_set_memory_limit", [&] { return in_file(handle); },
                 [&] { lookup(handle)->set_memory_limit(bytes); });
}

int zun_begin_read(int *handle) {
  return guarded("zun_begin_read", [&] { return in_file(handle); }, [&] { lookup(handle)->begin_read(); });
}

int zun_end_read(int *handle) {
  return guarded("zun_end_read", [&] { return in_file(handle); }, [&] { lookup(handle)->end_read(); });
}

int zun_define_element(int *handle, const char *name, const char *type, int nbytes, const char *quantity,
                       const char *unit, const char *description, int ndim, const int *dims) {
  return guarded("zun_define_element", [&] { return at(nullptr, name); }, [&] {
    auto c = lookup(handle);
    c->define_element(name_arg(name, "element"), type ? type : "", nbytes, quantity ? quantity : "",
                      unit ? unit : "", description ? description : "", dims_arg(ndim, dims, "an element"));
  });
}

int zun_define_cell(int *handle, const char *name, int count, const char *elements) {
  return guarded("zun_define_cell", [&] { return name ? " (cell " + quoted(name) + ")" : ""; }, [&] {
    auto c = lookup(handle);
    if (count < 1 || !elements) fail("a cell needs at least one element");
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) {
      const char *slot = elements + size_t(i) * ZUNTO_NAME_BUF;
      list.emplace_back(slot, strnlen(slot, ZUNTO_NAME_BUF));
    }
    c->define_cell(name_arg(name, "cell"), std::move(list));
  });
}

int zun_define_group(int *handle, const char *name, const char *cell, int ndim, const int *dims) {
  return guarded("zun_define_group", [&] { return at(name, nullptr); }, [&] {
    auto c = lookup(handle);
    c->define_group(name_arg(name, "group"), name_arg(cell, "cell"), dims_arg(ndim, dims, "a group"));
  });
}

}  // extern "C"
