// Tests of the container library: value order, refusals, flush visibility, crash safety and sharing.
#include "zunto_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zunto_test;

TEST_F(ZuntoTest, ValuesComeBackInCellOrder) {
  int h = make_sample();
  // Four cells of a three-value element, written in one go.
  std::vector<int> triples = {11, 12, 13, 21, 22, 23, 31, 32, 33, 41, 42, 43};
  auto all = table({{1, 4, 1}});
  ok(Putelt(&h, "LIST", "Triple", all.data(), kOrder, triples.data()));
  // A 3 by 2 grid: first index fastest.
  std::vector<float> grid = {1, 2, 3, 4, 5, 6};
  auto whole = table({{1, 3, 1}, {1, 2, 1}});
  ok(Putelt(&h, "GRID", "Value", whole.data(), kOrder, grid.data()));
  ok(Clszun(&h));
  ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'r'));

  struct read_case {
    const char *what;
    std::array<int, 15> ranges;
    std::vector<int> expected;
  };
  const std::vector<read_case> cases = {
      {"one cell, all its values", table({{2, 2, 1}}), {21, 22, 23}},
      {"cells with a step", table({{1, 4, 3}}), {11, 12, 13, 41, 42, 43}},
      {"positions within cells", table({{2, 3, 1}, {2, 3, 1}}), {22, 23, 32, 33}},
      {"one position of every cell", table({{1, 4, 1}, {3, 3, 1}}), {13, 23, 33, 43}},
      {"positions with a step", table({{4, 4, 1}, {1, 3, 2}}), {41, 43}},
  };
  for (const auto &c : cases) {
    std::vector<int> got(c.expected.size(), -1);
    int size = int(got.size() * 4);
    ok(Getelt(&h, "LIST", "Triple", c.ranges.data(), kOrder, &size, got.data()));
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_EQ(size, int(got.size() * 4)) << c.what;
  }
  struct grid_case {
    const char *what;
    std::array<int, 15> ranges;
    std::vector<float> expected;
  };
  const std::vector<grid_case> grid_cases = {
      {"whole grid, first index fastest", whole, {1, 2, 3, 4, 5, 6}},
      {"one row over time", table({{2, 2, 1}, {1, 2, 1}}), {2, 5}},
      {"one time", table({{1, 3, 1}, {2, 2, 1}}), {4, 5, 6}},
      {"one range: the first time", table({{1, 3, 1}}), {1, 2, 3}},
  };
  for (const auto &c : grid_cases) {
    std::vector<float> got(c.expected.size(), -1);
    int size = int(got.size() * 4);
    ok(Getelt(&h, "GRID", "Value", c.ranges.data(), kOrder, &size, got.data()));
    EXPECT_EQ(got, c.expected) << c.what;
  }
  // Reads stop at the buffer size given.
  std::vector<int> two = {-1, -1, -1};
  int size = 8;
  ok(Getelt(&h, "LIST", "Triple", all.data(), kOrder, &size, two.data()));
  EXPECT_EQ(size, 8);
  EXPECT_EQ(two, (std::vector<int>{11, 12, -1}));
  // A range that counts 0 selects nothing.
  auto none = table({{1, 0, 1}});
  size = 12;
  ok(Getelt(&h, "LIST", "Triple", none.data(), kOrder, &size, two.data()));
  EXPECT_EQ(size, 0);
  ok(Clszun(&h));
}

TEST_F(ZuntoTest, GrowingGroupsExtendAndReportTheirHighestIndex) {
  int h = make_sample();
  int max = -1;
  ok(Inqmxi(&h, "LIST", &max));
  EXPECT_EQ(max, 0);
  for (int cell = 1; cell <= 3; ++cell) {
    auto one = table({{cell, cell, 1}});
    int v = cell * 10;
    ok(Putelt(&h, "LIST", "Count", one.data(), kOrder, &v));
  }
  auto tag = table({{5, 5, 1}});
  ok(Putelt(&h, "LIST", "Tag", tag.data(), kOrder, "abcd"));
  ok(Inqmxi(&h, "LIST", &max));
  EXPECT_EQ(max, 5);
  ok(Flsdat(&h));
  // Unwritten cells below the highest index read as zeros; beyond it, reads are refused.
  std::vector<int> counts(5, -1);
  auto five = table({{1, 5, 1}});
  int size = 20;
  ok(Getelt(&h, "LIST", "Count", five.data(), kOrder, &size, counts.data()));
  EXPECT_EQ(counts, (std::vector<int>{10, 20, 30, 0, 0}));
  auto six = table({{6, 6, 1}});
  size = 4;
  EXPECT_NE(Getelt(&h, "LIST", "Count", six.data(), kOrder, &size, counts.data()), 0);
  EXPECT_NE(last_error().find("beyond the highest written index 5"), std::string::npos) << last_error();
  ok(Clszun(&h));
}

