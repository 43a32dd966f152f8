// The container-file library: groups, cells, elements and attributes kept in one SQLite database per file.
//
// Storage. Element definitions, cell definitions, groups and attributes are small tables. The values of
// one element in one group form a linear byte array (cell after cell, first group dimension fastest,
// each cell's own values in order) cut into chunks of kChunkBytes, one row per chunk, so a chunk fits on
// one 64 KiB database page and reads need no overflow chains.
//
// Writes. Every change of a handle (definitions, attributes, values) is kept in memory until the next
// flush and then committed as one transaction, so a killed process leaves the file as it stood at its
// last flush, and a writer holds the database's write lock only while it flushes. A handle whose
// unflushed values outgrow kSpillBytes moves them into an open transaction early; that transaction
// still commits only at the flush.
//
// Sharing. The database keeps a rollback journal: a commit takes the file's write lock for as long as it
// writes, readers wait for it briefly (kBusyMilliseconds at most) and otherwise read what was last
// flushed. A killed commit leaves a journal that the next open rolls back, and no other file stays beside
// the container, so a closed container is always a single self-contained file.
#include "zunto.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char *kFormat = "zunto-sqlite-1";  // marks a database as one of our container files
constexpr int64_t kChunkBytes = 65408;               // largest blob that stays on a 64 KiB page, multiple of 8
constexpr int64_t kMinChunkBytes = 64;               // first allocation of a chunk; doubled as it fills
constexpr int64_t kSpillBytes = 256LL << 20;         // unflushed values a handle keeps in memory
constexpr int kBusyMilliseconds = 5000;              // how long a writer waits for another writer's flush

thread_local std::string last_error;

struct zunto_error {
  std::string text;
};

[[noreturn]] void fail(std::string text) { throw zunto_error{std::move(text)}; }

std::string quoted(const std::string &name) { return "\"" + name + "\""; }

struct element_def {
  std::string type;         // "INTEGER", "REAL" or "CHARACTER"
  int nbytes = 0;           // bytes of one value; a text's width
  std::string quantity, unit, description;
  std::vector<int> dims;    // own dimensions, each >= 1
  int64_t values = 1;       // values per cell: the product of dims
};

struct group_def {
  std::string name;
  std::string cell;
  std::vector<int> dims;                 // sizes; only the last may be 0 (growing)
  int64_t committed_max = 0;             // highest written last-dimension index in the file
  int64_t pending_max = 0;               // highest index written by this handle since its last flush
  bool pending = false;                  // defined by this handle and not yet flushed
  int64_t max_index() const { return std::max(committed_max, pending_max); }
};

// A chunk's bytes. Growing keeps the old bytes and leaves the new ones to the caller, so appending
// values costs one copy, not a clear and a copy.
struct chunk_bytes {
  std::unique_ptr<unsigned char[]> data;
  size_t length = 0;    // bytes in use
  size_t capacity = 0;  // bytes allocated
  unsigned char *begin() { return data.get(); }
  size_t size() const { return length; }
  // Makes the chunk n bytes long; bytes from the old end up to keep_until are cleared.
  void grow(size_t n, size_t room, size_t keep_until) {
    if (n > capacity) {
      auto bigger = std::make_unique_for_overwrite<unsigned char[]>(std::max(n, room));
      if (length) std::memcpy(bigger.get(), data.get(), length);
      data = std::move(bigger);
      capacity = std::max(n, room);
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

struct dirty_chunk {
  chunk_bytes bytes;                 // the chunk as this handle sees it
  int64_t lo = INT64_MAX, hi = 0;    // byte range this handle changed
  int64_t loaded_version = 0;        // data version of the file when the chunk was read
};

// Key of one chunk: group, element and chunk number.
struct chunk_key {
  std::string group, element;
  int64_t chunk;
  bool operator<(const chunk_key &o) const {
    return std::tie(group, element, chunk) < std::tie(o.group, o.element, o.chunk);
  }
};

class statement {
 public:
  statement() = default;
  statement(sqlite3 *db, const char *sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
  }
  statement(const statement &) = delete;
  statement &operator=(const statement &) = delete;
  ~statement() { sqlite3_finalize(stmt_); }
  sqlite3_stmt *get() { return stmt_; }
  // Binds values in order, runs to the first row; true when there is one.
  template <typename... Args>
  bool run(const Args &...args) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    int i = 1;
    (bind(i++, args), ...);
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) fail("the file is locked by another process (" + msg + ")");
    fail(msg);
  }
  bool next() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(sqlite3_errmsg(db_));
  }
  void done() { sqlite3_reset(stmt_); }
  int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string text(int col) {
    auto p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col));
    return p ? p : "";
  }

 private:
  void bind(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void bind(int i, int v) { sqlite3_bind_int64(stmt_, i, v); }
  void bind(int i, const std::string &v) { sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT); }
  void bind(int i, const chunk_bytes &v) { sqlite3_bind_blob64(stmt_, i, v.data.get(), v.length, SQLITE_STATIC); }
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *stmt_ = nullptr;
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

