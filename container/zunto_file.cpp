// The container file wrapper: turns the container library's C calls into members with views, vectors and
// exceptions, and checks every request against the caller's vectors before the library sees it.
#include "container/zunto_file.h"

#include "container/internal/container_messages.h"
#include "container/internal/element_transfer.h"
#include "container/internal/file_descriptors.h"
#include "container/internal/text_utilities.h"

#include "zunto.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

namespace msg = container_messages;
using element_transfer::bytes_selected;
using element_transfer::checked_count;
using element_transfer::checked_table;
using element_transfer::product;
using element_transfer::refuse_negative_width;
using element_transfer::request;
using element_transfer::text_packing;
using element_transfer::trimmed_slot;

const std::array<int, 5> zunto_file::std_order{1, 2, 3, 4, 5};
const zunto_uindex zunto_file::single_elem_uindex{1, 1, 1};

namespace {

// Room for the library's last error text; its own texts stay below ZUNTO_ERROR_BUF, the rest is margin.
constexpr std::size_t last_error_capacity = 1040;
// Slots offered to the library for the element names of one cell; names beyond them are not returned.
constexpr int element_name_slots = 100;
// Bytes of one integer or float value in a container.
constexpr std::uint64_t number_size = 4;

// The member names that lead the wrapper's own refusals.
constexpr const char* int_read = "get_int_element";
constexpr const char* float_read = "get_float_element";
constexpr const char* text_read = "get_string_element";
constexpr const char* int_write = "write_int_elements";
constexpr const char* float_write = "write_float_elements";
constexpr const char* text_write = "write_string_elements";

// A library text output up to its first NUL, never past its buffer.
std::string text_of(const char* buffer, std::size_t capacity)
{
    return std::string(buffer, strnlen(buffer, capacity));
}

} // namespace

std::string format_last_error(int status, std::string_view library_text)
{
    if (status == 0)
        return std::string(library_text);
    return fmt::format("{}{}", msg::zunerr_failure_prefix, status);
}

// ---------------------------------------------------------------------------------------------------------
// Exception

namespace {
std::string library_failure_text(const zunto_file& file)
{
    return fmt::format("{}{}{}", file.get_filename(), msg::library_failure_separator, zunto_file::get_last_error());
}
} // namespace

zunto_exception::zunto_exception(const std::string& text) : std::runtime_error(text), file(nullptr), message(text) {}

zunto_exception::zunto_exception(const char* text) : std::runtime_error(text), file(nullptr), message(text) {}

zunto_exception::zunto_exception(const zunto_file& failed_file)
    : std::runtime_error(library_failure_text(failed_file)), file(&failed_file), message(std::runtime_error::what())
{
}

zunto_exception::~zunto_exception() = default;

const char* zunto_exception::what() const noexcept
{
    return message.c_str();
}

// ---------------------------------------------------------------------------------------------------------
// Life and state

zunto_file::zunto_file(const std::string& path, bool read_only_file) : filename(path), read_only(read_only_file)
{
    // The library sees a path only up to its first NUL: the object would open another file than it names.
    refuse_nul_in_path(path, "container file");
}

zunto_file::zunto_file(zunto_file&& other) noexcept
    : handle(other.handle), filename(std::move(other.filename)), opened(other.opened), read_only(other.read_only)
{
    other.filename.clear();
}

zunto_file& zunto_file::operator=(zunto_file&& other) noexcept
{
    if (this != &other) {
        handle = other.handle;
        filename = std::move(other.filename);
        other.filename.clear();
        opened = other.opened;
        read_only = other.read_only;
    }
    return *this;
}

int zunto_file::open(char mode)
{
    opened = false;
    if (mode != 'c' && mode != 'r' && mode != 'u')
        throw invalid_access_mode_error();
    // No mode creates a missing file: the system only ever works on files the package made.
    if (!file_exists(filename))
        throw zunto_exception(fmt::format(msg::missing_file_format, filename));
    // Counted before the library opens the file: a descriptor of it that another model closes meanwhile
    // would drop the locks the opening takes.
    file_descriptors::handle_opening counted(filename);
    if (Crezun(&handle, filename.c_str(), filename.c_str(), ' ', mode) != 0)
        throw zunto_exception(*this);
    counted.opened(handle);
    opened = true;
    return 0;
}

int zunto_file::open()
{
    return open(read_only ? 'r' : 'u');
}

int zunto_file::close()
{
    if (!opened)
        return 0;
    const int closing = handle;
    if (Clszun(&handle) != 0)
        throw zunto_exception(*this);
    file_descriptors::handle_closed(closing);
    opened = false;
    return 0;
}