TEST_F(ZuntoTest, InquiriesDescribeTheDefinitions) {
  int h = make_sample();
  int v = 7;
  ok(Putiat(&h, "LIST", "N_first", &v));
  v = 9;
  ok(Putiat(&h, "LIST", "N_second", &v));
  ok(Clszun(&h));
  ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'u'));
  char cell[ZUNTO_NAME_BUF];
  int ndim = 5, dims[5] = {}, order[5] = {};
  ok(Inqgrp(&h, "GRID", cell, &ndim, dims, order));
  EXPECT_STREQ(cell, "GRID_CELL");
  EXPECT_EQ(ndim, 2);
  EXPECT_EQ(dims[0], 3);
  EXPECT_EQ(dims[1], 0);
  char type[ZUNTO_TEXT_BUF], quantity[ZUNTO_TEXT_BUF], unit[ZUNTO_TEXT_BUF], desc[ZUNTO_DESC_BUF];
  int nbytes = 0;
  ndim = 5;
  ok(Inqelm(&h, "Triple", type, &nbytes, quantity, unit, desc, &ndim, dims));
  EXPECT_STREQ(type, "INTEGER");
  EXPECT_EQ(nbytes, 4);
  EXPECT_EQ(ndim, 1);
  EXPECT_EQ(dims[0], 3);
  char names[2 * ZUNTO_NAME_BUF];
  int count = 2;
  ok(Inqcel3(&h, "LIST_CELL", &count, names));
  EXPECT_EQ(count, 3);  // the cell holds three names; only the two slots given were filled
  EXPECT_STREQ(names + ZUNTO_NAME_BUF, "Triple");
  char group[ZUNTO_NAME_BUF];
  std::vector<std::string> groups;
  for (int rc = Inqfst(&h, group, cell); rc == 0; rc = Inqnxt(&h, group, cell)) groups.push_back(group);
  EXPECT_EQ(groups, (std::vector<std::string>{"LIST", "GRID", "FIXED"}));
  char attribute[ZUNTO_TEXT_BUF];
  ok(Inqfia(&h, "LIST", attribute, &v));
  EXPECT_STREQ(attribute, "N_first");
  EXPECT_EQ(v, 7);
  ok(Getiat(&h, "LIST", "N_second", &v));
  EXPECT_EQ(v, 9);
  ok(Clszun(&h));
}

