// Builds a fixture case: the empty case template with the nodes, components, signal lines, tables and diagram
// of a readable source, stored the way the case file holds them, so that reading a case can be tested apart
// from writing one.
//
// usage: case_build <definitions folder> <template.json> <case.json> <output container>
//
// The definitions folder is the readable source of the installation's type definitions: the builder takes
// from it which slot of a value cell each input property uses and which table types its columns have. The
// case source names every item by its key and type and gives its values by property name:
//
//   "nodes", "physical", "control": lists of items; an entry {"free": true} leaves a free cell there.
//     every item: "key", "type" (class sort key), "name", "position" [x, y], and optionally "keywords",
//     "disused", "comment", "user", "date", "sequence", "reference", "angle", "flipped",
//     "values" {property: number, choice text or null (stored as not given)},
//     "tables" {property: {column: [values]}} (a physical component's "Action table" too);
//     physical: "nodes" [node key or null per connection point], "elements", "model", "material",
//     "use_action_table";
//     control: "measures" {"node": key} or {"component": key, "point": n}.
//   "signal_lines": "key", "name", "type", "from" [component key, channel], "to" [component key, channel],
//     and the optional texts and "disused" of every item.
//   "lines": "key", "owner" (node or signal line key), "from", "to", "color", "thickness", "x", "y".
//   "text_boxes": "text", "font", "font_size", "color", "background", "thickness", "position" (two letters),
//     "top_left" [x, y], "height", "width".
//   "set": {group: {element: [values]}}: values of the template's one-record groups replaced.
//   "next_key": the stored key counter; by default one above every key of the case.
// Value cells, table chains and their keys are made by the builder; table keys and value-cell keys are drawn
// above the largest item key.
#include "zunto.h"
#include "zunto_source.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using zunto_source::check;
using zunto_source::element_info;
using json = zunto_source::json;

namespace {

// Every value cell has this many slots. A property's slot, which is its row index in the type
// definition, indexes the parallel arrays of a value_cell and the field-letter lists.
constexpr int value_slots = 36;
// One TABLES, NUMCOLUMNS or CHARCOLUMNS record holds at most this many values of a column. Longer
// columns continue in further records linked by key.
constexpr int chunk_rows = 100;
// A drawing line record stores exactly this many x and y coordinates, padded with zeros.
constexpr int line_points = 10;
// Written wherever a key field names nothing: the end of a column chain, an empty node connection
// point, an action table not in use.
const std::string unreferenced = "Unrefrnc";

// A missing file throws before parsing. The last argument lets the sources and definitions carry
// comments.
json read_json(const fs::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return json::parse(in, nullptr, true, true);
}

// ---- the type definitions, as far as the case file's layout depends on them ----

struct column_spec {
  // Copied into the chain's description fields when a column of this kind is written.
  std::string description;
  char letter;     // 'T' column of a two-column table, 'N' numeric, 'S' text
  int slot;        // value slot of the column's key
  char spec_code;  // 'C' common or 'O' operational value cell
  // Taken from the column or table type: "dimless" when the numeric definition gives none, empty
  // for text columns.
  std::string unit;
  int col_num;     // 0 x or single column, 1 y column
};

// One input property of a type. It is either a single-valued field in one slot or a table built
// from one or more consecutive definition rows, each adding columns.
struct property_spec {
  std::string description;
  char field = ' ';  // 'C', 'I', 'R' one value; 'S', 'N', 'T' a table
  int slot = 0;
  char spec_code = 'C';
  // Choice texts in definition order; a choice is stored as its 1-based position.
  std::vector<std::string> choices;
  std::vector<column_spec> columns;
  bool action_table = false;  // kept in the record, not in a value cell
};

// Input layout of one node, physical or control class, loaded once per kind and key and cached by
// definitions.
struct type_spec {
  std::string kind;  // "physical", "control" or "nodes"
  std::string comp_type;
  int points = 0;
  std::vector<property_spec> properties;
  std::vector<std::string> letters[2];  // field letters of the common (or only) and the operational cell
  int counts[3] = {0, 0, 0};            // physical: common, operational, calculated; else inputs
  std::vector<std::string> output_channels;
  int input_channels = 0;

  // Returns the first property whose description matches. item only names the case item in the
  // error, so a misspelt property name in the source stops the build.
  const property_spec& property(const std::string& name, const std::string& item) const {
    for (const property_spec& p : properties)
      if (p.description == name) return p;
    throw std::runtime_error(fmt::format("{}: its type has no input \"{}\"", item, name));
  }
};

class definitions {
 public:
  // Reads only the shared tables file up front. Table types map to their list of (description,
  // unit) columns and single-column types to one pair. Units default to "dimless" for numeric
  // columns and are empty for text columns.
  explicit definitions(const fs::path& folder) : folder(folder) {
    const json tables = read_json(folder / "tables.json");
    for (const json& t : tables.at("table_types")) {
      std::vector<std::pair<std::string, std::string>> columns;
      for (const json& c : t.at("columns")) columns.emplace_back(c.at("descr"), c.value("unit", "dimless"));
      table_types[t.at("key")] = columns;
    }
    for (const json& t : tables.at("numcolumn_types"))
      column_types[t.at("key")] = {t.at("descr"), t.value("unit", "dimless")};
    for (const json& t : tables.at("charcolumn_types")) column_types[t.at("key")] = {t.at("descr"), ""};
  }

