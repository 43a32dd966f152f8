// Reading and writing values: an index table checked against the group and element it names and turned
// into a selection, whose spans the chunk cache then copies out or in.
#include "internal/zunto_container.h"

#include <algorithm>

namespace zunto_internal __attribute__((visibility("hidden"))) {

// Reads the selected values into buffer, at most size bytes; returns the bytes delivered. One read
// sees one flushed state, even when it spans chunks that another process is rewriting.
int64_t container::read(const std::string &grp, const std::string &elm, const int *table,
                        unsigned char *buffer, int64_t size) {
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

void container::write(const std::string &grp, const std::string &elm, const int *table, const unsigned char *buffer) {
  require_writable();
  const selection sel = select(grp, elm, table, true);
  group_def &g = groups_[group_index_.at(grp)];
  // The file holds values of no cell past the highest index of the group's last dimension it had flushed
  // when this handle last read its definitions. A damaged file may name an index far past a fixed last
  // dimension, whose end does not fit: then every chunk counts as held.
  int64_t flushed_end = 0;
  if (!sel.empty && (__builtin_mul_overflow(g.committed_max, sel.stride.back(), &flushed_end) ||
                     __builtin_mul_overflow(flushed_end, sel.values * sel.value_bytes, &flushed_end)))
    flushed_end = INT64_MAX;
  int64_t done = 0;
  // The chunks this write reads from the file are read in one read span, begun by the first of them: a
  // write of a run of cells meets several, and each read would otherwise take and release the file's lock
  // on its own. A write that reads nothing, as an appending writer's, takes no lock.
  try {
    sel.for_each_span([&](int64_t offset, int64_t length) {
      copy_in(grp, elm, offset, length, buffer + done, flushed_end);
      done += length;
      return true;
    });
  } catch (...) {
    end_write_span(true);
    throw;
  }
  end_write_span(false);
  if (sel.last_index > 0) g.pending_max = std::max(g.pending_max, sel.last_index);
  if (dirty_bytes_ > next_spill_at_) spill();
}

// Turns an index table into a selection of the element's linear array. All definitions it needs are
// looked up after the one refresh it may make, so no reference outlives a reload.
selection container::select(const std::string &grp, const std::string &elm, const int *table, bool writing) {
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
  dims_list<index_range> ranges;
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
  sel.cells = ranges;
  return sel;
}

}  // namespace zunto_internal
