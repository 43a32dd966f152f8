// Tests of the container library when things go wrong underneath it: a disk that refuses to grow the
// file, damaged or extreme definitions, another program that writes over the file in place, and what a
// commit asks of the disk.
#include "zunto_fixture.h"
#include "support/child_report.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

// Counting wrappers of the calls the library makes into the system and into SQLite; the test executable
// exports them, so they stand in for the originals, which they call.
namespace {
std::mutex disk_mutex;
std::vector<std::string> disk_calls;  // "sync <file>" and "unlink <file>" since the last reset, in order
std::atomic<long> prepares{0};

void record(const std::string &call) {
  std::lock_guard<std::mutex> lock(disk_mutex);
  disk_calls.push_back(call);
}

void record_sync(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  record("sync " + (n > 0 ? std::string(target, size_t(n)) : std::string("?")));
}

template <typename F>
F next_definition(const char *name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int fsync(int fd) {
  static auto real = next_definition<int (*)(int)>("fsync");
  record_sync(fd);
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static auto real = next_definition<int (*)(int)>("fdatasync");
  record_sync(fd);
  return real(fd);
}

extern "C" int unlink(const char *file) {
  static auto real = next_definition<int (*)(const char *)>("unlink");
  record(std::string("unlink ") + file);
  return real(file);
}

extern "C" int sqlite3_prepare_v2(sqlite3 *db, const char *sql, int n, sqlite3_stmt **stmt, const char **tail) {
  static auto real = next_definition<int (*)(sqlite3 *, const char *, int, sqlite3_stmt **, const char **)>(
      "sqlite3_prepare_v2");
  ++prepares;
  return real(db, sql, n, stmt, tail);
}

extern "C" int sqlite3_prepare_v3(sqlite3 *db, const char *sql, int n, unsigned flags, sqlite3_stmt **stmt,
                                  const char **tail) {
  static auto real = next_definition<int (*)(sqlite3 *, const char *, int, unsigned, sqlite3_stmt **,
                                             const char **)>("sqlite3_prepare_v3");
  ++prepares;
  return real(db, sql, n, flags, stmt, tail);
}

namespace {

using namespace zunto_test;
using flumo_test::in_child;

// Lowers the file-size limit to the given bytes while it lives; writing past it fails with EFBIG (the
// signal that would otherwise end the process is ignored).
class file_size_limit {
 public:
  explicit file_size_limit(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~file_size_limit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

// A flush that the disk refuses (the file may not grow) must roll the file back and keep every unflushed
// value, also those already moved out of memory; once the disk takes them, the retried flush and the
// close write all of them at once.
TEST_F(ZuntoTest, AFlushTheDiskRefusesKeepsEverythingForTheNextTry) {
  constexpr int kSteps = 60000;  // 3 x 60000 floats: several chunks, more than a page cache holds back
  for (bool spilled : {false, true}) {
    SCOPED_TRACE(spilled ? "values moved to the temporary file" : "values in memory");
    fs::remove(path);
    int h = make_sample();
    ok(Flsdat(&h));
    if (spilled) ok(zun_set_memory_limit(&h, 0));
    // A first version of every value, then the final one over it: with a memory limit of 0 the second
    // write takes its chunks back from the temporary file.
    std::vector<float> values(3 * kSteps, -1);
    auto all = table({{1, 3, 1}, {1, kSteps, 1}});
    ok(Putelt(&h, "GRID", "Value", all.data(), kOrder, values.data()));
    for (size_t i = 0; i < values.size(); ++i) values[i] = float(i);
    ok(Putelt(&h, "GRID", "Value", all.data(), kOrder, values.data()));
    std::vector<float> back(values.size(), -2);
    int size = int(back.size() * 4);
    ok(Getelt(&h, "GRID", "Value", all.data(), kOrder, &size, back.data()));
    EXPECT_EQ(back, values) << "the handle reads its own unflushed values";
    auto cells = table({{1, 3, 1}});
    int three[] = {1, 2, 3};
    ok(Putelt(&h, "LIST", "Count", cells.data(), kOrder, three));
    ok(Putiat(&h, "LIST", "N_items", &three[2]));
    const std::string refused =
        "the disk did not take the write (full, over a file-size limit or failing) (handle " + std::to_string(h) + ")";
    {
      file_size_limit limit(fs::file_size(path));
      EXPECT_NE(Flsdat(&h), 0);
      EXPECT_EQ(last_error(), "Flsdat: " + refused);
      EXPECT_NE(Flsdat(&h), 0) << "still no room";
      EXPECT_EQ(last_error(), "Flsdat: " + refused);
      EXPECT_NE(Clszun(&h), 0);
      EXPECT_EQ(last_error(), "Clszun: " + refused);
    }
    int max = 0;
    ok(Inqmxi(&h, "GRID", &max));
    EXPECT_EQ(max, kSteps);
    int other = 0, committed = -1;
    ok(Crezun(&other, path.c_str(), path.c_str(), ' ', 'r'));
    ok(Inqmxi(&other, "GRID", &committed));
    EXPECT_EQ(committed, 0) << "a refused flush leaves the file as it stood";
    ok(Clszun(&other));
    ok(Flsdat(&h));
    ok(Clszun(&h));

    int r = 0;
    ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'r'));
    ok(Inqmxi(&r, "GRID", &max));
    EXPECT_EQ(max, kSteps);
    back.assign(values.size(), -2);
    ok(Getelt(&r, "GRID", "Value", all.data(), kOrder, &size, back.data()));
    EXPECT_EQ(back, values);
    int n_items = 0;
    ok(Getiat(&r, "LIST", "N_items", &n_items));
    EXPECT_EQ(n_items, 3);
    ok(Clszun(&r));
    EXPECT_EQ(counts(3), (std::vector<int>{1, 2, 3}));
  }
}

// Definitions whose values could not be addressed in 64 bits are refused when they are made.
TEST_F(ZuntoTest, DefinitionsTooLargeToAddressAreRefused) {
  int h = make_sample();
  const int huge_element[] = {2147483647, 2147483647, 2147483647, 2147483647, 2147483647};
  EXPECT_NE(zun_define_element(&h, "Huge", "INTEGER", 4, nullptr, nullptr, nullptr, 5, huge_element), 0);
  EXPECT_EQ(last_error(),
            "zun_define_element: element \"Huge\" is too large for one cell (no group, element \"Huge\")");
  const int wide_text[] = {1};
  EXPECT_NE(zun_define_element(&h, "Wide", "CHARACTER", 2147483647, nullptr, nullptr, nullptr, 1, wide_text), 0);
  EXPECT_EQ(last_error(),
            "zun_define_element: element \"Wide\" is too large for one cell (no group, element \"Wide\")");
  struct group_case {
    std::vector<int> dims;
    std::string message;
  };
  const std::vector<group_case> cases = {
      {{65536, 65536, 65536, 65536, 0},
       "zun_define_group: group \"HUGE\" with dimensions 65536,65536,65536,65536,0 is too large to address "
       "(group \"HUGE\")"},
      {{2147483647, 2147483647, 2147483647},
       "zun_define_group: group \"HUGE\" with dimensions 2147483647,2147483647,2147483647 is too large to "
       "address (group \"HUGE\")"},
  };
  for (const auto &c : cases) {
    EXPECT_NE(zun_define_group(&h, "HUGE", "LIST_CELL", int(c.dims.size()), c.dims.data()), 0);
    EXPECT_EQ(last_error(), c.message);
  }
  ok(Clszun(&h));
}

// A file whose definition rows were damaged is refused at open with what is wrong, and a refused open
// keeps no descriptor.
TEST_F(ZuntoTest, DamagedDefinitionsAreRefusedAtOpenWithoutLeaks) {
  const std::string pristine = (dir / "pristine.dat").string();
  make_closed_sample(pristine);
  struct damage {
    const char *sql;
    std::string what;
  };
  const std::vector<damage> cases = {
      {"UPDATE zunto_group SET dims='' WHERE name='LIST'", "group \"LIST\" has a damaged dimension list \"\""},
      {"UPDATE zunto_group SET dims='3,x' WHERE name='GRID'", "group \"GRID\" has a damaged dimension list \"3,x\""},
      {"UPDATE zunto_group SET dims='1,1,1,1,1,1' WHERE name='GRID'",
       "group \"GRID\" has a damaged dimension list \"1,1,1,1,1,1\""},
      {"UPDATE zunto_group SET dims='99999999999' WHERE name='LIST'",
       "group \"LIST\" has a damaged dimension list \"99999999999\""},
      {"UPDATE zunto_group SET dims='2147483647,2147483647,2147483647,2147483647,0' WHERE name='GRID'",
       "group \"GRID\" with dimensions 2147483647,2147483647,2147483647,2147483647,0 is too large to address"},
      {"UPDATE zunto_group SET cell='NO_CELL' WHERE name='FIXED'",
       "group \"FIXED\": cell \"NO_CELL\" is not defined"},
      {"UPDATE zunto_element SET dims='' WHERE name='Triple'", "element \"Triple\" has a damaged dimension list \"\""},
      {"UPDATE zunto_element SET dims='0' WHERE name='Triple'",
       "element \"Triple\": own dimensions must be at least 1"},
      {"UPDATE zunto_element SET nbytes=8 WHERE name='Count'", "element \"Count\": a INTEGER value has 4 bytes, not 8"},
      {"UPDATE zunto_cell SET elements='Count,Gone' WHERE name='LIST_CELL'",
       "cell \"LIST_CELL\": element \"Gone\" is not defined"},
  };
  auto descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sql);
    fs::copy_file(pristine, path, fs::copy_options::overwrite_existing);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    const auto before = descriptors();
    for (int attempt = 0; attempt < 100; ++attempt) {
      int h = 0;
      ASSERT_NE(Crezun(&h, path.c_str(), path.c_str(), ' ', "ru"[attempt % 2]), 0);
      ASSERT_EQ(last_error(), "Crezun: " + path + " holds damaged definitions (" + c.what + ") (file " + path + ")");
    }
    EXPECT_EQ(descriptors(), before);
  }
}

// A file whose pages do not fit together, as a copy over it leaves it while it is half-way (its first
// blocks written, the rest not yet), is refused at open with the rewrite text also when the schema, which
// the open's first settings read, shows it, as it is when the tables read after them show it.
TEST_F(ZuntoTest, AnOpenThatMeetsPagesThatDoNotFitTogetherFailsWithTheRewriteText) {
  const std::string pristine = (dir / "pristine.dat").string();
  make_closed_sample(pristine);
  const std::string refused = "Crezun: " + path +
                              " is not a container file (the file is damaged, or another program wrote over it in "
                              "place while it was read) (file " +
                              path + ")";
  struct damage {
    const char *what;
    std::function<void(int fd)> make;
  };
  const std::vector<damage> cases = {
      {"cut within its first page", [](int fd) { ASSERT_EQ(ftruncate(fd, 32768), 0); }},
      {"the header of the schema's page overwritten",
       [](int fd) { ASSERT_EQ(pwrite(fd, "\xff\xff\xff\xff\xff\xff\xff\xff", 8, 100), 8); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::copy_file(pristine, path, fs::copy_options::overwrite_existing);
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    c.make(fd);
    ::close(fd);
    for (char mode : {'r', 'u'}) {
      int h = 0;
      ASSERT_NE(Crezun(&h, path.c_str(), path.c_str(), ' ', mode), 0);
      EXPECT_EQ(last_error(), refused);
    }
  }
}

// A highest index beyond a fixed last dimension, which only damage leaves, is still within what an open
// accepts: a write into such a group keeps its values, however far past every cell that index lies.
TEST_F(ZuntoTest, AHighestIndexBeyondAFixedGroupTakesWritesWhole) {
  make_closed_sample();
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE zunto_group SET dims='2147483647,1', max_index=1073741824 WHERE name='FIXED'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  int h = 0;
  ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'u'));
  auto cell = table({{2, 2, 1}, {1, 1, 1}});
  int triple[3] = {7, 8, 9}, got[3] = {}, size = sizeof got;
  ok(Putelt(&h, "FIXED", "Triple", cell.data(), kOrder, triple));
  ok(Clszun(&h));
  ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'r'));
  ok(Getelt(&h, "FIXED", "Triple", cell.data(), kOrder, &size, got));
  EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>(triple, triple + 3));
  ok(Clszun(&h));
}

