// Building container files from readable JSON sources: element, cell and group definitions, attributes and
// values. Used by zunto_build, which turns one source into one container, and by case_build, which adds the
// records of a fixture case to the empty case template.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace zunto_source {

using json = nlohmann::ordered_json;

struct element_info {
  std::string type;  // "INTEGER", "REAL" or "CHARACTER"
  int size = 4;      // bytes of one value; a text's width
  long values = 1;   // values per cell
};

// Throws std::runtime_error with what and the library's last error text.
[[noreturn]] void library_failure(const std::string &what);
void check(int status, const std::string &what);

// Creates the container at output (replacing any file there) with the source's definitions, attributes and
// values and returns its handle, still open; elements receives every element the source defines.
int create(const json &source, const std::string &output, std::map<std::string, element_info> &elements);

// create, then close.
void build(const json &source, const std::string &output);

}  // namespace zunto_source