void zunto_file::flush()
{
    if (!opened)
        return;
    // Both flushes run even when the first fails; the failure reported is the first, read right after it.
    std::optional<zunto_exception> failure;
    if (Flsdef(&handle) != 0)
        failure.emplace(*this);
    if (Flsdat(&handle) != 0 && !failure)
        failure.emplace(*this);
    if (failure)
        throw *failure;
}

void zunto_file::discard()
{
    if (!opened)
        return;
    if (zun_discard(&handle) != 0)
        throw zunto_exception(*this);
}

void zunto_file::begin_read() const
{
    if (!opened)
        return;
    int copy = handle; // the library never writes a handle outside an open
    if (zun_begin_read(&copy) != 0)
        throw zunto_exception(*this);
}

void zunto_file::end_read() const
{
    if (!opened)
        return;
    int copy = handle;
    if (zun_end_read(&copy) != 0)
        throw zunto_exception(*this);
}

long long zunto_file::read_mark() const
{
    if (!opened)
        return 0;
    int copy = handle;
    long long mark = 0;
    if (zun_read_mark(&copy, &mark) != 0)
        throw zunto_exception(*this);
    return mark;
}

void zunto_file::check_read_mark(long long mark) const
{
    if (!opened)
        return;
    int copy = handle;
    if (zun_check_read_mark(&copy, mark) != 0)
        throw zunto_exception(*this);
}

void zunto_read_snapshot::finish()
{
    finished = true;
    file.end_read();
}

zunto_read_snapshot::~zunto_read_snapshot()
{
    if (finished)
        return;
    try {
        file.end_read();
    } catch (const zunto_exception&) {
    }
}

void zunto_file::settle(const std::string& path) noexcept
{
    std::error_code unknown;
    if (path.find('\0') != std::string::npos || !std::filesystem::exists(path, unknown))
        return;
    try {
        file_descriptors::handle_opening counted(path);
        int settling = 0;
        if (Crezun(&settling, path.c_str(), path.c_str(), ' ', 'u') != 0)
            return;
        counted.opened(settling);
        const int closing = settling;
        if (Clszun(&settling) == 0)
            file_descriptors::handle_closed(closing);
    } catch (const std::exception&) {
    }
}

void zunto_file::set_file(const std::string& name)
{
    refuse_nul_in_path(name, "container file");
    filename = name;
}

std::string zunto_file::get_filename() const
{
    return filename;
}

bool zunto_file::is_open() const
{
    return opened;
}

std::string zunto_file::get_last_error()
{
    char text[last_error_capacity]{};
    const int status = Zunerr(0, text);
    return format_last_error(status, std::string_view(text, strnlen(text, sizeof text)));
}

// ---------------------------------------------------------------------------------------------------------
// Inquiries. Const members hand the library a copy of the handle: only opening writes it.

std::string zunto_file::get_cel_name(std::string_view group) const
{
    int h = handle;
    const std::string group_name(group);
    char cell[ZUNTO_NAME_BUF]{};
    int ndim = 0;
    int dims[ZUNTO_MAX_RANGES]{};
    int order[ZUNTO_MAX_RANGES]{};
    if (Inqgrp(&h, group_name.c_str(), cell, &ndim, dims, order) != 0)
        throw zunto_exception(*this);
    return text_of(cell, sizeof cell);
}

int zunto_file::get_group_dim(std::string_view group) const
{
    int h = handle;
    const std::string group_name(group);
    char cell[ZUNTO_NAME_BUF]{};
    int ndim = 1;
    int dims[ZUNTO_MAX_RANGES]{};
    int order[ZUNTO_MAX_RANGES]{};
    if (Inqgrp(&h, group_name.c_str(), cell, &ndim, dims, order) != 0)
        throw zunto_exception(*this);
    return ndim;
}