  // Loads a class on first request from <folder>/<kind>/<key>.json and caches it under "kind/key".
  // The returned reference stays valid when later types are loaded, because std::map never moves
  // its elements on insertion.
  const type_spec& type(const std::string& kind, const std::string& key) {
    const std::string id = kind + "/" + key;
    if (auto found = types.find(id); found != types.end()) return found->second;
    const fs::path path = folder / kind / (key + ".json");
    if (!fs::exists(path)) throw std::runtime_error(fmt::format("no {} type {}", kind, key));
    return types.emplace(id, load(kind, read_json(path))).first->second;
  }

 private:
  // Physical classes put common rows in cell 0 and operational rows in cell 1, each with its own
  // count, plus a calculated count that has no rows here. Nodes and control classes have only
  // inputs, all in cell 0.
  type_spec load(const std::string& kind, const json& t) {
    type_spec spec;
    spec.kind = kind;
    spec.letters[0].assign(value_slots, "");
    spec.letters[1].assign(value_slots, "");
    if (kind == "physical") {
      spec.comp_type = t.at("comp_type");
      spec.points = t.at("points");
      add_rows(spec, t.value("common", json::array()), 'C', 0);
      add_rows(spec, t.value("operational", json::array()), 'O', 1);
      spec.counts[0] = int(t.value("common", json::array()).size());
      spec.counts[1] = int(t.value("operational", json::array()).size());
      spec.counts[2] = int(t.value("calculated", json::array()).size());
      // The action table is kept in the component record rather than a value cell. It therefore
      // gets the placeholder slot -999 and is flagged, so values() returns its chain key instead
      // of storing it in a slot.
      if (t.contains("action_table")) {
        property_spec action;
        action.description = "Action table";
        action.field = 'T';
        action.slot = -999;
        action.spec_code = 'N';
        action.action_table = true;
        // Its x and y columns come from the first two columns of the named table type.
        const auto& columns = table_types.at(t.at("action_table").at("table_type"));
        for (int j = 0; j < 2; ++j)
          action.columns.push_back({columns[size_t(j)].first, 'T', -999, 'C', columns[size_t(j)].second, j});
        spec.properties.push_back(action);
      }
    } else {
      add_rows(spec, t.value("inputs", json::array()), 'C', 0);
      spec.counts[0] = int(t.value("inputs", json::array()).size());
      if (kind == "control") {
        // Output channels are kept by their type names, input channels only by their count.
        spec.output_channels = t.value("output_channels", std::vector<std::string>{});
        spec.input_channels = int(t.value("input_channels", json::array()).size());
        // Every control class has at least one input-field code.
        if (spec.counts[0] == 0) spec.letters[0][0] = "R";
      }
    }
    return spec;
  }

  // Turns definition rows into properties: row r always fills slot r and field letter r of the
  // cell. A property starts at each new description and at every single-valued row. Two 'N' rows
  // both described "Flow" at rows 4 and 5 become one property with columns at slots 4 and 5, while
  // two 'R' rows of one description stay two properties.
  void add_rows(type_spec& spec, const json& rows, char spec_code, int cell) {
    std::string previous;
    for (size_t r = 0; r < rows.size(); ++r) {
      const json& row = rows[r];
      const std::string description = row.at("descr");
      const std::string field = row.at("field");
      const int slot = int(r);
      spec.letters[cell][r] = field;
      // Rows of one description that follow each other add columns to one table.
      if (description != previous || field == "C" || field == "I" || field == "R") {
        property_spec p;
        p.description = description;
        p.field = field[0];
        p.slot = slot;
        p.spec_code = spec_code;
        p.choices = row.value("choices", std::vector<std::string>{});
        spec.properties.push_back(p);
      }
      previous = description;
      // The property just started, or the table property these rows extend.
      property_spec& p = spec.properties.back();
      // A two-column table row adds its x column (col_num 0) and y column (col_num 1) at the same
      // slot. A numeric or text column row adds one column at its own slot.
      if (field == "T") {
        const auto& columns = table_types.at(row.at("table_type"));
        for (int j = 0; j < 2; ++j)
          p.columns.push_back({columns[size_t(j)].first, 'T', slot, spec_code, columns[size_t(j)].second, j});
      } else if (field == "N" || field == "S") {
        const auto& column = column_types.at(row.at("table_type"));
        p.columns.push_back({column.first, field[0], slot, spec_code, column.second, 0});
      }
    }
  }

