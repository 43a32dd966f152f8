// Definitions of a container file: checking them, reading them from the file whenever another handle has
// flushed, making new ones, and the inquiries and attributes of groups.
#include "internal/zunto_container.h"

#include <algorithm>
#include <climits>

namespace zunto_internal __attribute__((visibility("hidden"))) {

std::string join_ints(const std::vector<int> &v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(v[i]);
  }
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

void container::define_element(const std::string &name, const std::string &type, int nbytes,
                               const std::string &quantity, const std::string &unit, const std::string &description,
                               std::vector<int> dims) {
  require_writable();
  check_name(name, "element");
  refresh_unless_known(name, nullptr);
  if (elements_.count(name)) fail("element " + quoted(name) + " is already defined");
  const int64_t values = element_values(name, type, nbytes, dims);
  elements_[name] = element_def{type, nbytes, quantity, unit, description, std::move(dims), values};
  pending_elements_.push_back(name);
}

void container::define_cell(const std::string &name, std::vector<std::string> elements) {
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

void container::define_group(const std::string &name, const std::string &cell, std::vector<int> dims) {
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
const group_def &container::group(const std::string &name, bool fresh) {
  if (fresh || !find_group(name)) refresh();
  const group_def *g = find_group(name);
  if (!g) fail("group " + quoted(name) + " does not exist");
  return *g;
}

const element_def &container::element(const std::string &name) {
  refresh_unless_known(name, nullptr);
  auto it = elements_.find(name);
  if (it == elements_.end()) fail("element " + quoted(name) + " does not exist");
  return it->second;
}

const std::vector<std::string> &container::cell(const std::string &name) {
  if (!cells_.count(name)) refresh();
  auto it = cells_.find(name);
  if (it == cells_.end()) fail("cell " + quoted(name) + " does not exist");
  return it->second;
}

// The group at the iteration cursor; restart moves the cursor to the first group.
const group_def &container::group_at_cursor(bool restart) {
  refresh();
  if (restart) cursor_ = 0;
  if (cursor_ >= groups_.size()) fail(restart ? "the file holds no group" : "there is no further group");
  return groups_[cursor_++];
}

int container::attribute(const std::string &grp, const std::string &name) {
  group(grp);
  if (const int *pending = pending_attribute(grp, name)) return *pending;
  query q(stmt(sql::attribute));
  if (!q->first(grp, name)) fail("group " + quoted(grp) + " has no attribute " + quoted(name));
  return int(q->integer(0));
}

std::pair<std::string, int> container::first_attribute(const std::string &grp) {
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

void container::set_attribute(const std::string &grp, const std::string &name, int value) {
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

const int *container::pending_attribute(const std::string &grp, const std::string &name) const {
  auto pending = pending_attributes_.find(grp);
  if (pending != pending_attributes_.end())
    for (auto &[n, v] : pending->second)
      if (n == name) return &v;
  return nullptr;
}

std::vector<const element_def *> container::cell_elements(const std::vector<std::string> &names) const {
  std::vector<const element_def *> list;
  for (auto &name : names) list.push_back(&elements_.at(name));
  return list;
}

// Re-reads the definitions when another handle has flushed since we last looked.
void container::refresh() {
  if (data_version() != known_version_) load_definitions();
}

// Refreshes only when the element (and the group, when given) is not known yet.
void container::refresh_unless_known(const std::string &elm, const std::string *grp) {
  if (!elements_.count(elm) || (grp && !find_group(*grp))) refresh();
}

// Reads every definition and checks it, so a damaged file is refused here and never reaches a read or
// a write. What this handle defined or wrote and has not flushed is kept. The definitions and the
// version they are known by come from one flushed state: read apart, a flush of another process between
// them would leave this handle with older definitions (a group's highest index short of its cells) under
// the newer version, which it would then never read again.
void container::load_definitions() {
  in_one_state([&] { load_definitions_in_one_state(); });
}

void container::load_definitions_in_one_state() {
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
bool container::flushed_by_another(const char *sql_text, const char *kind, const std::string &name,
                                   const std::vector<std::string> &fields) {
  query q(stmt(sql_text));
  if (!q->first(name)) return false;
  for (size_t i = 0; i < fields.size(); ++i)
    if (q->text(int(i)) != fields[i])
      fail(std::string(kind) + " " + quoted(name) + " was defined differently by another handle meanwhile");
  return true;
}

void container::index_groups() {
  group_index_.clear();
  for (size_t i = 0; i < groups_.size(); ++i) group_index_[groups_[i].name] = i;
}

const group_def *container::find_group(const std::string &name) const {
  auto it = group_index_.find(name);
  return it == group_index_.end() ? nullptr : &groups_[it->second];
}

void container::check_name(const std::string &name, const char *kind) {
  if (name.empty()) fail(std::string("an empty ") + kind + " name");
  if (name.size() > ZUNTO_NAME_MAX)
    fail(std::string(kind) + " name " + quoted(name) + " is longer than " + std::to_string(ZUNTO_NAME_MAX) +
         " characters");
  if (name.find(',') != std::string::npos) fail(std::string(kind) + " name " + quoted(name) + " holds a comma");
}

}  // namespace zunto_internal
