// Reading and writing the cells of the case file's record groups: whole elements over a range of cells,
// runs of consecutive cells written with one call per element, value cells read and written in blocks,
// and the key texts that mark items and free cells.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "container/zunto_file.h"
#include "items/flumo_item.h"
#include "storage/internal/key_index.h"
#include "storage/internal/storage_layout.h"

namespace flumo_storage {

// The number of cells of a group (its highest written cell), 0 for a group without cells.
int cell_count(const zunto_file& file, const char* group);
// cell_count for the readers of a case, which make room for every cell at once: a count beyond what the
// file can hold (a save writes at least the key of every cell it counts) is refused as a damaged case,
// naming the group, before any room is made. Not for a save, whose own unwritten cells count too.
int cells_to_read(const zunto_file& file, const char* group);

// The values of cells first to last (1-based, inclusive), per_cell values per cell, cell after cell; an
// empty range (last < first) reads nothing.
std::vector<std::string> read_texts(const zunto_file& file, const char* group, const char* element, int first,
                                    int last, int width, int per_cell = 1);
std::vector<int> read_ints(const zunto_file& file, const char* group, const char* element, int first, int last,
                           int per_cell = 1);
std::vector<float> read_floats(const zunto_file& file, const char* group, const char* element, int first, int last,
                               int per_cell = 1);

// The texts of one element over cells first to last, as read_texts gives them, kept as the file's fields of
// width bytes (0: the element's own width): a text is made only where a caller takes one, so that the many
// empty texts of a group (the comments, user names and references that most items lack) cost no string
// each. The length of every text is found in one pass over the fields as they are read, so that taking an
// empty text later touches none of its field's bytes.
class text_column {
public:
    text_column() = default;
    text_column(const zunto_file& file, const char* group, const char* element, int first, int last, int width,
                int per_cell = 1)
    {
        read(file, group, element, first, last, width, per_cell);
    }
    // Reads the texts of cells first to last in place of those held, into the buffers these held.
    void read(const zunto_file& file, const char* group, const char* element, int first, int last, int width,
              int per_cell = 1);
    // The i-th text read (0-based; per_cell texts per cell, cell after cell), without its trailing blanks and
    // NULs.
    std::string_view operator[](std::size_t i) const { return {fields.data() + i * width, lengths[i]}; }
    std::size_t size() const { return lengths.size(); }

private:
    std::vector<char> fields;           // one field of `width` bytes per text, cell after cell
    std::vector<std::uint32_t> lengths; // per text: its length without the padding
    std::size_t width = 0;
};

// One element of the cells 1 to `cells` of a group, for a reader that takes the cells in rising order: read a
// block of cells at a time, into buffers kept from block to block. A reading loop then goes through memory
// of one block, still in the cache when the next block comes, instead of fresh memory as large as the group,
// which the system must hand out page by page. Value is std::string_view for texts (as text_column gives
// them), else int or float. The first block is read when the column is made, so that an element the file
// lacks is refused before the reader changes anything.
template <typename Value>
class column_blocks {
    static constexpr bool texts = std::is_same_v<Value, std::string_view>;
    static_assert(texts || std::is_same_v<Value, int> || std::is_same_v<Value, float>);

public:
    static constexpr int default_block = 512;

    // Numbers, per_cell of them per cell.
    column_blocks(const zunto_file& file, const char* group, const char* element, int cells, int per_cell = 1)
        requires(!texts)
        : file(file), group(group), element(element), cells(cells), per_cell(per_cell)
    {
        load(1);
    }
    // Texts in fields of width bytes (0: the element's own width), per_cell of them per cell.
    column_blocks(const zunto_file& file, const char* group, const char* element, int cells, int width,
                  int per_cell = 1)
        requires(texts)
        : file(file), group(group), element(element), cells(cells), width(width), per_cell(per_cell)
    {
        load(1);
    }
    column_blocks(const column_blocks&) = delete;
    column_blocks& operator=(const column_blocks&) = delete;