  fs::path folder;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> table_types;  // key -> (descr, unit)
  std::map<std::string, std::pair<std::string, std::string>> column_types;              // key -> descr, unit
  // Loaded classes keyed "kind/key".
  std::map<std::string, type_spec> types;
};

// ---- the groups of the case, column by column ----

struct column_values {
  // Width, per-cell value count and storage type of the element, as the template gives them.
  element_info info;
  // Values of every cell, laid out cell after cell: cell c starts at (c - 1) times the element's
  // value count. Only the vector matching the element's type is written.
  std::vector<std::string> texts;
  std::vector<int> ints;
  std::vector<float> floats;
};

// Collects one group's element values by cell number, in any order. Each element is written as a
// whole once every cell is known; cells never filled stay blank or zero.
class group_values {
 public:
  group_values(std::string name, const std::map<std::string, element_info>& elements)
      : name(std::move(name)), elements(elements) {}

  // Highest cell number given to any element so far. It becomes the record count, and a group with
  // none is skipped when writing.
  int cells = 0;

  // Values fill the cell from its first position. Fewer values than the element holds leave the
  // rest blank; more throw in column().
  void texts(int cell, const std::string& element, std::vector<std::string> values) {
    column_values& c = column(cell, element, values.size());
    // cell is 1-based, so cell 3 of an element holding 36 values per cell starts at position 72.
    std::copy(values.begin(), values.end(), c.texts.begin() + long(cell - 1) * c.info.values);
  }
  void text(int cell, const std::string& element, std::string value) { texts(cell, element, {std::move(value)}); }
  void ints(int cell, const std::string& element, std::vector<int> values) {
    column_values& c = column(cell, element, values.size());
    std::copy(values.begin(), values.end(), c.ints.begin() + long(cell - 1) * c.info.values);
  }
  void floats(int cell, const std::string& element, std::vector<float> values) {
    column_values& c = column(cell, element, values.size());
    std::copy(values.begin(), values.end(), c.floats.begin() + long(cell - 1) * c.info.values);
  }

  // Pads every column to the final cell count, since an element filled only in early cells is
  // shorter. It then packs all values into one fixed-width buffer: texts left-aligned and
  // blank-padded without a terminator, numbers as four raw bytes each.
  void write(int& handle) {
    for (auto& [element, c] : columns) {
      const long n = long(cells) * c.info.values;
      c.texts.resize(size_t(n));
      c.ints.resize(size_t(n));
      c.floats.resize(size_t(n));
      std::vector<char> buffer(size_t(n) * size_t(c.info.size), ' ');
      for (long i = 0; i < n; ++i) {
        char* slot = buffer.data() + size_t(i) * size_t(c.info.size);
        if (c.info.type == "CHARACTER") {
          const std::string& text = c.texts[size_t(i)];
          // A text wider than the element stops the build rather than being cut.
          if (int(text.size()) > c.info.size)
            throw std::runtime_error(
                fmt::format("group {}: text \"{}\" of {} is wider than {}", name, text, element, c.info.size));
          text.copy(slot, text.size());
        } else if (c.info.type == "INTEGER") {
          std::memcpy(slot, &c.ints[size_t(i)], 4);
        } else {
          std::memcpy(slot, &c.floats[size_t(i)], 4);
        }
      }
      // Only the first triple of the range table is set, to 1, cells, 1; all others stay zero.
      std::vector<int> table(ZUNTO_MAX_RANGES * 3, 0);
      table[0] = 1;
      table[1] = cells;
      table[2] = 1;
      const int order[ZUNTO_MAX_RANGES] = {1, 2, 3, 4, 5};
      check(Putelt(&handle, name.c_str(), element.c_str(), table.data(), order, buffer.data()),
            fmt::format("writing {} of {}", element, name));
    }
  }

 private:
  // Checks that the element exists in the template and that count fits one cell, then raises the
  // group's cell count. It grows this column to cover every cell so far and refreshes the info
  // from the template each time.
  column_values& column(int cell, const std::string& element, size_t count) {
    const auto info = elements.find(element);
    if (info == elements.end()) throw std::runtime_error(fmt::format("the template has no element {}", element));
    if (long(count) > info->second.values)
      throw std::runtime_error(fmt::format("group {}: {} values for {}, which holds {}", name, count, element,
                                           info->second.values));
    cells = std::max(cells, cell);
    // Created on first use with all three vectors in the same cell-after-cell layout.
    column_values& c = columns[element];
    c.info = info->second;
    const size_t needed = size_t(cells) * size_t(c.info.values);
    if (c.texts.size() < needed) {
      c.texts.resize(needed);
      c.ints.resize(needed);
      c.floats.resize(needed);
    }
    return c;
  }

