// Listing a container file as text, through the container library's own calls (and SQLite for the names of
// a group's attributes, which no library call lists).
#include "zunto_listing.h"

#include <sqlite3.h>

#include "zunto.h"
#include "zunto_source.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace zunto_listing {
namespace {

using zunto_source::check;

std::string quoted(const std::string &text) { return quote_text(text.data(), static_cast<int>(text.size())); }

}  // namespace

std::string number_text(float value) {
  if (std::isnan(value)) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(bits));
    return std::string("nan:0x") + hex;
  }
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The shortest text that reads back as the same float: exact, and as short as the value allows.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

namespace {

struct element_definition {
  std::string name;
  std::string type;  // "INTEGER", "REAL" or "CHARACTER"
  int bytes = 0;     // bytes of one value; a text's width
  long values = 1;   // values at one cell: the product of the element's own dimensions
  std::string text;  // the listed definition
};

element_definition define(int handle, const std::string &name) {
  char type[ZUNTO_TEXT_BUF] = {}, quantity[ZUNTO_TEXT_BUF] = {}, unit[ZUNTO_TEXT_BUF] = {};
  char description[ZUNTO_DESC_BUF] = {};
  int bytes = 0;
  int ndim = ZUNTO_MAX_RANGES;
  int dims[ZUNTO_MAX_RANGES] = {};
  check(Inqelm(&handle, name.c_str(), type, &bytes, quantity, unit, description, &ndim, dims), "Inqelm " + name);
  element_definition d{name, type, bytes, 1, {}};
  std::string shape;
  for (int i = 0; i < ndim; ++i) {
    d.values *= dims[i];
    shape += (i ? " x " : "") + std::to_string(dims[i]);
  }
  d.text = d.type + " " + std::to_string(bytes) + ", dims " + shape;
  for (const auto &[what, value] : {std::pair<const char *, const char *>{"quantity", quantity}, {"unit", unit},
                                    {"description", description}})
    if (*value != '\0') d.text += std::string(", ") + what + " " + quoted(value);
  return d;
}

// The values of one cell, each as the listing shows it, runs of equal values folded.
std::string cell_values(const element_definition &d, const char *bytes) {
  std::vector<std::string> shown;
  shown.reserve(static_cast<std::size_t>(d.values));
  for (long v = 0; v < d.values; ++v) {
    const char *at = bytes + v * d.bytes;
    if (d.type == "INTEGER") {
      std::int32_t number = 0;
      std::memcpy(&number, at, sizeof number);
      shown.push_back(std::to_string(number));
    } else if (d.type == "REAL") {
      float number = 0;
      std::memcpy(&number, at, sizeof number);
      shown.push_back(number_text(number));
    } else {
      shown.push_back(quote_text(at, d.bytes));
    }
  }
  std::string text;
  for (std::size_t i = 0; i < shown.size();) {
    std::size_t run = 1;
    while (i + run < shown.size() && shown[i + run] == shown[i]) ++run;
    if (!text.empty()) text += ' ';
    if (run >= 3) {
      text += shown[i] + "*" + std::to_string(run);
      i += run;
    } else {
      text += shown[i];
      ++i;
    }
  }
  return text;
}

// The names of the group's attributes in name order. The library lists only a group's first attribute, so
// the names come from the file's attribute table; their values are read through the library.
std::vector<std::string> attribute_names(sqlite3 *db, const std::string &group) {
  std::vector<std::string> names;
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM zunto_attribute WHERE grp = ? ORDER BY name", -1, &stmt, nullptr) !=
      SQLITE_OK)
    throw std::runtime_error(std::string("listing the attributes: ") + sqlite3_errmsg(db));
  sqlite3_bind_text(stmt, 1, group.c_str(), -1, SQLITE_TRANSIENT);
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("listing the attributes: ") + sqlite3_errmsg(db));
  return names;
}

struct open_files {
  int handle = 0;
  sqlite3 *db = nullptr;
  ~open_files() {
    if (handle > 0) Clszun(&handle);
    if (db) sqlite3_close(db);
  }
};

