// zunto_file: the model library's only way into a container file (definitions, case and output files),
// with its index range zunto_uindex and its failure zunto_exception.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The index range of one group dimension: 1-based, end inclusive. It counts (end - start) / step + 1
// indexes in integer division, so {1, 0, 1} selects nothing and {2, 10, 3} selects 2, 5 and 8.
struct zunto_uindex {
    std::int32_t start; // first index, 1-based
    std::int32_t end;   // last index, inclusive
    std::int32_t step;  // distance between selected indexes, at least 1
};

// One container file of the container library. A plain value that does not own the library file: copies
// share the handle, destruction never closes. Whoever opens a file closes it through one object before
// the objects go away; a copy closed elsewhere still reports open and reaches the library with a stale
// handle, which the library refuses.
//
// Names are passed as views and handed to the library as NUL-terminated copies. Every library failure
// throws zunto_exception with the file name and the library's own error text. Cell ranges select cells of
// a group; in two-range calls the second range selects either the positions within one cell's element
// (a one-dimensional group) or the group's second dimension.
class zunto_file {
public:
    // The user order handed to the library by every element read and write.
    static const std::array<int, 5> std_order;
    // The first cell alone, for one-cell reads and writes.
    static const zunto_uindex single_elem_uindex;

    zunto_file() = default;
    // Names the file; nothing is opened. A path that holds a NUL byte is refused with
    // std::invalid_argument, here and in set_file.
    zunto_file(const std::string& path, bool read_only);
    zunto_file(const zunto_file& other) = default;
    zunto_file& operator=(const zunto_file& other) = default;
    // Both objects keep the handle and flags; the source's file name becomes empty.
    zunto_file(zunto_file&& other) noexcept;
    zunto_file& operator=(zunto_file&& other) noexcept;
    ~zunto_file() = default;

    // Opens in mode 'c', 'r' or 'u'; the file must exist whatever the mode. The object is not open after
    // any failure, also when it was open before. An open object is opened again without closing.
    int open(char mode);
    // Opens in mode 'r' when the object is read-only, else in mode 'u'.
    int open();
    // Closes the library file when this object has it open; returns 0.
    int close();
    // Commits what was written since the last flush; does nothing when not open.
    void flush();
    // Drops what was written since the last flush, so the file stays as it was flushed last; does nothing
    // when not open.
    void discard();
    // From begin_read until the matching end_read, every read through this object sees the file as it
    // stood at the first of them, so that reads of several groups fit together while another process
    // saves. Meanwhile other processes' flushes wait (keep the span short) and this object cannot flush.
    // The calls nest; on an object that is not open they do nothing.
    void begin_read() const;
    void end_read() const;
    // For reads of one state in several spans (zun_read_mark in zunto.h): the mark of the changes of the
    // file that this object's reads have met, taken once a span ended, and its check once a later span
    // ended, which throws zunto_exception (the rewrite text) when the file changed between. 0, and no
    // check, on an object that is not open.
    long long read_mark() const;
    void check_read_mark(long long mark) const;
    // Before the container file at the path is deleted or replaced: a handle opened for writing and closed
    // again sets back a flush that a writer killed part-way left unfinished, so that nothing of it stays
    // beside the path, where the next writer of the next file there would set it back into that file.
    // Does nothing when no container can be opened there for writing; never throws.
    static void settle(const std::string& path) noexcept;
    // Replaces the file name; an open file stays open.
    void set_file(const std::string& name);
    std::string get_filename() const;
    bool is_open() const;
    // The library's last error text, or "Error in ZUNERR: <status>" when the inquiry itself fails.
    static std::string get_last_error();

    // Inquiries.
    std::string get_cel_name(std::string_view group) const;
    // The group's dimension count; callers also use it to test that a group exists.
    int get_group_dim(std::string_view group) const;
    // The first of the element's own dimensions.
    int get_element_dimension(std::string_view element) const;
    // The byte size of one value of the element (a text element's width).
    int get_element_size(std::string_view element) const;
    int get_string_length(std::string_view element);
    std::string get_element_type(std::string_view element) const;
    // The names of the cell's elements in order (at most 100).
    std::vector<std::string> get_element_names(std::string cell) const;
    std::string get_first_groupname() const;
    std::string get_next_groupname() const;
    // The name, not the value, of the group's first integer attribute.
    std::string get_first_int_attribute(std::string_view group) const;
    // The highest written index of the group's last dimension: the number of rows of a growing group.
    int get_maxdim_index(std::string_view group) const;

    // Integer attributes.
    int get_int_attribute(std::string_view group, std::string_view attribute) const;
    // The attribute, or none when the group holds no attribute of that name; every other failure (a group
    // the file lacks, a file another program wrote over meanwhile) throws as get_int_attribute does.
    std::optional<int> find_int_attribute(std::string_view group, std::string_view attribute) const;
    void set_int_attribute(std::string_view group, std::string_view attribute, int value);

