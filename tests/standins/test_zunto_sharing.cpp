// Tests of the container library with several handles and processes on one file: definitions that change
// under a handle, writes to one chunk, locks held by another process, creators that race, and changes of
// the file between two read spans or under one.
#include "zunto_fixture.h"
#include "support/file_bytes.h"
#include "support/rewriting_writer.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// While armed with a file, the next opening of a chunk row first has another connection rewrite every
// chunk row of that file under a new row id, as a writer in another process does when it flushes. The
// test executable exports it, so it stands in for SQLite's own, which it calls.
namespace {
std::atomic<const char *> rewrite_rows_of{nullptr};
}

extern "C" int sqlite3_blob_open(sqlite3 *db, const char *schema, const char *table, const char *column,
                                 sqlite3_int64 row, int flags, sqlite3_blob **blob) {
  using blob_open = int (*)(sqlite3 *, const char *, const char *, const char *, sqlite3_int64, int, sqlite3_blob **);
  static auto real = reinterpret_cast<blob_open>(dlsym(RTLD_NEXT, "sqlite3_blob_open"));
  if (const char *file = rewrite_rows_of.exchange(nullptr)) {
    sqlite3 *other = nullptr;
    // No waiting: while the library reads, the rewrite must find the file held and give up.
    if (sqlite3_open_v2(file, &other, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
      sqlite3_exec(other, "UPDATE zunto_data SET rowid = rowid + 1000", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
  return real(db, schema, table, column, row, flags, blob);
}

// While armed with a file, the next step of a statement that asks for the data version first has another
// connection raise the highest index of group "LIST" of that file by five and commit, as a writer in
// another process does when it flushes new cells.
namespace {
std::atomic<const char *> raise_list_of{nullptr};
}

extern "C" int sqlite3_step(sqlite3_stmt *statement) {
  using step = int (*)(sqlite3_stmt *);
  static auto real = reinterpret_cast<step>(dlsym(RTLD_NEXT, "sqlite3_step"));
  const char *sql = sqlite3_sql(statement);
  if (raise_list_of.load() && sql && std::string_view(sql) == "PRAGMA data_version")
    if (const char *file = raise_list_of.exchange(nullptr)) {
      sqlite3 *other = nullptr;
      // No waiting: while the library reads in one state, the write must find the file held and give up.
      if (sqlite3_open_v2(file, &other, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        sqlite3_exec(other, "UPDATE zunto_group SET max_index = max_index + 5 WHERE name = 'LIST'", nullptr, nullptr,
                     nullptr);
      sqlite3_close(other);
    }
  return real(statement);
}

namespace {

using namespace zunto_test;
using flumo_test::file_bytes;
using flumo_test::overwrite;
using flumo_test::write_over;

// Writes the count into cell 1 of "LIST" of the file through a handle of its own, which it then closes.
void flush_count(const std::string &file, int count) {
  int w = 0;
  auto cell = table({{1, 1, 1}});
  ok(Crezun(&w, file.c_str(), file.c_str(), ' ', 'u'));
  ok(Putelt(&w, "LIST", "Count", cell.data(), kOrder, &count));
  ok(Clszun(&w));
}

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

// Handle A writes cells of one chunk, another writer puts cell 5, cell 20 and the cells 21 and 41 that
// touch A's cells 22 to 40 on either side (41 beyond A's end of the chunk), and flushes first; A's flush
// must keep the other writer's values. A writes cells 1 and 10 apart and then the run, or the run alone in
// overlapping pieces, out of order. The other writer is a second handle of this process, then another
// process.
TEST_F(ZuntoTest, AFlushWritesOnlyTheValuesOfItsOwnHandle) {
  using pieces = std::vector<std::pair<int, int>>;  // first and last cell of each write of A, in order
  for (const pieces &own : {pieces{{1, 1}, {10, 10}, {22, 40}}, pieces{{30, 40}, {22, 29}, {25, 35}}})
    for (auto [other_process, read_first] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
      SCOPED_TRACE(std::string(other_process ? "another process" : "another handle") + ", " +
                   std::to_string(own.size()) + " writes from cell " + std::to_string(own.front().first) +
                   (read_first ? ", read back before the other's flush" : ""));
      fs::remove(path);
      make_closed_sample();
      // Writes the cells first..last, each holding its number.
      auto write_cells = [&](int &h, int first, int last) {
        std::vector<int> values(size_t(last - first + 1));
        std::iota(values.begin(), values.end(), first);
        auto cells = table({{first, last, 1}});
        return Putelt(&h, "LIST", "Count", cells.data(), kOrder, values.data());
      };
      auto other_writer = [&] {
        int b = 0;
        if (Crezun(&b, path.c_str(), path.c_str(), ' ', 'u') != 0) return 3;
        for (int cell : {5, 20, 21, 41})
          if (write_cells(b, cell, cell) != 0) return 4;
        return Clszun(&b) != 0 ? 4 : 0;
      };
      std::unique_ptr<peer> child;
      if (other_process)
        child = std::make_unique<peer>([&](peer &p) {
          p.take();
          return other_writer();
        });
      int a = 0;
      ok(Crezun(&a, path.c_str(), path.c_str(), ' ', 'u'));
      std::vector<int> expected(41, 0);
      for (auto [first, last] : own) {
        ok(write_cells(a, first, last));
        std::iota(expected.begin() + (first - 1), expected.begin() + last, first);
      }
      if (read_first) {
        // The handle reads its unflushed values over what the file held, which the other's flush then changes.
        std::vector<int> seen(40, -1);
        int size = 40 * 4;
        auto written = table({{1, 40, 1}});
        ok(Getelt(&a, "LIST", "Count", written.data(), kOrder, &size, seen.data()));
        EXPECT_EQ(seen, std::vector<int>(expected.begin(), expected.begin() + 40));
      }
      if (child) {
        child->give();
        EXPECT_EQ(child->wait(), 0) << "the other process failed";
      } else {
        EXPECT_EQ(other_writer(), 0) << last_error();
      }
      ok(Flsdat(&a));
      ok(Clszun(&a));
      for (int cell : {5, 20, 21, 41}) expected[size_t(cell - 1)] = cell;
      EXPECT_EQ(counts(41), expected);
    }
}

// A handle that writes a value again as it stands in the file leaves the file untouched while nobody else
// flushes; once another handle has flushed a new value there, its own flush still writes the value it
// wrote, as for any other value, whether it kept the chunk in memory or moved it out.
TEST_F(ZuntoTest, AValueWrittenAgainAsItStandsIsStillWritten) {
  for (bool moved_out : {false, true}) {
    SCOPED_TRACE(moved_out ? "moved out of memory" : "in memory");
    fs::remove(path);
    int h = make_sample();
    auto first = table({{1, 1, 1}});
    int seven = 7, eight = 8;
    ok(Putelt(&h, "LIST", "Count", first.data(), kOrder, &seven));
    ok(Clszun(&h));

    int a = 0, b = 0;
    ok(Crezun(&a, path.c_str(), path.c_str(), ' ', 'u'));
    if (moved_out) ok(zun_set_memory_limit(&a, 0));
    ok(Putelt(&a, "LIST", "Count", first.data(), kOrder, &seven));
    ok(Flsdat(&a));
    EXPECT_EQ(counts(1), std::vector<int>{7});
    ok(Putelt(&a, "LIST", "Count", first.data(), kOrder, &seven));
    ok(Crezun(&b, path.c_str(), path.c_str(), ' ', 'u'));
    ok(Putelt(&b, "LIST", "Count", first.data(), kOrder, &eight));
    ok(Clszun(&b));
    EXPECT_EQ(counts(1), std::vector<int>{8});
    ok(Clszun(&a));
    EXPECT_EQ(counts(1), std::vector<int>{7}) << "the value written last was lost";
  }
}

// Two handles append past the end of the file into the same chunks of "GRID", each a row of its own, and
// flush one after the other; then the first appends again, from where it saw the file end to past the
// other's end, and flushes. No flush may drop the other handle's values in chunks that were new to the
// file when the handle wrote into them.
TEST_F(ZuntoTest, HandlesAppendingIntoTheSameNewChunksKeepEachOthersValues) {
  constexpr int kChunkSteps = 65408 / 12 + 1;  // time steps of "GRID" from one chunk into the next
  make_closed_sample();
  int a = 0, b = 0;
  ok(Crezun(&a, path.c_str(), path.c_str(), ' ', 'u'));
  ok(Crezun(&b, path.c_str(), path.c_str(), ' ', 'u'));
  auto value = [](int row, int step) { return float(row * 100000 + step); };
  auto write_row = [&](int &h, int row, int steps) {
    std::vector<float> values(static_cast<size_t>(steps));
    for (int t = 1; t <= steps; ++t) values[size_t(t - 1)] = value(row, t);
    auto cells = table({{row, row, 1}, {1, steps, 1}});
    ok(Putelt(&h, "GRID", "Value", cells.data(), kOrder, values.data()));
  };
  const int last[] = {2 * kChunkSteps, 4 * kChunkSteps, 6 * kChunkSteps};  // of rows 1, 2 and 3
  write_row(a, 1, last[0]);
  write_row(b, 2, last[1]);
  ok(Flsdat(&a));
  ok(Flsdat(&b));
  write_row(a, 3, last[2]);
  ok(Flsdat(&a));
  ok(Clszun(&a));
  ok(Clszun(&b));

  int r = 0;
  ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'r'));
  std::vector<float> got(size_t(3 * last[2]), -1);
  int size = int(got.size() * 4);
  auto all = table({{1, 3, 1}, {1, last[2], 1}});
  ok(Getelt(&r, "GRID", "Value", all.data(), kOrder, &size, got.data()));
  ok(Clszun(&r));
  for (int row = 1; row <= 3; ++row)
    for (int t = 1; t <= last[2]; ++t) {
      const float expected = t <= last[row - 1] ? value(row, t) : 0;
      if (got[size_t((t - 1) * 3 + row - 1)] != expected) {
        ADD_FAILURE() << "row " << row << ", time " << t << ": " << got[size_t((t - 1) * 3 + row - 1)]
                      << " instead of " << expected;
        return;
      }
    }
}

// A writer takes a chunk from the file the first time it writes into it, while another process may be
// flushing: the row it looks up and the bytes it reads must come from one state of the file, or the
// write fails on a row that is no longer there.
TEST_F(ZuntoTest, AWriteReadsItsChunkFromOneStateOfTheFile) {
  int h = make_sample();
  auto first = table({{1, 1, 1}}), second = table({{2, 2, 1}});
  int one = 1, two = 2;
  ok(Putelt(&h, "LIST", "Count", first.data(), kOrder, &one));
  ok(Clszun(&h));
  ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'u'));
  rewrite_rows_of = path.c_str();
  ok(Putelt(&h, "LIST", "Count", second.data(), kOrder, &two));
  EXPECT_EQ(rewrite_rows_of.load(), nullptr) << "the write read its chunk from the file";
  ok(Clszun(&h));
  EXPECT_EQ(counts(2), (std::vector<int>{1, 2}));
}

// A flush of values written as the file holds them, a chunk's cells whole or in part, leaves the file as it
// was (no commit changes it), in memory or moved out; one value changed changes it.
TEST_F(ZuntoTest, AFlushOfValuesAsTheFileHoldsThemLeavesTheFileAsItWas) {
  struct write_case {
    int first, last;  // cells written
    int added;        // to each value as the file holds it
    bool changes;
  };
  for (const write_case &c : {write_case{1, 40, 0, false}, write_case{2, 3, 0, false}, write_case{2, 2, 1, true},
                              write_case{1, 40, 1, true}})
    for (bool moved_out : {false, true}) {
      SCOPED_TRACE("cells " + std::to_string(c.first) + " to " + std::to_string(c.last) + " plus " +
                   std::to_string(c.added) + (moved_out ? ", moved out of memory" : ", in memory"));
      fs::remove(path);
      int h = make_sample();
      std::vector<int> values(40);
      std::iota(values.begin(), values.end(), 1);
      auto all = table({{1, 40, 1}});
      ok(Putelt(&h, "LIST", "Count", all.data(), kOrder, values.data()));
      ok(Clszun(&h));

      sqlite3 *watcher = nullptr;
      ASSERT_EQ(sqlite3_open_v2(path.c_str(), &watcher, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
      auto file_version = [&] {
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(watcher, "PRAGMA data_version", -1, &q, nullptr);
        const sqlite3_int64 version = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
        sqlite3_finalize(q);
        return version;
      };
      const sqlite3_int64 before = file_version();

      ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'u'));
      if (moved_out) ok(zun_set_memory_limit(&h, 0));
      std::vector<int> written(values.begin() + (c.first - 1), values.begin() + c.last);
      for (int &v : written) v += c.added;
      auto cells = table({{c.first, c.last, 1}});
      ok(Putelt(&h, "LIST", "Count", cells.data(), kOrder, written.data()));
      ok(Clszun(&h));
      EXPECT_EQ(file_version() != before, c.changes);
      sqlite3_close(watcher);
      std::copy(written.begin(), written.end(), values.begin() + (c.first - 1));
      EXPECT_EQ(counts(40), values);
    }
}

// Another process flushes while a handle opens the file, between its reading of the definitions and of
// the version they belong to: the handle must not keep definitions older than the version it notes, which
// it would never read again (a group's highest index stays short of the cells the other process added).
TEST_F(ZuntoTest, DefinitionsAreReadInOneStateWithTheirVersion) {
  make_closed_sample();
  const auto highest = [](int &handle) {
    int max_index = -1;
    ok(Inqmxi(&handle, "LIST", &max_index));
    return max_index;
  };
  for (char mode : {'r', 'u'}) {
    SCOPED_TRACE(mode);
    int h = 0;
    raise_list_of = path.c_str();
    ok(Crezun(&h, path.c_str(), path.c_str(), ' ', mode));
    EXPECT_EQ(raise_list_of.load(), nullptr) << "the definitions were read without asking for the version";
    int fresh = 0;
    ok(Crezun(&fresh, path.c_str(), path.c_str(), ' ', 'r'));
    EXPECT_EQ(highest(h), highest(fresh));
    ok(Clszun(&fresh));
    ok(Clszun(&h));
  }
}

// Two handles define the same names, and one flushes first. The same definitions are one: both flush and
// both handles' values land. A different group is refused by name, as long as the handle holds it, and
// the handle goes on once it drops its changes.
TEST_F(ZuntoTest, DefinitionsThatAnotherHandleFlushedFirst) {
  make_closed_sample();
  auto define = [](int &h, int size) {
    int one[] = {1}, dims[] = {size};
    char cell[ZUNTO_NAME_BUF] = "Extra";
    ok(zun_define_element(&h, "Extra", "INTEGER", 4, nullptr, nullptr, nullptr, 1, one));
    ok(zun_define_cell(&h, "EXTRA_CELL", 1, cell));
    ok(zun_define_group(&h, "EXTRA", "EXTRA_CELL", 1, dims));
  };
  auto put = [](int &h, int cell, int value) {
    auto one = table({{cell, cell, 1}});
    return Putelt(&h, "EXTRA", "Extra", one.data(), kOrder, &value);
  };
  int a = 0, b = 0;
  ok(Crezun(&a, path.c_str(), path.c_str(), ' ', 'u'));
  ok(Crezun(&b, path.c_str(), path.c_str(), ' ', 'u'));
  define(a, 0);
  define(b, 0);
  ok(put(a, 3, 3));
  ok(put(b, 1, 1));
  ok(Flsdat(&a));
  ok(Flsdat(&b));
  int r = 0, max = 0, size = 12;
  ok(Inqmxi(&b, "EXTRA", &max));
  EXPECT_EQ(max, 3) << "the handle that flushed second knows the rows of the first";
  ok(Clszun(&b));
  ok(Clszun(&a));
  std::vector<int> got(3, -1);
  ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'r'));
  ok(Inqmxi(&r, "EXTRA", &max));
  EXPECT_EQ(max, 3);
  ok(Getelt(&r, "EXTRA", "Extra", table({{1, 3, 1}}).data(), kOrder, &size, got.data()));
  EXPECT_EQ(got, (std::vector<int>{1, 0, 3}));
  ok(Clszun(&r));

  fs::remove(path);
  make_closed_sample();
  ok(Crezun(&a, path.c_str(), path.c_str(), ' ', 'u'));
  ok(Crezun(&b, path.c_str(), path.c_str(), ' ', 'u'));
  define(a, 3);
  define(b, 4);
  ok(put(b, 4, 4));
  ok(Flsdat(&a));
  ok(Inqmxi(&b, "LIST", &max));  // b reads what a flushed, and keeps its own group
  ok(put(b, 4, 5));
  const std::string refused = "group \"EXTRA\" was defined differently by another handle meanwhile (handle " +
                              std::to_string(b) + ")";
  EXPECT_NE(Flsdat(&b), 0);
  EXPECT_EQ(last_error(), "Flsdat: " + refused);
  EXPECT_NE(Clszun(&b), 0);
  EXPECT_EQ(last_error(), "Clszun: " + refused);
  ok(zun_discard(&b));
  ok(put(b, 3, 3));
  ok(Clszun(&b));
  ok(Clszun(&a));
  ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'r'));
  int dims[5], ndim = 5;
  char cell[ZUNTO_NAME_BUF];
  ok(Inqgrp(&r, "EXTRA", cell, &ndim, dims, nullptr));
  EXPECT_EQ(dims[0], 3);
  ok(Getelt(&r, "EXTRA", "Extra", table({{1, 3, 1}}).data(), kOrder, &size, got.data()));
  EXPECT_EQ(got, (std::vector<int>{0, 0, 3}));
  ok(Clszun(&r));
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

