// Measures the container layer against plain stdio on the shape of a transient output file: written one
// output time after another, read back whole as one series per row.
#include "container/zunto_file.h"
#include "zunto.h"
#include "bench_timing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000;        // output rows of a mid-sized network
constexpr int kLargeRows = 10000;  // output rows of a large network
constexpr int kSteps = 10000;      // output times of a long transient run
constexpr int kRepeats = 5;        // the median of these many runs is reported
constexpr int kLargeRepeats = 3;   // the same for the large output, whose runs take seconds
// The plain writer's stdio buffer: a careful program hands the system large writes.
constexpr std::size_t kPlainBuffer = std::size_t(1) << 20;
// The plain reader takes the file in slices of about this many bytes, each turned into the series while it
// is in the cache; a slice is a multiple of four output times, so that four of a row's values fill one
// aligned 16-byte store.
constexpr std::size_t kSlice = 512 * 1024;

void check(int status) {
  if (status != 0) throw std::runtime_error(zunto_file::get_last_error());
}

// An empty output-like container: group "OUTP" of rows by a growing number of output times.
void make_output(const std::string &path, int rows) {
  fs::remove(path);
  int h = 0;
  check(zun_create(&h, path.c_str()));
  // Output files can be made again by running the simulation, so they are written like the simulators do.
  check(zun_set_durability(&h, ZUNTO_PROCESS_SAFE));
  int one[] = {1};
  check(zun_define_element(&h, "Value", "REAL", 4, nullptr, nullptr, nullptr, 1, one));
  char cell[ZUNTO_NAME_BUF] = "Value";
  check(zun_define_cell(&h, "OUTP_CELL", 1, cell));
  int dims[] = {rows, 0};
  check(zun_define_group(&h, "OUTP", "OUTP_CELL", 2, dims));
  check(Clszun(&h));
}

// The value of a row at an output time, distinct enough to catch a row or a time out of place.
float value_at(std::size_t row, std::size_t step) { return float(step) + float(row) / 65536.0f; }

void fill_step(std::vector<float> &values, std::size_t step) {
  for (std::size_t r = 0; r < values.size(); ++r) values[r] = value_at(r, step);
}

void check_series(const std::vector<std::vector<float>> &series, const char *side) {
  const std::size_t rows = series.size(), steps = series.front().size();
  for (std::size_t r : {std::size_t(0), rows / 2, rows - 1})
    for (std::size_t s : {std::size_t(1), steps / 2, steps})
      if (series[r][s - 1] != value_at(r, s))
        throw std::runtime_error(fmt::format("{} read back a wrong value at row {}, time {}", side, r + 1, s));
}

// Spreads a slice of output times, each holding every row's value, into each row's series from time t0
// on: four rows by four times at a time through vector registers where the processor has them, written
// past the cache (the series are read later, not now), as a careful reader of a large file would.
void spread(const float *slice, std::size_t times, std::size_t t0, std::vector<std::vector<float>> &series) {
  const std::size_t rows = series.size();
  std::size_t r = 0;
#if defined(__SSE__)
  const bool aligned = t0 % 4 == 0 && std::all_of(series.begin(), series.end(), [](const std::vector<float> &row) {
                         return reinterpret_cast<std::uintptr_t>(row.data()) % 16 == 0;
                       });
  for (; aligned && r + 4 <= rows; r += 4) {
    float *to[4] = {series[r].data() + t0, series[r + 1].data() + t0, series[r + 2].data() + t0,
                    series[r + 3].data() + t0};
    std::size_t t = 0;
    for (; t + 4 <= times; t += 4) {
      const float *from = slice + t * rows + r;
      __m128 a = _mm_loadu_ps(from), b = _mm_loadu_ps(from + rows), c = _mm_loadu_ps(from + 2 * rows),
             d = _mm_loadu_ps(from + 3 * rows);
      _MM_TRANSPOSE4_PS(a, b, c, d);
      _mm_stream_ps(to[0] + t, a);
      _mm_stream_ps(to[1] + t, b);
      _mm_stream_ps(to[2] + t, c);
      _mm_stream_ps(to[3] + t, d);
    }
    for (; t < times; ++t)
      for (std::size_t k = 0; k < 4; ++k) to[k][t] = slice[t * rows + r + k];
  }
  _mm_sfence();
#endif
  for (; r < rows; ++r)
    for (std::size_t t = 0; t < times; ++t) series[r][t0 + t] = slice[t * rows + r];
}

// Seconds of each side's runs.
struct times {
  std::vector<double> ours_write, theirs_write, ours_read, theirs_read;
};