namespace {
// The outputs of one element inquiry.
struct element_inquiry {
    char type[ZUNTO_TEXT_BUF]{};
    int nbytes = 0;
    char quantity[ZUNTO_TEXT_BUF]{};
    char unit[ZUNTO_TEXT_BUF]{};
    char description[ZUNTO_DESC_BUF]{};
    int ndim = 0;
    int dims[ZUNTO_MAX_RANGES]{};
};

bool inquire(int handle, std::string_view element, int room, element_inquiry& out)
{
    const std::string element_name(element);
    out.ndim = room;
    return Inqelm(&handle, element_name.c_str(), out.type, &out.nbytes, out.quantity, out.unit, out.description,
                  &out.ndim, out.dims) == 0;
}

// What one value of an element takes in the file and how many values one cell holds.
struct element_layout {
    int value_size;                // bytes of one value; a text's width
    std::uint64_t values_per_cell; // product of the element's own dimensions
    int ndim;                               // how many own dimensions the element has
    std::array<int, ZUNTO_MAX_RANGES> dims; // their sizes, the first ndim used; for messages
};

element_layout layout_of(const zunto_file& file, int handle, std::string_view element)
{
    element_inquiry out;
    if (!inquire(handle, element, ZUNTO_MAX_RANGES, out))
        throw zunto_exception(file);
    element_layout layout{std::max(out.nbytes, 0), 1, std::clamp(out.ndim, 0, ZUNTO_MAX_RANGES), {}};
    for (int d = 0; d < layout.ndim; ++d) {
        layout.dims[static_cast<std::size_t>(d)] = out.dims[d];
        layout.values_per_cell = product(layout.values_per_cell, static_cast<std::uint64_t>(std::max(out.dims[d], 0)));
    }
    return layout;
}

// What the ranges of a write select: whole cells, each taking every value of the element, or single
// values (two ranges over a one-dimensional group select positions within its cells).
struct selection {
    std::uint64_t count;
    bool whole_cells;
};

// Refuses a write whose values hold fewer bytes than the selection takes, naming the element, its group,
// the file and the element's shape, which a damaged file may have changed.
void refuse_too_few(const zunto_file& file, const char* member, std::string_view group, std::string_view element,
                    const element_layout& layout, const selection& selected, std::uint64_t held)
{
    const std::uint64_t needed =
        bytes_selected(selected.count, selected.whole_cells ? layout.values_per_cell : 1, layout.value_size);
    if (held >= needed)
        return;
    const char* unit = selected.whole_cells ? (selected.count == 1 ? "cell" : "cells")
                                            : (selected.count == 1 ? "value" : "values");
    throw zunto_exception(fmt::format(msg::values_too_few_format, member, element, group, file.get_filename(),
                                      fmt::join(layout.dims.begin(), layout.dims.begin() + layout.ndim, ","),
                                      layout.value_size, fmt::format("{} {}", selected.count, unit), needed, held));
}

// Refuses text fields of another width than the element's own: they would land shifted in its fields.
void refuse_other_width(const zunto_file& file, std::string_view group, std::string_view element,
                        const element_layout& layout, std::size_t width)
{
    if (width != static_cast<std::size_t>(layout.value_size))
        throw zunto_exception(fmt::format(msg::text_width_mismatch_format, text_write, width, layout.value_size,
                                          element, group, file.get_filename()));
}
} // namespace

int zunto_file::get_element_dimension(std::string_view element) const
{
    element_inquiry out;
    if (!inquire(handle, element, ZUNTO_MAX_RANGES, out))
        throw zunto_exception(*this);
    return out.dims[0];
}

int zunto_file::get_element_size(std::string_view element) const
{
    element_inquiry out;
    if (!inquire(handle, element, ZUNTO_MAX_RANGES, out))
        throw zunto_exception(*this);
    return out.nbytes;
}

int zunto_file::get_string_length(std::string_view element)
{
    return get_element_size(element);
}

std::string zunto_file::get_element_type(std::string_view element) const
{
    element_inquiry out;
    if (!inquire(handle, element, 0, out))
        throw zunto_exception(*this);
    return text_of(out.type, sizeof out.type);
}


std::vector<std::string> zunto_file::get_element_names(std::string cell) const
{
    int h = handle;
    int count = element_name_slots;
    std::vector<char> names(static_cast<std::size_t>(element_name_slots) * ZUNTO_NAME_BUF, '\0');
    if (Inqcel3(&h, cell.c_str(), &count, names.data()) != 0)
        throw zunto_exception(*this);
    // The library reports how many names the cell holds, which may be more than the slots it could fill.
    const int filled = std::clamp(count, 0, element_name_slots);
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(filled));
    for (int i = 0; i < filled; ++i)
        result.push_back(text_of(names.data() + static_cast<std::size_t>(i) * ZUNTO_NAME_BUF, ZUNTO_NAME_MAX));
    return result;
}

std::string zunto_file::get_first_groupname() const
{
    int h = handle;
    char group[ZUNTO_NAME_BUF]{};
    char cell[ZUNTO_NAME_BUF]{};
    if (Inqfst(&h, group, cell) != 0)
        throw zunto_exception(*this);
    return text_of(group, sizeof group);
}