  std::string name;
  // Held by reference, so the element map must outlive the group; build() keeps it alive for the
  // builder's whole life.
  const std::map<std::string, element_info>& elements;
  std::map<std::string, column_values> columns;
};

// Joins keywords with single blanks. If any keyword holds a blank or NUL, every keyword without a
// double quote is wrapped in double quotes, so {"a b", "c"} gives both quoted, while {"a", "b"}
// stays bare. An empty list gives an empty text.
std::string keyword_text(const std::vector<std::string>& keywords) {
  // A blank or a NUL quotes them all: a reading takes those at the end of the text for padding.
  constexpr std::string_view padding(" \0", 2);
  const bool quoted = std::any_of(keywords.begin(), keywords.end(), [padding](const std::string& k) {
    return k.find_first_of(padding) != std::string::npos;
  });
  std::string text;
  // A keyword holding a double quote stays bare, as the model's saves write it: quoted, it would end at
  // its own double quote when read.
  for (const std::string& k : keywords) {
    const std::string quote = quoted && k.find('"') == std::string::npos ? "\"" : "";
    text += quote + k + quote + " ";
  }
  if (!text.empty()) text.pop_back();
  return text;
}

// Reads up to nine decimal digits after a key's first letter, stopping at the first non-digit.
// "N0000012" gives 12, and a key with no digits there gives 0.
int key_number(const std::string& key) {
  int number = 0;
  for (size_t i = 1; i < key.size() && i <= 9 && key[i] >= '0' && key[i] <= '9'; ++i) number = number * 10 + (key[i] - '0');
  return number;
}

// The four parallel slot arrays of one value cell, indexed by property slot. They hold the number,
// a status ("H" given, "-" given as null, empty when the source names nothing), a choice text or
// chain key, and a visibility flag.
struct value_cell {
  std::vector<float> numbers = std::vector<float>(value_slots, 0.0f);
  std::vector<std::string> status = std::vector<std::string>(value_slots);
  std::vector<std::string> texts = std::vector<std::string>(value_slots);
  std::vector<int> visible = std::vector<int>(value_slots, 0);
};

// ---- the case ----

class case_builder {
 public:
  // Registers every group the case may write. It then sets the counter to the highest key number
  // among keyed items and lines, so keys drawn later never repeat them; free entries carry no key
  // and are skipped.
  case_builder(const fs::path& definitions_folder, const json& source, const std::map<std::string, element_info>& elements)
      : defs(definitions_folder), source(source), elements(elements) {
    for (const char* group : {"H_NODES", "H_COMPONENTS", "H_COM_SPEC_VAL", "H_OPE_SPEC_VAL", "C_COMPONENTS",
                              "SIGNAL_LINES", "TABLES", "NUMCOLUMNS", "CHARCOLUMNS", "LINES", "DIAGRAM"})
      groups.emplace(group, group_values(group, elements));
    for (const char* list : {"nodes", "physical", "control", "signal_lines"})
      for (const json& item : source.value(list, json::array()))
        if (item.contains("key")) counter = std::max(counter, key_number(item.at("key")));
    for (const json& line : source.value("lines", json::array()))
      counter = std::max(counter, key_number(line.at("key")));
  }

  // Each list numbers its own cells from 1 in source order, so a free entry still takes its cell.
  // The order of lists matters: keys come from one counter while nodes, physical and control items
  // are built, so moving a list changes the keys the others get.
  void build() {
    int cell = 0;
    for (const json& item : source.value("nodes", json::array())) node(++cell, item);
    cell = 0;
    for (const json& item : source.value("physical", json::array())) physical(++cell, item);
    cell = 0;
    for (const json& item : source.value("control", json::array())) control(++cell, item);
    cell = 0;
    for (const json& item : source.value("signal_lines", json::array())) signal_line(++cell, item);
    cell = 0;
    for (const json& item : source.value("lines", json::array())) line(++cell, item);
    cell = 0;
    for (const json& item : source.value("text_boxes", json::array())) text_box(++cell, item);
  }

  // The stored key counter.
  int next_key() const { return source.value("next_key", counter + 1); }

  // Writes groups in name order and skips any with no cells. All groups except SIGNAL_LINES, LINES
  // and DIAGRAM also get their record count as the N_group attribute.
  void write(int& handle) {
    for (auto& [name, g] : groups) {
      if (g.cells == 0) continue;
      g.write(handle);
      if (name != "SIGNAL_LINES" && name != "LINES" && name != "DIAGRAM") {
        int cells = g.cells;
        check(Putiat(&handle, name.c_str(), "N_group", &cells), "writing N_group of " + name);
      }
    }
  }

 private:
  group_values& group(const std::string& name) { return groups.at(name); }

  // Raises the counter and appends it, zero-padded to seven digits, to the letter: with the
  // counter at 41, draw('T') gives T0000042.
  std::string draw(char letter) { return fmt::format("{}{:0>7}", letter, ++counter); }

  // An item without a position stands at 0, 0; any length other than two stops the build.
  static std::vector<float> position(const json& item) {
    const std::vector<float> p = item.value("position", std::vector<float>{0.0f, 0.0f});
    if (p.size() != 2) throw std::runtime_error("a position holds x and y");
    return p;
  }

  // The texts every item record holds.
  void item_texts(group_values& g, int cell, const json& item, bool with_reference) {
    g.text(cell, "Name", item.value("name", ""));
    g.text(cell, "Keywords", keyword_text(item.value("keywords", std::vector<std::string>{})));
    g.ints(cell, "Is_disused", {item.value("disused", false) ? 1 : 0});
    g.text(cell, "Comment", item.value("comment", ""));
    g.text(cell, "User_name", item.value("user", ""));
    g.text(cell, "Date_time_modify", item.value("date", ""));
    // Only physical and control records take a reference and sort sequence here; node() writes its
    // sort sequence itself.
    if (with_reference) {
      g.text(cell, "Reference_id", item.value("reference", ""));
      g.ints(cell, "Sort_sequence", {item.value("sequence", 0)});
    }
    // Colors are always written as zero, whatever the source gives.
    g.ints(cell, "Color", {0});
    g.ints(cell, "RGB_color", {0});
  }