// One round of both figures at one size. The container side opens the empty container made beforehand,
// writes each output time with one call and closes (the flush); the plain side makes a fresh file with
// fopen, gives it a large stdio buffer, writes each output time with one fwrite and closes. Then each side
// reads its whole file back into series per row, both files read once before to warm the page cache: the
// container call that the model uses, against fread of a plain file written in one piece, slice by slice,
// spread into series of the same shape.
void one_round(int rows, const fs::path &dir, times &out) {
  const std::string container = (dir / "run.hxo").string(), written = (dir / "run.raw").string(),
                    plain = (dir / "whole.raw").string();
  const std::size_t row_count = std::size_t(rows), count = row_count * kSteps;
  std::vector<std::vector<float>> step_rows(1, std::vector<float>(row_count));
  std::vector<float> step(row_count);
  static std::vector<char> buffer(kPlainBuffer);

  make_output(container, rows);
  fs::remove(written);
  out.ours_write.push_back(seconds([&] {
    zunto_file file(container, false);
    file.open();
    for (int t = 1; t <= kSteps; ++t) {
      fill_step(step_rows[0], std::size_t(t));
      file.write_float_elements("OUTP", "Value", zunto_uindex{1, rows, 1}, zunto_uindex{t, t, 1}, step_rows);
    }
    file.close();
  }));
  out.theirs_write.push_back(seconds([&] {
    FILE *f = std::fopen(written.c_str(), "wb");
    if (!f || std::setvbuf(f, buffer.data(), _IOFBF, buffer.size()) != 0) throw std::runtime_error("cannot write " + written);
    for (std::size_t t = 1; t <= std::size_t(kSteps); ++t) {
      fill_step(step, t);
      if (std::fwrite(step.data(), sizeof(float), step.size(), f) != step.size()) throw std::runtime_error("short write");
    }
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + written);
  }));
  fs::remove(written);

  {
    std::vector<float> whole(count);
    for (std::size_t t = 0; t < std::size_t(kSteps); ++t)
      for (std::size_t r = 0; r < row_count; ++r) whole[t * row_count + r] = value_at(r, t + 1);
    FILE *f = std::fopen(plain.c_str(), "wb");
    const bool whole_written = f && std::fwrite(whole.data(), sizeof(float), count, f) == count;
    if (!f || std::fclose(f) != 0 || !whole_written) throw std::runtime_error("cannot write " + plain);
  }
  std::vector<std::vector<float>> ours(row_count, std::vector<float>(kSteps)), theirs = ours;
  const std::size_t slice_steps = std::max<std::size_t>(4, kSlice / (row_count * sizeof(float)) / 4 * 4);
  std::vector<float> slice(slice_steps * row_count);
  double ours_read = 0, theirs_read = 0;
  for (int warm = 0; warm < 2; ++warm) {
    ours_read = seconds([&] {
      zunto_file file(container, true);
      file.open();
      file.get_float_element("OUTP", "Value", zunto_uindex{1, rows, 1}, zunto_uindex{1, kSteps, 1}, ours, false);
      file.close();
    });
    theirs_read = seconds([&] {
      FILE *f = std::fopen(plain.c_str(), "rb");
      if (!f) throw std::runtime_error("cannot read " + plain);
      for (std::size_t t0 = 0; t0 < std::size_t(kSteps); t0 += slice_steps) {
        const std::size_t width = std::min(slice_steps, std::size_t(kSteps) - t0);
        if (std::fread(slice.data(), sizeof(float), width * row_count, f) != width * row_count)
          throw std::runtime_error("short read");
        spread(slice.data(), width, t0, theirs);
      }
      std::fclose(f);
    });
  }
  check_series(ours, "the container");
  check_series(theirs, "the plain reader");
  out.ours_read.push_back(ours_read);
  out.theirs_read.push_back(theirs_read);
  fs::remove(container);
  fs::remove(plain);
}

// Prints the figures of one size, or says why they are skipped: a round holds the container, the file
// written and the file read on the disk at once.
void figures(int rows, int repeats, const fs::path &dir, const char *suffix) {
  const std::uintmax_t needed = 3 * std::uintmax_t(rows) * kSteps * sizeof(float) + (std::uintmax_t(64) << 20);
  const std::uintmax_t available = fs::space(dir).available;
  if (available < needed) {
    for (const char *side : {"read", "write"})
      fmt::print("container_{}{}_vs_f{} skipped: {} MB free in {}, {} MB needed\n", side, suffix, side,
                 available >> 20, dir.string(), needed >> 20);
    return;
  }
  times t;
  std::vector<double> read, write;
  for (int repeat = 0; repeat < repeats; ++repeat) {
    one_round(rows, dir, t);
    read.push_back(t.ours_read.back() / t.theirs_read.back());
    write.push_back(t.ours_write.back() / t.theirs_write.back());
  }
  fmt::print(stderr, "container {} x {}: write {:.4f} s (fwrite {:.4f} s), read {:.4f} s (fread {:.4f} s)\n", rows,
             kSteps, median(t.ours_write), median(t.theirs_write), median(t.ours_read), median(t.theirs_read));
  fmt::print("container_read{}_vs_fread {:.2f} goal<=2\n", suffix, median(read));
  fmt::print("container_write{}_vs_fwrite {:.2f} goal<=2\n", suffix, median(write));
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / fmt::format("flumo_bench_{}", getpid());
  fs::create_directories(dir);
  int status = 0;
  try {
    figures(kRows, kRepeats, dir, "");
    figures(kLargeRows, kLargeRepeats, dir, "_large");
  } catch (const std::exception &error) {
    std::fprintf(stderr, "bench_container: %s\n", error.what());
    status = 1;
  }
  fs::remove_all(dir);
  return status;
}
