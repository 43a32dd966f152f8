// Whole-element reads, one-cell writes, runs of cells written together, value cells in blocks, and keys.
#include "storage/internal/cell_io.h"

#include "container/internal/text_utilities.h"
#include "storage/internal/storage_messages.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;

namespace flumo_storage {

namespace {

// Eight blanks: a blank or a NUL, the padding of a text field, has no bit but the blank bit.
constexpr std::uint64_t blanks = 0x2020202020202020u;

// A text field as read: without its trailing blanks and NULs. Keys fill their fields, so a field whose last
// byte holds a text is taken whole at once. Most other fields of a case are empty or short in a wide field (a
// reference takes 120 bytes), so the padding is passed eight bytes at a time: a byte is a blank or a NUL
// exactly when setting its blank bit makes it a blank.
std::string_view trimmed_field(const char* field, std::size_t width)
{
    if (width > 0 && field[width - 1] != ' ' && field[width - 1] != '\0')
        return {field, width};
    while (width >= sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, field + width - sizeof word, sizeof word);
        if ((word | blanks) != blanks)
            break;
        width -= sizeof word;
    }
    while (width > 0 && (field[width - 1] == ' ' || field[width - 1] == '\0'))
        --width;
    return {field, width};
}

// Whether the bytes are all blanks and NULs: the bytes are or-ed together word by word, without a branch for
// each, and the blank bit cleared at the end.
bool only_padding(const char* bytes, std::size_t size)
{
    std::uint64_t bits = 0;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= size; at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        bits |= word;
    }
    for (; at < size; ++at)
        bits |= static_cast<unsigned char>(bytes[at]);
    return (bits & ~blanks) == 0;
}

// Fills a cell from the i-th cell of elements laid out cell after cell; without shown marks, none is shown.
void unpack_cell(value_cell& made, std::size_t i, const std::vector<float>& numbers, const std::vector<char>& texts,
                 const std::vector<char>& status, const std::vector<int>& visible, bool with_visible,
                 bool with_texts = true)
{
    constexpr std::size_t slots = value_cell::slots;
    std::copy_n(numbers.begin() + static_cast<std::ptrdiff_t>(i * slots), slots, made.numbers.begin());
    std::copy_n(status.begin() + static_cast<std::ptrdiff_t>(i * slots), slots, made.status.begin());
    if (with_texts)
        std::copy_n(texts.begin() + static_cast<std::ptrdiff_t>(i * made.texts.size()), made.texts.size(),
                    made.texts.begin());
    if (with_visible)
        std::copy_n(visible.begin() + static_cast<std::ptrdiff_t>(i * slots), slots, made.visible.begin());
    else
        made.visible.fill(0);
}

} // namespace

int cell_count(const zunto_file& file, const char* group)
{
    return std::max(file.get_maxdim_index(group), 0);
}

int cells_to_read(const zunto_file& file, const char* group)
{
    const int cells = cell_count(file, group);
    if (!file_holds(file.get_filename(), cells, layout::key_width))
        throw std::runtime_error(
            fmt::format(fmt::runtime(msg::group_beyond_file), file.get_filename(), group, cells));
    return cells;
}

std::vector<std::string> read_texts(const zunto_file& file, const char* group, const char* element, int first,
                                    int last, int width, int per_cell)
{
    if (last < first)
        return {};
    std::vector<std::string> values(static_cast<std::size_t>(last - first + 1) * static_cast<std::size_t>(per_cell));
    file.get_string_element(group, element, {first, last, 1}, width, values);
    return values;
}

void text_column::read(const zunto_file& file, const char* group, const char* element, int first, int last, int width,
                       int per_cell)
{
    if (last < first) {
        fields.clear();
        lengths.clear();
        return;
    }
    const std::size_t texts = static_cast<std::size_t>(last - first + 1) * static_cast<std::size_t>(per_cell);
    file.get_string_bytes(group, element, {first, last, 1}, width, texts, fields);
    // The bytes are exactly the fields, of the width asked for or of the element's own.
    this->width = fields.size() / texts;
    lengths.resize(texts);
    // Most wide fields of a case are empty (comments, references, user names): a run of fields that holds
    // padding alone is passed in one sweep, and only the fields of a run that holds a text are trimmed one by
    // one. Narrow fields (keys) hold a text each and are trimmed at once.
    constexpr std::size_t fields_at_once = 8;
    const bool sweep = this->width >= 2 * sizeof(std::uint64_t);
    for (std::size_t i = 0; i < texts; i += fields_at_once) {
        const std::size_t count = std::min(fields_at_once, texts - i);
        const char* run = fields.data() + i * this->width;
        if (sweep && only_padding(run, count * this->width)) {
            std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(i), count, 0u);
            continue;
        }
        for (std::size_t j = 0; j < count; ++j)
            lengths[i + j] = static_cast<std::uint32_t>(trimmed_field(run + j * this->width, this->width).size());
    }
}