// A writer drops its unflushed definitions while another hand has damaged the file's: the discard says
// so, and the handle keeps no trace of what it dropped and answers every later call cleanly.
TEST_F(ZuntoTest, ADiscardThatMeetsDamagedDefinitionsLeavesTheHandleWhole) {
  int h = make_sample();
  ok(Flsdat(&h));
  int growing[] = {0}, one[] = {1};
  char cell[ZUNTO_NAME_BUF] = "Count";
  ok(zun_define_element(&h, "Extra", "INTEGER", 4, nullptr, nullptr, nullptr, 1, one));
  ok(zun_define_cell(&h, "EXTRA_CELL", 1, cell));
  ok(zun_define_group(&h, "EXTRA", "EXTRA_CELL", 1, growing));
  ok(zun_define_group(&h, "EXTRA2", "EXTRA_CELL", 1, growing));
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE zunto_group SET dims='x' WHERE name='LIST'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  const std::string damaged = "group \"LIST\" has a damaged dimension list \"x\"";
  EXPECT_NE(zun_discard(&h), 0);
  EXPECT_EQ(last_error(), "zun_discard: " + damaged + " (handle " + std::to_string(h) + ")");
  char name[ZUNTO_NAME_BUF];
  int ndim = 5, dims[5], count = 1;
  EXPECT_NE(Inqgrp(&h, "EXTRA2", name, &ndim, dims, nullptr), 0);
  EXPECT_EQ(last_error(), "Inqgrp: " + damaged + " (group \"EXTRA2\")");
  EXPECT_NE(Inqcel3(&h, "EXTRA_CELL", &count, name), 0);

  // Mended, the file reads again, and what was dropped is gone from the handle too.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE zunto_group SET dims='0' WHERE name='LIST'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_NE(Inqgrp(&h, "EXTRA2", name, &ndim, dims, nullptr), 0);
  EXPECT_EQ(last_error(), "Inqgrp: group \"EXTRA2\" does not exist (group \"EXTRA2\")");
  char type[ZUNTO_TEXT_BUF], text[ZUNTO_DESC_BUF];
  int nbytes = 0, own[1];
  ndim = 1;
  EXPECT_NE(Inqelm(&h, "Extra", type, &nbytes, text, text, text, &ndim, own), 0);
  EXPECT_EQ(last_error(), "Inqelm: element \"Extra\" does not exist (no group, element \"Extra\")");
  ok(Inqgrp(&h, "LIST", name, &ndim, dims, nullptr));
  ok(Clszun(&h));
}

