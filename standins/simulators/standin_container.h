// A small C++ face of the container library for the stand-in simulators: open and close a file, read and
// write the elements of one-dimensional groups, attributes, and define new elements, cells and groups.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace standin {

// One open container file; closing commits what was written. Every library failure throws
// std::runtime_error with the library's text.
class container {
public:
    // Opens an existing file in mode 'r' or 'u'.
    container(const std::string& path, char mode);
    // Creates a new, empty file (nothing may exist at the path) for writing.
    static container create(const std::string& path);
    container(container&& other) noexcept;
    container& operator=(container&&) = delete;
    container(const container&) = delete;
    container& operator=(const container&) = delete;
    ~container();

    void flush();
    // Commits and lets the file go; the destructor does the same when it was not called.
    void close();

    bool has_group(const std::string& group) const;
    // The highest written index of the group's last dimension.
    int cells(const std::string& group) const;
    int attribute(const std::string& group, const std::string& name) const;
    void set_attribute(const std::string& group, const std::string& name, int value);

    // Reads of cells first..last of a one-dimensional group, every value of each cell in turn. Texts come
    // without trailing blanks and NULs, in slots of the element's own width.
    std::vector<std::string> texts(const std::string& group, const std::string& element, int first, int last) const;
    std::vector<int> ints(const std::string& group, const std::string& element, int first, int last) const;
    std::vector<float> floats(const std::string& group, const std::string& element, int first, int last) const;
    // The values of rows first..last of a two-dimensional group at index `column` of its second dimension.
    std::vector<float> column(const std::string& group, const std::string& element, int first, int last,
                              int column) const;

    // Writes of cells first..last of a one-dimensional group (values cover every value of those cells);
    // texts are padded with blanks to the element's width.
    void write_texts(const std::string& group, const std::string& element, int first, int last,
                     const std::vector<std::string>& values);
    void write_ints(const std::string& group, const std::string& element, int first, int last,
                    const std::vector<int>& values);
    void write_floats(const std::string& group, const std::string& element, int first, int last,
                      const std::vector<float>& values);
    // Rows first..last of a two-dimensional group at index `column` of its second dimension.
    void write_column(const std::string& group, const std::string& element, int first, int last, int column,
                      const std::vector<float>& values);

    // Definitions of a new file; a text element takes its width, numbers take 4 bytes.
    void define_element(const std::string& name, const std::string& type, int width);
    void define_cell(const std::string& name, const std::vector<std::string>& elements);
    void define_group(const std::string& name, const std::string& cell, const std::vector<int>& dims);
    // Flushes become safe against a killed process only, as befits a file that a run can make again.
    void make_regenerable();

private:
    container() = default;
    struct shape {
        int width;             // bytes of one value; a text's width
        std::size_t per_cell;  // values of the element in one cell
    };
    shape shape_of(const std::string& element) const;
    void read(const std::string& group, const std::string& element, int first, int last, int column, void* buffer,
              std::size_t bytes) const;
    // Numbers of rows first..last, `per_cell` values of each, at index `column` of a second dimension (0: none).
    template <typename Number>
    std::vector<Number> numbers(const std::string& group, const std::string& element, int first, int last,
                                int column, std::size_t per_cell) const;
    void write(const std::string& group, const std::string& element, int first, int last, int column,
               const void* buffer);
    int handle = 0;
    std::string path;
};

} // namespace standin
