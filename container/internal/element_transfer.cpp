// The one path per direction between zunto_file's element members and the container library.
#include "container/internal/element_transfer.h"

#include "container/internal/container_messages.h"

#include "zunto.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <type_traits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace msg = container_messages;

static_assert(ZUNTO_MAX_RANGES == 5, "the index table of a request has five rows");

namespace element_transfer {

namespace {

// A two-range request whose first range varies fastest is fetched in slices of the second range of about
// this many bytes, one library call each: a slice stays in the second-level cache while it is turned into
// result rows, where one buffer for the whole read would go through main memory twice and take a page
// fault for every fresh page. Half the second-level cache leaves room for the result lines and the
// library's own pages passing through it.
constexpr std::size_t slice_bytes = 256 * 1024;
// Slices are a multiple of this many columns wide, so each slice's columns start a run of whole result
// cache lines wherever a row's first line starts.
constexpr std::size_t slice_column_multiple = 16;
// Rows and columns of one tile of the transposing copy. A tile is turned into rows in a small buffer in the
// first-level cache, and each of its rows then goes to its result row as one run of stores: a result line
// is written whole at once instead of a few bytes at a time between the writes of the other rows.
constexpr std::size_t transpose_tile_rows = 8;
constexpr std::size_t transpose_tile_cols = 256;
constexpr std::size_t cache_line_bytes = 64;
constexpr std::size_t line_floats = cache_line_bytes / sizeof(float);
// Each row of the tile buffer starts with room for the values of one partial cache line held back from
// the tile before, so that they go out with the tile's own values in one run. The padding after it keeps
// the rows of a tile from falling into the same first-level cache sets.
constexpr std::size_t tile_lead = line_floats;
constexpr std::size_t tile_buffer_stride = tile_lead + transpose_tile_cols + line_floats;

std::int64_t range_count(const zunto_uindex& range)
{
    return (static_cast<std::int64_t>(range.end) - range.start) / range.step + 1;
}

// A byte count as the library's int buffer size; a request beyond it cannot be made in one call.
int library_size(const char* member, std::uint64_t bytes)
{
    if (bytes > static_cast<std::uint64_t>(INT_MAX))
        throw zunto_exception(fmt::format(msg::oversized_request_format, member, bytes));
    return static_cast<int>(bytes);
}

// Zero-fills what the library left of a buffer, so that a short delivery never hands on stale memory.
template <class T>
void clear_undelivered(T* buffer, std::size_t values, std::size_t delivered_bytes)
{
    const std::size_t delivered = delivered_bytes / sizeof(T);
    if (delivered < values)
        std::fill(buffer + delivered, buffer + values, T{});
}

#if defined(__SSE__)
// to[k * stride + j] = source[j * n1 + k] for k, j < 4: four values of four columns turned into four rows.
inline void transpose_4x4(const float* source, std::size_t n1, float* to, std::size_t stride)
{
    __m128 a = _mm_loadu_ps(source);
    __m128 b = _mm_loadu_ps(source + n1);
    __m128 e = _mm_loadu_ps(source + 2 * n1);
    __m128 f = _mm_loadu_ps(source + 3 * n1);
    _MM_TRANSPOSE4_PS(a, b, e, f);
    _mm_storeu_ps(to, a);
    _mm_storeu_ps(to + stride, b);
    _mm_storeu_ps(to + 2 * stride, e);
    _mm_storeu_ps(to + 3 * stride, f);
}
#endif

// Values in a tile buffer row: tile[k * tile_buffer_stride + tile_lead + c] = slice[c * n1 + k] for k < rows
// and c < columns, a tile of values whose first range varies fastest turned into rows. Eight or four rows
// at a time where the processor has vector registers for it.
void transpose_tile(const float* slice, std::size_t n1, std::size_t rows, std::size_t columns, float* tile)
{
    constexpr std::size_t s = tile_buffer_stride;
    tile += tile_lead;
    std::size_t k = 0;
#if defined(__SSE__)
    const std::size_t whole = columns / 4 * 4;
    for (const std::size_t block : {std::size_t(8), std::size_t(4)}) {
        for (; k + block <= rows; k += block) {
            for (std::size_t c = 0; c < whole; c += 4)
                for (std::size_t r = k; r < k + block; r += 4)
                    transpose_4x4(slice + c * n1 + r, n1, tile + r * s + c, s);
            for (std::size_t c = whole; c < columns; ++c)
                for (std::size_t r = k; r < k + block; ++r)
                    tile[r * s + c] = slice[c * n1 + r];
        }
    }
#endif
    for (; k < rows; ++k)
        for (std::size_t c = 0; c < columns; ++c)
            tile[k * s + c] = slice[c * n1 + k];
}

// Turns a slice of n1 rows by width columns, whose first range varies fastest, into rows tile by tile, and
// hands each tile row to write_row(row, first column, values, count). The values lie in a tile buffer row,
// which has room for tile_lead values before them.
template <class WriteRow>
void for_each_tile_row(const float* slice, std::size_t n1, std::size_t width, WriteRow&& write_row)
{
    alignas(cache_line_bytes) float tile[transpose_tile_rows * tile_buffer_stride];
    for (std::size_t c0 = 0; c0 < width; c0 += transpose_tile_cols) {
        const std::size_t columns = std::min(width - c0, transpose_tile_cols);
        for (std::size_t r0 = 0; r0 < n1; r0 += transpose_tile_rows) {
            const std::size_t tile_rows = std::min(n1 - r0, transpose_tile_rows);
            transpose_tile(slice + c0 * n1 + r0, n1, tile_rows, columns, tile);
            for (std::size_t k = 0; k < tile_rows; ++k)
                write_row(r0 + k, c0, tile + k * tile_buffer_stride + tile_lead, columns);
        }
    }
}

// rows[r][col0 + c] = slice[c * n1 + r] for r < n1 and c < width, with ordinary stores: values whose first
// range varies fastest, turned into result rows.
template <class T>
void copy_transposed(const T* slice, std::size_t n1, std::size_t width, std::size_t col0, T* const* rows)
{
    if constexpr (std::is_same_v<T, float>) {
        for_each_tile_row(slice, n1, width, [&](std::size_t r, std::size_t c, const float* values, std::size_t n) {
            std::copy(values, values + n, rows[r] + col0 + c);
        });
    } else {
        for (std::size_t r = 0; r < n1; ++r)
            for (std::size_t c = 0; c < width; ++c)
                rows[r][col0 + c] = slice[c * n1 + r];
    }
}

// Result rows filled slice after slice of the second range with streaming stores, which write whole cache
// lines without first reading them into the cache: that nearly halves the memory traffic of a read too
// large for the caches. A line streamed in parts goes to memory in parts, so each row's values are written
// only up to the last line they fill; the rest wait for the next slice's values of that row, and go out
// with them as whole lines. The values still held when the last slice is in, finish() writes with
// ordinary stores, as the first values of a row that does not start on a line are.
class streamed_rows {
public:
    streamed_rows(float* const* rows, std::size_t n1)
        : rows_(rows), n1_(n1), held_(n1 * line_floats), held_count_(n1)
    {
    }