TEST_F(ZuntoTest, FailuresNameTheCallAndWhatWasWrong) {
  int h = make_sample();
  ok(Clszun(&h));
  int ro = 0, rw = 0;
  ok(Crezun(&ro, path.c_str(), path.c_str(), ' ', 'r'));
  ok(Crezun(&rw, path.c_str(), path.c_str(), ' ', 'u'));
  int closed = rw + 1000;
  auto one = table({{1, 1, 1}});
  int value = 1, size = 4, ndim = 1, dims[1];
  char buf[64], cell[ZUNTO_NAME_BUF];
  const std::string long_name(17, 'x');
  struct failure {
    const char *what;
    std::function<int()> call;
    std::string message;
  };
  const std::vector<failure> cases = {
      {"unknown handle", [&] { return Getiat(&closed, "LIST", "A", &value); },
       "Getiat: handle " + std::to_string(closed) + " is not an open file (group \"LIST\")"},
      {"missing group", [&] { return Inqgrp(&rw, "NOPE", buf, &ndim, dims, dims); },
       "Inqgrp: group \"NOPE\" does not exist (group \"NOPE\")"},
      {"missing element", [&] { return Getelt(&rw, "LIST", "Nope", one.data(), kOrder, &size, &value); },
       "Getelt: element \"Nope\" does not exist (group \"LIST\", element \"Nope\")"},
      {"element outside the group's cell",
       [&] { return Getelt(&rw, "GRID", "Count", one.data(), kOrder, &size, &value); },
       "Getelt: element \"Count\" is not in cell \"GRID_CELL\" of group \"GRID\" (group \"GRID\", element \"Count\")"},
      {"missing attribute", [&] { return Getiat(&rw, "LIST", "N_none", &value); },
       "Getiat: group \"LIST\" has no attribute \"N_none\" (group \"LIST\")"},
      {"missing cell", [&] { return Inqcel3(&rw, "NOCELL", &value, buf); },
       "Inqcel3: cell \"NOCELL\" does not exist (cell \"NOCELL\")"},
      {"write on a read-only handle", [&] { return Putelt(&ro, "LIST", "Count", one.data(), kOrder, &value); },
       "Putelt: the file is open for reading only (group \"LIST\", element \"Count\")"},
      {"beyond a fixed dimension",
       [&] { return Putelt(&rw, "FIXED", "Count", table({{5, 5, 1}}).data(), kOrder, &value); },
       "Putelt: index 5 is beyond dimension 1 of size 4 (group \"FIXED\", element \"Count\")"},
      {"bad step", [&] { return Putelt(&rw, "LIST", "Count", table({{1, 3, 0}}).data(), kOrder, &value); },
       "Putelt: index range 1 {1, 3, 0} is not valid (group \"LIST\", element \"Count\")"},
      {"negative count", [&] { return Putelt(&rw, "LIST", "Count", table({{3, 1, 1}}).data(), kOrder, &value); },
       "Putelt: index range 1 {3, 1, 1} is not valid (group \"LIST\", element \"Count\")"},
      {"too many ranges",
       [&] { return Putelt(&rw, "LIST", "Count", table({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}).data(), kOrder, &value); },
       "Putelt: 3 index ranges for a group of 1 dimensions (group \"LIST\", element \"Count\")"},
      {"position beyond the element",
       [&] { return Putelt(&rw, "LIST", "Triple", table({{1, 1, 1}, {4, 4, 1}}).data(), kOrder, &value); },
       "Putelt: value position 4 is beyond the 3 values of a cell (group \"LIST\", element \"Triple\")"},
      {"long attribute name", [&] { return Putiat(&rw, "LIST", long_name.c_str(), &value); },
       "Putiat: attribute name \"" + long_name + "\" is longer than 16 characters (group \"LIST\")"},
      {"unknown durability", [&] { return zun_set_durability(&rw, 7); },
       "zun_set_durability: unknown durability 7 (ZUNTO_DURABLE or ZUNTO_PROCESS_SAFE) (handle " +
           std::to_string(rw) + ")"},
      {"group after the last",
       [&] {
         Inqfst(&rw, buf, cell);
         Inqnxt(&rw, buf, cell);
         Inqnxt(&rw, buf, cell);
         return Inqnxt(&rw, buf, cell);
       },
       "Inqnxt: there is no further group (handle " + std::to_string(rw) + ")"},
  };
  for (const auto &c : cases) {
    EXPECT_NE(c.call(), 0) << c.what;
    EXPECT_EQ(last_error(), c.message) << c.what;
  }
  ok(Clszun(&ro));
  ok(Clszun(&rw));
  EXPECT_NE(Flsdat(&rw), 0) << "a closed handle stays unusable";
  EXPECT_EQ(last_error(),
            "Flsdat: handle " + std::to_string(rw) + " is not an open file (handle " + std::to_string(rw) + ")");
}

