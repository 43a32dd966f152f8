// Measures opening and saving a case on the grid network of bench_grid.h: against reading every element of
// the same case file and rewriting, every value changed, the elements that the save changes, through the
// container library; against the EPANET toolkit on the same grid (its library of the owa-epanet package,
// loaded at run time, path in FLUMO_EPANET_LIB, so that neither side pays an interpreter's overhead);
// against itself on grids of other sizes; and the heap that an open model holds per item. Only the model's
// public interface and the container library's calls are used. Beside the times, the log gives the bytes
// that each save and rewrite sent to the disk, so that a reader sees that both sides write the same volume.
//
// With --peak-rss-open ROWSxCOLUMNS it only reports the peak resident memory of this process opening that
// grid (getrusage), built beforehand by a child process.
#include "model/flumo_model.h"

#include "zunto.h"

#include "bench_grid.h"
#include "bench_timing.h"
#include "epanet_toolkit.h"

#include <fmt/format.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRepeats = 5; // the median of these many runs is reported
// EPANET's side takes a few hundredths of a second, where a moment of load on the machine weighs most:
// it runs this many times in each of those runs.
constexpr int kEpanetRuns = 3;

struct grid_files {
    int rows;
    int columns;
    std::string case_path; // the case as built; the timed work acts on copies
    std::string inp_path;  // the same grid for EPANET; empty where no figure compares with it
};

grid_files make_grid(int rows, int columns, const fs::path& dir, bool with_inp)
{
    grid_files grid{rows, columns, (dir / fmt::format("grid_{}x{}.hxi", rows, columns)).string(), ""};
    bench_grid::build_case(rows, columns, dir, grid.case_path);
    // Saved once, as a case an engineer opens was saved by this library before: it then holds the element
    // counts that an opening derives, which a case built from its source lacks, so that the first save after
    // an opening would write every pipe.
    flumo_model(grid.case_path, FLUMO_INSTALLATION_DIR).save_model_input();
    if (with_inp) {
        grid.inp_path = (dir / fmt::format("grid_{}x{}.inp", rows, columns)).string();
        bench_grid::write_inp(rows, columns, grid.inp_path);
    }
    return grid;
}

// Waits until the file at path is on disk.
void flush_to_disk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + path + " to disk");
}

// A copy as a case sits on disk: written out before any timing starts. A copy still in the page cache would
// make the first durable flush of a timed save (or rewrite) write the whole file back, the copy's cost and
// not the save's, growing with the file whatever the save changed.
void copy_to_disk(const std::string& from, const std::string& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    flush_to_disk(to);
}

// The bytes this process has sent to the disk so far, every thread's, counted as pages are first dirtied
// (write_bytes of /proc/self/io): a page written twice before it reaches the disk counts once.
double bytes_written()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0.0;
    while (io >> key >> value)
        if (key == "write_bytes:")
            return value;
    throw std::runtime_error("/proc/self/io gives no write_bytes");
}

// The seconds that work takes, and the bytes it sent to the disk added to bytes.
double seconds_writing(const std::function<void()>& work, std::vector<double>& bytes)
{
    const double before = bytes_written();
    const double took = seconds(work);
    bytes.push_back(bytes_written() - before);
    return took;
}

// Where work_copy puts the copy of the grid's case, which holds what the last work on it left.
std::string work_path(const grid_files& grid, const fs::path& dir)
{
    return (dir / fmt::format("work_{}x{}.hxi", grid.rows, grid.columns)).string();
}

// A fresh copy of the grid's case, for work that changes it.
std::string work_copy(const grid_files& grid, const fs::path& dir)
{
    const std::string work = work_path(grid, dir);
    copy_to_disk(grid.case_path, work);
    return work;
}

// ---------------------------------------------------------------------------------------------------------
// The file itself: every element of every group through the container library's own calls, as bytes. The
// wrapper would make one std::string of every text value, which is a cost of the reader, not of the file.

void check(int status)
{
    if (status != 0) {
        char text[ZUNTO_ERROR_BUF] = {};
        Zunerr(0, text);
        throw std::runtime_error(text);
    }
}