std::string zunto_file::get_next_groupname() const
{
    int h = handle;
    char group[ZUNTO_NAME_BUF]{};
    char cell[ZUNTO_NAME_BUF]{};
    if (Inqnxt(&h, group, cell) != 0)
        throw zunto_exception(*this);
    return text_of(group, sizeof group);
}

std::string zunto_file::get_first_int_attribute(std::string_view group) const
{
    int h = handle;
    const std::string group_name(group);
    char attribute[ZUNTO_TEXT_BUF]{};
    int value = 0;
    if (Inqfia(&h, group_name.c_str(), attribute, &value) != 0)
        throw zunto_exception(*this);
    return text_of(attribute, sizeof attribute);
}

int zunto_file::get_maxdim_index(std::string_view group) const
{
    int h = handle;
    const std::string group_name(group);
    int max_index = 0;
    if (Inqmxi(&h, group_name.c_str(), &max_index) != 0)
        throw zunto_exception(*this);
    return max_index;
}

// ---------------------------------------------------------------------------------------------------------
// Attributes

int zunto_file::get_int_attribute(std::string_view group, std::string_view attribute) const
{
    // A missing attribute leaves the library's last error as its failure set it.
    const std::optional<int> value = find_int_attribute(group, attribute);
    if (!value)
        throw zunto_exception(*this);
    return *value;
}

std::optional<int> zunto_file::find_int_attribute(std::string_view group, std::string_view attribute) const
{
    int h = handle;
    const std::string group_name(group);
    const std::string attribute_name(attribute);
    int value = 0;
    if (Getiat(&h, group_name.c_str(), attribute_name.c_str(), &value) == 0)
        return value;
    if (get_last_error() == fmt::format(msg::missing_attribute_format, group, attribute, group))
        return std::nullopt;
    throw zunto_exception(*this);
}

void zunto_file::set_int_attribute(std::string_view group, std::string_view attribute, int value)
{
    const std::string group_name(group);
    const std::string attribute_name(attribute);
    if (Putiat(&handle, group_name.c_str(), attribute_name.c_str(), &value) != 0)
        throw zunto_exception(*this);
}

// ---------------------------------------------------------------------------------------------------------
// Reads. Each member checks the ranges and the result first and then makes one request; every library
// call goes through element_transfer::request.

namespace {
// One-range numeric reads fill the result from its start, as far as it reaches.
template <class T>
void read_cells(const zunto_file& file, int handle, const char* member, const char* too_small,
                std::string_view group, std::string_view element, const zunto_uindex& range, std::vector<T>& result)
{
    const std::uint64_t count = checked_count(member, range);
    if (result.size() < count)
        throw zunto_exception(too_small);
    request(file, handle, member, group, element, range).read(result.data(), product(result.size(), number_size));
}
} // namespace

void zunto_file::get_int_element(std::string_view group, std::string_view element, zunto_uindex range,
                                 std::vector<int>& result) const
{
    read_cells(*this, handle, int_read, msg::int_result_too_small, group, element, range, result);
}

void zunto_file::get_float_element(std::string_view group, std::string_view element, zunto_uindex range,
                                   std::vector<float>& result) const
{
    read_cells(*this, handle, float_read, msg::float_result_too_small, group, element, range, result);
}

void zunto_file::get_int_element(std::string_view group, std::string_view element, const zunto_uindex& first,
                                 const zunto_uindex& second, std::vector<std::vector<int>>& result) const
{
    const auto [n1, n2] = checked_table(int_read, msg::int_result_too_small, first, second, result);
    request(*this, handle, int_read, group, element, first, second).read_table(n1, n2, request::layout::rows, result);
}

void zunto_file::get_float_element(std::string_view group, std::string_view element, const zunto_uindex& first,
                                   const zunto_uindex& second, std::vector<std::vector<float>>& result,
                                   bool row_major) const
{
    const auto [n1, n2] = checked_table(float_read, msg::float_result_too_small, first, second, result);
    request::layout values = row_major ? request::layout::rows : request::layout::columns;
    // Series (a group of two or more dimensions whose element holds one value) come with the first range
    // varying fastest, so each slice of the second range is a slice of the whole request's values. The
    // file is asked only when the read is long enough to be sliced.
    if (!row_major && request::long_enough_to_slice(n1, n2) && get_group_dim(group) >= 2 &&
        layout_of(*this, handle, element).values_per_cell == 1)
        values = request::layout::column_slices;
    request(*this, handle, float_read, group, element, first, second).read_table(n1, n2, values, result);
}