    // rows[r][col0 + c] = slice[c * n1 + r] for r < n1 and c < width; each slice's columns follow the last.
    void add(const float* slice, std::size_t width, std::size_t col0)
    {
        for_each_tile_row(slice, n1_, width, [&](std::size_t r, std::size_t c, float* values, std::size_t n) {
            write(r, col0 + c, values, n);
        });
        next_col_ = col0 + width;
    }

    // Writes the values held back, and orders the streamed stores before whatever the caller does next.
    void finish()
    {
        for (std::size_t r = 0; r < n1_; ++r) {
            std::copy_n(held_.data() + r * line_floats, held_count_[r], rows_[r] + next_col_ - held_count_[r]);
            held_count_[r] = 0;
        }
#if defined(__SSE__)
        _mm_sfence();
#endif
    }

private:
    // rows[r][col, col + n) = values[0, n), after the values held back for row r, which the tile buffer
    // row has room for before the values.
    void write(std::size_t r, std::size_t col, float* values, std::size_t n)
    {
        float* const held = held_.data() + r * line_floats;
        const std::size_t before = held_count_[r];
        float* const from = values - before;
        std::copy_n(held, before, from);
        float* const target = rows_[r] + col - before;
        n += before;
        const std::size_t past_line = reinterpret_cast<std::uintptr_t>(target + n) % cache_line_bytes / sizeof(float);
        const std::size_t keep = std::min(n, past_line);
        store(target, from, n - keep);
        std::copy_n(from + n - keep, keep, held);
        held_count_[r] = static_cast<unsigned char>(keep);
    }

    // target[0, n) = from[0, n): whole cache lines with streaming stores, four of them back to back so that
    // each line leaves the write-combining buffer whole; a partial line at the start with ordinary stores.
    static void store(float* target, const float* from, std::size_t n)
    {
        std::size_t i = 0;
#if defined(__SSE__)
        const std::size_t to_line =
            (cache_line_bytes - reinterpret_cast<std::uintptr_t>(target) % cache_line_bytes) % cache_line_bytes;
        const std::size_t head = std::min(n, to_line / sizeof(float));
        for (; i < head; ++i)
            target[i] = from[i];
        for (; i + line_floats <= n; i += line_floats) {
            _mm_stream_ps(target + i, _mm_loadu_ps(from + i));
            _mm_stream_ps(target + i + 4, _mm_loadu_ps(from + i + 4));
            _mm_stream_ps(target + i + 8, _mm_loadu_ps(from + i + 8));
            _mm_stream_ps(target + i + 12, _mm_loadu_ps(from + i + 12));
        }
#endif
        std::copy(from + i, from + n, target + i);
    }