// A container file, open from construction until close() or destruction.
class container {
public:
    container(const std::string& path, char mode) { check(Crezun(&handle_, path.c_str(), path.c_str(), ' ', mode)); }
    ~container()
    {
        if (open_)
            Clszun(&handle_);
    }
    container(const container&) = delete;
    container& operator=(const container&) = delete;
    int* handle() { return &handle_; }
    void close()
    {
        open_ = false;
        check(Clszun(&handle_));
    }

private:
    int handle_ = 0;
    bool open_ = true;
};

// The bytes of one element over every cell of its group, and the index table that selects those cells.
struct element_bytes {
    std::string group;
    std::string element;
    std::array<int, 3 * ZUNTO_MAX_RANGES> table{};
    bool text = false;
    int value_bytes = 0; // of one value: 4 for a number, a text's width
    std::vector<char> bytes;
};

constexpr std::array<int, ZUNTO_MAX_RANGES> kOrder = {1, 2, 3, 4, 5};

// An element of a group, by their names.
using element_key = std::pair<std::string, std::string>;

// The element names of a cell.
std::vector<std::string> element_names(int* handle, const char* cell)
{
    std::vector<char> slots;
    for (int count = 100;;) {
        const int room = count;
        slots.assign(static_cast<std::size_t>(room) * ZUNTO_NAME_BUF, '\0');
        check(Inqcel3(handle, cell, &count, slots.data()));
        if (count <= room) {
            std::vector<std::string> names;
            for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
                names.emplace_back(&slots[i * ZUNTO_NAME_BUF]);
            return names;
        }
    }
}

// Reads every element of every group, or only those that only names, each over every written cell of its
// group in one read.
std::vector<element_bytes> read_every_element(int* handle, const std::set<element_key>* only = nullptr)
{
    std::vector<element_bytes> all;
    char group[ZUNTO_NAME_BUF] = {};
    char cell[ZUNTO_NAME_BUF] = {};
    // The library reports the end of the group list as a failed inquiry.
    for (int status = Inqfst(handle, group, cell); status == 0; status = Inqnxt(handle, group, cell)) {
        int dimensions = ZUNTO_MAX_RANGES;
        std::array<int, ZUNTO_MAX_RANGES> sizes{};
        std::array<int, ZUNTO_MAX_RANGES> order{};
        char group_cell[ZUNTO_NAME_BUF] = {};
        check(Inqgrp(handle, group, group_cell, &dimensions, sizes.data(), order.data()));
        check(Inqmxi(handle, group, &sizes[static_cast<std::size_t>(dimensions - 1)]));
        element_bytes selection{group, "", {}, false, 0, {}};
        std::size_t cells = 1;
        for (std::size_t d = 0; d < static_cast<std::size_t>(dimensions); ++d) {
            selection.table[3 * d] = 1;
            selection.table[3 * d + 1] = sizes[d];
            selection.table[3 * d + 2] = 1;
            cells *= static_cast<std::size_t>(sizes[d]);
        }
        if (cells == 0)
            continue;
        for (const std::string& element : element_names(handle, cell)) {
            if (only != nullptr && only->count({group, element}) == 0)
                continue;
            char type[ZUNTO_TEXT_BUF] = {};
            char quantity[ZUNTO_TEXT_BUF] = {};
            char unit[ZUNTO_TEXT_BUF] = {};
            char description[ZUNTO_DESC_BUF] = {};
            int value_bytes = 0;
            int own_dimensions = ZUNTO_MAX_RANGES;
            std::array<int, ZUNTO_MAX_RANGES> own_sizes{};
            check(Inqelm(handle, element.c_str(), type, &value_bytes, quantity, unit, description, &own_dimensions,
                         own_sizes.data()));
            std::size_t bytes = cells * static_cast<std::size_t>(value_bytes);
            for (std::size_t d = 0; d < static_cast<std::size_t>(own_dimensions); ++d)
                bytes *= static_cast<std::size_t>(own_sizes[d]);
            element_bytes values = selection;
            values.element = element;
            values.text = std::string(type) == "CHARACTER";
            values.value_bytes = value_bytes;
            values.bytes.resize(bytes);
            int size = static_cast<int>(bytes);
            check(values.text ? Getels(handle, group, element.c_str(), values.table.data(), kOrder.data(), &size,
                                       values.bytes.data())
                              : Getelt(handle, group, element.c_str(), values.table.data(), kOrder.data(), &size,
                                       values.bytes.data()));
            all.push_back(std::move(values));
        }
    }
    return all;
}