void zunto_file::get_string_element(const std::string& group, const std::string& element, zunto_uindex range,
                                    int width, std::vector<std::string>& result) const
{
    std::vector<char> buffer;
    get_string_bytes(group, element, range, width, result.size(), buffer);
    // The bytes are exactly the results' fields.
    const std::size_t slot = result.empty() ? 0 : buffer.size() / result.size();
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = trimmed_slot(buffer.data() + i * slot, slot);
}

void zunto_file::get_string_bytes(std::string_view group, std::string_view element, zunto_uindex range, int width,
                                  std::size_t values, std::vector<char>& bytes) const
{
    const std::uint64_t count = checked_count(text_read, range);
    if (values < count)
        throw std::invalid_argument(msg::text_result_too_small);
    refuse_negative_width(text_read, width);
    const std::size_t slot = static_cast<std::size_t>(width == 0 ? get_element_size(element) : width);
    // One more than the fields fill, so the library may end the last text with a NUL (the sum saturates
    // like the product, and a saturated size is refused before anything is allocated).
    const std::uint64_t size = std::min(product(values, slot), UINT64_MAX - 1) + 1;
    const request source(*this, handle, text_read, group, element, range);
    source.refuse_oversized(size);
    // The library reports the bytes it delivered: only those past them are made NULs, instead of clearing
    // the whole buffer (a block's texts run to a hundred kilobytes) for the library to overwrite.
    bytes.resize(static_cast<std::size_t>(size));
    const std::size_t delivered = std::min(source.read(bytes.data(), size, true), bytes.size());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(delivered), bytes.end(), '\0');
    bytes.resize(static_cast<std::size_t>(size - 1));
}

