// Measures the container layer against plain stdio on the shape of a transient output file.
#include "container/zunto_file.h"
#include "zunto.h"
#include "bench_timing.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000;    // output rows of a mid-sized network
constexpr int kSteps = 10000;  // output times of a long transient run
constexpr int kRepeats = 5;    // the median of these many runs is reported

void check(int status) {
  if (status != 0) throw std::runtime_error(zunto_file::get_last_error());
}

// An empty output-like container: group "OUTP" of kRows rows by a growing number of output times.
void make_output(const std::string &path) {
  fs::remove(path);
  int h = 0;
  check(zun_create(&h, path.c_str()));
  // Output files can be made again by running the simulation, so they are written like the simulators do.
  check(zun_set_durability(&h, ZUNTO_PROCESS_SAFE));
  int one[] = {1};
  check(zun_define_element(&h, "Value", "REAL", 4, nullptr, nullptr, nullptr, 1, one));
  char cell[ZUNTO_NAME_BUF] = "Value";
  check(zun_define_cell(&h, "OUTP_CELL", 1, cell));
  int dims[] = {kRows, 0};
  check(zun_define_group(&h, "OUTP", "OUTP_CELL", 2, dims));
  check(Clszun(&h));
}

}  // namespace

int main() {
  fs::path dir = fs::temp_directory_path() / fmt::format("flumo_bench_{}", getpid());
  fs::create_directories(dir);
  std::string container = (dir / "run.hxo").string(), plain = (dir / "run.raw").string();
  std::vector<float> step(kRows);
  std::vector<std::vector<float>> step_rows(1, std::vector<float>(kRows));

  std::vector<double> write_ratio, read_ratio;
  std::vector<float> flat(size_t(kRows) * kSteps);
  std::vector<std::vector<float>> series(kRows, std::vector<float>(kSteps));
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    make_output(container);
    double ours = seconds([&] {
      zunto_file file(container, false);
      file.open();
      for (int t = 1; t <= kSteps; ++t) {
        std::fill(step_rows[0].begin(), step_rows[0].end(), float(t));
        file.write_float_elements("OUTP", "Value", zunto_uindex{1, kRows, 1}, zunto_uindex{t, t, 1}, step_rows);
      }
      file.close();
    });
    double theirs = seconds([&] {
      FILE *f = std::fopen(plain.c_str(), "wb");
      for (int t = 1; t <= kSteps; ++t) {
        std::fill(step.begin(), step.end(), float(t));
        std::fwrite(step.data(), sizeof(float), step.size(), f);
      }
      std::fclose(f);
    });
    write_ratio.push_back(ours / theirs);

    // Warm both files, then time one whole read of each.
    for (int warm = 0; warm < 2; ++warm) {
      ours = seconds([&] {
        zunto_file file(container, true);
        file.open();
        file.get_float_element("OUTP", "Value", zunto_uindex{1, kRows, 1}, zunto_uindex{1, kSteps, 1}, series,
                               false);
        file.close();
      });
      theirs = seconds([&] {
        FILE *f = std::fopen(plain.c_str(), "rb");
        if (std::fread(flat.data(), sizeof(float), flat.size(), f) != flat.size()) throw std::runtime_error("short read");
        std::fclose(f);
      });
    }
    if (series[kRows - 1][kSteps - 1] != float(kSteps)) throw std::runtime_error("wrong value read back");
    read_ratio.push_back(ours / theirs);
  }
  fs::remove_all(dir);
  fmt::print("container_read_vs_fread {:.2f} goal<=2\n", median(read_ratio));
  fmt::print("container_write_vs_fwrite {:.2f} goal<=2\n", median(write_ratio));
  return 0;
}