// Runs a program with the arguments, what it writes to the descriptor `to` going into the log file, and
// gives its wait status and what it said.
int run_program(std::vector<std::string> args, int to, const std::string &log, std::string &said) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, to, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int status = -1;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(child, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  said = text.str();
  return status;
}

// Runs the installation builder on a source and gives its exit status and what it said.
int run_builder(const std::string &source, const std::string &output, std::string &said) {
  const int status = run_program({FLUMO_BUILDER, source, output}, 2, output + ".log", said);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The installation builder refuses sources whose definitions are too large and says why.
TEST_F(ZuntoTest, TheBuilderRefusesDefinitionsTooLargeToAddress) {
  struct source_case {
    const char *json;
    std::string message;
  };
  const std::vector<source_case> cases = {
      {R"({"elements": [{"name": "V", "type": "REAL"}], "cells": [{"name": "C", "elements": ["V"]}],
           "groups": [{"name": "G", "cell": "C", "dims": [65536, 65536, 65536, 65536, 0], "values": {"V": [1.0]}}]})",
       "defining group G: zun_define_group: group \"G\" with dimensions 65536,65536,65536,65536,0 is too large "
       "to address (group \"G\")"},
      {R"({"elements": [{"name": "V", "type": "REAL", "dims": [2147483647, 2147483647, 2147483647]}]})",
       "defining element V: zun_define_element: element \"V\" is too large for one cell (no group, element \"V\")"},
  };
  for (const auto &c : cases) {
    const std::string source = (dir / "source.json").string(), output = (dir / "out.dat").string();
    std::ofstream(source) << c.json;
    std::string said;
    EXPECT_EQ(run_builder(source, output, said), 1) << said;
    EXPECT_EQ(said, "zunto_build: " + source + ": " + c.message + "\n");
    EXPECT_FALSE(fs::exists(output));
  }
}

