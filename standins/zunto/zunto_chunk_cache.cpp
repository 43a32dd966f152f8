// The chunk cache: the chunks a handle changed, held with the mask of its own bytes until its flush, moved
// to a temporary file of the handle's own when they outgrow its memory limit, and the reads that take a
// chunk's bytes from the cache or straight from the file.
//
// Reads copy a chunk's bytes straight from the database page into the caller's buffer through SQLite's
// blob reader. Each changed chunk remembers which of its bytes this handle wrote; a flush that finds the
// chunk changed by another handle since it was read writes only those bytes over the fresh chunk, so two
// handles writing different values of one chunk never undo each other. A handle whose unflushed values
// outgrow its memory limit moves the chunks it wrote least recently out of memory, outside the file.
#include "internal/zunto_container.h"

#include <algorithm>
#include <cstring>

namespace zunto_internal __attribute__((visibility("hidden"))) {

void container::copy_out(const std::string &grp, const std::string &elm, int64_t offset, int64_t length,
                         unsigned char *out, chunk_view &view) {
  while (length > 0) {
    const int64_t chunk = offset / kChunkBytes, within = offset % kChunkBytes;
    const int64_t n = std::min(length, kChunkBytes - within);
    if (view.chunk != chunk) locate(chunk_key{grp, elm, chunk}, view);
    const int64_t have = std::clamp<int64_t>(view.available - within, 0, n);
    if (have > 0) {
      if (view.from_blob) {
        int rc = sqlite3_blob_read(blob_, out, int(have), int(within));
        watch_.check();
        if (rc != SQLITE_OK) watch_.fail_call(db_, rc);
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
void container::locate(const chunk_key &key, chunk_view &view) {
  view.chunk = key.chunk;
  view.memory = nullptr;
  view.from_blob = false;
  view.available = 0;
  auto it = dirty_.find(key);
  if (it != dirty_.end()) {
    const size_t before = it->second.bytes.size();
    read_under(key, it->second);
    dirty_bytes_ += int64_t(it->second.bytes.size() - before);
    view.memory = it->second.bytes.begin();
    view.available = int64_t(it->second.bytes.size());
    return;
  }
  if (const spill_file::record *r = spill_.find(key)) {
    spill_.read(*r, view.loaded);
    read_under(key, view.loaded);
    view.memory = view.loaded.bytes.begin();
    view.available = int64_t(view.loaded.bytes.size());
    return;
  }
  view.from_blob = open_chunk(key, view.available);
}

// Opens the chunk's row in blob_; false when the file has no such chunk.
bool container::open_chunk(const chunk_key &key, int64_t &length) {
  int64_t rowid = 0;
  const bool keep_rows = read_depth_ > 0 && !flushing_;
  const auto known = keep_rows ? chunk_rows_.find(key) : chunk_rows_.end();
  if (known != chunk_rows_.end()) {
    rowid = known->second;
  } else {
    query q(stmt(sql::chunk_rowid));
    if (!q->first(key.group, key.element, key.chunk)) {
      length = 0;
      return false;
    }
    rowid = q->integer(0);
    if (keep_rows) chunk_rows_.emplace(key, rowid);
  }
  int rc = blob_ ? sqlite3_blob_reopen(blob_, rowid) : SQLITE_ABORT;
  watch_.check();
  if (rc != SQLITE_OK) {
    // A row this connection rewrote closes the blob reader; open a new one.
    close_blob();
    rc = sqlite3_blob_open(db_, "main", "zunto_data", "bytes", rowid, 0, &blob_);
    watch_.check();
    if (rc != SQLITE_OK) {
      close_blob();
      watch_.fail_call(db_, rc);
    }
  }
  length = sqlite3_blob_bytes(blob_);
  return true;
}

void container::close_blob() {
  if (blob_) sqlite3_blob_close(blob_);
  blob_ = nullptr;
  chunk_rows_.clear();
}

void container::read_chunk(const chunk_key &key, chunk_bytes &bytes) {
  int64_t length = 0;
  bytes.length = 0;
  if (!open_chunk(key, length)) return;
  bytes.grow(size_t(length), size_t(length), 0);
  int rc = sqlite3_blob_read(blob_, bytes.begin(), int(length), 0);
  // Outside a transaction an open reader would keep other processes from committing.
  if (read_depth_ == 0 && !flushing_) close_blob();
  watch_.check();
  if (rc != SQLITE_OK) watch_.fail_call(db_, rc);
}

void container::copy_in(const std::string &grp, const std::string &elm, int64_t offset, int64_t length,
                        const unsigned char *in, int64_t flushed_end) {
  while (length > 0) {
    const int64_t chunk = offset / kChunkBytes, within = offset % kChunkBytes;
    const int64_t n = std::min(length, kChunkBytes - within);
    dirty_chunk &d = dirty(chunk_key{grp, elm, chunk}, chunk * kChunkBytes >= flushed_end);
    if (int64_t(d.bytes.size()) < within + n) {
      // An element that outgrew its first chunk is a large one: its chunks get their full size at once.
      int64_t room = std::max<int64_t>(kMinChunkBytes, int64_t(d.bytes.capacity) * 2);
      if (chunk > 0) room = kChunkBytes;
      const size_t before = d.bytes.size();
      d.bytes.grow(size_t(within + n), size_t(std::min(room, kChunkBytes)), size_t(within));
      dirty_bytes_ += int64_t(d.bytes.size() - before);
      d.changed = true;  // a longer chunk than the file's
    }
    unsigned char *to = d.bytes.begin() + within;
    if (d.changed || std::memcmp(to, in, size_t(n)) != 0) {
      d.changed = true;
      std::memcpy(to, in, size_t(n));
    }
    d.written.mark(within, within + n);
    in += n;
    offset += n;
    length -= n;
  }
}

// The chunk as this handle will write it: from memory, from the spill, or read from the file. A chunk past
// every cell the file held (past_flushed) is not read: the file had nothing there, and in case another
// process has written there since, the read or flush that needs the file's bytes lays this handle's over
// them then. A writer that appends, as an output does time after time, so takes no lock of the file
// between its flushes.
dirty_chunk &container::dirty(const chunk_key &key, bool past_flushed) {
  ++uses_;
  // Writers move through a chunk in steps, so the chunk of the last write is usually the one asked for.
  if (last_dirty_ != dirty_.end() && last_dirty_->first.chunk == key.chunk &&
      last_dirty_->first.element == key.element && last_dirty_->first.group == key.group) {
    last_dirty_->second.last_use = uses_;
    return last_dirty_->second;
  }
  auto it = dirty_.find(key);
  if (it == dirty_.end()) {
    dirty_chunk d;
    const spill_file::record *spilled = spill_.find(key);
    // The version and the bytes must belong to one state of the file: between two separate reads
    // another process may commit, and its rewritten chunk row has a new row id.
    if (spilled)
      spill_.read(*spilled, d);
    else if (past_flushed)
      d.loaded_version = kNotRead;
    else {
      // A transaction the caller's read span holds serves; without one (none begun, or one the database
      // ended under the span) the write reads in a span of its own, ended with the write.
      if (!write_span_ && sqlite3_get_autocommit(db_)) {
        begin_read_transaction();
        ++read_depth_;
        write_span_ = true;
      }
      d.loaded_version = data_version();
      read_chunk(key, d.bytes);
    }
    const int64_t size = int64_t(d.bytes.size());
    it = dirty_.emplace(key, std::move(d)).first;
    dirty_bytes_ += size;
    if (spilled) spill_.forget(key);
  }
  it->second.last_use = uses_;
  last_dirty_ = it;
  return it->second;
}

// Ends the read span that the chunks a write read were read in, when the write began one of its own.
void container::end_write_span(bool failed) {
  if (!write_span_) return;
  write_span_ = false;
  --read_depth_;
  end_read_transaction(failed);
}

// Writes a chunk into the flush's transaction. When another handle flushed since the chunk was read,
// only the bytes this handle wrote go over the fresh chunk.
void container::write_chunk(const chunk_key &key, dirty_chunk &chunk, int64_t version) {
  // The file holds these very bytes while nobody has flushed since they were read.
  if (chunk.written.empty() || (!chunk.changed && chunk.loaded_version == version)) return;
  if (chunk.loaded_version != version) {
    if (chunk.loaded_version != kNotRead || !past_last_row(key)) lay_over_file(key, chunk);
    chunk.loaded_version = version;
    chunk.changed = true;  // a flush that fails keeps the merged bytes, which it has not compared
  }
  query(stmt(sql::write_chunk))
      ->first(key.group, key.element, key.chunk, statement::blob_arg{chunk.bytes.begin(), chunk.bytes.size()});
}

// Whether the file holds no row of the chunk's element at or past it. A writer that appends flushes chunks
// that the file has never held, one lookup of a row each but for this one lookup of the element's last row,
// taken inside the flush's transaction; the rows this flush writes are chunks it meets only once.
bool container::past_last_row(const chunk_key &key) {
  auto it = last_rows_.find({key.group, key.element});
  if (it == last_rows_.end()) {
    int64_t last = -1;
    {
      query q(stmt(sql::last_chunk));
      if (q->first(key.group, key.element)) last = q->integer(0);
    }
    it = last_rows_.emplace(std::make_pair(key.group, key.element), last).first;
  }
  return key.chunk > it->second;
}

// Lays the bytes this handle wrote into a chunk over the chunk as the file holds it now. A chunk never read
// whose row the file lacks is already what this gives: its own bytes over zeros.
void container::lay_over_file(const chunk_key &key, dirty_chunk &chunk) {
  chunk_bytes fresh;
  read_chunk(key, fresh);
  if (fresh.size() == 0 && chunk.loaded_version == kNotRead) return;
  const size_t length = std::max(fresh.size(), chunk.bytes.size());
  fresh.grow(length, length, length);
  chunk.written.for_each_run([&](int64_t from, int64_t to) {
    std::memcpy(fresh.begin() + from, chunk.bytes.begin() + from, size_t(to - from));
  });
  chunk.bytes = std::move(fresh);
}

// Makes a chunk never read what a read of it must see, the file's bytes under this handle's, within the
// read's one state of the file.
void container::read_under(const chunk_key &key, dirty_chunk &chunk) {
  if (chunk.loaded_version != kNotRead) return;
  lay_over_file(key, chunk);
  chunk.loaded_version = data_version();
  chunk.changed = true;
}

// Writes the spilled chunks in the order of the temporary file, each read back into one buffer; a chunk
// that holds what the file holds is not read at all.
void container::write_spilled_chunks(int64_t version) {
  dirty_chunk d;
  for (auto [key, r] : spill_.in_file_order()) {
    if (!r->changed && r->loaded_version == version) continue;
    spill_.read(*r, d);
    write_chunk(*key, d, version);
  }
}

// Moves the chunks written least recently out of memory, to bound the memory a long writer holds, and
// keeps those it is likely still filling. The file is not touched, so other handles go on as before. When
// a move fails (no room for the temporary file) the chunks not moved yet stay in memory and the next try
// waits for as many bytes again.
void container::spill() {
  const int64_t keep = memory_limit_ / 8 * kKeptEighths;
  std::vector<std::map<chunk_key, dirty_chunk>::iterator> oldest;
  oldest.reserve(dirty_.size());
  for (auto it = dirty_.begin(); it != dirty_.end(); ++it) oldest.push_back(it);
  std::sort(oldest.begin(), oldest.end(), [](auto a, auto b) { return a->second.last_use < b->second.last_use; });
  try {
    for (auto it : oldest) {
      if (dirty_bytes_ <= keep) break;
      spill_.put(it->first, it->second);
      dirty_bytes_ -= int64_t(it->second.bytes.size());
      if (last_dirty_ == it) last_dirty_ = dirty_.end();
      dirty_.erase(it);
    }
  } catch (const zunto_error &) {
    next_spill_at_ = dirty_bytes_ + std::max<int64_t>(memory_limit_, kChunkBytes);
    return;
  }
  next_spill_at_ = memory_limit_;
}

// Drops every unflushed chunk, in memory and spilled, once the flush wrote them or the handle discards them.
void container::forget_unflushed() {
  dirty_.clear();
  last_dirty_ = dirty_.end();
  dirty_bytes_ = 0;
  next_spill_at_ = memory_limit_;
  spill_.clear();
}

}  // namespace zunto_internal