std::vector<int> read_ints(const zunto_file& file, const char* group, const char* element, int first, int last,
                           int per_cell)
{
    if (last < first)
        return {};
    std::vector<int> values(static_cast<std::size_t>(last - first + 1) * static_cast<std::size_t>(per_cell), 0);
    file.get_int_element(group, element, {first, last, 1}, values);
    return values;
}

std::vector<float> read_floats(const zunto_file& file, const char* group, const char* element, int first, int last,
                               int per_cell)
{
    if (last < first)
        return {};
    std::vector<float> values(static_cast<std::size_t>(last - first + 1) * static_cast<std::size_t>(per_cell), 0.0f);
    file.get_float_element(group, element, {first, last, 1}, values);
    return values;
}

void write_texts(zunto_file& file, const char* group, const char* element, int cell, int width,
                 std::vector<std::string> values)
{
    file.write_string_elements(group, element, {cell, cell, 1}, width, values);
}

void write_ints(zunto_file& file, const char* group, const char* element, int cell, std::vector<int> values)
{
    file.write_int_elements(group, element, {cell, cell, 1}, values);
}

void write_floats(zunto_file& file, const char* group, const char* element, int cell, std::vector<float> values)
{
    file.write_float_elements(group, element, {cell, cell, 1}, values);
}

bool is_exactly_free(std::string_view key)
{
    return key == layout::free_cell;
}

bool holds_free(std::string_view key)
{
    return key.size() >= 4 && key.find(layout::free_cell) != std::string_view::npos;
}

int key_number(const zunto_file& file, std::string_view key, const char* group, int cell, char letter,
               std::string_view kind)
{
    if (key.empty())
        throw std::out_of_range(fmt::format(fmt::runtime(msg::cell_without_key), cell, group));
    const bool fits = key.size() == layout::key_digits + 1 && key.front() == letter &&
                      std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!fits)
        throw std::runtime_error(fmt::format(fmt::runtime(msg::key_of_other_form), cell, group, file.get_filename(), key,
                                             kind, letter, layout::key_digits));
    int number = 0;
    for (char digit : key.substr(1))
        number = number * 10 + (digit - '0');
    return number;
}

key_index<int> cell_lookup(const text_column& keys)
{
    key_index<int> lookup(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!is_exactly_free(keys[i]))
            lookup.add(keys[i], static_cast<int>(i));
    return lookup;
}

cell_allocator::cell_allocator(const zunto_file& file, const char* group, const char* key_element,
                               const char* used_element)
    : cells(cell_count(file, group))
{
    const std::vector<std::string> keys = read_texts(file, group, key_element, 1, cells, layout::key_width);
    std::vector<std::string> others;
    if (used_element != nullptr)
        others = read_texts(file, group, used_element, 1, cells, layout::key_width);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (is_exactly_free(keys[i]))
            free.push_back(static_cast<int>(i) + 1);
        else if (used_element != nullptr)
            used.insert(others[i]);
    }
}

int cell_allocator::take()
{
    return next < free.size() ? free[next++] : ++cells;
}

std::vector<float> position_of(const flumo_item& item)
{
    // Items refuse positions of fewer than two values; a longer list keeps its first two.
    const std::vector<float> position = item.get_position();
    return {position.at(0), position.at(1)};
}

// ---- runs of record cells ----

run_writer::run_writer(zunto_file& file, const char* group, int max_run)
    : file(file), group(group), max_run(std::max(max_run, 1))
{
}

