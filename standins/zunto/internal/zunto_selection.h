// Selections: an index table turned into byte spans of an element's linear array, visited in delivery
// order without being stored, so a request costs no memory beyond its buffer.
#ifndef ZUNTO_SELECTION_H
#define ZUNTO_SELECTION_H

#include "zunto_internal.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zunto_internal __attribute__((visibility("hidden"))) {

struct index_range {
  int64_t start, step, count;
  int64_t last() const { return start + (count - 1) * step; }
};

// A list of at most ZUNTO_MAX_RANGES items held in place: every read and write makes a selection, and a
// writer of one output time per call makes tens of thousands of them, so a selection takes nothing from the heap.
template <typename T>
class dims_list {
 public:
  void push_back(const T &item) { items_[size_++] = item; }
  void pop_back() { --size_; }
  void assign(size_t n, const T &item) {
    size_ = n;
    for (size_t i = 0; i < n; ++i) items_[i] = item;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T &operator[](size_t i) { return items_[i]; }
  const T &operator[](size_t i) const { return items_[i]; }
  T &back() { return items_[size_ - 1]; }
  const T &back() const { return items_[size_ - 1]; }
  const T *begin() const { return items_.data(); }
  const T *end() const { return items_.data() + size_; }

 private:
  std::array<T, ZUNTO_MAX_RANGES> items_{};
  size_t size_ = 0;
};

struct selection {
  dims_list<index_range> cells;    // one range per group dimension
  index_range positions{1, 1, 1};  // positions within a cell's values
  dims_list<int64_t> stride;       // cells per index of each dimension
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
    std::array<int64_t, ZUNTO_MAX_RANGES> index{};  // counters over the higher dimensions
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

}  // namespace zunto_internal

#endif
