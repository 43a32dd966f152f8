// The stand-in simulators' face of the container library.
#include "standin_container.h"

#include "zunto.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace standin {

namespace {

// One order array goes with every Getelt and Putelt call below, listing the dimensions 1 to 5 in
// turn, so every index table is built in the layout that index_table gives it.
const int user_order[ZUNTO_MAX_RANGES] = {1, 2, 3, 4, 5};

// Status 0 is success and returns at once. Any other status fetches the library's text with Zunerr
// into a zeroed buffer of ZUNTO_ERROR_BUF characters, then throws it prefixed with `what`, for
// example "reading H_NODES.Is_disused: <text>".
void check(int status, const std::string& what)
{
    if (status == 0)
        return;
    char text[ZUNTO_ERROR_BUF] = {};
    Zunerr(0, text);
    throw std::runtime_error(what + ": " + text);
}

// An index table selecting rows first..last and, for a second dimension, the index `column`.
std::vector<int> index_table(int first, int last, int column = 0)
{
    // The table holds three ints per dimension: first, last and 1. Every unused dimension stays
    // all zero. For example, index_table(3, 7, 2) gives {3, 7, 1, 2, 2, 1, 0, ...}.
    std::vector<int> table(ZUNTO_MAX_RANGES * 3, 0);
    table[0] = first;
    table[1] = last;
    table[2] = 1;
    // A column of 0 means a one-dimensional read or write, so the second triple stays zero.
    if (column > 0) {
        table[3] = column;
        table[4] = column;
        table[5] = 1;
    }
    return table;
}

} // namespace

container::container(const std::string& path, char mode) : path(path)
{
    // A failure throws from the constructor, so no object exists and the destructor never runs for
    // it.
    check(Crezun(&handle, path.c_str(), path.c_str(), 'A', mode), "opening " + path);
}

container container::create(const std::string& path)
{
    // The private default constructor leaves the handle at 0 until zun_create sets it. The object
    // is returned through the move constructor, because copying is deleted.
    container made;
    made.path = path;
    check(zun_create(&made.handle, path.c_str()), "creating " + path);
    return made;
}

// The moved-from object is left with handle 0, so only one object closes the file. The destructor
// and close() both treat 0 as "no file".
container::container(container&& other) noexcept : handle(std::exchange(other.handle, 0)), path(std::move(other.path))
{
}

// The destructor ignores the status of Clszun, because it cannot report one. Call close() to have
// a failing commit thrown.
container::~container()
{
    if (handle != 0)
        Clszun(&handle);
}

void container::flush()
{
    check(Flsdat(&handle), "flushing " + path);
}

void container::close()
{
    if (handle == 0)
        return;
    // The handle is cleared before check may throw, so the destructor never closes the same file a
    // second time. A repeated close() returns at once.
    const int status = Clszun(&handle);
    handle = 0;
    check(status, "closing " + path);
}

bool container::has_group(const std::string& group) const
{
    char cell[ZUNTO_NAME_BUF] = {};
    int ndim = ZUNTO_MAX_RANGES;
    int dims[ZUNTO_MAX_RANGES] = {};
    int order[ZUNTO_MAX_RANGES] = {};
    // The method is const but the library takes a non-const handle pointer, so a local copy is
    // passed. The same holds in every const method below.
    int h = handle;
    // Any non-zero status counts as "no such group" rather than an error, so this never throws.
    // The cell name, dimensions and order that come back are discarded.
    return Inqgrp(&h, group.c_str(), cell, &ndim, dims, order) == 0;
}

int container::cells(const std::string& group) const
{
    int h = handle;
    int count = 0;
    check(Inqmxi(&h, group.c_str(), &count), "inquiring " + group);
    return count;
}

int container::attribute(const std::string& group, const std::string& name) const
{
    int h = handle;
    int value = 0;
    check(Getiat(&h, group.c_str(), name.c_str(), &value), "reading " + group + "." + name);
    return value;
}

void container::set_attribute(const std::string& group, const std::string& name, int value)
{
    check(Putiat(&handle, group.c_str(), name.c_str(), &value), "writing " + group + "." + name);
}

container::shape container::shape_of(const std::string& element) const
{
    char type[ZUNTO_TEXT_BUF] = {}, quantity[ZUNTO_TEXT_BUF] = {}, unit[ZUNTO_TEXT_BUF] = {};
    char description[ZUNTO_DESC_BUF] = {};
    int nbytes = 0;
    int ndim = ZUNTO_MAX_RANGES;
    int dims[ZUNTO_MAX_RANGES] = {};
    int h = handle;
    check(Inqelm(&h, element.c_str(), type, &nbytes, quantity, unit, description, &ndim, dims),
          "inquiring " + element);
    // The width is the byte size of one value. The count per cell is the product of the dimensions
    // that the call leaves in `dims`, up to the `ndim` it leaves behind. An element with
    // dimensions {3} therefore gives 3 values per cell.
    shape result{nbytes, 1};
    for (int d = 0; d < ndim; ++d)
        result.per_cell *= static_cast<std::size_t>(dims[d]);
    return result;
}

void container::read(const std::string& group, const std::string& element, int first, int last, int column,
                     void* buffer, std::size_t bytes) const
{
    // The buffer's byte count is handed to the library as an int.
    int size = static_cast<int>(bytes);
    int h = handle;
    const std::vector<int> table = index_table(first, last, column);
    check(Getelt(&h, group.c_str(), element.c_str(), table.data(), user_order, &size, buffer),
          "reading " + group + "." + element);
}