// A handle that only reads never undoes a journal beside its file. While a writer in another process
// flushes into a file that replaced the reader's at its path, that journal looks to the reader like one
// its writer left: the reader waits for it to go, as for a lock, and then reads its own file. A journal
// that a killed writer left stays for a handle open for writing to undo; a reader gives up on it at the
// limit of a lock's wait and says why.
TEST_F(ZuntoTest, AReaderNeverUndoesAWritersJournal) {
  const std::string replacement = path + ".new", journal = path + "-journal";
  make_closed_sample(replacement);
  // Another process's flush held open: the write lock taken and the journal written, not yet committed.
  // Its flushes need only survive a killed process, as simulation output's do, so its journal counts as
  // whole from its first write on.
  auto begin_flush = [](const std::string &file, int max_index, sqlite3 *&db) {
    const std::string update = "PRAGMA synchronous=OFF; BEGIN IMMEDIATE; UPDATE zunto_group SET max_index = " +
                               std::to_string(max_index) + " WHERE name = 'LIST'";
    return sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
           sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  peer replacer([&](peer &p) {
    p.take();
    sqlite3 *db = nullptr;
    if (rename(replacement.c_str(), path.c_str()) != 0 || !begin_flush(path, 9, db)) return 3;
    p.give();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const bool committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return committed && !fs::exists(journal) ? 0 : 4;
  });
  int h = make_sample(), r = 0, value = 7, size = 4, max = 0;
  auto first = table({{1, 1, 1}});
  ok(Putelt(&h, "LIST", "Count", first.data(), kOrder, &value));
  ok(Clszun(&h));
  ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'r'));
  replacer.pass();
  value = 0;
  ok(Getelt(&r, "LIST", "Count", first.data(), kOrder, &size, &value));
  EXPECT_EQ(value, 7) << "the reader reads the file it opened";
  EXPECT_EQ(replacer.wait(), 0) << "the writer's flush did not commit whole";
  ok(Clszun(&r));
  ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'r'));
  ok(Inqmxi(&r, "LIST", &max));
  EXPECT_EQ(max, 9);
  ok(Clszun(&r));

  {
    peer killed([&](peer &p) {
      sqlite3 *db = nullptr;
      if (!begin_flush(path, 11, db)) return 3;
      p.give();
      p.take();  // never comes: the process is killed
      return 0;
    });
    killed.take();
  }
  ASSERT_TRUE(fs::exists(journal));
  EXPECT_NE(Crezun(&r, path.c_str(), path.c_str(), ' ', 'r'), 0);
  EXPECT_EQ(last_error(), "Crezun: the file holds a flush that its writer did not finish, which only a handle open "
                          "for writing can undo (file " + path + ")");
  EXPECT_TRUE(fs::exists(journal)) << "the reader removed the journal";
  ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'u'));
  ok(Clszun(&h));
  EXPECT_FALSE(fs::exists(journal));
  ok(Crezun(&r, path.c_str(), path.c_str(), ' ', 'r'));
  ok(Inqmxi(&r, "LIST", &max));
  EXPECT_EQ(max, 9) << "the killed writer's flush was not undone";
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