  // A column chain: one cell per hundred values, the two columns of a table in one chain.
  std::string chain(char letter, const std::string& description, const std::string& unit, const json& values,
                    const std::string& y_description = "", const std::string& y_unit = "", const json& y = json()) {
    // A table needs its y column to match x in length. A text column is read as strings and any
    // other as numbers, so a value of the wrong kind throws.
    const size_t rows = values.size();
    if (letter == 'T' && y.size() != rows)
      throw std::runtime_error(fmt::format("columns {} and {} hold different numbers of values", description,
                                           y_description));
    const std::string group_name = letter == 'T' ? "TABLES" : letter == 'N' ? "NUMCOLUMNS" : "CHARCOLUMNS";
    group_values& g = group(group_name);
    // One cell per started hundred plus one: 0 to 99 values take one cell and 100 to 199 take two,
    // so exactly 100 values end in a cell holding none.
    const size_t chunks = rows / chunk_rows + 1;
    std::vector<std::string> keys;
    // All keys are drawn before any cell is filled, so each cell can name the next cell's key; the
    // last cell names unreferenced.
    for (size_t k = 0; k < chunks; ++k) keys.push_back(draw(letter));
    for (size_t k = 0; k < chunks; ++k) {
      // Cells are appended after those the group already has, because the chains of every item
      // share one group.
      const int cell = g.cells + 1;
      const std::string next = k + 1 < chunks ? keys[k + 1] : unreferenced;
      const size_t first = k * chunk_rows;
      if (letter == 'T') {
        // x values fill the first hundred positions and y values the second hundred; positions
        // past the data stay zero.
        std::vector<float> cell_values(2 * chunk_rows, 0.0f);
        for (size_t r = first; r < rows && r < first + chunk_rows; ++r) {
          cell_values[r - first] = values[r].get<float>();
          cell_values[chunk_rows + r - first] = y[r].get<float>();
        }
        g.floats(cell, "Table_values", cell_values);
        // Every cell stores the whole chain's value count, so 150 values write 150 in both of
        // their cells.
        g.ints(cell, "Table_size", {int(rows)});
        g.texts(cell, "Table_descr", {description, y_description});
        g.texts(cell, "Table_unit_dim", {unit, y_unit});
        g.text(cell, "Table_key", keys[k]);
        g.text(cell, "Table_name", keys[k]);
        g.text(cell, "Table_type_key", unreferenced);
        g.text(cell, "Table_key_next", next);
      } else {
        if (letter == 'N') {
          std::vector<float> cell_values(chunk_rows, 0.0f);
          for (size_t r = first; r < rows && r < first + chunk_rows; ++r) cell_values[r - first] = values[r].get<float>();
          g.floats(cell, "Column_numval", cell_values);
        } else {
          std::vector<std::string> cell_values(chunk_rows);
          for (size_t r = first; r < rows && r < first + chunk_rows; ++r)
            cell_values[r - first] = values[r].get<std::string>();
          g.texts(cell, "Column_charval", cell_values);
        }
        g.ints(cell, "Column_size", {int(rows)});
        g.text(cell, "Column_key", keys[k]);
        g.text(cell, "Column_key_next", next);
        g.text(cell, "Column_descr", description);
      }
    }
    // The first cell's key is the one the property refers to.
    return keys.front();
  }

