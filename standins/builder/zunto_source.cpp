// Building container files from readable JSON sources.
#include "zunto_source.h"

#include "zunto.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zunto_source {

// Reads the library's last error text with Zunerr into a zero-filled buffer and throws it after
// `what`, so every failing call reports both the step and the library's reason.
[[noreturn]] void library_failure(const std::string &what) {
  char text[ZUNTO_ERROR_BUF] = {};
  Zunerr(0, text);
  throw std::runtime_error(what + ": " + text);
}

// Any nonzero status counts as failure; zero passes silently.
void check(int status, const std::string &what) {
  if (status != 0) library_failure(what);
}

namespace {

// Writes one element's values of a group, which must fill whole cells. The library has accepted the
// group's definition, so its cell counts fit 64 bits.
void write_values(int &handle, const std::string &group, const std::vector<int> &dims, const std::string &name,
                  const element_info &el, const json &values) {
  // The values are given flat, in the file's value order, so one JSON list covers every cell of
  // the group.
  if (!values.is_array()) throw std::runtime_error(fmt::format("group {}: values of {} must be a list", group, name));
  long fixed_cells = 1;
  for (size_t d = 0; d + 1 < dims.size(); ++d) fixed_cells *= dims[d];
  // For example dims {3, 4, 0} and an element of 2 values per cell give fixed_cells 12 and
  // per_last 24, so 48 values fill last index 1 and 2.
  long per_last = fixed_cells * el.values;  // values per index of the last dimension
  long n = long(values.size());
  if (n % per_last != 0)
    throw std::runtime_error(fmt::format("group {}: {} values of {} do not fill whole cells ({} per last index)",
                                         group, n, name, per_last));
  long last = n / per_last;
  // A last dimension of 0 marks a growing group, which takes however many whole last indexes the
  // source gives; a fixed one must get exactly dims.back() of them.
  if (dims.back() != 0 && last != dims.back())
    throw std::runtime_error(fmt::format("group {}: {} needs {} values, the source gives {}", group, name,
                                         per_last * dims.back(), n));
  // An empty list writes nothing, which leaves a growing group at zero written cells.
  if (last == 0) return;
  // Three ints per dimension (first index, last index, step), counted from 1, with the last
  // dimension ending at the count derived above.
  std::vector<int> table(ZUNTO_MAX_RANGES * 3, 0);
  for (size_t d = 0; d < dims.size(); ++d) {
    table[d * 3] = 1;
    table[d * 3 + 1] = d + 1 == dims.size() ? int(last) : dims[d];
    table[d * 3 + 2] = 1;
  }
  const int order[ZUNTO_MAX_RANGES] = {1, 2, 3, 4, 5};
  // Filled with blanks first, so a text shorter than the element's width is stored blank-padded
  // and lists without a trailing mark.
  std::vector<char> buffer(size_t(n) * size_t(el.size), ' ');
  for (long i = 0; i < n; ++i) {
    char *slot = buffer.data() + size_t(i) * size_t(el.size);
    const json &v = values[size_t(i)];
    if (el.type == "CHARACTER") {
      std::string text = v.get<std::string>();
      if (int(text.size()) > el.size)
        throw std::runtime_error(fmt::format("group {}: text \"{}\" of {} is wider than {}", group, text, name, el.size));
      // Copied without a terminating NUL; the blanks already in the slot pad it to the width.
      text.copy(slot, text.size());
    } else if (el.type == "INTEGER") {
      int x = v.get<int>();
      std::memcpy(slot, &x, 4);
    } else {
      float x = v.get<float>();
      std::memcpy(slot, &x, 4);
    }
  }
  check(Putelt(&handle, group.c_str(), name.c_str(), table.data(), order, buffer.data()),
        fmt::format("writing {} of {}", name, group));
}

}  // namespace

int create(const json &source, const std::string &output, std::map<std::string, element_info> &elements) {
  // Any older file is removed first, and whether the removal worked is not checked.
  std::remove(output.c_str());
  int handle = 0;
  check(zun_create(&handle, output.c_str()), "creating " + output);
  const json element_list = source.value("elements", json::array());
  for (const json &e : element_list) {
    std::string name = e.at("name");
    // INTEGER and REAL values take 4 bytes; only CHARACTER elements read their width from the
    // source.
    element_info info{e.at("type"), 4, 1};
    if (info.type == "CHARACTER") info.size = e.at("size");
    // An element without dims holds one value per cell.
    std::vector<int> dims = e.value("dims", std::vector<int>{1});
    check(zun_define_element(&handle, name.c_str(), info.type.c_str(), info.size,
                             e.value("quantity", "").c_str(), e.value("unit", "").c_str(),
                             e.value("description", "").c_str(), int(dims.size()), dims.data()),
          "defining element " + name);
    // Counted only once the library has accepted the dimensions, which bounds the product.
    for (int d : dims) info.values *= d;
    elements[name] = info;
  }
  std::map<std::string, std::vector<std::string>> cells;
  const json cell_list = source.value("cells", json::array());
  for (const json &c : cell_list) {
    std::string name = c.at("name");
    std::vector<std::string> list = c.at("elements");
    std::vector<char> slots(list.size() * ZUNTO_NAME_BUF, 0);
    // Each name goes into a zero-filled slot of ZUNTO_NAME_BUF bytes, copying at most
    // ZUNTO_NAME_MAX characters, so longer names are cut.
    for (size_t i = 0; i < list.size(); ++i) list[i].copy(slots.data() + i * ZUNTO_NAME_BUF, ZUNTO_NAME_MAX);
    check(zun_define_cell(&handle, name.c_str(), int(list.size()), slots.data()), "defining cell " + name);
    // Kept so that a group's values can be checked against the elements of its cell.
    cells[name] = list;
  }
  const json group_list = source.value("groups", json::array());
  for (const json &g : group_list) {
    std::string name = g.at("name"), cell = g.at("cell");
    std::vector<int> dims = g.value("dims", std::vector<int>{1});
    check(zun_define_group(&handle, name.c_str(), cell.c_str(), int(dims.size()), dims.data()),
          "defining group " + name);
    const json attributes = g.value("attributes", json::object());
    for (auto &[attribute, value] : attributes.items()) {
      // Attribute values must be JSON integers; get<int> throws for anything else.
      int v = value.get<int>();
      check(Putiat(&handle, name.c_str(), attribute.c_str(), &v), fmt::format("writing {} of {}", attribute, name));
    }
    const json all_values = g.value("values", json::object());
    for (auto &[element, values] : all_values.items()) {
      // at throws std::out_of_range when the group names a cell this source did not define.
      const auto &members = cells.at(cell);
      if (std::find(members.begin(), members.end(), element) == members.end())
        throw std::runtime_error(fmt::format("group {}: element {} is not in cell {}", name, element, cell));
      write_values(handle, name, dims, element, elements.at(element), values);
    }
  }
  // The file is still open; build closes it, and case_build goes on adding records through this
  // handle.
  return handle;
}

void build(const json &source, const std::string &output) {
  std::map<std::string, element_info> elements;
  int handle = create(source, output, elements);
  check(Clszun(&handle), "closing " + output);
}

}  // namespace zunto_source