std::vector<std::string> container::texts(const std::string& group, const std::string& element, int first,
                                          int last) const
{
    const shape s = shape_of(element);
    // Rows first..last times the values per cell. When last < first the count is 0, the read is
    // skipped and an empty vector comes back.
    const std::size_t count = static_cast<std::size_t>(std::max(last - first + 1, 0)) * s.per_cell;
    std::vector<char> buffer(count * static_cast<std::size_t>(s.width));
    if (count > 0)
        read(group, element, first, last, 0, buffer.data(), buffer.size());
    std::vector<std::string> result;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text(buffer.data() + i * static_cast<std::size_t>(s.width), static_cast<std::size_t>(s.width));
        // The two-character string holds both a blank and a NUL. A plain " \0" literal would end
        // at the NUL and trim only blanks. With width 8, "PIPE" followed by four blanks becomes
        // "PIPE", and an all-blank slot gives npos and becomes "".
        const std::size_t end = text.find_last_not_of(std::string(" \0", 2));
        text.erase(end == std::string::npos ? 0 : end + 1);
        result.push_back(std::move(text));
    }
    return result;
}

template <typename Number>
std::vector<Number> container::numbers(const std::string& group, const std::string& element, int first, int last,
                                       int column, std::size_t per_cell) const
{
    // The byte size passed on is the count times sizeof(Number). An empty range makes no library
    // call.
    std::vector<Number> values(static_cast<std::size_t>(std::max(last - first + 1, 0)) * per_cell);
    if (!values.empty())
        read(group, element, first, last, column, values.data(), values.size() * sizeof(Number));
    return values;
}

std::vector<int> container::ints(const std::string& group, const std::string& element, int first, int last) const
{
    // ints and floats read every value of each cell. column() reads one value per row, because it
    // selects a single index of the second dimension.
    return numbers<int>(group, element, first, last, 0, shape_of(element).per_cell);
}

std::vector<float> container::floats(const std::string& group, const std::string& element, int first,
                                     int last) const
{
    return numbers<float>(group, element, first, last, 0, shape_of(element).per_cell);
}

std::vector<float> container::column(const std::string& group, const std::string& element, int first, int last,
                                     int column) const
{
    return numbers<float>(group, element, first, last, column, 1);
}

void container::write(const std::string& group, const std::string& element, int first, int last, int column,
                      const void* buffer)
{
    // No byte count goes with a write, so `buffer` must already cover every value of rows
    // first..last.
    const std::vector<int> table = index_table(first, last, column);
    check(Putelt(&handle, group.c_str(), element.c_str(), table.data(), user_order, buffer),
          "writing " + group + "." + element);
}

void container::write_texts(const std::string& group, const std::string& element, int first, int last,
                            const std::vector<std::string>& values)
{
    // Each text fills a slot of the element's width, padded with blanks and cut off if it is
    // longer. With width 8, "Pipe1" is stored as "Pipe1" followed by three blanks.
    const int width = shape_of(element).width;
    std::vector<char> buffer(values.size() * static_cast<std::size_t>(width), ' ');
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& text = values[i];
        std::memcpy(buffer.data() + i * static_cast<std::size_t>(width), text.data(),
                    std::min(text.size(), static_cast<std::size_t>(width)));
    }
    write(group, element, first, last, 0, buffer.data());
}

void container::write_ints(const std::string& group, const std::string& element, int first, int last,
                           const std::vector<int>& values)
{
    write(group, element, first, last, 0, values.data());
}

void container::write_floats(const std::string& group, const std::string& element, int first, int last,
                             const std::vector<float>& values)
{
    write(group, element, first, last, 0, values.data());
}

void container::write_column(const std::string& group, const std::string& element, int first, int last,
                             int column, const std::vector<float>& values)
{
    write(group, element, first, last, column, values.data());
}

void container::define_element(const std::string& name, const std::string& type, int width)
{
    // Every element is defined with the one dimension {1}, so shape_of reports one value per cell
    // for it.
    const int one[] = {1};
    check(zun_define_element(&handle, name.c_str(), type.c_str(), width, nullptr, nullptr, nullptr, 1, one),
          "defining " + name);
}

void container::define_cell(const std::string& name, const std::vector<std::string>& elements)
{
    // Each name gets a slot of ZUNTO_NAME_BUF bytes, zero-filled first. A name is cut at
    // ZUNTO_NAME_MAX characters, and the rest of its slot stays NUL.
    std::vector<char> slots(elements.size() * ZUNTO_NAME_BUF, '\0');
    for (std::size_t i = 0; i < elements.size(); ++i)
        elements[i].copy(slots.data() + i * ZUNTO_NAME_BUF, ZUNTO_NAME_MAX);
    check(zun_define_cell(&handle, name.c_str(), static_cast<int>(elements.size()), slots.data()),
          "defining " + name);
}

void container::define_group(const std::string& name, const std::string& cell, const std::vector<int>& dims)
{
    check(zun_define_group(&handle, name.c_str(), cell.c_str(), static_cast<int>(dims.size()), dims.data()),
          "defining " + name);
}

void container::make_regenerable()
{
    check(zun_set_durability(&handle, ZUNTO_PROCESS_SAFE), "setting the durability of " + path);
}

} // namespace standin