// A read mark taken when a read span ended stays while nothing writes the file, and moves when a lock of the
// handle finds the file changed since the handle's last one: a change made between two spans, which neither
// span's lock meets, by another handle's flush or by a copy of another state of the file written over it in
// place. Its check then fails with the rewrite text.
TEST_F(ZuntoTest, AReadMarkTellsAChangeOfTheFileBetweenTwoReadSpans) {
  make_closed_sample();
  flush_count(path, 1);
  const std::string first = file_bytes(path);
  flush_count(path, 2);
  const std::string second = file_bytes(path);
  ASSERT_EQ(first.size(), second.size());
  struct between_case {
    const char *what;
    std::function<void()> change;
    std::string check;  // what the check of the mark says
  };
  const std::string moved = "zun_check_read_mark: the file is damaged, or another program wrote over it in place "
                            "while it was read";
  const between_case cases[] = {
      {"nothing", [] {}, ""},
      {"another handle's flush", [&] { flush_count(path, 3); }, moved},
      {"another state copied over it in place", [&] { ASSERT_TRUE(write_over(path, second, overwrite::one_call)); },
       moved},
  };
  for (const between_case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write_over(path, first, overwrite::truncating));
    int h = 0, value = 0;
    ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'r'));
    auto count = [&] {
      auto cell = table({{1, 1, 1}});
      int size = 4;
      ok(zun_begin_read(&h));
      ok(Getelt(&h, "LIST", "Count", cell.data(), kOrder, &size, &value));
      ok(zun_end_read(&h));
    };
    count();
    EXPECT_EQ(value, 1);
    long long mark = -1;
    ok(zun_read_mark(&h, &mark));
    c.change();
    count();
    const int status = zun_check_read_mark(&h, mark);
    EXPECT_EQ(status == 0 ? "" : last_error(), c.check.empty() ? "" : c.check + " (handle " + std::to_string(h) + ")");
    ok(Clszun(&h));
  }
}