// Another program that writes over the file in place (a copy over it empties it first) takes pages from under
// the file's map: a call that meets one fails, also a write that reads its chunk there, which then leaves the
// handle as it was, and the process lives. Every other SIGBUS, outside a call or inside one on an address
// of another map, goes on to what came before the library's handler: another handler, or the default
// action, which ends the process. Each case runs in a process of its own, which chooses that first.
TEST_F(ZuntoTest, OnlyAFaultInTheFilesMapIsTakenFromTheProcess) {
  constexpr int kSteps = 60000;  // 3 x 60000 floats: pages far past the first
  {
    int h = make_sample();
    std::vector<float> values(3 * size_t(kSteps), 2.5f);
    auto all = table({{1, 3, 1}, {1, kSteps, 1}});
    ok(Putelt(&h, "GRID", "Value", all.data(), kOrder, values.data()));
    ok(Clszun(&h));
  }
  const std::string whole = (dir / "whole.dat").string();
  fs::copy_file(path, whole);
  const std::string rewritten = "the file is damaged, or another program wrote over it in place while it was read";
  struct fault_case {
    const char *before;  // the action before the library's handler
    const char *where;
    int signal;          // that ended the helper, or 0
    std::string said;    // when it lived, or what the handler before said
  };
  const std::vector<fault_case> cases = {
      {"handler", "read", 0, "Getelt: " + rewritten + " (group \"GRID\", element \"Value\")\nlived\n"},
      {"default", "write", 0, "Putelt: " + rewritten + " (group \"GRID\", element \"Value\")\nlived\n"},
      {"handler", "outside", 0, "the handler before\n"},
      {"handler", "inside", 0, "the handler before\n"},
      {"default", "outside", SIGBUS, ""},
      {"default", "inside", SIGBUS, ""},
  };
  for (const fault_case &c : cases) {
    SCOPED_TRACE(std::string(c.before) + ", " + c.where);
    fs::copy_file(whole, path, fs::copy_options::overwrite_existing);
    std::string said;
    const int status = run_program({FLUMO_FAULT_HELPER, path, c.before, c.where}, 1, path + ".log", said);
    if (c.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status << ": " << said;
    } else {
      const int code = c.said == "the handler before\n" ? 42 : 0;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == code) << "status " << status;
      EXPECT_EQ(said, c.said);
    }
  }
}

