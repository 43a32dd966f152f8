// Definitions of a container file: elements, groups and the checks that keep every value of a group
// addressable, shared by the handle's own definitions and the ones it reads from the file.
#ifndef ZUNTO_DEFINITIONS_H
#define ZUNTO_DEFINITIONS_H

#include "zunto_internal.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace zunto_internal __attribute__((visibility("hidden"))) {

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

std::string join_ints(const std::vector<int> &v);
std::vector<std::string> split_names(const std::string &s);
// A stored dimension list: 1 to ZUNTO_MAX_RANGES decimal numbers of at most INT_MAX, comma-separated.
std::vector<int> parse_dims(const std::string &text, const std::string &owner);
// Checks an element definition; gives its values per cell.
int64_t element_values(const std::string &name, const std::string &type, int nbytes, const std::vector<int> &dims);
// Checks a group's dimensions against every element of its cell: each element's values in the group must
// be addressable, counting a growing dimension at its highest possible index.
void check_group(const std::string &name, const std::vector<int> &dims, const std::vector<const element_def *> &cell);

}  // namespace zunto_internal

#endif
