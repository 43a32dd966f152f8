// Tests of the container library with several handles and processes on one file: definitions that change
// under a handle, writes to one chunk, locks held by another process and creators that race.
#include "zunto_fixture.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zunto_test;

// Another handle defines elements and flushes while this handle holds what it loaded: every call that
// then reloads the definitions must still answer from live definitions (the sanitizers watch).
TEST_F(ZuntoTest, DefinitionsFlushedByAnotherHandleNeverLeaveStaleReferences) {
  make_closed_sample();
  int a = 0, b = 0;
  ok(Crezun(&a, path.c_str(), path.c_str(), ' ', 'u'));
  ok(Crezun(&b, path.c_str(), path.c_str(), ' ', 'u'));
  auto one = table({{1, 1, 1}});
  int value = 7, size = 4;
  ok(Putelt(&a, "LIST", "Count", one.data(), kOrder, &value));
  ok(Getelt(&a, "LIST", "Count", one.data(), kOrder, &size, &value));

  int dims[] = {1};
  ok(zun_define_element(&b, "Extra", "INTEGER", 4, nullptr, nullptr, nullptr, 1, dims));
  ok(Flsdat(&b));
  EXPECT_NE(Putelt(&a, "LIST", "Extra", one.data(), kOrder, &value), 0);
  EXPECT_EQ(last_error(),
            "Putelt: element \"Extra\" is not in cell \"LIST_CELL\" of group \"LIST\" (group \"LIST\", element "
            "\"Extra\")");

  ok(zun_define_element(&b, "Extra2", "INTEGER", 4, nullptr, nullptr, nullptr, 1, dims));
  ok(Flsdat(&b));
  EXPECT_NE(Getelt(&a, "LIST", "Extra2", one.data(), kOrder, &size, &value), 0);
  EXPECT_EQ(last_error(),
            "Getelt: element \"Extra2\" is not in cell \"LIST_CELL\" of group \"LIST\" (group \"LIST\", element "
            "\"Extra2\")");
  ok(Clszun(&a));
  ok(Clszun(&b));
  EXPECT_EQ(counts(1), std::vector<int>{7});
}

// Handle A writes cells 1 and 10 of one chunk, another writer puts cell 5 (and cell 20, beyond A's end of
// the chunk) and flushes first; A's flush must keep the other writer's values. The other writer is a
// second handle of this process, then another process.
TEST_F(ZuntoTest, AFlushWritesOnlyTheValuesOfItsOwnHandle) {
  for (bool other_process : {false, true}) {
    SCOPED_TRACE(other_process ? "another process" : "another handle");
    fs::remove(path);
    make_closed_sample();
    auto write_cell = [&](int &h, int cell, int value) {
      auto one = table({{cell, cell, 1}});
      return Putelt(&h, "LIST", "Count", one.data(), kOrder, &value);
    };
    auto other_writer = [&] {
      int b = 0;
      if (Crezun(&b, path.c_str(), path.c_str(), ' ', 'u') != 0) return 3;
      if (write_cell(b, 5, 5) != 0 || write_cell(b, 20, 20) != 0 || Clszun(&b) != 0) return 4;
      return 0;
    };
    std::unique_ptr<peer> child;
    if (other_process)
      child = std::make_unique<peer>([&](peer &p) {
        p.take();
        return other_writer();
      });
    int a = 0;
    ok(Crezun(&a, path.c_str(), path.c_str(), ' ', 'u'));
    ok(write_cell(a, 1, 1));
    ok(write_cell(a, 10, 10));
    if (child) {
      child->give();
      EXPECT_EQ(child->wait(), 0) << "the other process failed";
    } else {
      EXPECT_EQ(other_writer(), 0) << last_error();
    }
    ok(Flsdat(&a));
    ok(Clszun(&a));
    std::vector<int> expected(20, 0);
    expected[0] = 1, expected[4] = 5, expected[9] = 10, expected[19] = 20;
    EXPECT_EQ(counts(20), expected);
  }
}