    // The j-th value of cell (1-based; 0 <= j < per_cell). A text lasts until a cell of another block is
    // asked for.
    Value at(int cell, int j = 0)
    {
        if (cell < first || cell > last)
            load(cell);
        const std::size_t i = static_cast<std::size_t>(cell - first) * static_cast<std::size_t>(per_cell) +
                              static_cast<std::size_t>(j);
        if constexpr (texts)
            return fields[i];
        else
            return numbers[i];
    }

private:
    // The block from cell on; a cell outside the group has no value to give.
    void load(int cell)
    {
        if (cells < 1)
            return;
        if (cell < 1 || cell > cells)
            throw std::out_of_range("cell outside the group read");
        first = cell;
        last = std::min(cell + default_block - 1, cells);
        if constexpr (texts) {
            fields.read(file, group, element, first, last, width, per_cell);
        } else {
            numbers.assign(static_cast<std::size_t>(last - first + 1) * static_cast<std::size_t>(per_cell), Value{});
            if constexpr (std::is_same_v<Value, int>)
                file.get_int_element(group, element, {first, last, 1}, numbers);
            else
                file.get_float_element(group, element, {first, last, 1}, numbers);
        }
    }

    const zunto_file& file;
    const char* group;
    const char* element;
    int cells;
    int width = 0;
    int per_cell;
    int first = 0; // the block held: cells first to last
    int last = -1;
    text_column fields;         // texts
    std::vector<Value> numbers; // numbers; unused for texts
};

// One cell's values.
void write_texts(zunto_file& file, const char* group, const char* element, int cell, int width,
                 std::vector<std::string> values);
void write_ints(zunto_file& file, const char* group, const char* element, int cell, std::vector<int> values);
void write_floats(zunto_file& file, const char* group, const char* element, int cell, std::vector<float> values);

// Keys. An item cell is free when its key says so; nodes take only the exact text, the other item groups
// any key of four or more characters that holds "Free" (cells of older files carry such keys).
bool is_exactly_free(std::string_view key);
bool holds_free(std::string_view key);
// The number of an item's key: the group's letter and seven digits. A key that is empty has no letter and
// is refused with std::out_of_range naming the group and the cell; a key of another letter or form (a node
// key among the components, say) is refused as damaged, naming the file too: the item it would make could
// be neither deleted nor saved again. kind names what the group holds ("node", "physical component").
int key_number(const zunto_file& file, std::string_view key, const char* group, int cell, char letter,
               std::string_view kind);
// Key text -> 0-based cell; a key that occurs twice maps to its later cell, and free cells are left out.
key_index<int> cell_lookup(const text_column& keys);
// The first item of the map (key text to item) that the model read from the case, not one added since the
// last save, whose key the group's key element holds in no cell any more: another model or program saved
// the case since without it. Null when every such item still has its record.
template <typename Map>
const flumo_item* item_without_record(const zunto_file& file, const char* group, const char* key_element,
                                      const Map& items)
{
    if (std::all_of(items.begin(), items.end(), [](const auto& entry) { return entry.second.is_new(); }))
        return nullptr;
    const int n = cells_to_read(file, group);
    const key_index<int> record_of =
        cell_lookup(text_column(file, group, key_element, 1, n, flumo_storage_layout::key_width));
    for (const auto& [key, item] : items)
        if (!item.is_new() && record_of.find(key) == nullptr)
            return &item;
    return nullptr;
}

// The cells a group gives to new records: the cells whose key is exactly "Free", lowest first, then new
// cells after the last. Optionally it collects another key element of the cells that are in use.
class cell_allocator {
public:
    cell_allocator(const zunto_file& file, const char* group, const char* key_element,
                   const char* used_element = nullptr);

