// The container file wrapper: turns the container library's C calls into members with views, vectors and
// exceptions, and checks every request against the caller's vectors before the library sees it.
#include "container/zunto_file.h"

#include "container/internal/container_messages.h"
#include "container/internal/text_utilities.h"

#include "zunto.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace msg = container_messages;

const std::array<int, 5> zunto_file::std_order{1, 2, 3, 4, 5};
const zunto_uindex zunto_file::single_elem_uindex{1, 1, 1};

namespace {

// Room for the library's last error text; its own texts stay below ZUNTO_ERROR_BUF, the rest is margin.
constexpr std::size_t last_error_capacity = 1040;
// Slots offered to the library for the element names of one cell; names beyond them are not returned.
constexpr int element_name_slots = 100;
// Bytes of one integer or float value in a container.
constexpr std::uint64_t number_size = 4;
// A two-range float read whose first range varies fastest is fetched in slices of the second range of
// about this many bytes, one library call each: a slice stays in the second-level cache while it is
// turned into result rows, where one buffer for the whole read would go through main memory twice and
// take a page fault for every fresh page.
constexpr std::size_t transposed_slice_bytes = 1024 * 1024;
// Slices are a multiple of this many columns wide, so each slice's columns start at a 16-byte boundary of
// an aligned result row.
constexpr std::size_t slice_column_multiple = 16;
// Rows and columns of one tile of the transposing copy: a tile's source lines stay in the first-level
// cache until every value in them is used, and each result row receives a run of whole cache lines.
constexpr std::size_t transpose_tile_rows = 8;
constexpr std::size_t transpose_tile_cols = 256;

// The member names that lead the wrapper's own refusals.
constexpr const char* int_read = "get_int_element";
constexpr const char* float_read = "get_float_element";
constexpr const char* text_read = "get_string_element";
constexpr const char* int_write = "write_int_elements";
constexpr const char* float_write = "write_float_elements";
constexpr const char* text_write = "write_string_elements";

// The index table the library reads: ZUNTO_MAX_RANGES rows of {start, end, step}, ended by the first
// all-zero row, so the unused rows stay zero.
class index_table {
public:
    explicit index_table(const zunto_uindex& range) { set(0, range); }
    index_table(const zunto_uindex& first, const zunto_uindex& second)
    {
        set(0, first);
        set(1, second);
    }
    const int* data() const { return &rows_[0][0]; }

private:
    void set(int row, const zunto_uindex& range)
    {
        rows_[row][0] = range.start;
        rows_[row][1] = range.end;
        rows_[row][2] = range.step;
    }
    int rows_[ZUNTO_MAX_RANGES][3]{};
};

// A range's count, computed wide so that no pair of 32-bit bounds can overflow it.
std::int64_t range_count(const zunto_uindex& range)
{
    return (static_cast<std::int64_t>(range.end) - range.start) / range.step + 1;
}

// The number of indexes a range selects, after refusing the ranges the library cannot take: a step
// below 1 (which also guards the division) and an end so far below the start that the count is negative.
std::uint64_t checked_count(const char* member, const zunto_uindex& range)
{
    if (range.step < 1)
        throw zunto_exception(fmt::format(msg::step_below_one_format, member, range.start, range.end, range.step));
    const std::int64_t count = range_count(range);
    if (count < 0)
        throw zunto_exception(fmt::format(msg::negative_count_format, member, range.start, range.end, range.step));
    return static_cast<std::uint64_t>(count);
}

// A product that sticks at the largest value instead of wrapping, for size comparisons only.
std::uint64_t product(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        return UINT64_MAX;
    return result;
}

// A byte count as the library's int buffer size; a request beyond it cannot be made in one call.
int library_size(const char* member, std::uint64_t bytes)
{
    if (bytes > static_cast<std::uint64_t>(INT_MAX))
        throw zunto_exception(fmt::format(msg::oversized_request_format, member, bytes));
    return static_cast<int>(bytes);
}

// A library text output up to its first NUL, never past its buffer.
std::string text_of(const char* buffer, std::size_t capacity)
{
    return std::string(buffer, strnlen(buffer, capacity));
}

// One fixed-width text slot without its trailing blanks and NULs.
std::string trimmed_slot(const char* slot, std::size_t width)
{
    while (width > 0 && (slot[width - 1] == ' ' || slot[width - 1] == '\0'))
        --width;
    return std::string(slot, width);
}

// Text widths are byte counts; 0 asks for the element's own width, and below that nothing is meant.
void refuse_negative_width(const char* member, int width)
{
    if (width < 0)
        throw zunto_exception(fmt::format(msg::negative_width_format, member, width));
}

// Checks a two-range result before the read: it has rows, covers both ranges, and no later row is shorter
// than the first. Gives the two counts.
template <class Row>
std::pair<std::size_t, std::size_t> checked_table(const char* member, const char* too_small,
                                                  const zunto_uindex& first, const zunto_uindex& second,
                                                  const std::vector<Row>& result)
{
    const std::uint64_t n1 = checked_count(member, first);
    const std::uint64_t n2 = checked_count(member, second);
    if (result.empty())
        throw zunto_exception(fmt::format(msg::no_rows_format, member));
    const std::size_t cols = result.front().size();
    if (result.size() < n1 || cols < n2)
        throw zunto_exception(too_small);
    for (std::size_t r = 1; r < result.size(); ++r) {
        if (result[r].size() < cols)
            throw zunto_exception(fmt::format(msg::ragged_rows_format, member, r, result[r].size(), cols));
    }
    return {static_cast<std::size_t>(n1), static_cast<std::size_t>(n2)};
}

// Zero-fills what the library left of a buffer, so that a short delivery never hands on stale memory.
template <class T>
void clear_undelivered(T* buffer, std::size_t values, int delivered_bytes)
{
    const std::size_t delivered = delivered_bytes > 0 ? static_cast<std::size_t>(delivered_bytes) / sizeof(T) : 0;
    if (delivered < values)
        std::fill(buffer + delivered, buffer + values, T{});
}

// result[r][c] = buffer[r * n2 + c]: the values of each first-range index lie together.
template <class T>
void copy_rows(const T* buffer, std::size_t n1, std::size_t n2, std::vector<std::vector<T>>& result)
{
    for (std::size_t r = 0; r < n1; ++r)
        std::copy_n(buffer + r * n2, n2, result[r].begin());
}

// rows[r][col0 + c] = slice[c * n1 + r] for r < n1 and c < width: values whose first range varies fastest,
// turned into result rows. Copied tile by tile, four rows by four columns at a time where the processor
// has vector registers for it. Streaming stores write result lines without first reading them into the
// cache, which nearly halves the memory traffic of a large read; they need 16-byte aligned targets.
template <bool streaming>
void copy_transposed_tiles(const float* slice, std::size_t n1, std::size_t width, std::size_t col0,
                           float* const* rows)
{
    for (std::size_t c0 = 0; c0 < width; c0 += transpose_tile_cols) {
        const std::size_t c1 = std::min(width, c0 + transpose_tile_cols);
        for (std::size_t r0 = 0; r0 < n1; r0 += transpose_tile_rows) {
            const std::size_t r1 = std::min(n1, r0 + transpose_tile_rows);
            std::size_t r = r0;
#if defined(__SSE__)
            for (; r + 4 <= r1; r += 4) {
                float* const d0 = rows[r] + col0;
                float* const d1 = rows[r + 1] + col0;
                float* const d2 = rows[r + 2] + col0;
                float* const d3 = rows[r + 3] + col0;
                std::size_t c = c0;
                for (; c + 4 <= c1; c += 4) {
                    const float* const source = slice + c * n1 + r;
                    __m128 a = _mm_loadu_ps(source);
                    __m128 b = _mm_loadu_ps(source + n1);
                    __m128 e = _mm_loadu_ps(source + 2 * n1);
                    __m128 f = _mm_loadu_ps(source + 3 * n1);
                    _MM_TRANSPOSE4_PS(a, b, e, f);
                    if constexpr (streaming) {
                        _mm_stream_ps(d0 + c, a);
                        _mm_stream_ps(d1 + c, b);
                        _mm_stream_ps(d2 + c, e);
                        _mm_stream_ps(d3 + c, f);
                    } else {
                        _mm_storeu_ps(d0 + c, a);
                        _mm_storeu_ps(d1 + c, b);
                        _mm_storeu_ps(d2 + c, e);
                        _mm_storeu_ps(d3 + c, f);
                    }
                }
                for (; c < c1; ++c) {
                    const float* const source = slice + c * n1 + r;
                    d0[c] = source[0];
                    d1[c] = source[1];
                    d2[c] = source[2];
                    d3[c] = source[3];
                }
            }
#endif
            for (; r < r1; ++r) {
                float* const row = rows[r] + col0;
                for (std::size_t c = c0; c < c1; ++c)
                    row[c] = slice[c * n1 + r];
            }
        }
    }
}

void copy_transposed(const float* slice, std::size_t n1, std::size_t width, std::size_t col0, float* const* rows,
                     bool streaming)
{
#if defined(__SSE__)
    if (streaming) {
        copy_transposed_tiles<true>(slice, n1, width, col0, rows);
        _mm_sfence(); // streamed stores are ordered before anything the caller does next
        return;
    }
#endif
    (void)streaming;
    copy_transposed_tiles<false>(slice, n1, width, col0, rows);
}

// True when every row can take streaming stores at columns that are multiples of four.
bool rows_aligned_for_streaming(const std::vector<float*>& rows)
{
    return std::all_of(rows.begin(), rows.end(),
                       [](const float* row) { return reinterpret_cast<std::uintptr_t>(row) % 16 == 0; });
}

// Columns of the second range in one slice of a series read of n1 rows.
std::size_t series_slice_width(std::size_t n1)
{
    const std::size_t columns = transposed_slice_bytes / (std::max<std::size_t>(n1, 1) * sizeof(float));
    return std::max(slice_column_multiple, columns / slice_column_multiple * slice_column_multiple);
}

// Reads a two-range float request whose first range varies fastest one slice of the second range at a time
// (one library call each), turning each slice into the result's rows while it is still in the cache.
void read_series_in_slices(const zunto_file& file, int handle, const std::string& group, const std::string& element,
                           const zunto_uindex& first, const zunto_uindex& second, std::size_t n1, std::size_t n2,
                           std::size_t slice_width, std::vector<std::vector<float>>& result)
{
    const std::array<int, 5> order = zunto_file::std_order;
    // A read of no bytes has the library check the whole request, so a refused request fails before any
    // row of the result changes.
    const index_table whole(first, second);
    int nothing = 0;
    float stand_in = 0;
    if (Getelt(&handle, group.c_str(), element.c_str(), whole.data(), order.data(), &nothing, &stand_in) != 0)
        throw zunto_exception(file);

    std::vector<float*> rows(n1);
    for (std::size_t r = 0; r < n1; ++r)
        rows[r] = result[r].data();
    const bool streaming = rows_aligned_for_streaming(rows);
    const auto slice = std::make_unique_for_overwrite<float[]>(n1 * slice_width);
    for (std::size_t c0 = 0; c0 < n2; c0 += slice_width) {
        const std::size_t width = std::min(slice_width, n2 - c0);
        // Within the second range's bounds, so within 32 bits.
        const zunto_uindex part{
            static_cast<std::int32_t>(second.start + static_cast<std::int64_t>(c0) * second.step),
            static_cast<std::int32_t>(second.start + static_cast<std::int64_t>(c0 + width - 1) * second.step),
            second.step};
        const index_table part_table(first, part);
        int size = static_cast<int>(n1 * width * sizeof(float));
        if (Getelt(&handle, group.c_str(), element.c_str(), part_table.data(), order.data(), &size, slice.get()) != 0)
            throw zunto_exception(file);
        clear_undelivered(slice.get(), n1 * width, size);
        copy_transposed(slice.get(), n1, width, c0, rows.data(), streaming);
    }
}

// The vector's storage, or a stand-in for an empty vector, so the library never receives a null buffer.
template <class T>
T* storage_of(std::vector<T>& values, T& stand_in)
{
    return values.empty() ? &stand_in : values.data();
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

zunto_file::zunto_file(const std::string& path, bool read_only_file) : filename(path), read_only(read_only_file) {}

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
    if (Crezun(&handle, filename.c_str(), filename.c_str(), ' ', mode) != 0)
        throw zunto_exception(*this);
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
    if (Clszun(&handle) != 0)
        throw zunto_exception(*this);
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

void zunto_file::set_file(const std::string& name)
{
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

zunto_file::element_layout zunto_file::inquire_element(std::string_view element) const
{
    element_inquiry out;
    if (!inquire(handle, element, ZUNTO_MAX_RANGES, out))
        throw zunto_exception(*this);
    std::uint64_t values = 1;
    const int ndim = std::clamp(out.ndim, 0, ZUNTO_MAX_RANGES);
    for (int d = 0; d < ndim; ++d)
        values = product(values, static_cast<std::uint64_t>(std::max(out.dims[d], 0)));
    return {std::max(out.nbytes, 0), values};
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
    int h = handle;
    const std::string group_name(group);
    const std::string attribute_name(attribute);
    int value = 0;
    if (Getiat(&h, group_name.c_str(), attribute_name.c_str(), &value) != 0)
        throw zunto_exception(*this);
    return value;
}

void zunto_file::set_int_attribute(std::string_view group, std::string_view attribute, int value)
{
    const std::string group_name(group);
    const std::string attribute_name(attribute);
    if (Putiat(&handle, group_name.c_str(), attribute_name.c_str(), &value) != 0)
        throw zunto_exception(*this);
}

// ---------------------------------------------------------------------------------------------------------
// Reads

void zunto_file::get_int_element(std::string_view group, std::string_view element, zunto_uindex range,
                                 std::vector<int>& result) const
{
    const std::uint64_t count = checked_count(int_read, range);
    if (result.size() < count)
        throw zunto_exception(msg::int_result_too_small);
    int size = library_size(int_read, result.size() * number_size);
    int h = handle;
    const std::string group_name(group);
    const std::string element_name(element);
    const index_table table(range);
    const std::array<int, 5> order = std_order;
    int stand_in = 0;
    if (Getelt(&h, group_name.c_str(), element_name.c_str(), table.data(), order.data(), &size,
               storage_of(result, stand_in)) != 0)
        throw zunto_exception(*this);
}

void zunto_file::get_float_element(std::string_view group, std::string_view element, zunto_uindex range,
                                   std::vector<float>& result) const
{
    const std::uint64_t count = checked_count(float_read, range);
    if (result.size() < count)
        throw zunto_exception(msg::float_result_too_small);
    int size = library_size(float_read, result.size() * number_size);
    int h = handle;
    const std::string group_name(group);
    const std::string element_name(element);
    const index_table table(range);
    const std::array<int, 5> order = std_order;
    float stand_in = 0;
    if (Getelt(&h, group_name.c_str(), element_name.c_str(), table.data(), order.data(), &size,
               storage_of(result, stand_in)) != 0)
        throw zunto_exception(*this);
}

void zunto_file::get_int_element(std::string_view group, std::string_view element, const zunto_uindex& first,
                                 const zunto_uindex& second, std::vector<std::vector<int>>& result) const
{
    const auto [n1, n2] = checked_table(int_read, msg::int_result_too_small, first, second, result);
    const std::size_t values = n1 * n2;
    int size = library_size(int_read, product(values, number_size));
    // Not zero-filled: the library writes what it delivers and the rest is cleared below, one pass only.
    const auto buffer = std::make_unique_for_overwrite<int[]>(std::max<std::size_t>(values, 1));
    int h = handle;
    const std::string group_name(group);
    const std::string element_name(element);
    const index_table table(first, second);
    const std::array<int, 5> order = std_order;
    if (Getelt(&h, group_name.c_str(), element_name.c_str(), table.data(), order.data(), &size, buffer.get()) != 0)
        throw zunto_exception(*this);
    clear_undelivered(buffer.get(), values, size);
    copy_rows(buffer.get(), n1, n2, result);
}

void zunto_file::get_float_element(std::string_view group, std::string_view element, const zunto_uindex& first,
                                   const zunto_uindex& second, std::vector<std::vector<float>>& result,
                                   bool row_major) const
{
    const auto [n1, n2] = checked_table(float_read, msg::float_result_too_small, first, second, result);
    const std::size_t values = n1 * n2;
    int size = library_size(float_read, product(values, number_size));
    int h = handle;
    const std::string group_name(group);
    const std::string element_name(element);
    const index_table table(first, second);
    const std::array<int, 5> order = std_order;

    // Series (a group of two or more dimensions whose element holds one value) come with the first range
    // varying fastest, so each slice of the second range is a slice of the whole request's values.
    const std::size_t slice_width = series_slice_width(n1);
    if (!row_major && n2 > slice_width && get_group_dim(group) >= 2 && inquire_element(element).values_per_cell == 1) {
        read_series_in_slices(*this, h, group_name, element_name, first, second, n1, n2, slice_width, result);
        return;
    }

    // Not zero-filled: the library writes what it delivers and the rest is cleared below, one pass only.
    const auto buffer = std::make_unique_for_overwrite<float[]>(std::max<std::size_t>(values, 1));
    if (Getelt(&h, group_name.c_str(), element_name.c_str(), table.data(), order.data(), &size, buffer.get()) != 0)
        throw zunto_exception(*this);
    clear_undelivered(buffer.get(), values, size);
    if (row_major) {
        copy_rows(buffer.get(), n1, n2, result);
    } else {
        std::vector<float*> rows(n1);
        for (std::size_t r = 0; r < n1; ++r)
            rows[r] = result[r].data();
        copy_transposed(buffer.get(), n1, n2, 0, rows.data(), false);
    }
}

void zunto_file::get_string_element(const std::string& group, const std::string& element, zunto_uindex range,
                                    int width, std::vector<std::string>& result) const
{
    const std::uint64_t count = checked_count(text_read, range);
    if (result.size() < count)
        throw std::invalid_argument(msg::text_result_too_small);
    refuse_negative_width(text_read, width);
    const std::size_t slot = static_cast<std::size_t>(width == 0 ? get_element_size(element) : width);
    // One more than the slots fill, so the library may end the last text with a NUL (the sum saturates
    // like the product, and a saturated size is refused below).
    const std::uint64_t bytes = std::min(product(result.size(), slot), UINT64_MAX - 1) + 1;
    int size = library_size(text_read, bytes);
    std::vector<char> buffer(static_cast<std::size_t>(bytes), '\0');
    int h = handle;
    const index_table table(range);
    const std::array<int, 5> order = std_order;
    if (Getels(&h, group.c_str(), element.c_str(), table.data(), order.data(), &size, buffer.data()) != 0)
        throw zunto_exception(*this);
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = trimmed_slot(buffer.data() + i * slot, slot);
}

void zunto_file::get_string_element(std::string_view group, std::string_view element, const zunto_uindex& first,
                                    const zunto_uindex& second, int width,
                                    std::vector<std::vector<std::string>>& result) const
{
    const auto [n1, n2] = checked_table(text_read, msg::text_table_result_too_small, first, second, result);
    refuse_negative_width(text_read, width);
    const std::size_t slot = static_cast<std::size_t>(width == 0 ? get_element_size(element) : width);
    const std::uint64_t bytes = product(product(n1, n2), slot);
    int size = library_size(text_read, bytes);
    std::vector<char> buffer(std::max<std::size_t>(static_cast<std::size_t>(bytes), 1), '\0');
    int h = handle;
    const std::string group_name(group);
    const std::string element_name(element);
    const index_table table(first, second);
    const std::array<int, 5> order = std_order;
    if (Getelt(&h, group_name.c_str(), element_name.c_str(), table.data(), order.data(), &size, buffer.data()) != 0)
        throw zunto_exception(*this);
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
std::uint64_t bytes_selected(std::uint64_t selections, std::uint64_t values_each, int value_size)
{
    return product(product(selections, values_each), static_cast<std::uint64_t>(value_size));
}
} // namespace

void zunto_file::write_int_elements(std::string_view group, std::string_view element, const zunto_uindex& range,
                                    const std::vector<int>& values)
{
    const std::uint64_t count = checked_count(int_write, range);
    const element_layout layout = inquire_element(element);
    if (product(values.size(), number_size) < bytes_selected(count, layout.values_per_cell, layout.value_size))
        throw zunto_exception(msg::int_values_too_few);
    const std::string group_name(group);
    const std::string element_name(element);
    const index_table table(range);
    const std::array<int, 5> order = std_order;
    const int stand_in = 0;
    if (Putelt(&handle, group_name.c_str(), element_name.c_str(), table.data(), order.data(),
               values.empty() ? &stand_in : values.data()) != 0)
        throw zunto_exception(*this);
}

void zunto_file::write_float_elements(std::string_view group, std::string_view element, const zunto_uindex& range,
                                      std::vector<float>& values)
{
    const std::uint64_t count = checked_count(float_write, range);
    const element_layout layout = inquire_element(element);
    if (product(values.size(), number_size) < bytes_selected(count, layout.values_per_cell, layout.value_size))
        throw zunto_exception(msg::float_values_too_few);
    const std::string group_name(group);
    const std::string element_name(element);
    const index_table table(range);
    const std::array<int, 5> order = std_order;
    float stand_in = 0;
    if (Putelt(&handle, group_name.c_str(), element_name.c_str(), table.data(), order.data(),
               storage_of(values, stand_in)) != 0)
        throw zunto_exception(*this);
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
    const element_layout layout = inquire_element(element);
    const std::uint64_t values_each = get_group_dim(group) >= 2 ? layout.values_per_cell : 1;
    if (product(total, number_size) < bytes_selected(product(n1, n2), values_each, layout.value_size))
        throw zunto_exception(msg::float_values_too_few);
    std::vector<float> buffer;
    buffer.reserve(total);
    for (const auto& row : values)
        buffer.insert(buffer.end(), row.begin(), row.end());
    const std::string group_name(group);
    const std::string element_name(element);
    const index_table table(first, second);
    const std::array<int, 5> order = std_order;
    if (Putelt(&handle, group_name.c_str(), element_name.c_str(), table.data(), order.data(), buffer.data()) != 0)
        throw zunto_exception(*this);
}

namespace {
// Appends a text left-aligned in a field of the width; a longer text is appended whole, never cut.
void pack(std::string& packed, const std::string& text, std::size_t width)
{
    packed += text;
    if (text.size() < width)
        packed.append(width - text.size(), ' ');
}
} // namespace

void zunto_file::write_string_elements(std::string_view group, std::string_view element, const zunto_uindex& range,
                                       int width, std::vector<std::string>& values)
{
    const std::uint64_t count = checked_count(text_write, range);
    refuse_negative_width(text_write, width);
    // The file is asked for the element's width only when the caller leaves it open, so an over-long text
    // is refused before anything reaches the library.
    std::optional<element_layout> layout;
    if (width == 0)
        layout = inquire_element(element);
    const std::size_t used_width = static_cast<std::size_t>(width == 0 ? layout->value_size : width);
    std::string packed;
    for (const auto& text : values)
        pack(packed, text, used_width);
    // Exactly what the items fill: a longer packed text means a text over the width, which would shift
    // every later text and lose characters at the end.
    const std::uint64_t limit = product(values.size(), used_width);
    if (packed.size() > limit)
        throw std::runtime_error(fmt::format(msg::text_write_too_long_format, group, element, values.size(), limit,
                                             width, used_width, packed.size()));
    if (!layout)
        layout = inquire_element(element);
    if (limit < bytes_selected(count, layout->values_per_cell, layout->value_size))
        throw zunto_exception(msg::text_values_too_few);
    packed.resize(static_cast<std::size_t>(limit), '\0');
    const std::string group_name(group);
    const std::string element_name(element);
    const index_table table(range);
    const std::array<int, 5> order = std_order;
    if (Putelt(&handle, group_name.c_str(), element_name.c_str(), table.data(), order.data(), packed.data()) != 0)
        throw zunto_exception(*this);
}

void zunto_file::write_string_elements(std::string_view group, std::string_view element, const zunto_uindex& first,
                                       const zunto_uindex& second, int width,
                                       const std::vector<std::vector<std::string>>& values)
{
    const std::uint64_t n1 = checked_count(text_write, first);
    const std::uint64_t n2 = checked_count(text_write, second);
    if (values.empty())
        throw zunto_exception(fmt::format(msg::no_rows_format, text_write));
    refuse_negative_width(text_write, width);
    // The file is asked for the element's width only when the caller leaves it open, so an over-long text
    // is refused before anything reaches the library.
    std::optional<element_layout> layout;
    if (width == 0)
        layout = inquire_element(element);
    const std::size_t used_width = static_cast<std::size_t>(width == 0 ? layout->value_size : width);
    const std::size_t rows = values.size();
    const std::size_t cols = values.front().size();
    std::string packed;
    for (const auto& row : values) {
        for (const auto& text : row)
            pack(packed, text, used_width);
    }
    const std::uint64_t limit = product(product(rows, cols), used_width);
    if (packed.size() > limit)
        throw std::runtime_error(fmt::format(msg::text_table_write_too_long_format, group, element, width, rows, cols,
                                             used_width, packed.size()));
    if (!layout)
        layout = inquire_element(element);
    const std::uint64_t values_each = get_group_dim(group) >= 2 ? layout->values_per_cell : 1;
    if (limit < bytes_selected(product(n1, n2), values_each, layout->value_size))
        throw zunto_exception(msg::text_values_too_few);
    packed.resize(static_cast<std::size_t>(limit), '\0');
    const std::string group_name(group);
    const std::string element_name(element);
    const index_table table(first, second);
    const std::array<int, 5> order = std_order;
    if (Putelt(&handle, group_name.c_str(), element_name.c_str(), table.data(), order.data(), packed.data()) != 0)
        throw zunto_exception(*this);
}