void run_writer::begin_cell(int cell, unsigned cell_shape)
{
    if (cells > 0) {
        if (next != columns.size())
            throw std::logic_error(fmt::format("run_writer: cell {} of {} wrote {} of {} elements", first + cells - 1,
                                               group, next, columns.size()));
        if (cell != first + cells || cell_shape != shape || cells >= max_run)
            flush();
    }
    if (cells == 0) {
        first = cell;
        shape = cell_shape;
    }
    ++cells;
    next = 0;
}

run_writer::column& run_writer::column_for(const char* element, int index_kind)
{
    if (cells == 1) {
        // The run's first cell names the elements.
        if (next == columns.size())
            columns.push_back(column{element, 0, {}});
        column& made = columns[next];
        if (index_kind == 0)
            made.values.emplace<0>();
        else if (index_kind == 1)
            made.values.emplace<1>();
        else if (index_kind == 2)
            made.values.emplace<2>();
        else if (index_kind == 3)
            made.values.emplace<3>();
        else
            made.values.emplace<4>();
        ++next;
        return made;
    }
    // The writers name an element by the same text at every cell: its address alone mostly tells.
    if (next >= columns.size() ||
        (columns[next].element != element && std::string_view(columns[next].element) != element) ||
        static_cast<int>(columns[next].values.index()) != index_kind)
        throw std::logic_error(fmt::format("run_writer: cell {} of {} writes {} out of order", first + cells - 1, group,
                                           element));
    return columns[next++];
}

std::size_t run_writer::field_width(const char* element, int width)
{
    if (width > 0)
        return static_cast<std::size_t>(width);
    for (const auto& [name, own] : own_widths)
        if (name == element)
            return own;
    const int own = file.get_element_size(element);
    own_widths.emplace_back(element, static_cast<std::size_t>(std::max(own, 1)));
    return own_widths.back().second;
}

run_writer::column& run_writer::text_column(const char* element, int width)
{
    if (cells == 1) {
        column& made = column_for(element, 4);
        made.width = width;
        made.field = field_width(element, width);
        return made;
    }
    // A later cell finds the column as the first made it, its texts perhaps turned back into strings.
    const bool strings = next < columns.size() && columns[next].values.index() == 0;
    return column_for(element, strings ? 0 : 4);
}

void run_writer::text_field(column& c, std::string_view value)
{
    if (auto* fields = std::get_if<4>(&c.values)) {
        if (value.size() <= c.field) {
            if (fields->used + c.field > fields->bytes.size())
                fields->bytes.resize(std::max(2 * fields->bytes.size(), fields->used + 16 * c.field));
            char* field = fields->bytes.data() + fields->used;
            fields->used += c.field;
            if (!value.empty())
                std::memcpy(field, value.data(), value.size());
            std::memset(field + value.size(), ' ', c.field - value.size());
            return;
        }
        std::vector<std::string> texts;
        texts.reserve(fields->used / c.field + 1);
        for (std::size_t at = 0; at < fields->used; at += c.field)
            texts.emplace_back(fields->bytes.data() + at, c.field);
        c.values = std::move(texts);
    }
    std::get<0>(c.values).emplace_back(value);
}

void run_writer::texts(const char* element, int width, std::vector<std::string> values)
{
    column& c = text_column(element, width);
    for (const std::string& value : values)
        text_field(c, value);
}

void run_writer::text(const char* element, int width, std::string_view value)
{
    text_field(text_column(element, width), value);
}

void run_writer::ints(const char* element, std::vector<int> values)
{
    column& c = column_for(element, 1);
    auto& all = std::get<1>(c.values);
    all.insert(all.end(), values.begin(), values.end());
}

void run_writer::floats(const char* element, std::vector<float> values)
{
    column& c = column_for(element, 2);
    auto& all = std::get<2>(c.values);
    all.insert(all.end(), values.begin(), values.end());
}

void run_writer::ints(const char* element, const int* values, std::size_t count)
{
    auto& all = std::get<1>(column_for(element, 1).values);
    all.insert(all.end(), values, values + count);
}

void run_writer::floats(const char* element, const float* values, std::size_t count)
{
    auto& all = std::get<2>(column_for(element, 2).values);
    all.insert(all.end(), values, values + count);
}

void run_writer::text_fields(const char* element, int width, const char* fields, std::size_t bytes)
{
    column& c = column_for(element, 3);
    c.width = width;
    auto& all = std::get<3>(c.values);
    all.insert(all.end(), fields, fields + bytes);
}