    // Reads. The one-range forms fill the result from its start with every value of the selected cells
    // (cells times the element's values per cell), as far as the result reaches; the caller sizes it.
    void get_int_element(std::string_view group, std::string_view element, zunto_uindex range,
                         std::vector<int>& result) const;
    void get_float_element(std::string_view group, std::string_view element, zunto_uindex range,
                           std::vector<float>& result) const;
    // Two-range reads fill result[i][j] for the i-th index of the first range and the j-th of the second;
    // entries outside the ranges are left as they are.
    void get_int_element(std::string_view group, std::string_view element, const zunto_uindex& first,
                         const zunto_uindex& second, std::vector<std::vector<int>>& result) const;
    // row_major: true when the library delivers the second range's values of each first-range index
    // together (positions within a cell of a one-dimensional group), false when the first range varies
    // fastest (two dimensions of a group).
    void get_float_element(std::string_view group, std::string_view element, const zunto_uindex& first,
                           const zunto_uindex& second, std::vector<std::vector<float>>& result,
                           bool row_major) const;
    // Texts come back without trailing blanks and NULs; width 0 means the element's own width. The
    // one-range form sets every entry of the result, those beyond the texts read to "".
    void get_string_element(const std::string& group, const std::string& element, zunto_uindex range,
                            int width, std::vector<std::string>& result) const;
    void get_string_element(std::string_view group, std::string_view element, const zunto_uindex& first,
                            const zunto_uindex& second, int width,
                            std::vector<std::vector<std::string>>& result) const;
    // The same texts as fixed-width fields, for readers that keep many texts without making a string of
    // each: `values` fields of `width` bytes (0: the element's own width), as the file holds them, padded
    // with blanks or NULs; `bytes` is resized to hold them exactly.
    void get_string_bytes(std::string_view group, std::string_view element, zunto_uindex range, int width,
                          std::size_t values, std::vector<char>& bytes) const;

    // Writes. The values must cover what the ranges select (cells times the element's values per cell).
    void write_int_elements(std::string_view group, std::string_view element, const zunto_uindex& range,
                            const std::vector<int>& values);
    void write_float_elements(std::string_view group, std::string_view element, const zunto_uindex& range,
                              std::vector<float>& values);
    // Writes the rows one after another; an empty vector or an empty first row writes nothing.
    void write_float_elements(std::string_view group, std::string_view element, const zunto_uindex& first,
                              const zunto_uindex& second, std::vector<std::vector<float>>& values);
    // Texts are padded with blanks to the width (0: the element's own width) and never cut: a text
    // longer than the width is refused with std::runtime_error.
    void write_string_elements(std::string_view group, std::string_view element, const zunto_uindex& range,
                               int width, std::vector<std::string>& values);
    void write_string_elements(std::string_view group, std::string_view element, const zunto_uindex& first,
                               const zunto_uindex& second, int width,
                               const std::vector<std::vector<std::string>>& values);
    // Writes texts already laid out as fields of the element's own width, padded with blanks: the bytes
    // must cover what the range selects, whole fields of `width` bytes (0: the element's own width).
    void write_string_bytes(std::string_view group, std::string_view element, const zunto_uindex& range,
                            int width, const std::vector<char>& bytes);

private:
    int handle = 0;          // the library's handle, written by the library on open; kept after close
    std::string filename;    // path of the container; serves as its data and its definition part
    bool opened = false;     // true from a successful open until a successful close
    bool read_only = false;  // open() without a mode opens 'r' when set, else 'u'
};

// Holds one flushed state of an open file for every read through the object from construction to finish()
// (begin_read and end_read). finish() ends the span and throws zunto_exception when it cannot, among others
// when another program wrote over the file in place meanwhile, so that what was read is not of one state:
// every reader calls it once its reads are done, and uses what it read only after it returned. The
// destructor ends a span that was not finished, as a failure unwinds it, and never throws: a read
// transaction that cannot be ended ends with the file's close.
class zunto_read_snapshot {
public:
    explicit zunto_read_snapshot(const zunto_file& file) : file(file) { file.begin_read(); }
    zunto_read_snapshot(const zunto_read_snapshot&) = delete;
    zunto_read_snapshot& operator=(const zunto_read_snapshot&) = delete;
    void finish();
    // Runs the reads and finishes the span. When the reads fail, the span is ended first: a failure of its
    // end (another program wrote over the file meanwhile) explains theirs and is thrown instead; otherwise
    // their own failure is.
    template <class Reads>
    void read(Reads&& reads)
    {
        try {
            reads();
        } catch (...) {
            finish();
            throw;
        }
        finish();
    }
    ~zunto_read_snapshot();

private:
    const zunto_file& file;
    bool finished = false; // finish() has ended the span, or tried to
};

// The failure of container file access. Made from a file after a library failure, its text is the file
// name, ", Error:" and the library's last error text; made from a text, that text.
class zunto_exception : public std::runtime_error {
public:
    zunto_exception(const zunto_exception& other) = default;
    explicit zunto_exception(const std::string& message);
    explicit zunto_exception(const char* message);
    // Reads the library's last error at once, so build it right after the failing call.
    explicit zunto_exception(const zunto_file& failed_file);
    ~zunto_exception() override;
    const char* what() const noexcept override;

    const zunto_file* file; // the object whose library call failed, not owned; null for the wrapper's checks
    std::string message;    // the text what() returns
};