// Opens the case read-only, reads every element of every group and closes it.
void raw_read(const std::string& case_path)
{
    container file(case_path, 'r');
    (void)read_every_element(file.handle());
    file.close();
}

// Changes every value of the element: the lowest bit of its first byte, a number's lowest bit. Values
// written back as they were read would leave every page of the file as it stood, and the flush would write
// almost nothing.
void change_every_value(element_bytes& values)
{
    for (std::size_t at = 0; at < values.bytes.size(); at += static_cast<std::size_t>(values.value_bytes))
        values.bytes[at] = static_cast<char>(values.bytes[at] ^ 1);
}

// The elements that only names, read from the case, with every value changed: what raw_rewrite writes.
std::vector<element_bytes> changed_values(const std::string& case_path, const std::set<element_key>& only)
{
    container file(case_path, 'r');
    std::vector<element_bytes> all = read_every_element(file.handle(), &only);
    file.close();
    for (element_bytes& values : all)
        change_every_value(values);
    return all;
}

// Opens the case, writes each element of values over all its cells and flushes once: one commit, durable as
// a case file's are. A save has its values in memory, so the values are read and changed beforehand.
void raw_rewrite(const std::string& case_path, const std::vector<element_bytes>& values)
{
    container file(case_path, 'u');
    for (const element_bytes& element : values)
        check(Putelt(file.handle(), element.group.c_str(), element.element.c_str(), element.table.data(),
                     kOrder.data(), element.bytes.data()));
    check(Flsdat(file.handle()));
    file.close();
}

// Every element of every group of the file at path, by element.
std::map<element_key, element_bytes> file_contents(const std::string& path)
{
    container file(path, 'r');
    std::map<element_key, element_bytes> contents;
    for (element_bytes& values : read_every_element(file.handle())) {
        element_key key{values.group, values.element};
        contents.emplace(std::move(key), std::move(values));
    }
    file.close();
    return contents;
}

// The elements whose bytes differ between the two files, or that only one of them holds.
std::set<element_key> changed_elements(const std::string& before, const std::string& after)
{
    const std::map<element_key, element_bytes> old_contents = file_contents(before);
    const std::map<element_key, element_bytes> new_contents = file_contents(after);
    std::set<element_key> changed;
    for (const auto& [key, values] : new_contents) {
        const auto old = old_contents.find(key);
        if (old == old_contents.end() || old->second.bytes != values.bytes)
            changed.insert(key);
    }
    for (const auto& [key, values] : old_contents)
        if (new_contents.count(key) == 0)
            changed.insert(key);
    return changed;
}

// Whether the rewritten file holds every value of the elements that only names changed and every other
// value as the original holds it, as raw_rewrite means to leave it.
void check_rewritten(const std::string& original, const std::string& rewritten, const std::set<element_key>& only)
{
    std::map<element_key, element_bytes> expected = file_contents(original);
    const std::map<element_key, element_bytes> found = file_contents(rewritten);
    for (auto& [key, values] : expected) {
        if (only.count(key) != 0)
            change_every_value(values);
        const auto rewritten_values = found.find(key);
        if (rewritten_values == found.end() || rewritten_values->second.bytes != values.bytes)
            throw std::runtime_error(
                fmt::format("the rewrite left element {} of group {} otherwise than meant", key.second, key.first));
    }
    if (found.size() != expected.size())
        throw std::runtime_error("the rewritten case holds elements that the case it rewrote does not");
}

// ---------------------------------------------------------------------------------------------------------
// The model

std::size_t item_count(flumo_model& model)
{
    return model.get_all_components().size() + model.get_all_nodes().size() + model.get_all_signal_lines().size();
}