// The bytes of a database's header by which SQLite tells whether the file changed since it last read it:
// its counts of changes and of pages, and its free list.
std::string change_counters(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(16, '\0');
  in.seekg(24);
  in.read(bytes.data(), std::streamsize(bytes.size()));
  return bytes;
}

// A copy over the file (cp other.dat test.dat) empties it, then writes it anew. A call of a handle open on the
// file meanwhile that meets what the copy took away or changed fails with the rewrite text, however often
// it is made; once the copy has ended, the same handle reads what the copy wrote, values and definitions
// alike (the copy's highest index), also when the copy's header holds the very counts that the file's held,
// by which SQLite would tell a change. A read span that met the copy ends with the rewrite text: its reads
// were not of one state.
TEST_F(ZuntoTest, AHandleReadsWhatACopyOverItsFileWroteOnceTheCopyEnds) {
  constexpr int kSteps = 60000;  // 3 x 60000 floats: pages far past the first
  // The file, or another state of it: GRID's values from shift on, and its step count as an attribute.
  auto make = [&](const std::string &at, int steps, float shift) {
    int h = make_sample(at);
    std::vector<float> values(3 * size_t(steps));
    for (size_t i = 0; i < values.size(); ++i) values[i] = shift + float(i);
    auto all = table({{1, 3, 1}, {1, steps, 1}});
    EXPECT_EQ(Putelt(&h, "GRID", "Value", all.data(), kOrder, values.data()), 0) << last_error();
    EXPECT_EQ(Putiat(&h, "GRID", "Steps", &steps), 0) << last_error();
    EXPECT_EQ(Clszun(&h), 0) << last_error();
    std::ifstream in(at, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string original = make(path, kSteps, 0.0f);
  const std::string as_many = make((dir / "as_many.dat").string(), kSteps, 0.5f);
  const std::string half = make((dir / "half.dat").string(), kSteps / 2, 0.25f);
  // Made as the file was, the copy of as many steps differs from it only in its values.
  ASSERT_EQ(change_counters(path), change_counters((dir / "as_many.dat").string()));
  ASSERT_NE(original, as_many);

  struct copy_case {
    const char *what;
    char mode;                 // of the handle
    bool in_span;              // the handle reads the copy under a read span begun before it
    int flags;                 // of the copy's open: O_TRUNC empties the file first, as cp does
    const std::string &copy;   // what the copy writes, cutting the file to its length at the end
    size_t written;            // of it, when the handle reads
    bool definitions_written;  // that part holds the copy's definitions and attributes, which read whole
    int steps;                 // the copy's step count
    float shift;               // and its first value
  };
  const std::vector<copy_case> cases = {
      {"emptied, then as many steps", 'r', false, O_TRUNC, as_many, 0, false, kSteps, 0.5f},
      {"emptied, then as many steps, open for writing", 'u', false, O_TRUNC, as_many, 0, false, kSteps, 0.5f},
      {"emptied under a read span, then as many steps", 'r', true, O_TRUNC, as_many, 0, false, kSteps, 0.5f},
      {"written over in place: a quarter of half as many steps, then all", 'r', false, 0, half, half.size() / 4,
       true, kSteps / 2, 0.25f},
  };
  const std::string rewritten = "the file is damaged, or another program wrote over it in place while it was read";
  const std::string values_of = " (group \"GRID\", element \"Value\")", group_of = " (group \"GRID\")";
  for (const copy_case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << original;
    }
    const std::string said = in_child([&] {
      std::string log;
      int h = 0;
      // Each call's outcome, its handle left out of the text.
      auto note = [&](const char *call, int status) {
        std::string text = status == 0 ? std::string(call) + " ok" : last_error();
        const std::string handle = " (handle " + std::to_string(h) + ")";
        if (text.size() > handle.size() && text.compare(text.size() - handle.size(), handle.size(), handle) == 0)
          text.resize(text.size() - handle.size());
        log += text + "\n";
      };
      std::vector<float> got(3 * size_t(kSteps));
      auto read_steps = [&](int steps) {
        auto cells = table({{1, 3, 1}, {1, steps, 1}});
        int size = 3 * steps * int(sizeof(float));
        return Getelt(&h, "GRID", "Value", cells.data(), kOrder, &size, got.data());
      };
      note("Crezun", Crezun(&h, path.c_str(), path.c_str(), ' ', c.mode));
      note("Getelt", read_steps(kSteps));
      if (c.in_span) note("zun_begin_read", zun_begin_read(&h));
      const int fd = ::open(path.c_str(), O_WRONLY | c.flags);
      if (fd < 0 || pwrite(fd, c.copy.data(), c.written, 0) != ssize_t(c.written)) return std::string("no copy");
      int value = 0;
      note("Getelt", read_steps(kSteps));
      note("Inqmxi", Inqmxi(&h, "GRID", &value));
      note("Getiat", Getiat(&h, "GRID", "Steps", &value));
      note("Getelt", read_steps(kSteps));
      const size_t rest = c.copy.size() - c.written;
      if (pwrite(fd, c.copy.data() + c.written, rest, off_t(c.written)) != ssize_t(rest) ||
          ftruncate(fd, off_t(c.copy.size())) != 0 || ::close(fd) != 0)
        return std::string("no copy");
      if (c.in_span) note("zun_end_read", zun_end_read(&h));
      note("Inqmxi", Inqmxi(&h, "GRID", &value));
      log += "highest index " + std::to_string(value) + "\n";
      note("Getelt", read_steps(c.steps));
      int wrong = 0;
      for (int i = 0; i < 3 * c.steps; ++i) wrong += got[size_t(i)] != c.shift + float(i);
      log += std::to_string(wrong) + " wrong\n";
      note("Clszun", Clszun(&h));
      return log;
    });
    const std::string span_begun = c.in_span ? "zun_begin_read ok\n" : "";
    const std::string span_ended = c.in_span ? "zun_end_read: " + rewritten + "\n" : "";
    auto of_definitions = [&](const std::string &call) {
      return c.definitions_written ? call + " ok\n" : call + ": " + rewritten + group_of + "\n";
    };
    EXPECT_EQ(said, "Crezun ok\nGetelt ok\n" + span_begun + "Getelt: " + rewritten + values_of + "\n" +
                        of_definitions("Inqmxi") + of_definitions("Getiat") + "Getelt: " + rewritten + values_of +
                        "\n" + span_ended + "Inqmxi ok\nhighest index " + std::to_string(c.steps) +
                        "\nGetelt ok\n0 wrong\nClszun ok\n");
  }
}

// A file whose tables another program took away in part (a copy of another database over it, or damage)
// holds no container any more: a call that then misses one of the library's tables fails with the rewrite
// text, also when the file still holds the table of the values, by which a failure is told from another.
TEST_F(ZuntoTest, ACallThatMissesATableOfTheFileFailsWithTheRewriteText) {
  int h = make_sample();
  int steps = 7;
  ok(Putiat(&h, "GRID", "Steps", &steps));
  ok(Clszun(&h));
  ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'r'));
  int value = 0;
  ok(Getiat(&h, "GRID", "Steps", &value));
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE zunto_attribute", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_NE(Getiat(&h, "GRID", "Steps", &value), 0);
  EXPECT_EQ(last_error(),
            "Getiat: the file is damaged, or another program wrote over it in place while it was read (group \"GRID\")");
  Clszun(&h);
}

