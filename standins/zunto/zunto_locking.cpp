// How a handle shares its file with other handles and processes: its changes wait until a flush commits
// them as one transaction, read spans see one flushed state, and every call waits briefly for another
// process's lock.
//
// Writes. Every change of a handle (definitions, attributes, values) is kept until the next flush and
// then committed as one transaction, so a killed process leaves the file as it stood at its last flush,
// and a writer holds the database's write lock only while it flushes. A flush that fails (disk full, a
// lock held too long) rolls the file back and leaves every unflushed value where it was, ready for the
// next try.
//
// Sharing. The database keeps a rollback journal: a commit takes the file's write lock for as long as it
// writes, readers wait for it briefly (kBusyMilliseconds at most) and otherwise read what was last
// flushed. A killed commit leaves a journal that the next handle open for writing rolls back, and no
// other file stays beside the container, so a closed container is always a single self-contained file.
// A handle open for reading only never rolls back, nor writes anything else.
#include "internal/zunto_container.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace zunto_internal __attribute__((visibility("hidden"))) {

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

// Commits everything this handle changed since its last flush, in one transaction. On any failure the
// file is rolled back and the handle keeps all it had, so the flush can be tried again.
void container::flush() {
  if (!has_pending()) return;
  require_no_read();
  watch_.writing(true);
  flushing_ = true;
  try {
    run(sql::begin_write);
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
    last_rows_.clear();
    write_spilled_chunks(version);
    for (auto &[key, chunk] : dirty_) write_chunk(key, chunk, version);
    for (auto &g : groups_)
      if (g.pending_max > 0) query(stmt(sql::raise_max))->first(g.pending_max, g.name);
    for (auto &[group, list] : pending_attributes_)
      for (auto &[name, value] : list) query(stmt(sql::set_attribute))->first(group, name, value);
    close_blob();
    run(sql::commit);
    flushing_ = false;
    watch_.writing(false);
  } catch (...) {
    flushing_ = false;
    watch_.writing(false);
    close_blob();
    // SQLite may have rolled back already (disk full, I/O error) or kept the transaction (busy).
    roll_back();
    throw;
  }
  forget_unflushed();
  pending_attributes_.clear();
  pending_elements_.clear();
  pending_cells_.clear();
  for (auto &g : groups_) {
    g.pending = false;
    g.committed_max = g.max_index();
    g.pending_max = 0;
  }
}

// Forgets everything this handle wrote or defined since its last flush, spilled values included: the
// file keeps its last flushed state, and the handle reads it from then on as any other handle does.
void container::discard() {
  require_no_read();
  // The handle drops its own definitions before it reads the file's again, so that it stays whole
  // when that reading fails (a damaged file, a lock held too long) and the next call reads again.
  forget_unflushed();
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
  load_definitions();
}

bool container::has_pending() const {
  if (!dirty_.empty() || !spill_.empty() || !pending_attributes_.empty() || !pending_elements_.empty() ||
      !pending_cells_.empty())
    return true;
  for (auto &g : groups_)
    if (g.pending || g.pending_max > 0) return true;
  return false;
}

// Holds one read transaction across several reads, so they all see one flushed state.
void container::begin_read() {
  if (read_depth_ == 0) begin_read_transaction();
  ++read_depth_;
}

// A span whose transaction the database ended after a read met the file rewritten has nothing to commit,
// and its reads did not all see one state: its end fails as that read did.
void container::end_read() {
  if (read_depth_ == 0) fail("no read is under way");
  if (--read_depth_ > 0) return;
  if (span_lost_) {
    span_lost_ = false;
    end_read_transaction(true);
    fail(kRewrittenText);
  }
  end_read_transaction(false);
}

// The data version of a span is asked afresh in each transaction.
void container::begin_read_transaction() {
  span_version_ = -1;
  try {
    run(sql::begin_read);
  } catch (...) {
    // A transaction begun by a statement whose check then failed must not stay open without a span.
    roll_back();
    throw;
  }
}

// Commits a read transaction, or after a failure (failed) rolls back what the database has not already.
void container::end_read_transaction(bool failed) {
  span_version_ = -1;
  close_blob();
  if (!failed)
    run(sql::commit);
  else
    roll_back();
}

// Only a transaction still open is rolled back: an error of the database may have rolled it back already.
void container::roll_back() {
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void container::require_no_read() const {
  if (read_depth_ > 0) fail("a read is under way on this handle");
}

// Inside a read span nobody can flush, this handle included: the version read first serves the whole span,
// whose writes ask for it once for every chunk they read. A transaction that ended under the span (an error
// of the database rolls it back) is asked again.
int64_t container::data_version() {
  const bool in_span = read_depth_ > 0 && !flushing_ && !sqlite3_get_autocommit(db_);
  if (in_span && span_version_ >= 0) return span_version_;
  query q(stmt(sql::data_version));
  q->first();
  const int64_t version = q->integer(0);
  if (in_span) span_version_ = version;
  return version;
}

}  // namespace zunto_internal