// Bytes the heap hands out now, small blocks and mapped ones.
double heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// One input value changed on every item, as a script edits them: each node's elevation, each pipe's wall
// roughness, the supplier's head, scaled by factor. The save that follows has every item to write.
void change_every_item(flumo_model& model, float factor)
{
    const auto scale = [factor](flumo_property& property) { property.set_scalar(property.get_scalar_float() * factor); };
    for (flumo_node* node : model.get_all_nodes())
        scale(node->get_property("Elevation"));
    for (flumo_component* component : model.get_all_components())
        scale(component->get_property(component->contains_property("Wall roughness") ? "Wall roughness" : "Head"));
}

// The inner diameter of the grid's middle pipe (the pipes are named by their keys, which follow the nodes').
void change_one_value(flumo_model& model, const grid_files& grid, float diameter)
{
    const int nodes = grid.rows * grid.columns;
    const int middle_pipe = nodes + (bench_grid::item_count(grid.rows, grid.columns) - nodes - 1) / 2;
    model.get_component(fmt::format("P P{}", middle_pipe)).get_property("Inner diameter").set_scalar(diameter);
}

std::unique_ptr<flumo_model> open_model(const std::string& case_path)
{
    return std::make_unique<flumo_model>(case_path, FLUMO_INSTALLATION_DIR);
}

// Opens a fresh copy of the grid, the open timed into times.
std::unique_ptr<flumo_model> timed_open(const grid_files& grid, const fs::path& dir, std::vector<double>& times)
{
    const std::string work = work_copy(grid, dir);
    std::unique_ptr<flumo_model> model;
    times.push_back(seconds([&] { model = open_model(work); }));
    return model;
}

// ---------------------------------------------------------------------------------------------------------
// EPANET

struct epanet_project {
    const epanet_toolkit& toolkit;
    epanet_toolkit::project handle = nullptr;

    explicit epanet_project(const epanet_toolkit& t) : toolkit(t)
    {
        epanet_toolkit::check(toolkit.create(&handle), "EN_createproject");
    }
    ~epanet_project()
    {
        toolkit.close(handle);
        toolkit.remove(handle);
    }
    epanet_project(const epanet_project&) = delete;
    epanet_project& operator=(const epanet_project&) = delete;

    double timed_open(const grid_files& grid, const std::string& report)
    {
        return seconds([&] {
            epanet_toolkit::check(toolkit.open(handle, grid.inp_path.c_str(), report.c_str(), ""), "EN_open");
        });
    }

    // The same edit as change_every_item: every node's elevation (a reservoir's head) and every link's
    // roughness, scaled by factor.
    void change_everything(double factor)
    {
        int nodes = 0;
        int links = 0;
        epanet_toolkit::check(toolkit.get_count(handle, epanet_toolkit::node_count, &nodes), "EN_getcount");
        epanet_toolkit::check(toolkit.get_count(handle, epanet_toolkit::link_count, &links), "EN_getcount");
        double value = 0.0;
        for (int i = 1; i <= nodes; ++i) {
            epanet_toolkit::check(toolkit.get_node_value(handle, i, epanet_toolkit::elevation, &value), "EN_getnodevalue");
            epanet_toolkit::check(toolkit.set_node_value(handle, i, epanet_toolkit::elevation, value * factor),
                                  "EN_setnodevalue");
        }
        for (int i = 1; i <= links; ++i) {
            epanet_toolkit::check(toolkit.get_link_value(handle, i, epanet_toolkit::roughness, &value), "EN_getlinkvalue");
            epanet_toolkit::check(toolkit.set_link_value(handle, i, epanet_toolkit::roughness, value * factor),
                                  "EN_setlinkvalue");
        }
    }

    // The toolkit writes its file through stdio and leaves it to the system to reach the disk; our save waits
    // until it has, so the file is flushed to disk within the time here too.
    double timed_save(const std::string& path, std::vector<double>& bytes)
    {
        return seconds_writing(
            [&] {
                epanet_toolkit::check(toolkit.save(handle, path.c_str()), "EN_saveinpfile");
                flush_to_disk(path);
            },
            bytes);
    }
};

// ---------------------------------------------------------------------------------------------------------