TEST_F(ZuntoTest, OnlyContainersOpen) {
  std::string text = (dir / "plain.txt").string();
  FILE *f = fopen(text.c_str(), "w");
  fputs("not a container at all, just some text that is long enough to look like a header\n", f);
  fclose(f);
  int h = 0;
  EXPECT_NE(Crezun(&h, text.c_str(), text.c_str(), ' ', 'u'), 0);
  EXPECT_NE(last_error().find("is not a container file"), std::string::npos) << last_error();
  EXPECT_NE(Crezun(&h, dir.c_str(), dir.c_str(), ' ', 'r'), 0);
  EXPECT_NE(last_error().find("cannot open"), std::string::npos) << last_error();
  // A new container never replaces an existing file.
  EXPECT_NE(zun_create(&h, text.c_str()), 0);
  EXPECT_NE(last_error().find("a file already exists at"), std::string::npos) << last_error();
  std::string missing = (dir / "missing.dat").string();
  EXPECT_NE(Crezun(&h, missing.c_str(), missing.c_str(), ' ', 'u'), 0);
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(ZuntoTest, WritesBecomeVisibleAtFlushAndLeaveOneFile) {
  int writer = make_sample();
  ok(Flsdat(&writer));
  int reader = 0;
  ok(Crezun(&reader, path.c_str(), path.c_str(), ' ', 'r'));
  auto one = table({{1, 1, 1}});
  int v = 42;
  ok(Putelt(&writer, "LIST", "Count", one.data(), kOrder, &v));
  ok(Putiat(&writer, "LIST", "N_items", &v));
  int max = -1;
  ok(Inqmxi(&reader, "LIST", &max));
  EXPECT_EQ(max, 0) << "unflushed writes must not be visible";
  EXPECT_NE(Getiat(&reader, "LIST", "N_items", &v), 0);
  ok(Flsdat(&writer));
  ok(Inqmxi(&reader, "LIST", &max));
  EXPECT_EQ(max, 1);
  int got = 0, size = 4;
  ok(Getelt(&reader, "LIST", "Count", one.data(), kOrder, &size, &got));
  EXPECT_EQ(got, 42);
  ok(Clszun(&writer));
  ok(Clszun(&reader));  // the reader closes last and must still leave a single file
  std::vector<std::string> files;
  for (auto &entry : fs::directory_iterator(dir)) files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"test.dat"});
}

// A writer that gives up part-way drops its unflushed values, attributes and definitions, spilled ones
// included; the file and the handle's own reads show the last flushed state, and the handle writes on.
TEST_F(ZuntoTest, DiscardedChangesNeverReachTheFile) {
  int h = make_sample();
  auto one = table({{1, 1, 1}});
  auto two = table({{2, 2, 1}});
  int v = 7;
  ok(Putelt(&h, "LIST", "Count", one.data(), kOrder, &v));
  ok(Flsdat(&h));

  ok(zun_set_memory_limit(&h, 0));  // every write below is moved out of memory at once
  int changed = 8;
  ok(Putelt(&h, "LIST", "Count", one.data(), kOrder, &changed));
  ok(Putelt(&h, "LIST", "Count", two.data(), kOrder, &changed));
  ok(Putiat(&h, "LIST", "N_items", &changed));
  int dims[] = {0};
  char cell[ZUNTO_NAME_BUF] = "Count";
  ok(zun_define_cell(&h, "EXTRA_CELL", 1, cell));
  ok(zun_define_group(&h, "EXTRA", "EXTRA_CELL", 1, dims));
  ok(zun_discard(&h));

  int got = 0, size = 4, max = -1;
  ok(Getelt(&h, "LIST", "Count", one.data(), kOrder, &size, &got));
  EXPECT_EQ(got, 7);
  ok(Inqmxi(&h, "LIST", &max));
  EXPECT_EQ(max, 1);
  EXPECT_NE(Getiat(&h, "LIST", "N_items", &got), 0);
  char name[ZUNTO_NAME_BUF];
  int ndim = 5, gdims[5];
  EXPECT_NE(Inqgrp(&h, "EXTRA", name, &ndim, gdims, nullptr), 0);
  ok(Flsdat(&h));
  EXPECT_EQ(counts(1), std::vector<int>{7});

  // The handle goes on: what it dropped can be defined again, and new values reach the file.
  ok(zun_define_cell(&h, "EXTRA_CELL", 1, cell));
  ok(zun_define_group(&h, "EXTRA", "EXTRA_CELL", 1, dims));
  ok(Putelt(&h, "LIST", "Count", two.data(), kOrder, &changed));
  ok(Clszun(&h));
  EXPECT_EQ(counts(2), (std::vector<int>{7, 8}));
}