void zunto_file::get_string_element(std::string_view group, std::string_view element, const zunto_uindex& first,
                                    const zunto_uindex& second, int width,
                                    std::vector<std::vector<std::string>>& result) const
{
    const auto [n1, n2] = checked_table(text_read, msg::text_table_result_too_small, first, second, result);
    refuse_negative_width(text_read, width);
    const std::size_t slot = static_cast<std::size_t>(width == 0 ? get_element_size(element) : width);
    const std::vector<char> buffer = request(*this, handle, text_read, group, element, first, second)
                                         .read_zero_filled(product(product(n1, n2), slot), false);
    for (std::size_t r = 0; r < n1; ++r) {
        for (std::size_t c = 0; c < n2; ++c)
            result[r][c] = trimmed_slot(buffer.data() + (r * n2 + c) * slot, slot);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Writes. The library takes from the buffer every value the ranges select, so each write first makes sure
// the buffer holds that many bytes: with one range, or two ranges over a group of two or more dimensions,
// that is every value of each selected cell; with two ranges over a one-dimensional group, one value per
// selected position.

namespace {
template <class T>
void write_cells(zunto_file& file, int handle, const char* member, std::string_view group, std::string_view element,
                 const zunto_uindex& range, const std::vector<T>& values)
{
    const std::uint64_t count = checked_count(member, range);
    const element_layout layout = layout_of(file, handle, element);
    refuse_too_few(file, member, group, element, layout, {count, true}, product(values.size(), number_size));
    request(file, handle, member, group, element, range).write(values.data());
}
} // namespace

void zunto_file::write_int_elements(std::string_view group, std::string_view element, const zunto_uindex& range,
                                    const std::vector<int>& values)
{
    write_cells(*this, handle, int_write, group, element, range, values);
}

void zunto_file::write_float_elements(std::string_view group, std::string_view element, const zunto_uindex& range,
                                      std::vector<float>& values)
{
    write_cells(*this, handle, float_write, group, element, range, values);
}

void zunto_file::write_float_elements(std::string_view group, std::string_view element, const zunto_uindex& first,
                                      const zunto_uindex& second, std::vector<std::vector<float>>& values)
{
    const std::uint64_t n1 = checked_count(float_write, first);
    const std::uint64_t n2 = checked_count(float_write, second);
    if (values.empty() || values.front().empty())
        return;
    std::size_t total = 0;
    for (const auto& row : values)
        total += row.size();
    const element_layout layout = layout_of(*this, handle, element);
    refuse_too_few(*this, float_write, group, element, layout, {product(n1, n2), get_group_dim(group) >= 2},
                   product(total, number_size));
    // One row is already the buffer the library takes: a writer of one output time per call, as the
    // simulators are, copies nothing here.
    const request target(*this, handle, float_write, group, element, first, second);
    if (values.size() == 1) {
        target.write(values.front().data());
        return;
    }
    std::vector<float> buffer;
    buffer.reserve(total);
    for (const auto& row : values)
        buffer.insert(buffer.end(), row.begin(), row.end());
    target.write(buffer.data());
}

namespace {
// Checks a text write before anything is packed or allocated: the texts must fit their fields (the
// caller's message), the fields must fit one library call, cover every value the ranges select and be the
// element's own fields. Then packs and writes.
void write_texts(const zunto_file& file, int handle, const request& target, std::string_view group,
                 std::string_view element, int width, const text_packing& texts, std::uint64_t items,
                 const std::function<selection()>& selected,
                 const std::function<std::string(std::size_t, std::uint64_t)>& too_long)
{
    refuse_negative_width(text_write, width);
    // The file is asked for the element's width only when the caller leaves it open, so an over-long text
    // is refused before anything reaches the library.
    std::optional<element_layout> layout;
    if (width == 0)
        layout = layout_of(file, handle, element);
    const std::size_t used_width = static_cast<std::size_t>(width == 0 ? layout->value_size : width);
    // Exactly what the items fill: a longer packed text means a text over the width, which would shift
    // every later text and lose characters at the end.
    const std::uint64_t limit = product(items, used_width);
    const std::uint64_t packed_length = texts.packed_length(used_width);
    if (packed_length > limit)
        throw std::runtime_error(too_long(used_width, packed_length));
    target.refuse_oversized(limit);
    if (!layout)
        layout = layout_of(file, handle, element);
    refuse_too_few(file, text_write, group, element, *layout, selected(), limit);
    // The library takes the element's own fields from the buffer: texts packed at another width would land
    // shifted, or leave later cells blank.
    refuse_other_width(file, group, element, *layout, used_width);
    target.write(texts.packed(used_width, static_cast<std::size_t>(limit)).data());
}
} // namespace

void zunto_file::write_string_elements(std::string_view group, std::string_view element, const zunto_uindex& range,
                                       int width, std::vector<std::string>& values)
{
    const std::uint64_t count = checked_count(text_write, range);
    const request target(*this, handle, text_write, group, element, range);
    write_texts(
        *this, handle, target, group, element, width, text_packing(values), values.size(),
        [&] { return selection{count, true}; },
        [&](std::size_t used_width, std::uint64_t packed) {
            return fmt::format(msg::text_write_too_long_format, group, element, values.size(),
                               product(values.size(), used_width), width, used_width, packed);
        });
}

void zunto_file::write_string_elements(std::string_view group, std::string_view element, const zunto_uindex& first,
                                       const zunto_uindex& second, int width,
                                       const std::vector<std::vector<std::string>>& values)
{
    const std::uint64_t n1 = checked_count(text_write, first);
    const std::uint64_t n2 = checked_count(text_write, second);
    if (values.empty())
        throw zunto_exception(fmt::format(msg::no_rows_format, text_write));
    const std::size_t rows = values.size();
    const std::size_t cols = values.front().size();
    const request target(*this, handle, text_write, group, element, first, second);
    write_texts(
        *this, handle, target, group, element, width, text_packing(values), product(rows, cols),
        [&] { return selection{product(n1, n2), get_group_dim(group) >= 2}; },
        [&](std::size_t used_width, std::uint64_t packed) {
            return fmt::format(msg::text_table_write_too_long_format, group, element, width, rows, cols, used_width,
                               packed);
        });
}

void zunto_file::write_string_bytes(std::string_view group, std::string_view element, const zunto_uindex& range,
                                    int width, const std::vector<char>& bytes)
{
    const std::uint64_t count = checked_count(text_write, range);
    refuse_negative_width(text_write, width);
    const element_layout layout = layout_of(*this, handle, element);
    const std::size_t used_width = static_cast<std::size_t>(width == 0 ? layout.value_size : width);
    // Fields of another width would land shifted in the library's own fields.
    refuse_other_width(*this, group, element, layout, used_width);
    refuse_too_few(*this, text_write, group, element, layout, {count, true}, bytes.size());
    if (bytes.size() % used_width != 0)
        throw zunto_exception(fmt::format(msg::partial_field_format, text_write, bytes.size(), element, group,
                                          get_filename(), used_width));
    const request target(*this, handle, text_write, group, element, range);
    target.refuse_oversized(bytes.size());
    target.write(bytes.data());
}