  // Fills the value cells (one, or common and operational) and returns the action table's key, if any.
  std::string values(const type_spec& type, const json& item, value_cell* cells[2]) {
    // An item without a name is named by its key in error messages.
    const std::string name = item.value("name", item.value("key", ""));
    // Without an operational cell, every property goes to cells[0] whatever its code.
    const auto cell_of = [&](char spec_code) { return spec_code == 'O' && cells[1] ? cells[1] : cells[0]; };
    const json given_values = item.value("values", json::object());
    for (auto& [description, value] : given_values.items()) {
      const property_spec& p = type.property(description, name);
      value_cell& c = *cell_of(p.spec_code);
      const size_t s = size_t(p.slot);
      // A null value marks the slot as not given and leaves its number zero.
      if (value.is_null()) {
        c.status[s] = "-";
        continue;
      }
      float number = 0;
      // A choice text becomes its 1-based position: with choices {"off", "on"}, "on" stores 2. An
      // unknown text stops the build.
      if (value.is_string()) {
        const auto found = std::find(p.choices.begin(), p.choices.end(), value.get<std::string>());
        if (found == p.choices.end())
          throw std::runtime_error(fmt::format("{}: \"{}\" is no choice of {}", name, value.get<std::string>(), description));
        number = float(found - p.choices.begin() + 1);
      } else {
        number = value.get<float>();
      }
      c.numbers[s] = number;
      c.status[s] = "H";
      // For a choice field the text slot also holds the chosen text and the slot is marked
      // visible. A number outside 1 to the choice count leaves the text empty.
      if (p.field == 'C') {
        const int position = int(number);
        if (position >= 1 && size_t(position) <= p.choices.size()) c.texts[s] = p.choices[size_t(position - 1)];
        c.visible[s] = -1;
      }
    }
    // Stays unreferenced when the item gives no action table.
    std::string action_key = unreferenced;
    const json given_tables = item.value("tables", json::object());
    for (auto& [description, columns] : given_tables.items()) {
      const property_spec& p = type.property(description, name);
      const auto given = [&](const column_spec& column) { return columns.contains(column.description); };
      for (const column_spec& column : p.columns) {
        // Columns missing from the source are skipped, and so are y columns, because each is
        // written with its x column.
        if (!given(column) || column.col_num == 1) continue;
        std::string key;
        if (column.letter == 'T') {
          // A table's y column is the property's second column; a source giving x without y throws
          // in at().
          const column_spec& y = p.columns.at(1);
          key = chain('T', column.description, column.unit, columns.at(column.description), y.description, y.unit,
                      columns.at(y.description));
        } else {
          key = chain(column.letter, column.description, column.unit, columns.at(column.description));
        }
        // The action table's chain key goes to the component record rather than to a slot.
        if (p.action_table) {
          action_key = key;
          continue;
        }
        // Every column sharing the chain's slot gets its key: both columns of a two-column table,
        // or the one numeric or text column.
        for (const column_spec& stored : p.columns) {
          if (stored.slot != column.slot) continue;
          value_cell& c = *cell_of(stored.spec_code);
          const size_t s = size_t(stored.slot);
          c.texts[s] = key;
          c.status[s] = 'H'; // a char: GCC 12 at -O2 warns of a false overlap in copying the literal here
          c.visible[s] = -1;
        }
      }
    }
    return action_key;
  }

  // Writes the slot arrays under element names ending in the cell's suffix. Visibility flags are
  // written only when asked for, which control() alone does.
  void write_value_cell(group_values& g, int cell, const char* suffix, const value_cell& v, bool visible) {
    g.floats(cell, std::string("Spec_numval_") + suffix, v.numbers);
    g.texts(cell, std::string("Spec_status_") + suffix, v.status);
    g.texts(cell, std::string("Spec_chrval_") + suffix, v.texts);
    if (visible) g.ints(cell, std::string("Spec_isvisb_") + suffix, v.visible);
  }

  // A free node writes only "Free" as its key, leaving the rest of its cell blank or zero.
  void node(int cell, const json& item) {
    group_values& g = group("H_NODES");
    if (item.value("free", false)) {
      g.text(cell, "H_node_key", "Free");
      return;
    }
    const type_spec& type = defs.type("nodes", item.at("type"));
    g.text(cell, "H_node_key", item.at("key"));
    g.text(cell, "Class_name", item.at("type"));
    item_texts(g, cell, item, false);
    g.ints(cell, "Sort_sequence", {item.value("sequence", 0)});
    g.floats(cell, "Abs_position", position(item));
    g.ints(cell, "Is_valid_connect", {1});
    // The input count and field letters come from the definition, not from the values the source
    // gives.
    g.ints(cell, "N_nis", {type.counts[0]});
    g.texts(cell, "Spec_ip_fld_nis", type.letters[0]);
    value_cell v;
    value_cell* cells[2] = {&v, nullptr};
    // A node has only the one cell, so all its properties land there.
    values(type, item, cells);
    write_value_cell(g, cell, "nis", v, false);
  }