// Points TMPDIR, where a handle's temporary file goes, at another folder while it lives.
class temporary_folder {
 public:
  explicit temporary_folder(const fs::path &folder) {
    if (const char *before = std::getenv("TMPDIR")) before_ = before;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~temporary_folder() {
    if (before_)
      setenv("TMPDIR", before_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> before_;
};

// A writer over its memory limit moves the chunks it wrote least recently out of memory and takes them
// back when it writes them again: its own reads and its flush give every value, the file changes only at
// the flush, and the temporary file leaves nothing in its folder. Where no temporary file can be made the
// values stay in memory, and the flush writes them all the same.
TEST_F(ZuntoTest, AWriterOverItsMemoryLimitKeepsEveryValue) {
  constexpr int kSteps = 100000;  // 3 x 100000 floats: 19 chunks, against a limit of 4
  for (bool folder_exists : {true, false}) {
    SCOPED_TRACE(folder_exists ? "a temporary folder" : "no temporary folder");
    fs::remove(path);
    const fs::path folder = dir / "temporary";
    fs::remove_all(folder);
    if (folder_exists) fs::create_directories(folder);
    temporary_folder moved_to(folder);
    int h = make_sample();
    ok(Flsdat(&h));
    ok(zun_set_memory_limit(&h, 4 * 65408));
    std::vector<float> values(3 * kSteps);
    for (size_t i = 0; i < values.size(); ++i) values[i] = float(i);
    ok(Putelt(&h, "GRID", "Value", table({{1, 3, 1}, {1, kSteps, 1}}).data(), kOrder, values.data()));
    // Every seventh time step again, from the first on, with the list between: the early chunks come back.
    for (int t = 1; t <= kSteps; t += 7) {
      float again[3] = {-float(t), -float(t), -float(t)};
      ok(Putelt(&h, "GRID", "Value", table({{1, 3, 1}, {t, t, 1}}).data(), kOrder, again));
      for (size_t r = 0; r < 3; ++r) values[size_t(t - 1) * 3 + r] = -float(t);
      ok(Putelt(&h, "LIST", "Count", table({{t, t, 1}}).data(), kOrder, &t));
    }
    auto all = table({{1, 3, 1}, {1, kSteps, 1}});
    std::vector<float> back(values.size());
    int size = int(back.size() * 4);
    ok(Getelt(&h, "GRID", "Value", all.data(), kOrder, &size, back.data()));
    EXPECT_EQ(back, values) << "the handle reads its own unflushed values";
    int r = 0, max = -1;
    ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'r'));
    ok(Inqmxi(&r, "GRID", &max));
    EXPECT_EQ(max, 0) << "the file changed before the flush";
    if (folder_exists) {
      EXPECT_TRUE(fs::is_empty(folder)) << "the temporary file can be seen";
    }
    ok(Clszun(&h));

    back.assign(values.size(), 0);
    ok(Getelt(&r, "GRID", "Value", all.data(), kOrder, &size, back.data()));
    EXPECT_EQ(back, values);
    std::vector<int> listed(8, -1);
    size = 8 * 4;
    ok(Getelt(&r, "LIST", "Count", table({{1, 8, 1}}).data(), kOrder, &size, listed.data()));
    EXPECT_EQ(listed, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 8}));
    ok(Clszun(&r));
    if (folder_exists) {
      EXPECT_TRUE(fs::is_empty(folder)) << "the temporary file was left behind";
    }
  }
}

// Bytes of the files open in this process that lie in folder, as the unnamed temporary file does.
long long open_file_bytes(const fs::path &folder) {
  long long total = 0;
  for (auto &entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    struct stat st{};
    if (!error && target.string().rfind(folder.string() + "/", 0) == 0 && stat(entry.path().c_str(), &st) == 0)
      total += st.st_size;
  }
  return total;
}