// The heap that the open model of the grid holds per item, measured before anything else opens a model.
double bytes_per_item(const grid_files& grid, const fs::path& dir)
{
    const std::string work = work_copy(grid, dir);
    const double before = heap_in_use();
    const std::unique_ptr<flumo_model> model = open_model(work);
    const double held = heap_in_use() - before;
    return held / static_cast<double>(item_count(*model));
}

// Rewrites the elements that only names in a fresh copy of the grid's case (raw_rewrite), timed, its bytes
// sent to the disk added to bytes; with check, makes sure the copy then holds what the rewrite meant.
double timed_rewrite(const grid_files& grid, const std::set<element_key>& only, const fs::path& dir, bool check,
                     std::vector<double>& bytes)
{
    const std::string rewritten = (dir / "rewritten.hxi").string();
    copy_to_disk(grid.case_path, rewritten);
    const std::vector<element_bytes> values = changed_values(rewritten, only);
    const double took = seconds_writing([&] { raw_rewrite(rewritten, values); }, bytes);
    if (check)
        check_rewritten(grid.case_path, rewritten, only);
    return took;
}

// A full save of the open model, every item changed first by factor, timed, its bytes added to bytes.
double timed_full_save(flumo_model& model, float factor, std::vector<double>& bytes)
{
    change_every_item(model, factor);
    return seconds_writing([&] { model.save_model_input(); }, bytes);
}

double megabytes(const std::vector<double>& bytes) { return median(bytes) / 1e6; }

int run_figures(const fs::path& dir)
{
    const epanet_toolkit toolkit = epanet_toolkit::from_environment();
    const grid_files tiny = make_grid(30, 40, dir, false);
    const grid_files grid = make_grid(100, 150, dir, true);
    const grid_files large = make_grid(200, 300, dir, true);
    const std::string report = (dir / "epanet.rpt").string();
    const std::string saved_inp = (dir / "saved.inp").string();

    const double per_item = bytes_per_item(grid, dir);

    std::vector<double> open, open_large, raw_reads, full_save, raw_rewrites, one_change_large, one_change_tiny;
    std::vector<double> full_save_large, raw_rewrites_large;
    std::vector<double> full_save_bytes, raw_rewrite_bytes, full_save_large_bytes, raw_rewrite_large_bytes;
    std::vector<double> epanet_open, epanet_open_large, epanet_save, epanet_save_bytes;
    std::set<element_key> saved_elements, saved_elements_large; // that the full save changes, on each grid
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        const float factor = 1.0f + 0.001f * static_cast<float>(repeat + 1); // a new value in every run
        raw_reads.push_back(seconds([&] { raw_read(grid.case_path); }));
        full_save.push_back(timed_full_save(*timed_open(grid, dir, open), factor, full_save_bytes));
        // The rewrite writes the elements that the save changed, whole: the first save tells which they are.
        if (repeat == 0)
            saved_elements = changed_elements(grid.case_path, work_path(grid, dir));
        raw_rewrites.push_back(timed_rewrite(grid, saved_elements, dir, repeat == 0, raw_rewrite_bytes));
        {
            std::unique_ptr<flumo_model> model = timed_open(large, dir, open_large);
            change_one_value(*model, large, 0.25f + 0.01f * static_cast<float>(repeat));
            one_change_large.push_back(seconds([&] { model->save_model_input(); }));
        }
        full_save_large.push_back(timed_full_save(*open_model(work_copy(large, dir)), factor, full_save_large_bytes));
        if (repeat == 0)
            saved_elements_large = changed_elements(large.case_path, work_path(large, dir));
        raw_rewrites_large.push_back(timed_rewrite(large, saved_elements_large, dir, false, raw_rewrite_large_bytes));
        {
            std::unique_ptr<flumo_model> model = open_model(work_copy(tiny, dir));
            change_one_value(*model, tiny, 0.25f + 0.01f * static_cast<float>(repeat));
            one_change_tiny.push_back(seconds([&] { model->save_model_input(); }));
        }
        for (int run = 0; run < kEpanetRuns; ++run) {
            {
                epanet_project project(toolkit);
                epanet_open.push_back(project.timed_open(grid, report));
                project.change_everything(factor);
                epanet_save.push_back(project.timed_save(saved_inp, epanet_save_bytes));
            }
            epanet_project project(toolkit);
            epanet_open_large.push_back(project.timed_open(large, report));
        }
    }
    const double ours_open = median(open), ours_open_large = median(open_large), ours_save = median(full_save);
    const double theirs_open = median(epanet_open), theirs_open_large = median(epanet_open_large);
    fmt::print(stderr,
               "case storage: open {:.3f} s (raw read {:.3f} s, EPANET {:.3f} s), open of the 200 x 300 grid {:.3f} s "
               "(EPANET {:.3f} s); full save {:.3f} s writing {:.1f} MB (raw rewrite {:.3f} s writing {:.1f} MB, "
               "EPANET {:.3f} s writing {:.1f} MB), full save of the 200 x 300 grid {:.3f} s writing {:.1f} MB "
               "(raw rewrite {:.3f} s writing {:.1f} MB); one-change save {:.4f} s on the 200 x 300 grid, {:.4f} s on "
               "the 30 x 40 grid\n",
               ours_open, median(raw_reads), theirs_open, ours_open_large, theirs_open_large, ours_save,
               megabytes(full_save_bytes), median(raw_rewrites), megabytes(raw_rewrite_bytes), median(epanet_save),
               megabytes(epanet_save_bytes), median(full_save_large), megabytes(full_save_large_bytes),
               median(raw_rewrites_large), megabytes(raw_rewrite_large_bytes), median(one_change_large),
               median(one_change_tiny));
    fmt::print("model_bytes_per_item {:.0f} goal<=1000\n", per_item);
    fmt::print("case_open_vs_raw_read {:.2f} goal<=3\n", ours_open / median(raw_reads));
    fmt::print("case_open_vs_epanet {:.2f} goal<=6\n", ours_open / theirs_open);
    fmt::print("case_open_scaling_vs_epanet {:.2f} goal<=1.1\n",
               (ours_open_large / ours_open) / (theirs_open_large / theirs_open));
    fmt::print("case_save_vs_raw_rewrite {:.2f} goal<=2\n", ours_save / median(raw_rewrites));
    fmt::print("case_save_vs_epanet {:.2f} goal<=10\n", ours_save / median(epanet_save));
    fmt::print("case_save_scaling {:.2f} goal<=4.4\n", median(full_save_large) / ours_save);
    fmt::print("case_save_one_change_scaling {:.2f} goal<=1.5\n", median(one_change_large) / median(one_change_tiny));
    return 0;
}