// Another process holds a read transaction longer than a flush waits, so the commit meets its lock; then
// it holds the whole file while this process opens. The flush must fail cleanly, keep the handle as it
// was, hold no lock of its own and succeed when tried again; the open must say what is wrong.
TEST_F(ZuntoTest, AnotherProcesssLockFailsCleanlyAndCanBeWaitedOut) {
  make_closed_sample();
  peer holder([&](peer &p) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 3;
    sqlite3_stmt *read = nullptr;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT count(*) FROM zunto_data", -1, &read, nullptr) != SQLITE_OK ||
        sqlite3_step(read) != SQLITE_ROW)
      return 4;
    p.pass();  // holds a shared lock until told
    sqlite3_finalize(read);
    if (sqlite3_exec(db, "COMMIT; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) return 5;
    p.pass();  // holds the whole file until told
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
  });
  holder.take();
  int a = 0, c = 0;
  ok(Crezun(&a, path.c_str(), path.c_str(), ' ', 'u'));
  ok(Crezun(&c, path.c_str(), path.c_str(), ' ', 'u'));
  int dims[] = {1};
  ok(zun_define_element(&a, "Extra", "INTEGER", 4, nullptr, nullptr, nullptr, 1, dims));
  auto first = table({{1, 1, 1}}), second = table({{2, 2, 1}});
  int one = 1, two = 2;
  ok(Putelt(&a, "LIST", "Count", first.data(), kOrder, &one));
  EXPECT_NE(Flsdat(&a), 0);
  EXPECT_EQ(last_error(), "Flsdat: the file is locked by another process (handle " + std::to_string(a) + ")");
  int size = 4, got = 0;
  ok(Getelt(&a, "LIST", "Count", first.data(), kOrder, &size, &got));
  EXPECT_EQ(got, 1) << "the failed flush must leave the handle's values";

  holder.pass();  // now the other process holds the whole file
  int late = 0;
  EXPECT_NE(Crezun(&late, path.c_str(), path.c_str(), ' ', 'r'), 0);
  EXPECT_EQ(last_error(), "Crezun: the file is locked by another process (file " + path + ")");
  holder.give();
  EXPECT_EQ(holder.wait(), 0);

  // A's failed flush holds nothing: another handle commits first, then A's retry commits everything.
  ok(Putelt(&c, "LIST", "Count", second.data(), kOrder, &two));
  ok(Flsdat(&c));
  ok(Flsdat(&a));
  ok(Clszun(&a));
  ok(Clszun(&c));
  EXPECT_EQ(counts(2), (std::vector<int>{1, 2}));
  int r = 0;
  ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'r'));
  char type[ZUNTO_TEXT_BUF], text[ZUNTO_DESC_BUF];
  int nbytes = 0, ndim = 1, own[1];
  ok(Inqelm(&r, "Extra", type, &nbytes, text, text, text, &ndim, own));
  ok(Clszun(&r));
}

// Processes that create one path at the same moment: exactly one makes the file, every other is told
// that a file exists there.
TEST_F(ZuntoTest, OfRacingCreatorsExactlyOneWins) {
  constexpr int kCreators = 6;
  for (int round = 0; round < 15; ++round) {
    const std::string target = (dir / ("race" + std::to_string(round) + ".dat")).string();
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> creators;
    for (int i = 0; i < kCreators; ++i) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(start[1]);
        char c;
        if (read(start[0], &c, 1) != 0) _exit(9);  // all start when the pipe closes
        int h = 0;
        if (zun_create(&h, target.c_str()) == 0) _exit(Clszun(&h) == 0 ? 0 : 8);
        _exit(last_error() == "zun_create: a file already exists at " + target + " (file " + target + ")" ? 1 : 2);
      }
      creators.push_back(child);
    }
    close(start[0]);
    close(start[1]);
    std::vector<int> outcomes(10, 0);
    for (pid_t child : creators) {
      int status = 0;
      waitpid(child, &status, 0);
      ++outcomes[WIFEXITED(status) ? size_t(WEXITSTATUS(status)) : 9];
    }
    ASSERT_EQ(outcomes[0], 1) << "round " << round << ": winners";
    ASSERT_EQ(outcomes[1], kCreators - 1) << "round " << round << ": told a file exists";
  }
}

}  // namespace