// A writer that goes round more chunks than its memory limit holds, one value in each, moves chunks out and
// takes them back at nearly every write: the temporary file reuses the place a chunk took back left, so that
// it holds about the chunks out of memory at once however long the writer goes on, and every value comes
// back as last written.
TEST_F(ZuntoTest, ChunksMovedOutAgainAndAgainReuseTheirPlaces) {
  constexpr int kChunkSteps = 65408 / 12 + 1;  // time steps of "GRID" from one chunk into the next
  constexpr int kChunks = 8, kSteps = kChunks * kChunkSteps;
  const fs::path folder = dir / "temporary";
  fs::create_directories(folder);
  temporary_folder moved_to(folder);
  int h = make_sample();
  ok(Flsdat(&h));
  ok(zun_set_memory_limit(&h, 4 * 65408));
  std::vector<float> values(3 * kSteps, -1);
  auto all = table({{1, 3, 1}, {1, kSteps, 1}});
  ok(Putelt(&h, "GRID", "Value", all.data(), kOrder, values.data()));
  for (int round = 0; round < 60; ++round)
    for (int chunk = 0; chunk < kChunks; ++chunk) {
      const int t = chunk * kChunkSteps + 1 + round;
      float row[3] = {float(round), float(chunk), float(t)};
      ok(Putelt(&h, "GRID", "Value", table({{1, 3, 1}, {t, t, 1}}).data(), kOrder, row));
      std::copy(row, row + 3, values.begin() + 3 * (t - 1));
    }
  EXPECT_LE(open_file_bytes(folder), 2 * kChunks * (65408 + 65408 / 8)) << "the temporary file keeps growing";
  std::vector<float> back(values.size());
  int size = int(back.size() * 4);
  ok(Getelt(&h, "GRID", "Value", all.data(), kOrder, &size, back.data()));
  EXPECT_EQ(back, values) << "the handle reads its own unflushed values";
  ok(Clszun(&h));
  int r = 0;
  ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'r'));
  back.assign(values.size(), 0);
  ok(Getelt(&r, "GRID", "Value", all.data(), kOrder, &size, back.data()));
  EXPECT_EQ(back, values);
  ok(Clszun(&r));
}

// A child process writes generations of values, flushing after each, and is killed at a random moment
// while it writes. The file must then hold exactly one whole generation, also when its flushes only
// wait for the operating system: the next handle open for writing undoes a flush the child left
// unfinished.
TEST_F(ZuntoTest, AKilledWriterLeavesTheLastFlushedState) {
  int h = make_sample();
  ok(Clszun(&h));
  for (int round = 0; round < 4; ++round) {
    if (round == 2) {
      ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'u'));
      ok(zun_set_durability(&h, ZUNTO_PROCESS_SAFE));
      ok(Clszun(&h));
    }
    pid_t child = start_generation_writer(path, 2000);
    ASSERT_GE(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 70 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    int r = 0;
    ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'u'));
    int generation = 0, size = 4;
    auto first = table({{1, 1, 1}});
    ok(Getelt(&r, "LIST", "Count", first.data(), kOrder, &size, &generation));
    EXPECT_GT(generation, 0);
    std::vector<float> values(3 * 2000, -1);
    size = int(values.size() * 4);
    auto all = table({{1, 3, 1}, {1, 2000, 1}});
    ok(Getelt(&r, "GRID", "Value", all.data(), kOrder, &size, values.data()));
    for (float x : values) ASSERT_EQ(x, float(generation)) << "a half-written generation survived";
    ok(Clszun(&r));
  }
}

// A child rewrites a grid that spans several storage chunks, flushing each generation; every read of
// the whole grid here must see one generation, never a mix of two flushes.
TEST_F(ZuntoTest, AReadSeesOneFlushedState) {
  int h = make_sample();
  const int steps = 20000;  // 3 x 20000 floats: several chunks
  std::vector<float> values(3 * steps, 0);
  auto all = table({{1, 3, 1}, {1, steps, 1}});
  ok(Putelt(&h, "GRID", "Value", all.data(), kOrder, values.data()));
  ok(Clszun(&h));
  pid_t child = start_generation_writer(path, steps);
  ASSERT_GE(child, 0);
  int r = 0;
  ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'r'));
  int mixed = 0;
  for (int read = 0; read < 40; ++read) {
    int size = int(values.size() * 4);
    ok(Getelt(&r, "GRID", "Value", all.data(), kOrder, &size, values.data()));
    if (std::count(values.begin(), values.end(), values.front()) != long(values.size())) ++mixed;
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ok(Clszun(&r));
  EXPECT_EQ(mixed, 0) << "reads saw values of two flushes";
}