// What flushing one change asks of the disk, in order. Each call stores another value: a value stored
// again as it stands changes no page, and such a flush asks nothing of the disk.
std::vector<std::string> disk_calls_of_one_flush(int &h) {
  auto one = table({{1, 1, 1}});
  static int value = 5;
  ++value;
  EXPECT_EQ(Putelt(&h, "LIST", "Count", one.data(), kOrder, &value), 0) << last_error();
  {
    std::lock_guard<std::mutex> lock(disk_mutex);
    disk_calls.clear();
  }
  EXPECT_EQ(Flsdat(&h), 0) << last_error();
  std::lock_guard<std::mutex> lock(disk_mutex);
  return disk_calls;
}

// A durable file must survive a power loss at any moment of a commit and keep what a flush committed:
// with a rollback journal that means syncing the journal both before and after its header counts the
// saved pages, and syncing the directory once the journal is gone, since its removal is the commit. A
// process-safe file asks nothing of the disk.
TEST_F(ZuntoTest, DurableCommitsSyncTheJournalAndItsRemoval) {
  int h = make_sample();
  ok(Clszun(&h));
  ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'u'));
  const std::string journal = path + "-journal";
  std::vector<std::string> calls = disk_calls_of_one_flush(h);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "sync " + journal), 2);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "unlink " + journal);
  EXPECT_EQ(calls.back(), "sync " + dir.string());
  ok(zun_set_durability(&h, ZUNTO_PROCESS_SAFE));
  calls = disk_calls_of_one_flush(h);
  EXPECT_EQ(calls, std::vector<std::string>{"unlink " + journal});
  ok(Clszun(&h));
}

// Each statement is prepared once per handle: repeated writes, reads, attribute calls and flushes
// prepare nothing new.
TEST_F(ZuntoTest, StatementsArePreparedOncePerHandle) {
  make_closed_sample();
  int h = 0;
  ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'u'));
  auto round = [&](int i) {
    auto cell = table({{i, i, 1}});
    int value = i, size = 4, got = 0;
    char name[ZUNTO_TEXT_BUF];
    ok(Putelt(&h, "LIST", "Count", cell.data(), kOrder, &value));
    ok(Putiat(&h, "LIST", "N_items", &value));
    ok(Flsdat(&h));
    ok(Getelt(&h, "LIST", "Count", cell.data(), kOrder, &size, &got));
    ok(Getiat(&h, "LIST", "N_items", &got));
    ok(Inqfia(&h, "LIST", name, &got));
    EXPECT_EQ(got, i);
  };
  round(1);
  round(2);
  const long settled = prepares;
  for (int i = 3; i < 30; ++i) round(i);
  EXPECT_EQ(prepares - settled, 0);
  ok(Clszun(&h));
}

}  // namespace