    float* const* rows_;
    std::size_t n1_;
    std::vector<float> held_;                 // line_floats per row: the values of a row not yet written
    std::vector<unsigned char> held_count_;   // values held for each row, fewer than line_floats
    std::size_t next_col_ = 0;                // the column after the last one added
};

// Columns of the second range in one slice of n1 rows.
std::size_t slice_width(std::size_t n1)
{
    const std::size_t columns = slice_bytes / (std::max<std::size_t>(n1, 1) * sizeof(float));
    return std::max(slice_column_multiple, columns / slice_column_multiple * slice_column_multiple);
}

// Holds one flushed state of the file across several library calls of one request.
class read_snapshot {
public:
    explicit read_snapshot(const zunto_file& file, int handle) : file_(file), handle_(handle)
    {
        if (zun_begin_read(&handle_) != 0)
            throw zunto_exception(file_);
    }
    read_snapshot(const read_snapshot&) = delete;
    read_snapshot& operator=(const read_snapshot&) = delete;
    // Ends the snapshot; a failure is reported, since the file stays held until it ends.
    void end()
    {
        ended_ = true;
        if (zun_end_read(&handle_) != 0)
            throw zunto_exception(file_);
    }
    ~read_snapshot()
    {
        if (!ended_)
            zun_end_read(&handle_);
    }

private:
    const zunto_file& file_;
    int handle_;
    bool ended_ = false;
};

} // namespace

std::uint64_t checked_count(const char* member, const zunto_uindex& range)
{
    if (range.step < 1)
        throw zunto_exception(fmt::format(msg::step_below_one_format, member, range.start, range.end, range.step));
    const std::int64_t count = range_count(range);
    if (count < 0)
        throw zunto_exception(fmt::format(msg::negative_count_format, member, range.start, range.end, range.step));
    return static_cast<std::uint64_t>(count);
}

std::uint64_t product(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        return UINT64_MAX;
    return result;
}

void refuse_negative_width(const char* member, int width)
{
    if (width < 0)
        throw zunto_exception(fmt::format(msg::negative_width_format, member, width));
}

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

template std::pair<std::size_t, std::size_t> checked_table(const char*, const char*, const zunto_uindex&,
                                                           const zunto_uindex&, const std::vector<std::vector<int>>&);
template std::pair<std::size_t, std::size_t> checked_table(const char*, const char*, const zunto_uindex&,
                                                           const zunto_uindex&,
                                                           const std::vector<std::vector<float>>&);
template std::pair<std::size_t, std::size_t> checked_table(const char*, const char*, const zunto_uindex&,
                                                           const zunto_uindex&,
                                                           const std::vector<std::vector<std::string>>&);

std::string trimmed_slot(const char* slot, std::size_t width)
{
    while (width > 0 && (slot[width - 1] == ' ' || slot[width - 1] == '\0'))
        --width;
    return std::string(slot, width);
}

std::uint64_t bytes_selected(std::uint64_t selections, std::uint64_t values_each, int value_size)
{
    return product(product(selections, values_each), static_cast<std::uint64_t>(value_size));
}

// ---------------------------------------------------------------------------------------------------------
// Requests

request::request(const zunto_file& file, int handle, const char* member, std::string_view group,
                 std::string_view element, const zunto_uindex& first)
    : file_(file), handle_(handle), member_(member), group_(group), element_(element)
{
    set_range(0, first);
}

request::request(const zunto_file& file, int handle, const char* member, std::string_view group,
                 std::string_view element, const zunto_uindex& first, const zunto_uindex& second)
    : request(file, handle, member, group, element, first)
{
    set_range(1, second);
}

void request::set_range(int row, const zunto_uindex& range)
{
    table_[row][0] = range.start;
    table_[row][1] = range.end;
    table_[row][2] = range.step;
}

void request::fail() const
{
    throw zunto_exception(file_);
}

std::size_t request::read(void* buffer, std::uint64_t bytes, bool text) const
{
    int size = library_size(member_, bytes);
    const std::array<int, 5> order = zunto_file::std_order;
    // The library never receives a null buffer, also for a read of nothing.
    char stand_in = 0;
    void* target = buffer ? buffer : &stand_in;
    const int status =
        text ? Getels(&handle_, group_.c_str(), element_.c_str(), &table_[0][0], order.data(), &size,
                      static_cast<char*>(target))
             : Getelt(&handle_, group_.c_str(), element_.c_str(), &table_[0][0], order.data(), &size, target);
    if (status != 0)
        fail();
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

std::vector<char> request::read_zero_filled(std::uint64_t bytes, bool text) const
{
    refuse_oversized(bytes);
    std::vector<char> buffer(std::max<std::size_t>(static_cast<std::size_t>(bytes), 1), '\0');
    read(buffer.data(), bytes, text);
    return buffer;
}

void request::refuse_oversized(std::uint64_t bytes) const
{
    library_size(member_, bytes);
}

bool request::long_enough_to_slice(std::size_t n1, std::size_t n2)
{
    return n2 > slice_width(n1);
}

void request::write(const void* buffer) const
{
    const std::array<int, 5> order = zunto_file::std_order;
    const int stand_in = 0;
    if (Putelt(&handle_, group_.c_str(), element_.c_str(), &table_[0][0], order.data(), buffer ? buffer : &stand_in) !=
        0)
        fail();
}

template <class T>
void request::read_table(std::size_t n1, std::size_t n2, layout values, std::vector<std::vector<T>>& result) const
{
    const std::size_t count = n1 * n2;
    const std::uint64_t bytes = product(count, sizeof(T));
    std::vector<T*> rows(n1);
    for (std::size_t r = 0; r < n1; ++r)
        rows[r] = result[r].data();
    if constexpr (std::is_same_v<T, float>) {
        const std::size_t width = slice_width(n1);
        if (values == layout::column_slices && n2 > width) {
            library_size(member_, bytes);
            read_in_slices(n1, n2, width, rows.data());
            return;
        }
    }
    library_size(member_, bytes);
    // Not zero-filled: the library writes what it delivers and the rest is cleared below, one pass only.
    const auto buffer = std::make_unique_for_overwrite<T[]>(std::max<std::size_t>(count, 1));
    clear_undelivered(buffer.get(), count, read(buffer.get(), bytes));
    if (values == layout::rows) {
        for (std::size_t r = 0; r < n1; ++r)
            std::copy_n(buffer.get() + r * n2, n2, rows[r]);
    } else {
        copy_transposed(buffer.get(), n1, n2, 0, rows.data());
    }
}

template void request::read_table(std::size_t, std::size_t, layout, std::vector<std::vector<int>>&) const;
template void request::read_table(std::size_t, std::size_t, layout, std::vector<std::vector<float>>&) const;

// Reads a request whose first range varies fastest one slice of the second range at a time, turning each
// slice into the result's rows while it is still in the cache. Every slice comes from one snapshot of the
// file, so a writer's flushes in between never mix into one read.
void request::read_in_slices(std::size_t n1, std::size_t n2, std::size_t width, float* const* rows) const
{
    read_snapshot snapshot(file_, handle_);
    // A read of no bytes has the library check the whole request, so a refused request fails before any
    // row of the result changes.
    read(nullptr, 0);

    const zunto_uindex second{table_[1][0], table_[1][1], table_[1][2]};
    request part(*this);
    const auto slice = std::make_unique_for_overwrite<float[]>(n1 * width);
    streamed_rows result(rows, n1);
    for (std::size_t c0 = 0; c0 < n2; c0 += width) {
        const std::size_t columns = std::min(width, n2 - c0);
        // Within the second range's bounds, so within 32 bits.
        part.set_range(1, zunto_uindex{
                              static_cast<std::int32_t>(second.start + static_cast<std::int64_t>(c0) * second.step),
                              static_cast<std::int32_t>(second.start +
                                                        static_cast<std::int64_t>(c0 + columns - 1) * second.step),
                              second.step});
        const std::size_t values = n1 * columns;
        clear_undelivered(slice.get(), values, part.read(slice.get(), values * sizeof(float)));
        result.add(slice.get(), columns, c0);
    }
    result.finish();
    snapshot.end();
}

// ---------------------------------------------------------------------------------------------------------
// Text packing

text_packing::text_packing(const std::vector<std::vector<std::string>>& rows)
{
    rows_.reserve(rows.size());
    for (const auto& row : rows)
        rows_.push_back(&row);
}

std::uint64_t text_packing::packed_length(std::size_t width) const
{
    std::uint64_t length = 0;
    for (const auto* row : rows_) {
        for (const auto& text : *row) {
            const std::uint64_t field = std::max<std::uint64_t>(text.size(), width);
            length = length > UINT64_MAX - field ? UINT64_MAX : length + field;
        }
    }
    return length;
}

std::vector<char> text_packing::packed(std::size_t width, std::size_t size) const
{
    std::vector<char> buffer(std::max<std::size_t>(size, 1), '\0');
    char* at = buffer.data();
    for (const auto* row : rows_) {
        for (const auto& text : *row) {
            at = std::copy(text.begin(), text.end(), at);
            if (text.size() < width)
                at = std::fill_n(at, width - text.size(), ' ');
        }
    }
    return buffer;
}

} // namespace element_transfer