    int take();
    // The cells of the group, with those taken beyond its end.
    int count() const { return cells; }
    // The texts of used_element in the cells that are not free.
    std::unordered_set<std::string>& in_use() { return used; }

private:
    int cells;
    std::vector<int> free;
    std::size_t next = 0; // the first free cell not taken yet
    std::unordered_set<std::string> used;
};

// Hands a note text read from a record (a comment, a date, a reference) to the item's setter. Most records
// hold none of them: an empty text on an item without notes would change nothing, so its setter is passed
// by, and reading a case makes no string for it.
inline void read_note(flumo_item& item, void (flumo_item::*set)(std::string), std::string_view text)
{
    if (!text.empty() || item.holds_notes())
        (item.*set)(std::string(text));
}

// The x and y of an item's position, as a record stores them.
std::vector<float> position_of(const flumo_item& item);

// Orders the items by their record cell, then by key, so that cells are read and written in runs. The cell
// and key of each are taken once: the order is then made without visiting any item again. Cells are
// numbered from 0 and lie close together: where they span no more than a few times as many numbers as there
// are items, each item is counted into its place in one pass, which a save of every item of a large network
// needs, instead of a sort whose cost grows faster than the items; the few items that share a cell are then
// put in key order among themselves.
template <typename Item, typename CellOf>
void sort_by_cell(std::vector<Item*>& items, CellOf cell_of)
{
    struct entry {
        int cell;
        int key;
        Item* item;
    };
    const auto before = [](const entry& a, const entry& b) {
        return a.cell < b.cell || (a.cell == b.cell && a.key < b.key);
    };
    std::vector<entry> entries;
    entries.reserve(items.size());
    for (Item* item : items)
        entries.push_back({cell_of(*item), item->get_key(), item});
    const auto [lowest, highest] = std::minmax_element(
        entries.begin(), entries.end(), [](const entry& a, const entry& b) { return a.cell < b.cell; });
    // Below a few dozen items a sort costs less than the table of counts.
    constexpr std::size_t few = 64;
    constexpr long long spread = 4; // numbers per item, at most, for the counted order
    const long long span = entries.empty() ? 0 : static_cast<long long>(highest->cell) - lowest->cell + 1;
    if (entries.size() < few || span > spread * static_cast<long long>(entries.size())) {
        std::sort(entries.begin(), entries.end(), before);
    } else {
        const int first_cell = lowest->cell;
        std::vector<std::size_t> place(static_cast<std::size_t>(span) + 1, 0);
        for (const entry& each : entries)
            ++place[static_cast<std::size_t>(each.cell - first_cell) + 1];
        for (std::size_t i = 1; i < place.size(); ++i)
            place[i] += place[i - 1];
        std::vector<entry> ordered(entries.size());
        for (const entry& each : entries)
            ordered[place[static_cast<std::size_t>(each.cell - first_cell)]++] = each;
        for (auto run = ordered.begin(); run != ordered.end();) {
            const auto run_end = std::find_if(run, ordered.end(), [&](const entry& e) { return e.cell != run->cell; });
            if (run_end - run > 1)
                std::sort(run, run_end, before);
            run = run_end;
        }
        entries = std::move(ordered);
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        items[i] = entries[i].item;
}

// Orders the items by their key numbers, in one pass where sort_by_cell can: keys are drawn from one
// counter and lie close together as cells do.
template <typename Item>
void sort_by_key(std::vector<Item*>& items)
{
    sort_by_cell(items, [](const Item& item) { return item.get_key(); });
}

// Writes the records of cells in runs: cells that follow each other and write the same elements go to the
// file with one call per element. Each cell names its elements in the same order with the same number of
// values; a cell that does not follow the previous one, or writes other elements, starts a new run. flush
// writes what is gathered; the destructor does not, so a failure part-way writes nothing more.
class run_writer {
public:
    run_writer(zunto_file& file, const char* group, int max_run = 512);
    run_writer(const run_writer&) = delete;
    run_writer& operator=(const run_writer&) = delete;

    // Starts the next cell; shape tells apart cells that write different sets of elements.
    void begin_cell(int cell, unsigned shape = 0);
    // Texts are laid out as the file's fields as they come (see text_field), each padded with blanks to its
    // width (0: the element's own), instead of kept as strings until the run is written.
    void texts(const char* element, int width, std::vector<std::string> values);
    void text(const char* element, int width, std::string_view value);
    void ints(const char* element, std::vector<int> values);
    void floats(const char* element, std::vector<float> values);
    // The few values of a cell written as a list in place: no vector is made for them.
    void ints(const char* element, std::initializer_list<int> values) { ints(element, values.begin(), values.size()); }
    void floats(const char* element, std::initializer_list<float> values)
    {
        floats(element, values.begin(), values.size());
    }
    // Values taken from a buffer: numbers, and texts already laid out in fields of the element's width.
    void ints(const char* element, const int* values, std::size_t count);
    void floats(const char* element, const float* values, std::size_t count);
    void text_fields(const char* element, int width, const char* fields, std::size_t bytes);
    void flush();

private:
    // Texts laid out by text_field: the first `used` bytes, grown by doubling.
    struct laid_fields {
        std::vector<char> bytes;
        std::size_t used = 0;
    };
    struct column {
        const char* element;
        int width;                                                      // texts only
        // All cells of the run: texts, numbers, texts laid out in fields by the caller, or by text_field.
        std::variant<std::vector<std::string>, std::vector<int>, std::vector<float>, std::vector<char>, laid_fields>
            values;
        std::size_t field = 0; // laid_fields: the width of their fields
    };
    // The current cell's column of the element, whose values are the variant's index_kind-th alternative:
    // made by the run's first cell, and refused when a later cell writes another element or kind there.
    column& column_for(const char* element, int index_kind);
    // The column of a text element of the cell, which holds its texts as strings or as fields.
    column& text_column(const char* element, int width);
    // Lays the text out in the column's fields; a text longer than its field turns the column's fields back
    // into texts, each as wide as its field, which the file's packing of texts takes as they are, so that
    // the run is refused as a list of texts with that text is refused.
    void text_field(column& c, std::string_view value);
    // The width of an element's fields: width, or the element's own (asked once per writer) for 0.
    std::size_t field_width(const char* element, int width);

    zunto_file& file;
    const char* group;
    int max_run;              // cells of one run at most, to bound the memory a run holds
    int first = 0;            // first cell of the run; 0 while none is gathered
    int cells = 0;            // cells gathered
    unsigned shape = 0;       // shape of the run's cells
    std::size_t next = 0;     // column the current cell fills next
    std::vector<column> columns;
    std::vector<std::pair<std::string_view, std::size_t>> own_widths; // asked of the file, by element
};

// The value cell of one item as the file's elements hold it: value_slots numbers, status letters, texts in
// fields of value_text_width bytes padded with blanks, and (control components) the integers that mark shown
// slots. Kept as fixed buffers, so that reading and writing a cell makes no string of each slot.
struct value_cell {
    static constexpr std::size_t slots = flumo_storage_layout::value_slots;
    static constexpr std::size_t text_width = flumo_storage_layout::value_text_width;

    value_cell()
    {
        status.fill(' ');
        texts.fill(' ');
    }

    // "H" alone marks a given value.
    bool given(int slot) const { return status[static_cast<std::size_t>(slot)] == 'H'; }
    // A status text of at most one letter; the empty text leaves the slot blank.
    void set_status(int slot, std::string_view letter);
    // The slot's text without its padding, as a text read from the file comes back.
    std::string_view text(int slot) const;
    // Refuses a text wider than the field with std::logic_error: the checks before a save refuse such texts.
    void set_text(int slot, std::string_view text);
    // Makes padding of NULs, which a file may hold, the blanks a text is written with; the status of a slot
    // that holds a NUL becomes blank.
    void normalize();
    // The same for the texts and status letters of a cell laid out as the file holds them.
    static void normalize_fields(char* texts, char* status);

    std::array<float, slots> numbers{};
    std::array<char, slots> status;              // one letter per slot; blank: no status
    std::array<char, slots * text_width> texts;  // one field per slot
    std::array<int, slots> visible{};
};

// The value cells of one group, read in blocks of consecutive cells and written in runs. A cell read after
// it was written in the same save answers what was written.
class value_cell_store {
public:
    value_cell_store(zunto_file& file, const char* group, const flumo_storage_layout::value_cell_elements& names,
                     int block = 256);
    value_cell_store(const value_cell_store&) = delete;
    value_cell_store& operator=(const value_cell_store&) = delete;

    // The cell's contents (1-based); a cell past the group's end reads empty. The reference lasts until
    // the next call.
    const value_cell& read(int cell) { return read(cell, true); }
    // The same without the texts, which are not read (the cell's texts hold nothing to go by) unless its
    // block's texts were read before: a reader that takes the texts of few cells (the column keys of
    // tables) leaves the texts of the rest of the block unread. with_texts (or read) of a cell of the block
    // reads the block's texts, and references to its cells stay valid.
    const value_cell& read_values(int cell) { return read(cell, false); }
    const value_cell& with_texts(int cell) { return read(cell, true); }
    // The cell's contents, texts and all, to change in place and then hand to write(), without a copy of
    // its own; blank: a cell made in this save, which starts empty. The reference lasts until the next call.
    value_cell& change(int cell, bool blank);
    // Replaces the cell's contents. Cells written one after another, each following the one before, go to
    // the file together, each element of a run of up to a block of them in one call, when the run ends; an
    // element that every cell of the run leaves as the file holds it is not written. flush writes the last
    // run. A write that fails adds nothing to the run.
    void write(int cell, const value_cell& contents);
    void flush();

private:
    const value_cell& read(int cell, bool with_texts);
    // Reads the texts of the block held into its cells.
    void read_block_texts();
    // Whether the run being gathered holds the cell.
    bool in_run(int cell) const { return run_cells > 0 && cell >= run_first && cell < run_first + run_cells; }
    // Whether the block read holds the cell.
    bool is_loaded(int cell) const
    {
        return loaded_first > 0 && cell >= loaded_first && cell < loaded_first + static_cast<int>(loaded.size());
    }
    // The cell as read() answers it, which change() may change.
    value_cell& held(int cell, bool with_texts);
    void write_run();
    // Notes which elements of the cell, the i-th of the run, differ from what the file holds.
    void note_changes(int cell, std::size_t i);

    zunto_file& file;
    const char* group;
    flumo_storage_layout::value_cell_elements names;
    int block;                            // cells read at once, and written at once at most
    int cells;                            // cells of the group as last asked
    int loaded_first = 0;                 // first cell of the block read; 0 when none
    std::vector<value_cell> loaded;       // the block read; takes what is written over its cells
    bool loaded_texts = false;            // whether the block's texts were read
    // The elements of the block as read, kept for the next block: a block's texts alone run to more than
    // a hundred kilobytes, which the heap would hand back to the system and take again at each block.
    std::vector<float> read_numbers;
    std::vector<char> read_status;
    std::vector<char> read_texts;
    std::vector<int> read_visible;
    // The run of consecutive cells written and not yet gone to the file, element by element as the file
    // takes them.
    int run_first = 0;
    int run_cells = 0;
    std::vector<float> run_numbers;
    std::vector<char> run_texts;
    std::vector<char> run_status;
    std::vector<int> run_visible;
    // Per cell of the block read: 1 while the block's buffers above still hold the file's bytes of it, that
    // is until the store first writes the cell.
    std::vector<char> as_read;
    // The elements that some cell of the run changes (never the shown marks of a group without them). A save
    // writes every cell of an item whole, but mostly changes a number or two: the texts, status letters and
    // shown marks of a run that holds what the file holds are not sent to the file again, which would take
    // their chunks into memory only to find them unchanged.
    struct changed_elements {
        bool numbers = false, texts = false, status = false, visible = false;
    } run_changed;
    value_cell from_run;                  // a cell of the run, as read() answers it
    value_cell empty;                     // the contents of a cell past the group's end
    value_cell editing;                   // a cell that change() hands out where no cell is held
};

} // namespace flumo_storage
