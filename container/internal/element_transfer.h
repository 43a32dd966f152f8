// The one path per direction between zunto_file's element members and the container library: size checks,
// the index table, the library call and its failure, and the turning of values into result rows.
#pragma once

#include "container/zunto_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace element_transfer {

// Size checks. Counts and products are computed wide, so no caller-given range or width can wrap them.

// The number of indexes a range selects, after refusing the ranges the library cannot take: a step below
// 1 (which also guards the division) and an end so far below the start that the count is negative.
std::uint64_t checked_count(const char* member, const zunto_uindex& range);

// A product that sticks at the largest value instead of wrapping, for size comparisons only.
std::uint64_t product(std::uint64_t a, std::uint64_t b);

// Text widths are byte counts; 0 asks for the element's own width, and below that nothing is meant.
void refuse_negative_width(const char* member, int width);

// Checks a two-range result before the read: it has rows, covers both ranges, and no later row is shorter
// than the first. Gives the two counts.
template <class Row>
std::pair<std::size_t, std::size_t> checked_table(const char* member, const char* too_small,
                                                  const zunto_uindex& first, const zunto_uindex& second,
                                                  const std::vector<Row>& result);

// One fixed-width text slot without its trailing blanks and NULs.
std::string trimmed_slot(const char* slot, std::size_t width);

// One library request: the file it fails for, the names, and the index table of one or two ranges.
class request {
public:
    request(const zunto_file& file, int handle, const char* member, std::string_view group, std::string_view element,
            const zunto_uindex& first);
    request(const zunto_file& file, int handle, const char* member, std::string_view group, std::string_view element,
            const zunto_uindex& first, const zunto_uindex& second);

    // Reads at most `bytes` into the buffer (through Getels for a text read of one range, as the library
    // asks, otherwise through Getelt) and gives the bytes delivered. A size beyond one library call is
    // refused before the call.
    std::size_t read(void* buffer, std::uint64_t bytes, bool text = false) const;
    // read() into a zero-filled buffer of `bytes` bytes (at least one), allocated after the size passed.
    std::vector<char> read_zero_filled(std::uint64_t bytes, bool text) const;
    // Hands the library every value the ranges select, from the buffer.
    void write(const void* buffer) const;
    // Refuses a request of more bytes than one library call can take.
    void refuse_oversized(std::uint64_t bytes) const;

    // How the library lays out the values of a two-range request.
    enum class layout {
        rows,            // each first-range index's values together (positions within a cell)
        columns,         // the first range's index varying fastest (two dimensions of a group)
        column_slices,   // as columns, and every slice of the second range is a slice of the values (a
                         // group of two or more dimensions whose element holds one value per cell)
    };
    // Values of n1 first-range by n2 second-range indexes into result rows: result[r][c] for the r-th
    // index of the first range and the c-th of the second. Entries outside n1 by n2 are left as they are;
    // a refused request changes no entry. A long request of column slices is read a slice at a time, all
    // slices from one flushed state of the file.
    template <class T>
    void read_table(std::size_t n1, std::size_t n2, layout values, std::vector<std::vector<T>>& result) const;

    // True when a read of n1 by n2 values is long enough to be read in slices.
    static bool long_enough_to_slice(std::size_t n1, std::size_t n2);

private:
    void set_range(int row, const zunto_uindex& range);
    void read_in_slices(std::size_t n1, std::size_t n2, std::size_t slice_width, float* const* rows) const;
    [[noreturn]] void fail() const;

    const zunto_file& file_;
    mutable int handle_;  // a copy of the file's handle; the library never writes it outside an open
    const char* member_;  // the zunto_file member, named in the wrapper's own refusals
    std::string group_;
    std::string element_;
    // ZUNTO_MAX_RANGES rows of {start, end, step}; the library reads up to the first all-zero row.
    int table_[5][3]{};
};

// The bytes that selections of `values_each` values of `value_size` bytes need.
std::uint64_t bytes_selected(std::uint64_t selections, std::uint64_t values_each, int value_size);

// Texts left-aligned in fields of a width, padded with blanks; a longer text is taken whole, never cut.
// The rows are packed in order, each row's texts in order.
class text_packing {
public:
    explicit text_packing(const std::vector<std::string>& texts) : rows_{&texts} {}
    explicit text_packing(const std::vector<std::vector<std::string>>& rows);

    // The length of the packed text, computed without building it.
    std::uint64_t packed_length(std::size_t width) const;
    // The packed text at the start of a zero-filled buffer of `size` bytes (at least packed_length()).
    std::vector<char> packed(std::size_t width, std::size_t size) const;

private:
    std::vector<const std::vector<std::string>*> rows_;
};

} // namespace element_transfer