void run_writer::flush()
{
    if (cells == 0)
        return;
    if (next != columns.size())
        throw std::logic_error(fmt::format("run_writer: cell {} of {} wrote {} of {} elements", first + cells - 1,
                                           group, next, columns.size()));
    const zunto_uindex range{first, first + cells - 1, 1};
    // The chunks of the file that the writes take in are read in one read span.
    zunto_read_snapshot one_state(file);
    for (column& c : columns) {
        if (auto* texts = std::get_if<0>(&c.values))
            file.write_string_elements(group, c.element, range, c.width, *texts);
        else if (auto* ints = std::get_if<1>(&c.values))
            file.write_int_elements(group, c.element, range, *ints);
        else if (auto* floats = std::get_if<2>(&c.values))
            file.write_float_elements(group, c.element, range, *floats);
        else if (auto* fields = std::get_if<3>(&c.values))
            file.write_string_bytes(group, c.element, range, c.width, *fields);
        else {
            laid_fields& laid = std::get<4>(c.values);
            laid.bytes.resize(laid.used);
            file.write_string_bytes(group, c.element, range, c.width, laid.bytes);
        }
    }
    one_state.finish();
    columns.clear();
    cells = 0;
    first = 0;
    next = 0;
}

// ---- value cells ----

void value_cell::set_status(int slot, std::string_view letter)
{
    if (letter.size() > 1)
        throw std::logic_error(fmt::format("value_cell: status {} of slot {} is not one letter", letter, slot));
    status[static_cast<std::size_t>(slot)] = letter.empty() ? ' ' : letter.front();
}

std::string_view value_cell::text(int slot) const
{
    return trimmed_field(texts.data() + static_cast<std::size_t>(slot) * text_width, text_width);
}

void value_cell::set_text(int slot, std::string_view text)
{
    if (text.size() > text_width)
        throw std::logic_error(fmt::format("value_cell: text {} of slot {} is wider than {}", text, slot, text_width));
    char* field = texts.data() + static_cast<std::size_t>(slot) * text_width;
    std::fill(std::copy(text.begin(), text.end(), field), field + text_width, ' ');
}

void value_cell::normalize() { normalize_fields(texts.data(), status.data()); }

void value_cell::normalize_fields(char* texts, char* status)
{
    // A text read comes back without its trailing blanks and NULs and is written back padded with blanks.
    // Only a field that holds a NUL can change: padding of blanks alone is already what is written, and
    // every cell of a save passes here, so the fields are looked at only when one holds a NUL.
    constexpr std::size_t text_bytes = slots * text_width;
    if (std::memchr(texts, '\0', text_bytes) != nullptr) {
        for (std::size_t slot = 0; slot < slots; ++slot) {
            char* field = texts + slot * text_width;
            if (std::memchr(field, '\0', text_width) == nullptr)
                continue;
            const std::size_t length = trimmed_field(field, text_width).size();
            std::fill(field + length, field + text_width, ' ');
        }
    }
    // Written as a choice of one byte or the other, not a conditional store, so that the compiler takes many
    // status letters at a time.
    for (std::size_t slot = 0; slot < slots; ++slot)
        status[slot] = status[slot] == '\0' ? ' ' : status[slot];
}

namespace {

// The cells are read and written as blocks of fixed-width fields: an element of another length or width
// would be read shifted into the wrong slots and cells, and written back so.
void refuse_other_cell_size(const zunto_file& file, const char* group, const char* element, int width)
{
    const int values = file.get_element_dimension(element);
    const int bytes = file.get_element_size(element);
    if (values != layout::value_slots || bytes != width)
        throw std::runtime_error(fmt::format(fmt::runtime(msg::value_cell_size), group, element, values, bytes,
                                             layout::value_slots, width));
}

} // namespace

value_cell_store::value_cell_store(zunto_file& file, const char* group,
                                   const layout::value_cell_elements& names, int block)
    : file(file), group(group), names(names), block(std::max(block, 1)), cells(cell_count(file, group))
{
    refuse_other_cell_size(file, group, names.numbers, static_cast<int>(sizeof(float)));
    refuse_other_cell_size(file, group, names.status, layout::flag_width);
    refuse_other_cell_size(file, group, names.texts, layout::value_text_width);
    if (names.letters != nullptr)
        refuse_other_cell_size(file, group, names.letters, layout::flag_width);
    if (names.visible != nullptr)
        refuse_other_cell_size(file, group, names.visible, static_cast<int>(sizeof(int)));
}