  void physical(int cell, const json& item) {
    group_values& g = group("H_COMPONENTS");
    group_values& oper = group("H_OPE_SPEC_VAL");
    group_values& common = group("H_COM_SPEC_VAL");
    // Both value-cell keys are drawn before the free check. A free entry thus uses up two keys
    // just as a filled one does, and later keys do not shift.
    const std::string oper_key = draw('O');
    const std::string common_key = draw('C');
    if (item.value("free", false)) {
      // A freed record keeps its value cells, which no record names any more.
      g.text(cell, "H_comp_key", "Free");
      g.text(cell, "Spec_oper_key", oper_key);
      oper.text(cell, "Spec_oper_key", oper_key);
      oper.text(cell, "Spec_comm_key", common_key);
      common.text(cell, "Spec_comm_key", common_key);
      return;
    }
    const std::string sort_key = item.at("type");
    const type_spec& type = defs.type("physical", sort_key);
    g.text(cell, "H_comp_key", item.at("key"));
    g.text(cell, "Class_name", sort_key);
    g.text(cell, "Class_sort_key", sort_key);
    g.text(cell, "Comp_type", type.comp_type);
    item_texts(g, cell, item, true);
    g.ints(cell, "N_elements", {item.value("elements", 0)});
    g.floats(cell, "Comp_centre_pos", position(item));
    g.text(cell, "Spec_oper_key", oper_key);
    g.text(cell, "Model_name", item.value("model", ""));
    g.text(cell, "Material_name", item.value("material", ""));
    g.floats(cell, "Rotate_angle", {item.value("angle", 0.0f)});
    g.ints(cell, "Flip_horizontal", {item.value("flipped", false) ? 1 : 0});
    for (const char* element : {"Flip_vertical", "Has_dynamic_text", "Inputready_flags", "Is_valid_connect"})
      g.ints(cell, element, {0});
    g.text(cell, "Comp_sp_inp_stat", "H");
    // Four connection points, unreferenced by default. A null entry leaves its point unreferenced,
    // and entries past the fourth are ignored.
    std::vector<std::string> node_keys(4, unreferenced);
    const json points = item.value("nodes", json::array());
    for (size_t j = 0; j < points.size() && j < 4; ++j)
      if (!points[j].is_null()) node_keys[j] = points[j];
    g.texts(cell, "H_node_keys", node_keys);
    g.texts(cell, "Conn_line_keys", {unreferenced, unreferenced});

    value_cell common_values, oper_values;
    value_cell* cells[2] = {&common_values, &oper_values};
    // Common-coded properties fill the common cell and operational-coded ones the operational
    // cell.
    const std::string action_key = values(type, item, cells);
    // The action table key is always stored as Org_act_tbl_key, but as Action_table_key only when
    // use_action_table is set.
    const bool in_use = item.value("use_action_table", false);
    g.text(cell, "Org_act_tbl_key", action_key);
    g.text(cell, "Action_table_key", in_use ? action_key : unreferenced);
    g.ints(cell, "Use_action_table", {in_use ? 1 : 0});

    // The operational record names both keys, which links the component record, holding only the
    // operational key, to its common cell.
    oper.text(cell, "Spec_oper_key", oper_key);
    oper.text(cell, "Spec_comm_key", common_key);
    oper.text(cell, "Class_sort_key", sort_key);
    // The operational record carries the operational and calculated counts; the common record
    // carries only the common count.
    oper.ints(cell, "N_his", {type.counts[1]});
    oper.ints(cell, "N_hcs", {type.counts[2]});
    oper.texts(cell, "Spec_ip_fld_his", type.letters[1]);
    write_value_cell(oper, cell, "his", oper_values, false);
    common.text(cell, "Spec_comm_key", common_key);
    common.text(cell, "Class_sort_key", sort_key);
    common.ints(cell, "N_his", {type.counts[0]});
    common.texts(cell, "Spec_ip_fld_his", type.letters[0]);
    write_value_cell(common, cell, "his", common_values, false);
  }

  void control(int cell, const json& item) {
    group_values& g = group("C_COMPONENTS");
    if (item.value("free", false)) {
      g.text(cell, "C_comp_key", "Free");
      return;
    }
    const std::string sort_key = item.at("type");
    const type_spec& type = defs.type("control", sort_key);
    g.text(cell, "C_comp_key", item.at("key"));
    g.text(cell, "Class_name", sort_key);
    // SENSOR classes are typed HYDR_SEN and every other control class CTR.
    g.text(cell, "Comp_type", sort_key == "SENSOR" ? "HYDR_SEN" : "CTR");
    g.ints(cell, "Flip_horizontal", {item.value("flipped", false) ? 1 : 0});
    for (const char* element : {"Flip_vertical", "Has_dynamic_text", "Inputready_flags", "Is_valid_connect"})
      g.ints(cell, element, {0});
    g.text(cell, "Comp_sp_inp_stat", "C");
    g.floats(cell, "Comp_touch_pos", position(item));
    g.texts(cell, "Spec_ip_fld_cis", type.letters[0]);
    // At least one input is counted, matching the single 'R' letter load() gives a class without
    // inputs.
    g.ints(cell, "N_cis", {std::max(type.counts[0], 1)});
    // Channel types fill 16 slots, blank after the class's own.
    std::vector<std::string> output_types(16);
    std::copy(type.output_channels.begin(), type.output_channels.end(), output_types.begin());
    g.texts(cell, "Chanl_out_type", output_types);
    g.ints(cell, "N_output_chanl", {int(type.output_channels.size())});
    g.ints(cell, "N_input_chanl", {type.input_channels});
    item_texts(g, cell, item, true);
    g.floats(cell, "Rotate_angle", {item.value("angle", 0.0f)});
    const json measures = item.value("measures", json::object());
    // A measured node takes precedence over a component. With neither, the key is empty and the
    // point 0.
    g.text(cell, "H_comp_key", measures.contains("node") ? measures.at("node").get<std::string>()
                               : measures.contains("component") ? measures.at("component").get<std::string>()
                                                                : std::string());
    g.ints(cell, "C_comp_hcomp_con", {measures.value("point", 0)});
    value_cell v;
    value_cell* cells[2] = {&v, nullptr};
    values(type, item, cells);
    write_value_cell(g, cell, "cis", v, true);
  }