// The peak resident memory of opening the grid in this process, which has done nothing large before.
int report_peak_rss(const std::string& size, const fs::path& dir)
{
    int rows = 0;
    int columns = 0;
    char rest = 0;
    if (std::sscanf(size.c_str(), "%dx%d%c", &rows, &columns, &rest) != 2 || rows < 2 || columns < 2)
        throw std::runtime_error("--peak-rss-open takes the grid as ROWSxCOLUMNS, such as 200x300");
    const grid_files grid = make_grid(rows, columns, dir, false);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const long before = usage.ru_maxrss;
    const std::unique_ptr<flumo_model> model = open_model(grid.case_path);
    getrusage(RUSAGE_SELF, &usage);
    fmt::print("peak resident memory of opening the {} x {} grid ({} items): {:.0f} MB ({:.0f} MB before opening)\n",
               rows, columns, item_count(*model), static_cast<double>(usage.ru_maxrss) / 1024.0,
               static_cast<double>(before) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path dir = fs::temp_directory_path() / fmt::format("flumo_bench_storage_{}", getpid());
    fs::create_directories(dir);
    int status = 1;
    try {
        if (argc == 3 && std::string(argv[1]) == "--peak-rss-open")
            status = report_peak_rss(argv[2], dir);
        else if (argc == 1)
            status = run_figures(dir);
        else
            std::fprintf(stderr, "usage: bench_case_storage [--peak-rss-open ROWSxCOLUMNS]\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_case_storage: %s\n", error.what());
    }
    fs::remove_all(dir);
    return status;
}