const value_cell& value_cell_store::read(int cell, bool with_texts)
{
    return held(cell, with_texts);
}

value_cell& value_cell_store::change(int cell, bool blank)
{
    if (blank) {
        editing = empty;
        return editing;
    }
    value_cell& found = held(cell, true);
    if (&found != &empty)
        return found;
    editing = empty;
    return editing;
}

value_cell& value_cell_store::held(int cell, bool with_texts)
{
    constexpr std::size_t slots = value_cell::slots;
    if (in_run(cell)) {
        unpack_cell(from_run, static_cast<std::size_t>(cell - run_first), run_numbers, run_texts, run_status,
                    run_visible, names.visible != nullptr);
        return from_run;
    }
    if (is_loaded(cell)) {
        if (with_texts && !loaded_texts)
            read_block_texts();
        return loaded[static_cast<std::size_t>(cell - loaded_first)];
    }
    if (cell > cells)
        cells = cell_count(file, group); // cells made since the store was made
    if (cell < 1 || cell > cells)
        return empty;
    const int last = std::min(cell + block - 1, cells);
    const auto count = static_cast<std::size_t>(last - cell + 1);
    // Cells of the run are not in the file yet: written first, the block reads them as they now stand.
    if (run_cells > 0 && run_first <= last && cell < run_first + run_cells)
        write_run();
    // A read that fails part-way leaves no block held: its buffers no longer hold the block before.
    loaded_first = 0;
    const zunto_uindex range{cell, last, 1};
    // The store was made only for elements of value_slots values per cell, and the block lies within the
    // group's written cells (unwritten ones read as zeros): the library fills every value, so the buffers
    // kept from the block before are not cleared first.
    // The block's elements are read in one read span, so that the file's lock is taken once for them all.
    zunto_read_snapshot one_state(file);
    std::vector<float>& numbers = read_numbers;
    numbers.resize(count * slots);
    file.get_float_element(group, names.numbers, range, numbers);
    std::vector<char>& status = read_status;
    file.get_string_bytes(group, names.status, range, layout::flag_width, count * slots, status);
    std::vector<char>& texts = read_texts;
    if (with_texts)
        file.get_string_bytes(group, names.texts, range, layout::value_text_width, count * slots, texts);
    std::vector<int>& visible = read_visible;
    if (names.visible != nullptr) {
        visible.resize(count * slots);
        file.get_int_element(group, names.visible, range, visible);
    }
    one_state.finish();
    // Every field of every cell is overwritten below: the block's cells are not made blank first.
    loaded.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        unpack_cell(loaded[i], i, numbers, texts, status, visible, names.visible != nullptr, with_texts);
    loaded_first = cell;
    loaded_texts = with_texts;
    as_read.assign(count, 1);
    return loaded.front();
}

void value_cell_store::read_block_texts()
{
    const auto count = loaded.size();
    const zunto_uindex range{loaded_first, loaded_first + static_cast<int>(count) - 1, 1};
    file.get_string_bytes(group, names.texts, range, layout::value_text_width, count * value_cell::slots, read_texts);
    const std::size_t bytes = value_cell::slots * value_cell::text_width;
    for (std::size_t i = 0; i < count; ++i)
        std::copy_n(read_texts.begin() + static_cast<std::ptrdiff_t>(i * bytes), bytes, loaded[i].texts.begin());
    loaded_texts = true;
}

