// Shared pieces of the container library's tests: index tables, status checks, a small sample container
// in a per-test directory, and a second process that the test steps through.
#pragma once

#include "zunto.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zunto_test {

namespace fs = std::filesystem;

inline std::string last_error() {
  char text[ZUNTO_ERROR_BUF] = {};
  Zunerr(0, text);
  return text;
}

inline const int kOrder[ZUNTO_MAX_RANGES] = {1, 2, 3, 4, 5};

// An index table of the given {start, end, step} rows.
inline std::array<int, 15> table(std::initializer_list<std::array<int, 3>> rows) {
  std::array<int, 15> t{};
  size_t r = 0;
  for (auto &row : rows) {
    t[r * 3] = row[0];
    t[r * 3 + 1] = row[1];
    t[r * 3 + 2] = row[2];
    ++r;
  }
  return t;
}

inline void ok(int status) { ASSERT_EQ(status, 0) << last_error(); }

// Forks a child that writes generation 1, 2, ... into every value of the first `steps` columns of
// "GRID" and into cell 1 of "Count", flushing after each generation, until it is killed. Returns once the
// child has flushed its first generation, however slow the machine, so that the file always holds a
// whole generation of the child's and a kill or a read that follows meets a writer already at work;
// -1 when the child could not start or ended before that flush.
inline pid_t start_generation_writer(const std::string &path, int steps) {
  int flushed[2];
  if (pipe(flushed) != 0) return -1;
  pid_t child = fork();
  if (child != 0) {
    close(flushed[1]);
    char c = 0;
    const bool started = child > 0 && read(flushed[0], &c, 1) == 1;
    close(flushed[0]);
    if (!started && child > 0) waitpid(child, nullptr, 0);
    return started ? child : -1;
  }
  close(flushed[0]);
  int w = 0;
  if (Crezun(&w, path.c_str(), path.c_str(), ' ', 'u') != 0) _exit(3);
  std::vector<float> values(3 * size_t(steps));
  auto all = table({{1, 3, 1}, {1, steps, 1}});
  auto first = table({{1, 1, 1}});
  for (int generation = 1;; ++generation) {
    std::fill(values.begin(), values.end(), float(generation));
    if (Putelt(&w, "GRID", "Value", all.data(), kOrder, values.data()) != 0) _exit(4);
    if (Putelt(&w, "LIST", "Count", first.data(), kOrder, &generation) != 0) _exit(4);
    if (Flsdat(&w) != 0) _exit(5);
    if (generation == 1) {
      char c = 1;
      if (write(flushed[1], &c, 1) != 1) _exit(6);
      close(flushed[1]);
    }
  }
}

// A second process that runs a body in steps: the body and the test hand each other turns. Fork it
// while this process has no container open, so the child starts with no inherited database state.
class peer {
 public:
  // body gets the peer and returns the child's exit status.
  explicit peer(const std::function<int(peer &)> &body) {
    if (pipe(to_child_) != 0 || pipe(to_parent_) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      close(to_child_[1]);
      close(to_parent_[0]);
      reading_ = to_child_[0];
      writing_ = to_parent_[1];
      int status = 99;  // the child never returns into the test, whatever the body does
      try {
        status = body(*this);
      } catch (...) {
      }
      _exit(status);
    }
    close(to_child_[0]);
    close(to_parent_[1]);
    reading_ = to_parent_[0];
    writing_ = to_child_[1];
  }
  ~peer() {
    close(reading_);
    close(writing_);
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Gives the other side its turn and waits for it to give one back.
  void pass() {
    give();
    take();
  }
  void give() {
    char c = 1;
    if (write(writing_, &c, 1) != 1) throw std::runtime_error("the other process is gone");
  }
  void take() {
    char c = 0;
    if (read(reading_, &c, 1) != 1) throw std::runtime_error("the other process is gone");
  }
  // The child's exit status, or -1 when it did not exit normally.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int to_child_[2] = {-1, -1}, to_parent_[2] = {-1, -1};
  int reading_ = -1, writing_ = -1;
  pid_t pid_ = -1;
  bool waited_ = false;
};

class ZuntoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("zunto_test_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "test.dat").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // A container with: INTEGER "Count", INTEGER[3] "Triple", REAL "Value", CHARACTER 4 "Tag";
  // group "LIST" (1-D growing) and "GRID" (2-D: 3 by growing), "FIXED" (1-D of 4).
  int make_sample(const std::string &at = "") {
    const std::string file = at.empty() ? path : at;
    int h = 0;
    EXPECT_EQ(zun_create(&h, file.c_str()), 0) << last_error();
    int one[] = {1}, three[] = {3};
    EXPECT_EQ(zun_define_element(&h, "Count", "INTEGER", 4, nullptr, nullptr, nullptr, 1, one), 0);
    EXPECT_EQ(zun_define_element(&h, "Triple", "INTEGER", 4, nullptr, nullptr, nullptr, 1, three), 0);
    EXPECT_EQ(zun_define_element(&h, "Value", "REAL", 4, nullptr, nullptr, nullptr, 1, one), 0);
    EXPECT_EQ(zun_define_element(&h, "Tag", "CHARACTER", 4, nullptr, nullptr, "a tag", 1, one), 0);
    char list_cell[3 * ZUNTO_NAME_BUF] = {};
    std::strcpy(list_cell, "Count");
    std::strcpy(list_cell + ZUNTO_NAME_BUF, "Triple");
    std::strcpy(list_cell + 2 * ZUNTO_NAME_BUF, "Tag");
    EXPECT_EQ(zun_define_cell(&h, "LIST_CELL", 3, list_cell), 0) << last_error();
    char grid_cell[ZUNTO_NAME_BUF] = "Value";
    EXPECT_EQ(zun_define_cell(&h, "GRID_CELL", 1, grid_cell), 0) << last_error();
    int growing[] = {0}, grid[] = {3, 0}, four[] = {4};
    EXPECT_EQ(zun_define_group(&h, "LIST", "LIST_CELL", 1, growing), 0) << last_error();
    EXPECT_EQ(zun_define_group(&h, "GRID", "GRID_CELL", 2, grid), 0) << last_error();
    EXPECT_EQ(zun_define_group(&h, "FIXED", "LIST_CELL", 1, four), 0) << last_error();
    return h;
  }

  // The sample, flushed and closed.
  void make_closed_sample(const std::string &at = "") {
    int h = make_sample(at);
    ok(Clszun(&h));
  }

  // Values of "Count" in LIST cells 1..n, read through a fresh handle.
  std::vector<int> counts(int n, const std::string &at = "") {
    const std::string file = at.empty() ? path : at;
    int r = 0;
    EXPECT_EQ(Crezun(&r, file.c_str(), file.c_str(), ' ', 'r'), 0) << last_error();
    std::vector<int> got(size_t(n), -1);
    int size = n * 4;
    auto cells = table({{1, n, 1}});
    EXPECT_EQ(Getelt(&r, "LIST", "Count", cells.data(), kOrder, &size, got.data()), 0) << last_error();
    EXPECT_EQ(Clszun(&r), 0) << last_error();
    return got;
  }

  fs::path dir;
  std::string path;
};

}  // namespace zunto_test