// What changes only the names or the mode of a file leaves its bytes: a read span that meets it reads one
// state and ends cleanly (a simulator puts its new output in place of the file that a model reads by a
// rename over its name, which takes the read file's last link). A write of the very bytes the file holds
// still changes it, and ends the span with the rewrite text.
TEST_F(ZuntoTest, ARenameOrLinkOverTheFileUnderAReadSpanIsNoRewrite) {
  const std::string beside = (dir / "beside.dat").string(), link = (dir / "link.dat").string();
  struct name_case {
    const char *what;
    std::function<void()> change;
    std::string end;  // what the span's end says
  };
  const std::string rewritten = "zun_end_read: the file is damaged, or another program wrote over it in place "
                                "while it was read";
  std::string held;  // the file's bytes before the change
  const name_case cases[] = {
      {"another file renamed over its name", [&] { ASSERT_EQ(::rename(beside.c_str(), path.c_str()), 0); }, ""},
      {"a link made and removed",
       [&] {
         ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
         ASSERT_EQ(::unlink(link.c_str()), 0);
       },
       ""},
      {"renamed away", [&] { ASSERT_EQ(::rename(path.c_str(), link.c_str()), 0); }, ""},
      {"its mode changed", [&] { ASSERT_EQ(::chmod(path.c_str(), 0400), 0); }, ""},
      {"its own bytes written over it", [&] { ASSERT_TRUE(write_over(path, held, overwrite::one_call)); },
       rewritten},
  };
  for (const name_case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    fs::remove(link);
    fs::remove(beside);
    make_closed_sample();
    make_closed_sample(beside);
    flush_count(path, 7);
    held = file_bytes(path);
    int h = 0, value = 0;
    ok(Crezun(&h, path.c_str(), path.c_str(), ' ', 'r'));
    auto read_count = [&] {
      auto cell = table({{1, 1, 1}});
      int size = 4;
      ok(Getelt(&h, "LIST", "Count", cell.data(), kOrder, &size, &value));
    };
    ok(zun_begin_read(&h));
    read_count();
    c.change();
    read_count();
    EXPECT_EQ(value, 7);
    const int status = zun_end_read(&h);
    EXPECT_EQ(status == 0 ? "" : last_error(), c.end.empty() ? "" : c.end + " (handle " + std::to_string(h) + ")");
    ok(Clszun(&h));
    if (fs::exists(path)) fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  }
}

}  // namespace