  void signal_line(int cell, const json& item) {
    group_values& g = group("SIGNAL_LINES");
    if (item.value("free", false)) {
      g.text(cell, "Sig_line_key", "Free");
      return;
    }
    g.text(cell, "Sig_line_key", item.at("key"));
    item_texts(g, cell, item, false);
    g.text(cell, "Signal_type", item.at("type"));
    // from and to are [component key, channel] pairs. The keys go to C_comp_keys and the channels
    // to Sig_chnl_ndx, from first.
    const json from = item.at("from"), to = item.at("to");
    g.texts(cell, "C_comp_keys", {from.at(0), to.at(0)});
    g.ints(cell, "Sig_chnl_ndx", {from.at(1), to.at(1)});
    g.ints(cell, "Is_valid_connect", {1});
  }

  void line(int cell, const json& item) {
    group_values& g = group("LINES");
    const std::vector<float> x = item.at("x"), y = item.at("y");
    // Coordinates must pair up and fit the stored points; N_coord records how many are real.
    if (x.size() != y.size() || x.size() > size_t(line_points))
      throw std::runtime_error(fmt::format("line {}: x and y hold up to {} equally many points", item.at("key").get<std::string>(),
                                           line_points));
    std::vector<float> xs(line_points, 0.0f), ys(line_points, 0.0f);
    std::copy(x.begin(), x.end(), xs.begin());
    std::copy(y.begin(), y.end(), ys.begin());
    g.text(cell, "Line_key", item.at("key"));
    // The owner, a node or signal line key, is stored in H_node_key.
    g.text(cell, "H_node_key", item.at("owner"));
    g.text(cell, "From_key", item.value("from", ""));
    g.text(cell, "To_key", item.value("to", ""));
    g.ints(cell, "Color", {item.value("color", 0)});
    g.ints(cell, "Line_thickness", {item.value("thickness", 1)});
    g.ints(cell, "N_coord", {int(x.size())});
    g.floats(cell, "X_value", xs);
    g.floats(cell, "Y_value", ys);
  }

  // Text boxes have no key. The defaults are thickness 1, font size 10 and position "tl".
  void text_box(int cell, const json& item) {
    group_values& g = group("DIAGRAM");
    g.ints(cell, "Backgr_color", {item.value("background", 0)});
    g.ints(cell, "Color", {item.value("color", 0)});
    g.ints(cell, "Line_thickness", {item.value("thickness", 1)});
    g.ints(cell, "Font_size", {item.value("font_size", 10)});
    g.floats(cell, "Height", {item.value("height", 0.0f)});
    g.floats(cell, "Width", {item.value("width", 0.0f)});
    g.floats(cell, "Top_left", item.value("top_left", std::vector<float>{0.0f, 0.0f}));
    g.text(cell, "Font", item.value("font", ""));
    g.text(cell, "Text", item.value("text", ""));
    g.text(cell, "Text_position", item.value("position", "tl"));
  }

  definitions defs;
  const json& source;
  const std::map<std::string, element_info>& elements;
  std::map<std::string, group_values> groups;
  int counter = 0;  // the largest key number used so far
};

// Applies the source's "set" replacements to the template and creates the container from it. It
// then fills and writes the case groups and Next_seq_nr and closes the container; any failure
// closes it before passing the error on.
void build(const fs::path& definitions_folder, const fs::path& template_path, const fs::path& case_path,
           const std::string& output) {
  json templ = read_json(template_path);
  const json source = read_json(case_path);
  // Values of the template's one-record groups that the case replaces.
  const json replaced = source.value("set", json::object());
  // Each named element replaces that element's value in every template group of that name. A group
  // name the template lacks stops the build.
  for (auto& [group, values] : replaced.items()) {
    bool found = false;
    for (json& g : templ.at("groups"))
      if (g.at("name") == group) {
        for (auto& [element, value] : values.items()) g["values"][element] = value;
        found = true;
      }
    if (!found) throw std::runtime_error("the template has no group " + group);
  }
  std::map<std::string, element_info> elements;
  // The element map given here is the one every group checks names, widths and value counts
  // against, so it must live as long as the builder.
  int handle = zunto_source::create(templ, output, elements);
  try {
    case_builder builder(definitions_folder, source, elements);
    builder.build();
    builder.write(handle);
    // Read after build() and write(), so the default counts every key drawn for chains and value
    // cells.
    const int next = builder.next_key();
    std::vector<int> table(ZUNTO_MAX_RANGES * 3, 0);
    // Next_seq_nr is a single value, so its range is 1, 1, 1.
    table[0] = table[1] = table[2] = 1;
    const int order[ZUNTO_MAX_RANGES] = {1, 2, 3, 4, 5};
    check(Putelt(&handle, "CASE_INFORMATION", "Next_seq_nr", table.data(), order, &next), "writing Next_seq_nr");
  } catch (...) {
    Clszun(&handle);
    throw;
  }
  check(Clszun(&handle), "closing " + output);
}

}  // namespace

// Exits with 2 on a wrong argument count and 1 on any failure. A failure names the case source and
// removes the output, so no partial container is left behind.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: case_build <definitions folder> <template.json> <case.json> <output container>\n");
    return 2;
  }
  try {
    build(argv[1], argv[2], argv[3], argv[4]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "case_build: %s: %s\n", argv[3], e.what());
    std::remove(argv[4]);
    return 1;
  }
  return 0;
}