std::vector<int> parse_ints(const std::string &s) {
  std::vector<int> v;
  for (const std::string &field : split_names(s)) v.push_back(std::stoi(field));
  return v;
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

// One open container file.
class container {
 public:
  container(const std::string &path, char mode, bool create_new) : path_(path), writable_(mode != 'r') {
    if (create_new) {
      // Refuse to touch anything that exists: a new container never replaces a file.
      if (FILE *f = fopen(path.c_str(), "rb")) {
        fclose(f);
        fail("a file already exists at " + path);
      }
    }
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == 'c' || create_new) flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK && mode == 'r') {
      // A file we may not write is still readable.
      sqlite3_close(db_);
      db_ = nullptr;
      rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (rc != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      fail("cannot open " + path + ": " + msg);
    }
    try {
      sqlite3_busy_timeout(db_, kBusyMilliseconds);
      exec("PRAGMA cache_size=-8192");
      exec("PRAGMA mmap_size=4294967296");
      bool empty = false;
      {
        statement s(db_, "SELECT count(*) FROM sqlite_master");
        s.run();
        empty = s.integer(0) == 0;
      }
      if (empty && (mode == 'c' || create_new)) {
        exec("PRAGMA page_size=65536");
        exec("BEGIN IMMEDIATE");
        exec(kSchema);
        statement s(db_, "INSERT INTO zunto_meta VALUES('format', ?)");
        s.run(std::string(kFormat));
        exec("COMMIT");
      }
      {
        statement s(db_, "SELECT value FROM zunto_meta WHERE key='format'");
        if (!s.run() || s.text(0) != kFormat) fail("");
      }
      if (writable_) {
        exec("PRAGMA journal_mode=DELETE");
        apply_durability(stored_durability());
      }
      load_definitions();
    } catch (const zunto_error &e) {
      data_version_.reset();
      sqlite3_close_v2(db_);
      db_ = nullptr;
      fail(path + " is not a container file" + (e.text.empty() ? "" : " (" + e.text + ")"));
    }
  }

  ~container() {
    select_chunk_.reset();
    insert_chunk_.reset();
    data_version_.reset();
    if (db_) {
      if (in_transaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close_v2(db_);
    }
  }

  // Records how flushes of this file are made durable (ZUNTO_DURABLE or ZUNTO_PROCESS_SAFE); the
  // setting lives in the file and takes effect at once and in every later open.
  void set_durability(int level) {
    require_writable();
    if (level != ZUNTO_DURABLE && level != ZUNTO_PROCESS_SAFE)
      fail("unknown durability " + std::to_string(level) + " (ZUNTO_DURABLE or ZUNTO_PROCESS_SAFE)");
    if (in_transaction_) fail("the durability cannot change while values are being written");
    statement s(db_, "INSERT OR REPLACE INTO zunto_meta VALUES('durability', ?)");
    s.run(std::to_string(level));
    apply_durability(level);
  }

  // Commits everything this handle changed since its last flush.
  void flush() {
    if (!has_pending()) return;
    if (!in_transaction_) begin();
    int64_t version = data_version();
    {
      statement s(db_, "INSERT INTO zunto_element VALUES(?,?,?,?,?,?,?)");
      for (auto &name : pending_elements_) {
        const element_def &e = elements_.at(name);
        s.run(name, e.type, e.nbytes, e.quantity, e.unit, e.description, join_ints(e.dims));
      }
    }
    {
      statement s(db_, "INSERT INTO zunto_cell VALUES(?,?)");
      for (auto &name : pending_cells_) {
        std::string list;
        for (auto &el : cells_.at(name)) list += (list.empty() ? "" : ",") + el;
        s.run(name, list);
      }
    }
    {
      statement s(db_, "INSERT INTO zunto_group(name, cell, dims, max_index) VALUES(?,?,?,0)");
      for (auto &g : groups_) {
        if (!g.pending) continue;
        s.run(g.name, g.cell, join_ints(g.dims));
      }
    }
    for (auto &[key, chunk] : dirty_) write_chunk(key, chunk, version);
    {
      statement s(db_, "UPDATE zunto_group SET max_index = max(max_index, ?) WHERE name = ?");
      for (auto &g : groups_)
        if (g.pending_max > 0) s.run(g.pending_max, g.name);
    }
    {
      statement s(db_,
                  "INSERT INTO zunto_attribute(grp, name, value) VALUES(?,?,?)"
                  " ON CONFLICT(grp, name) DO UPDATE SET value = excluded.value");
      for (auto &[group, list] : pending_attributes_)
        for (auto &[name, value] : list) s.run(group, name, value);
    }
    exec("COMMIT");
    in_transaction_ = false;
    dirty_.clear();
    last_dirty_ = dirty_.end();
    dirty_bytes_ = 0;
    pending_attributes_.clear();
    pending_elements_.clear();
    pending_cells_.clear();
    for (auto &g : groups_) {
      g.pending = false;
      g.committed_max = g.max_index();
      g.pending_max = 0;
    }
    known_version_ = data_version();
  }

  // Definitions ------------------------------------------------------------------------------------

  void define_element(const std::string &name, const std::string &type, int nbytes, const std::string &quantity,
                      const std::string &unit, const std::string &description, std::vector<int> dims) {
    require_writable();
    check_name(name, "element");
    if (elements_.count(name)) fail("element " + quoted(name) + " is already defined");
    if (type != "INTEGER" && type != "REAL" && type != "CHARACTER")
      fail("element " + quoted(name) + ": unknown type " + quoted(type) + " (INTEGER, REAL or CHARACTER)");
    if (type != "CHARACTER" && nbytes != 4)
      fail("element " + quoted(name) + ": a " + type + " value has 4 bytes, not " + std::to_string(nbytes));
    if (nbytes < 1) fail("element " + quoted(name) + ": a text width must be at least 1");
    element_def e{type, nbytes, quantity, unit, description, std::move(dims), 1};
    for (int d : e.dims) {
      if (d < 1) fail("element " + quoted(name) + ": own dimensions must be at least 1");
      e.values *= d;
    }
    if (e.values * e.nbytes > kChunkBytes * 16) fail("element " + quoted(name) + " is too large for one cell");
    elements_[name] = std::move(e);
    pending_elements_.push_back(name);
  }

  void define_cell(const std::string &name, std::vector<std::string> elements) {
    require_writable();
    check_name(name, "cell");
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
    if (find_group(name)) fail("group " + quoted(name) + " is already defined");
    if (!cells_.count(cell)) fail("group " + quoted(name) + ": cell " + quoted(cell) + " is not defined");
    for (size_t i = 0; i < dims.size(); ++i) {
      if (dims[i] < 0 || (dims[i] == 0 && i + 1 != dims.size()))
        fail("group " + quoted(name) + ": dimension sizes must be at least 1; only the last may be 0 (growing)");
    }
    groups_.push_back(group_def{name, cell, std::move(dims), 0, 0, true});
    group_index_[name] = groups_.size() - 1;
  }

  // Inquiries ---------------------------------------------------------------------------------------

  // fresh: look at what other handles flushed first; otherwise only when the name is not known yet.
  const group_def &group(const std::string &name, bool fresh = true) {
    if (fresh) refresh();
    const group_def *g = find_group(name);
    if (!g && !fresh) {
      refresh();
      g = find_group(name);
    }
    if (!g) fail("group " + quoted(name) + " does not exist");
    return *g;
  }

  const element_def &element(const std::string &name, bool fresh = true) {
    if (fresh) refresh();
    auto it = elements_.find(name);
    if (it == elements_.end() && !fresh) {
      refresh();
      it = elements_.find(name);
    }
    if (it == elements_.end()) fail("element " + quoted(name) + " does not exist");
    return it->second;
  }

  const std::vector<std::string> &cell(const std::string &name) {
    refresh();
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
    auto pending = pending_attributes_.find(grp);
    if (pending != pending_attributes_.end())
      for (auto &[n, v] : pending->second)
        if (n == name) return v;
    statement s(db_, "SELECT value FROM zunto_attribute WHERE grp = ? AND name = ?");
    if (!s.run(grp, name)) fail("group " + quoted(grp) + " has no attribute " + quoted(name));
    return int(s.integer(0));
  }

  std::pair<std::string, int> first_attribute(const std::string &grp) {
    group(grp);
    statement s(db_, "SELECT name, value FROM zunto_attribute WHERE grp = ? ORDER BY seq LIMIT 1");
    if (s.run(grp)) {
      std::string name = s.text(0);
      return {name, attribute(grp, name)};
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

  // Reads the selected values into buffer, at most size bytes; returns the bytes delivered.
  int64_t read(const std::string &grp, const std::string &elm, const int *table, unsigned char *buffer,
               int64_t size) {
    // One read sees one flushed state, even when it spans chunks that another process is rewriting.
    const bool own_snapshot = !in_transaction_;
    if (own_snapshot) exec("BEGIN");
    int64_t done = 0;
    chunk_view view;
    try {
      selection sel = select(grp, elm, table, false);
      for (auto &[offset, length] : sel.spans) {
        int64_t n = std::min(length, size - done);
        if (n <= 0) break;
        copy_out(grp, elm, offset, n, buffer + done, view);
        done += n;
      }
    } catch (...) {
      release(view);
      if (own_snapshot) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    release(view);
    if (own_snapshot) exec("COMMIT");
    return done;
  }

  void write(const std::string &grp, const std::string &elm, const int *table, const unsigned char *buffer) {
    require_writable();
    selection sel = select(grp, elm, table, true);
    int64_t done = 0;
    for (auto &[offset, length] : sel.spans) {
      copy_in(grp, elm, offset, length, buffer + done);
      done += length;
    }
    if (sel.last_index > 0) {
      group_def &g = groups_[group_index_.at(grp)];
      g.pending_max = std::max(g.pending_max, sel.last_index);
    }
    if (dirty_bytes_ > kSpillBytes) spill();
  }

 private:
  struct range {
    int64_t start, step, count;
    int64_t last() const { return start + (count - 1) * step; }
  };
  struct selection {
    std::vector<std::pair<int64_t, int64_t>> spans;  // byte offset and length, in delivery order
    int64_t last_index = 0;                          // highest selected index of the last group dimension
  };

  // Turns an index table into the byte spans of the element's linear array, in delivery order.
  selection select(const std::string &grp, const std::string &elm, const int *table, bool writing) {
    const group_def &g = group(grp, !writing);
    const element_def &e = element(elm, false);  // element definitions never change once made
    const auto &cell_elements = cells_.at(g.cell);
    if (std::find(cell_elements.begin(), cell_elements.end(), elm) == cell_elements.end())
      fail("element " + quoted(elm) + " is not in cell " + quoted(g.cell) + " of group " + quoted(grp));
    if (!table) fail("no index table given");
    std::vector<range> ranges;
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
    range positions{1, 1, e.values};
    if (ranges.size() == ndim + 1) {
      positions = ranges.back();
      ranges.pop_back();
      if (positions.count > 0 && positions.last() > e.values)
        fail("value position " + std::to_string(positions.last()) + " is beyond the " + std::to_string(e.values) +
             " values of a cell");
    }
    while (ranges.size() < ndim) ranges.push_back({1, 1, 1});
    selection sel;
    for (auto &r : ranges)
      if (r.count == 0) return sel;
    if (positions.count == 0) return sel;
    for (size_t d = 0; d < ndim; ++d) {
      int64_t last = ranges[d].last();
      bool growing = g.dims[d] == 0;
      if (!growing && last > g.dims[d])
        fail("index " + std::to_string(last) + " is beyond dimension " + std::to_string(d + 1) + " of size " +
             std::to_string(g.dims[d]));
      if (growing && !writing && last > g.max_index())
        fail("index " + std::to_string(last) + " is beyond the highest written index " +
             std::to_string(g.max_index()));
      if (growing && last > (int64_t(1) << 30)) fail("index " + std::to_string(last) + " is too large");
    }
    sel.last_index = ranges[ndim - 1].last();
    const int64_t value_bytes = e.nbytes;
    const int64_t cell_bytes = e.values * value_bytes;
    // Linear cell number of the first cell of each combination of the higher dimensions.
    std::vector<int64_t> stride(ndim, 1);
    for (size_t d = 1; d < ndim; ++d) stride[d] = stride[d - 1] * g.dims[d - 1];
    const bool whole_cells = positions.start == 1 && positions.step == 1 && positions.count == e.values;
    auto add = [&](int64_t offset, int64_t length) {
      if (!sel.spans.empty() && sel.spans.back().first + sel.spans.back().second == offset)
        sel.spans.back().second += length;
      else
        sel.spans.emplace_back(offset, length);
    };
    std::vector<int64_t> index(ndim, 0);  // counters over the higher dimensions
    while (true) {
      int64_t base = 0;
      for (size_t d = 1; d < ndim; ++d) base += (ranges[d].start - 1 + index[d] * ranges[d].step) * stride[d];
      const range &first = ranges[0];
      if (whole_cells && first.step == 1) {
        add((base + first.start - 1) * cell_bytes, first.count * cell_bytes);
      } else {
        for (int64_t i = 0; i < first.count; ++i) {
          int64_t cell_offset = (base + first.start - 1 + i * first.step) * cell_bytes;
          if (positions.step == 1) {
            add(cell_offset + (positions.start - 1) * value_bytes, positions.count * value_bytes);
          } else {
            for (int64_t p = 0; p < positions.count; ++p)
              add(cell_offset + (positions.start - 1 + p * positions.step) * value_bytes, value_bytes);
          }
        }
      }
      size_t d = 1;
      for (; d < ndim; ++d) {
        if (++index[d] < ranges[d].count) break;
        index[d] = 0;
      }
      if (d >= ndim) break;
    }
    return sel;
  }

  // The chunk a read copies from, kept while consecutive spans fall into it: a strided read then costs
  // one query per chunk, not one per value.
  struct chunk_view {
    int64_t chunk = -1;
    const unsigned char *src = nullptr;
    int64_t available = 0;
    bool from_statement = false;  // src points into the row of select_chunk_, which stays open
  };

  void copy_out(const std::string &grp, const std::string &elm, int64_t offset, int64_t length,
                unsigned char *out, chunk_view &view) {
    while (length > 0) {
      int64_t chunk = offset / kChunkBytes, within = offset % kChunkBytes;
      int64_t n = std::min(length, kChunkBytes - within);
      if (view.chunk != chunk) {
        release(view);
        view.chunk = chunk;
        auto it = dirty_.find(chunk_key{grp, elm, chunk});
        if (it != dirty_.end()) {
          view.src = it->second.bytes.begin();
          view.available = int64_t(it->second.bytes.size());
        } else {
          if (!select_chunk_)
            select_chunk_ =
                std::make_unique<statement>(db_, "SELECT bytes FROM zunto_data WHERE grp=? AND elm=? AND chunk=?");
          view.from_statement = true;
          if (select_chunk_->run(grp, elm, chunk)) {
            view.src = static_cast<const unsigned char *>(sqlite3_column_blob(select_chunk_->get(), 0));
            view.available = sqlite3_column_bytes(select_chunk_->get(), 0);
          }
        }
      }
      int64_t have = std::clamp<int64_t>(view.available - within, 0, n);
      if (have > 0) std::memcpy(out, view.src + within, size_t(have));
      if (have < n) std::memset(out + have, 0, size_t(n - have));
      out += n;
      offset += n;
      length -= n;
    }
  }

  void release(chunk_view &view) {
    if (view.from_statement) select_chunk_->done();
    view = chunk_view{};
  }

  void copy_in(const std::string &grp, const std::string &elm, int64_t offset, int64_t length,
               const unsigned char *in) {
    while (length > 0) {
      int64_t chunk = offset / kChunkBytes, within = offset % kChunkBytes;
      int64_t n = std::min(length, kChunkBytes - within);
      dirty_chunk &d = dirty(chunk_key{grp, elm, chunk});
      if (int64_t(d.bytes.size()) < within + n) {
        // An element that outgrew its first chunk is a large one: its chunks get their full size at once.
        int64_t room = std::max<int64_t>(kMinChunkBytes, int64_t(d.bytes.capacity) * 2);
        if (chunk > 0) room = kChunkBytes;
        size_t before = d.bytes.size();
        d.bytes.grow(size_t(within + n), size_t(std::min(room, kChunkBytes)), size_t(within));
        dirty_bytes_ += int64_t(d.bytes.size() - before);
      }
      std::memcpy(d.bytes.begin() + within, in, size_t(n));
      d.lo = std::min(d.lo, within);
      d.hi = std::max(d.hi, within + n);
      in += n;
      offset += n;
      length -= n;
    }
  }

  // The chunk as this handle will write it, read from the file on first use.
  dirty_chunk &dirty(const chunk_key &key) {
    // Writers move through a chunk in steps, so the chunk of the last write is usually the one asked for.
    if (last_dirty_ != dirty_.end() && last_dirty_->first.chunk == key.chunk &&
        last_dirty_->first.element == key.element && last_dirty_->first.group == key.group)
      return last_dirty_->second;
    auto it = dirty_.find(key);
    if (it == dirty_.end()) {
      dirty_chunk d;
      d.loaded_version = data_version();
      read_chunk(key, d.bytes);
      dirty_bytes_ += int64_t(d.bytes.size());
      it = dirty_.emplace(key, std::move(d)).first;
    }
    last_dirty_ = it;
    return it->second;
  }

  void read_chunk(const chunk_key &key, chunk_bytes &bytes) {
    statement s(db_, "SELECT bytes FROM zunto_data WHERE grp=? AND elm=? AND chunk=?");
    if (s.run(key.group, key.element, key.chunk)) {
      auto p = static_cast<const unsigned char *>(sqlite3_column_blob(s.get(), 0));
      bytes.assign(p, size_t(sqlite3_column_bytes(s.get(), 0)));
    } else {
      bytes.length = 0;
    }
  }

  void write_chunk(const chunk_key &key, dirty_chunk &chunk, int64_t version) {
    if (chunk.hi <= chunk.lo) return;
    if (chunk.loaded_version != version) {
      // Another handle flushed since we read this chunk: keep its bytes outside the range we changed.
      chunk_bytes fresh;
      read_chunk(key, fresh);
      if (fresh.size() < chunk.bytes.size()) fresh.grow(chunk.bytes.size(), chunk.bytes.size(), chunk.bytes.size());
      std::memcpy(fresh.begin() + chunk.lo, chunk.bytes.begin() + chunk.lo, size_t(chunk.hi - chunk.lo));
      chunk.bytes = std::move(fresh);
    }
    if (!insert_chunk_)
      insert_chunk_ = std::make_unique<statement>(db_, "INSERT OR REPLACE INTO zunto_data VALUES(?,?,?,?)");
    insert_chunk_->run(key.group, key.element, key.chunk, chunk.bytes);
    insert_chunk_->done();
  }

  // Moves unflushed values into the open transaction to bound the memory a long writer holds.
  void spill() {
    if (!in_transaction_) begin();
    int64_t version = data_version();
    for (auto &[key, chunk] : dirty_) write_chunk(key, chunk, version);
    dirty_.clear();
    last_dirty_ = dirty_.end();
    dirty_bytes_ = 0;
  }

  void begin() {
    exec("BEGIN IMMEDIATE");
    in_transaction_ = true;
  }

  bool has_pending() const {
    if (!dirty_.empty() || !pending_attributes_.empty() || !pending_elements_.empty() || !pending_cells_.empty() ||
        in_transaction_)
      return true;
    for (auto &g : groups_)
      if (g.pending || g.pending_max > 0) return true;
    return false;
  }

  int stored_durability() {
    statement s(db_, "SELECT value FROM zunto_meta WHERE key='durability'");
    return s.run() ? std::stoi(s.text(0)) : ZUNTO_DURABLE;
  }

  // A durable commit waits until the operating system has the file on disk; a process-safe commit only
  // until the operating system has the bytes, which a killed process cannot undo.
  void apply_durability(int level) {
    exec(level == ZUNTO_PROCESS_SAFE ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL");
  }

  int64_t data_version() {
    if (!data_version_) data_version_ = std::make_unique<statement>(db_, "PRAGMA data_version");
    data_version_->run();
    int64_t v = data_version_->integer(0);
    data_version_->done();
    return v;
  }

  // Re-reads the definitions when another handle has flushed since we last looked.
  void refresh() {
    if (data_version() != known_version_) load_definitions();
  }

  void load_definitions() {
    std::unordered_map<std::string, element_def> elements;
    std::unordered_map<std::string, std::vector<std::string>> cells;
    std::vector<group_def> groups;
    {
      statement s(db_, "SELECT name, type, nbytes, quantity, unit, description, dims FROM zunto_element");
      for (bool row = s.run(); row; row = s.next()) {
        element_def e{s.text(1), int(s.integer(2)), s.text(3), s.text(4), s.text(5), parse_ints(s.text(6)), 1};
        for (int d : e.dims) e.values *= d;
        elements[s.text(0)] = std::move(e);
      }
    }
    {
      statement s(db_, "SELECT name, elements FROM zunto_cell");
      for (bool row = s.run(); row; row = s.next()) cells[s.text(0)] = split_names(s.text(1));
    }
    {
      statement s(db_, "SELECT name, cell, dims, max_index FROM zunto_group ORDER BY seq");
      for (bool row = s.run(); row; row = s.next())
        groups.push_back(group_def{s.text(0), s.text(1), parse_ints(s.text(2)), s.integer(3), 0, false});
    }
    // Keep what this handle defined or wrote and has not flushed yet.
    for (auto &name : pending_elements_) elements[name] = elements_.at(name);
    for (auto &name : pending_cells_) cells[name] = cells_.at(name);
    for (auto &old : groups_) {
      auto it = std::find_if(groups.begin(), groups.end(), [&](const group_def &g) { return g.name == old.name; });
      if (it != groups.end())
        it->pending_max = old.pending_max;
      else if (old.pending)
        groups.push_back(old);
    }
    elements_ = std::move(elements);
    cells_ = std::move(cells);
    groups_ = std::move(groups);
    group_index_.clear();
    for (size_t i = 0; i < groups_.size(); ++i) group_index_[groups_[i].name] = i;
    known_version_ = data_version();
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

  void exec(const char *sql) {
    char *msg = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
      std::string text = msg ? msg : sqlite3_errstr(rc);
      sqlite3_free(msg);
      if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) fail("the file is locked by another process (" + text + ")");
      fail(text);
    }
  }

  std::string path_;
  bool writable_;
  sqlite3 *db_ = nullptr;
  bool in_transaction_ = false;  // a write transaction is open (spilled values or a flush under way)
  int64_t known_version_ = -1;   // data version the loaded definitions belong to
  std::unordered_map<std::string, element_def> elements_;
  std::unordered_map<std::string, std::vector<std::string>> cells_;
  std::vector<group_def> groups_;                          // in definition order
  std::unordered_map<std::string, size_t> group_index_;    // name -> position in groups_
  size_t cursor_ = 0;                                      // next group of Inqnxt
  std::vector<std::string> pending_elements_, pending_cells_;
  std::map<std::string, std::vector<std::pair<std::string, int>>> pending_attributes_;  // group -> name, value
  std::map<chunk_key, dirty_chunk> dirty_;
  std::map<chunk_key, dirty_chunk>::iterator last_dirty_ = dirty_.end();  // chunk of the last write
  int64_t dirty_bytes_ = 0;
  std::unique_ptr<statement> select_chunk_, insert_chunk_, data_version_;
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
    add_to_registry(handle, std::make_shared<container>(name_arg(path, "file"), 'c', true));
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

int Inqgrp(int *handle, const char *group, char *cell, int *ndim, int *dims, int *order) {
  return guarded("Inqgrp", [&] { return at(group, nullptr); }, [&] {
    const group_def &g = lookup(handle)->group(name_arg(group, "group"));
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
    const element_def &e = lookup(handle)->element(name_arg(element, "element"), false);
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
    const auto &list = lookup(handle)->cell(name_arg(cell, "cell"));
    if (!count) fail("no name count given");
    int room = std::max(*count, 0);
    for (int i = 0; i < room && i < int(list.size()); ++i)
      if (names) put_text(names + size_t(i) * ZUNTO_NAME_BUF, ZUNTO_NAME_BUF, list[size_t(i)]);
    *count = int(list.size());
  });
}

static int iterate_groups(const char *call, int *handle, char *group, char *cell, bool restart) {
  return guarded(call, [&] { return in_file(handle); }, [&] {
    const group_def &g = lookup(handle)->group_at_cursor(restart);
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
    const group_def &g = lookup(handle)->group(name_arg(group, "group"));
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
    if (order)
      for (int i = 0; i < ZUNTO_MAX_RANGES; ++i)
        if (order[i] != i + 1) fail("only the user order {1, 2, 3, 4, 5} is supported");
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
    if (order)
      for (int i = 0; i < ZUNTO_MAX_RANGES; ++i)
        if (order[i] != i + 1) fail("only the user order {1, 2, 3, 4, 5} is supported");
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
