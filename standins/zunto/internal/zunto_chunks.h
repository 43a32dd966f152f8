// The chunk cache's pieces: a chunk's bytes as a handle holds them until its flush, and the byte mask
// of the bytes the handle wrote, by which a flush writes only those over another handle's chunk.
//
// The values of one element in one group form a linear byte array (cell after cell, first group
// dimension fastest, each cell's own values in order) cut into chunks of kChunkBytes, one row per chunk,
// so a chunk fits on one 64 KiB database page and reads need no overflow chains.
#ifndef ZUNTO_CHUNKS_H
#define ZUNTO_CHUNKS_H

#include "zunto_statements.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace zunto_internal __attribute__((visibility("hidden"))) {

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

// Which bytes of a chunk this handle wrote: one bit per byte. While they form one run, as they do for a
// writer that appends (an output, time after time) or fills the chunk in order, the run alone stands for
// them and no bit is kept; the first write apart from the run spreads it into bits.
class byte_mask {
 public:
  void mark(int64_t from, int64_t to) {
    if (from >= to) return;
    if (words_.empty()) {
      if (run_from_ == run_to_ || (from <= run_to_ && to >= run_from_)) {
        run_from_ = run_from_ == run_to_ ? from : std::min(run_from_, from);
        run_to_ = std::max(run_to_, to);
        return;
      }
      spread_run();
    }
    mark_words(from, to);
  }
  bool empty() const {
    return run_from_ == run_to_ && std::all_of(words_.begin(), words_.end(), [](uint64_t w) { return w == 0; });
  }
  // Calls f(from, to) for each run of marked bytes, in order.
  template <typename F>
  void for_each_run(F f) const {
    if (run_from_ != run_to_) {
      f(run_from_, run_to_);
      return;
    }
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
  // The bits as bytes, as the temporary file keeps them.
  statement::blob_arg bytes() {
    spread_run();
    return {words_.data(), words_.size() * sizeof(uint64_t)};
  }
  void assign(const unsigned char *p, int64_t n) {
    run_from_ = run_to_ = 0;
    words_.assign(size_t(n) / sizeof(uint64_t), 0);
    if (!words_.empty()) std::memcpy(words_.data(), p, words_.size() * sizeof(uint64_t));
  }

 private:
  void spread_run() {
    if (run_from_ == run_to_) return;
    const int64_t from = run_from_, to = run_to_;
    run_from_ = run_to_ = 0;
    mark_words(from, to);
  }
  // Marks bytes from..to (to excluded) a whole word at a time where it can.
  void mark_words(int64_t from, int64_t to) {
    if (size_t(to + 63) / 64 > words_.size()) words_.resize(size_t(to + 63) / 64, 0);
    const size_t first = size_t(from / 64), last = size_t((to - 1) / 64);
    const uint64_t head = ~uint64_t(0) << (from % 64), tail = ~uint64_t(0) >> (63 - (to - 1) % 64);
    if (first == last) {
      words_[first] |= head & tail;
      return;
    }
    words_[first] |= head;
    std::fill(words_.begin() + std::ptrdiff_t(first + 1), words_.begin() + std::ptrdiff_t(last), ~uint64_t(0));
    words_[last] |= tail;
  }
  bool test(int64_t i) const { return words_[size_t(i / 64)] >> (i % 64) & 1; }
  int64_t run_from_ = 0, run_to_ = 0;  // the one run of bytes written, while words_ is empty
  std::vector<uint64_t> words_;
};

// The loaded_version of a chunk whose bytes in the file were never read.
constexpr int64_t kNotRead = -1;

struct dirty_chunk {
  chunk_bytes bytes;           // the chunk as this handle sees it
  byte_mask written;           // the bytes this handle wrote
  // Data version of the file when the chunk was read, or kNotRead for a chunk that lay past every cell the
  // file held when this handle first wrote into it: it holds the handle's own bytes over zeros, and a read
  // or the flush lays them over the file's chunk first.
  int64_t loaded_version = 0;
  // Whether the bytes differ from the chunk as the file held it at loaded_version. A chunk written with the
  // values it already held, as a save writes every value of an item whose one value changed, has nothing
  // to write while the file stays at that version.
  bool changed = false;
  uint64_t last_use = 0;  // the handle's count of chunk lookups at the last write into it
};

// Key of one chunk: group, element and chunk number.
struct chunk_key {
  std::string group, element;
  int64_t chunk;
  bool operator<(const chunk_key &o) const {
    return std::tie(group, element, chunk) < std::tie(o.group, o.element, o.chunk);
  }
};

}  // namespace zunto_internal

#endif