// A child appends time steps to an output-like file and watches another group for a stop request,
// as a running simulator does; this process reads its progress and asks it to stop.
TEST_F(ZuntoTest, TwoProcessesShareAFile) {
  int h = make_sample();
  ok(Clszun(&h));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int w = 0;
    if (Crezun(&w, path.c_str(), path.c_str(), ' ', 'u') != 0) _exit(3);
    auto stop_cell = table({{1, 1, 1}});
    for (int step = 1; step < 100000; ++step) {
      std::vector<float> row = {float(step), float(step), float(step)};
      auto cells = table({{1, 3, 1}, {step, step, 1}});
      if (Putelt(&w, "GRID", "Value", cells.data(), kOrder, row.data()) != 0) _exit(4);
      if (Flsdat(&w) != 0) _exit(5);
      int stop = 0, size = 4;
      if (Getelt(&w, "FIXED", "Count", stop_cell.data(), kOrder, &size, &stop) == 0 && stop == 1) {
        Clszun(&w);
        _exit(0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    _exit(6);
  }
  int r = 0;
  ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'u'));
  int progress = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (progress < 20 && std::chrono::steady_clock::now() < deadline) {
    ok(Inqmxi(&r, "GRID", &progress));
  }
  ASSERT_GE(progress, 20);
  std::vector<float> seen(3 * 20);
  int size = int(seen.size() * 4);
  auto part = table({{1, 3, 1}, {1, 20, 1}});
  ok(Getelt(&r, "GRID", "Value", part.data(), kOrder, &size, seen.data()));
  for (int i = 0; i < 60; ++i) ASSERT_EQ(seen[size_t(i)], float(i / 3 + 1));
  int stop = 1;
  auto stop_cell = table({{1, 1, 1}});
  ok(Putelt(&r, "FIXED", "Count", stop_cell.data(), kOrder, &stop));
  ok(Flsdat(&r));
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ok(Clszun(&r));
}


// Random calls with random names, index tables, sizes and handles, on three handles of one file that
// open and close as they go: every call must return a status, never crash or touch memory it was not
// given (the sanitizers watch).
TEST_F(ZuntoTest, RandomCallsOnlyEverFail) {
  int h = make_sample();
  ok(Clszun(&h));
  std::mt19937 rng(20261214);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  const char *groups[] = {"LIST", "GRID", "FIXED", "NOPE", ""};
  const char *elements[] = {"Count", "Triple", "Value", "Tag", "Nope"};
  std::vector<unsigned char> buffer(1 << 16);  // more than any table below can select
  int handles[3] = {0, 0, 0};
  int failures = 0;
  for (int i = 0; i < 20000; ++i) {
    int *handle = &handles[pick(0, 2)];
    int t[15] = {};
    for (int r = 0, rows = pick(0, 4); r < rows; ++r) {
      t[r * 3] = pick(-1, 8);
      t[r * 3 + 1] = pick(-2, 12);
      t[r * 3 + 2] = pick(-1, 3);
    }
    const char *group = groups[pick(0, 4)];
    const char *element = elements[pick(0, 4)];
    int size = pick(-5, int(buffer.size())), value = pick(0, 9), status = 0;
    char name[ZUNTO_NAME_BUF], other[ZUNTO_NAME_BUF], desc[ZUNTO_DESC_BUF];
    int dims[5], order[5], ndim = pick(-1, 6);
    switch (pick(0, 11)) {
      case 0:
        if (*handle == 0) status = Crezun(handle, path.c_str(), path.c_str(), ' ', "cru"[pick(0, 2)]);
        break;
      case 1:
        status = Clszun(handle);
        if (status == 0 || pick(0, 3) == 0) *handle = 0;
        break;
      case 2: status = Flsdat(handle); break;
      case 3: status = Getelt(handle, group, element, t, kOrder, &size, buffer.data()); break;
      case 4:
      case 5: status = Putelt(handle, group, element, t, kOrder, buffer.data()); break;
      case 6: status = Putiat(handle, group, pick(0, 1) ? "N_a" : "N_b", &value); break;
      case 7: status = Getiat(handle, group, "N_a", &value); break;
      case 8: status = Inqgrp(handle, group, name, &ndim, dims, order); break;
      case 9: status = Inqelm(handle, element, name, &value, other, other, desc, &ndim, dims); break;
      case 10: status = pick(0, 1) ? Inqfst(handle, name, other) : Inqnxt(handle, name, other); break;
      case 11: status = Inqmxi(handle, group, &value); break;
    }
    if (status != 0) {
      ++failures;
      ASSERT_FALSE(last_error().empty());
    }
  }
  for (int &handle : handles)
    if (handle) Clszun(&handle);
  EXPECT_GT(failures, 0) << "the random calls should include refused ones";
}

}  // namespace