void list_group(int handle, sqlite3 *db, const std::string &group, const std::vector<mask> &masks,
                std::vector<line> &lines) {
  char cell[ZUNTO_NAME_BUF] = {};
  int ndim = ZUNTO_MAX_RANGES;
  int dims[ZUNTO_MAX_RANGES] = {};
  int stored_order[ZUNTO_MAX_RANGES] = {};
  check(Inqgrp(&handle, group.c_str(), cell, &ndim, dims, stored_order), "Inqgrp " + group);
  // A growing last dimension holds as many cells as were written to it.
  std::vector<int> extent(dims, dims + ndim);
  std::string shape;
  for (int i = 0; i < ndim; ++i) shape += (i ? " x " : "") + std::to_string(dims[i]);
  if (extent.back() == 0) {
    check(Inqmxi(&handle, group.c_str(), &extent.back()), "Inqmxi " + group);
    shape += " (growing, " + std::to_string(extent.back()) + " written)";
  }
  lines.push_back({"group " + group, std::string("cell ") + cell + ", dims " + shape});

  int count = 0;
  check(Inqcel3(&handle, cell, &count, nullptr), std::string("Inqcel3 ") + cell);
  std::vector<char> name_slots(static_cast<std::size_t>(count) * ZUNTO_NAME_BUF + 1);
  int room = count;
  check(Inqcel3(&handle, cell, &room, name_slots.data()), std::string("Inqcel3 ") + cell);
  std::vector<element_definition> elements;
  for (int e = 0; e < count; ++e) {
    const char *slot = name_slots.data() + static_cast<std::size_t>(e) * ZUNTO_NAME_BUF;
    elements.push_back(define(handle, std::string(slot, strnlen(slot, ZUNTO_NAME_BUF))));
    lines.push_back({"element " + group + "." + elements.back().name, elements.back().text});
  }
  for (const std::string &attribute : attribute_names(db, group)) {
    int value = 0;
    check(Getiat(&handle, group.c_str(), attribute.c_str(), &value), "Getiat " + group + "." + attribute);
    lines.push_back({"attribute " + group + "." + attribute, std::to_string(value)});
  }

  long cells = 1;
  int table[ZUNTO_MAX_RANGES][3] = {};
  for (int i = 0; i < ndim; ++i) {
    cells *= extent[static_cast<std::size_t>(i)];
    table[i][0] = 1;
    table[i][1] = extent[static_cast<std::size_t>(i)];
    table[i][2] = 1;
  }
  if (cells == 0) return;
  // Every element's values at every cell, read element by element in the one order the library reads.
  const int order[ZUNTO_MAX_RANGES] = {1, 2, 3, 4, 5};
  std::vector<std::vector<char>> values;
  for (const element_definition &d : elements) {
    std::vector<char> buffer(static_cast<std::size_t>(cells * d.values * d.bytes));
    int size = static_cast<int>(buffer.size());
    const int status = d.type == "CHARACTER"
                           ? Getels(&handle, group.c_str(), d.name.c_str(), &table[0][0], order, &size, buffer.data())
                           : Getelt(&handle, group.c_str(), d.name.c_str(), &table[0][0], order, &size, buffer.data());
    check(status, "reading " + group + "." + d.name);
    values.push_back(std::move(buffer));
  }
  // Cells in the file's value order: the first index varies fastest.
  std::vector<int> index(static_cast<std::size_t>(ndim), 1);
  for (long c = 0; c < cells; ++c) {
    std::string at = group + "[";
    for (int i = 0; i < ndim; ++i) {
      if (i) at += ',';
      at += std::to_string(index[static_cast<std::size_t>(i)]);
    }
    at += "].";
    for (std::size_t e = 0; e < elements.size(); ++e) {
      const element_definition &d = elements[e];
      std::string value = cell_values(d, values[e].data() + c * d.values * d.bytes);
      for (const mask &m : masks)
        if (m.group == group && m.element == d.name && m.value == value) value = m.shown;
      lines.push_back({at + d.name, std::move(value)});
    }
    for (std::size_t i = 0; i < index.size() && ++index[i] > extent[i]; ++i) index[i] = 1;
  }
}

}  // namespace

std::string quote_text(const char *bytes, int width) {
  // The text is what comes before the trailing blanks and NULs; how the width is filled after it is told
  // by what follows the closing quote.
  int length = width;
  while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == '\0')) --length;
  bool blanks = true, nuls = true;
  for (int i = length; i < width; ++i) {
    blanks = blanks && bytes[i] == ' ';
    nuls = nuls && bytes[i] == '\0';
  }
  const bool exact = !blanks && !nuls;
  if (exact) length = width;
  std::string text = "\"";
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  text += '"';
  if (exact) return text + "=";
  // A text that fills its width has no padding; blanks name it then.
  return blanks ? text : text + "0";
}

std::vector<line> list(const std::string &path, const std::vector<mask> &masks) {
  open_files files;
  check(Crezun(&files.handle, path.c_str(), path.c_str(), 'B', 'r'), "opening " + path);
  if (sqlite3_open_v2(path.c_str(), &files.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    throw std::runtime_error("opening " + path + ": " + sqlite3_errmsg(files.db));
  std::vector<std::string> groups;
  char group[ZUNTO_NAME_BUF] = {}, cell[ZUNTO_NAME_BUF] = {};
  // Every read sees one flushed state of the file, also while another handle flushes.
  check(zun_begin_read(&files.handle), "zun_begin_read");
  for (int status = Inqfst(&files.handle, group, cell); status == 0; status = Inqnxt(&files.handle, group, cell))
    groups.emplace_back(group);
  std::vector<line> lines;
  for (const std::string &name : groups) list_group(files.handle, files.db, name, masks, lines);
  zun_end_read(&files.handle);
  return lines;
}

std::string to_text(const std::vector<line> &lines) {
  std::string text;
  for (const line &l : lines) text += l.id + " = " + l.value + "\n";
  return text;
}

}  // namespace zunto_listing