void value_cell_store::write(int cell, const value_cell& contents)
{
    constexpr std::size_t slots = value_cell::slots;
    constexpr std::size_t text_bytes = slots * value_cell::text_width;
    // A block read before keeps answering for the cells it holds: it takes the new contents too, its texts
    // read first, so that a later read of them does not bring back what the file held. They are read before
    // the cell joins the run, so that a read that fails leaves the store as it was; when the contents are
    // the block's own cell (where change() handed them out), the read would overwrite them.
    if (is_loaded(cell) && !loaded_texts) {
        value_cell& kept = loaded[static_cast<std::size_t>(cell - loaded_first)];
        const bool own_cell = &kept == &contents;
        if (own_cell)
            editing = contents;
        read_block_texts();
        if (own_cell)
            kept = editing;
    }
    // A cell that does not follow the run (or one the file has from an earlier run) starts a run of its
    // own: written again, the file keeps the last contents, as it would from one write.
    if (!in_run(cell)) {
        if (run_cells > 0 && (cell != run_first + run_cells || run_cells >= block))
            write_run();
        if (run_cells == 0)
            run_first = cell;
        ++run_cells;
        const auto cells_now = static_cast<std::size_t>(run_cells);
        run_numbers.resize(cells_now * slots);
        run_texts.resize(cells_now * text_bytes);
        run_status.resize(cells_now * slots);
        if (names.visible != nullptr)
            run_visible.resize(cells_now * slots);
    }
    // The slots taken over from the file as they stood are written back as a text read and written again
    // would be. The contents a block holds are made so in place there and copied from there.
    const auto i = static_cast<std::size_t>(cell - run_first);
    const value_cell* source = &contents;
    if (is_loaded(cell)) {
        value_cell& kept = loaded[static_cast<std::size_t>(cell - loaded_first)];
        if (&kept != &contents)
            kept = contents;
        kept.normalize();
        source = &kept;
    }
    const auto at = [i](auto& run, std::size_t per_cell) {
        return run.begin() + static_cast<std::ptrdiff_t>(i * per_cell);
    };
    std::copy_n(source->numbers.begin(), slots, at(run_numbers, slots));
    std::copy_n(source->texts.begin(), text_bytes, at(run_texts, text_bytes));
    std::copy_n(source->status.begin(), slots, at(run_status, slots));
    if (names.visible != nullptr)
        std::copy_n(source->visible.begin(), slots, at(run_visible, slots));
    if (source == &contents)
        value_cell::normalize_fields(run_texts.data() + i * text_bytes, run_status.data() + i * slots);
    note_changes(cell, i);
}

void value_cell_store::note_changes(int cell, std::size_t i)
{
    constexpr std::size_t slots = value_cell::slots;
    constexpr std::size_t text_bytes = slots * value_cell::text_width;
    // A cell compares with the file only while the block read holds the file's bytes of it: from the first
    // write of the cell on, they are no longer what the file will hold. write() has read the texts of a
    // block it writes into, so a cell that compares has its texts read.
    const bool loaded_cell = is_loaded(cell);
    const auto b = loaded_cell ? static_cast<std::size_t>(cell - loaded_first) : 0;
    const bool comparable = loaded_cell && as_read[b] != 0;
    if (loaded_cell)
        as_read[b] = 0;
    const auto differs = [&](const auto& run, const auto& read, std::size_t per_cell) {
        return !comparable ||
               std::memcmp(run.data() + i * per_cell, read.data() + b * per_cell, per_cell * sizeof(run[0])) != 0;
    };
    run_changed.numbers = run_changed.numbers || differs(run_numbers, read_numbers, slots);
    run_changed.status = run_changed.status || differs(run_status, read_status, slots);
    run_changed.texts = run_changed.texts || differs(run_texts, read_texts, text_bytes);
    run_changed.visible =
        names.visible != nullptr && (run_changed.visible || differs(run_visible, read_visible, slots));
}

void value_cell_store::write_run()
{
    if (run_cells == 0)
        return;
    // Each element that some cell of the run changes, in one call: numbers, texts, status letters, then the
    // shown marks. The chunks of the file that the writes take in are read in one read span.
    const zunto_uindex range{run_first, run_first + run_cells - 1, 1};
    if (run_changed.numbers || run_changed.texts || run_changed.status || run_changed.visible) {
        zunto_read_snapshot one_state(file);
        if (run_changed.numbers)
            file.write_float_elements(group, names.numbers, range, run_numbers);
        if (run_changed.texts)
            file.write_string_bytes(group, names.texts, range, layout::value_text_width, run_texts);
        if (run_changed.status)
            file.write_string_bytes(group, names.status, range, layout::flag_width, run_status);
        if (run_changed.visible)
            file.write_int_elements(group, names.visible, range, run_visible);
        one_state.finish();
    }
    run_changed = {};
    run_cells = 0;
    run_first = 0;
}

void value_cell_store::flush()
{
    write_run();
}

} // namespace flumo_storage
