// One open container file, the object behind a handle: declared here once, its members implemented by
// concern (opening, definitions, selections, the chunk cache, locking and flushing).
#ifndef ZUNTO_CONTAINER_H
#define ZUNTO_CONTAINER_H

#include "zunto_chunks.h"
#include "zunto_definitions.h"
#include "zunto_internal.h"
#include "zunto_mapping.h"
#include "zunto_selection.h"
#include "zunto_spill.h"
#include "zunto_statements.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zunto_internal __attribute__((visibility("hidden"))) {

class container {
 public:
  container(const std::string &path, char mode, bool create_new);
  ~container() { close_database(); }

  // Settings
  void set_durability(int level);
  void set_memory_limit(int64_t bytes);

  // Flushing, discarding and read spans
  void flush();
  void discard();
  void begin_read();
  void end_read();

  // Definitions
  void define_element(const std::string &name, const std::string &type, int nbytes, const std::string &quantity,
                      const std::string &unit, const std::string &description, std::vector<int> dims);
  void define_cell(const std::string &name, std::vector<std::string> elements);
  void define_group(const std::string &name, const std::string &cell, std::vector<int> dims);
  const group_def &group(const std::string &name, bool fresh = false);
  const element_def &element(const std::string &name);
  const std::vector<std::string> &cell(const std::string &name);
  const group_def &group_at_cursor(bool restart);
  int attribute(const std::string &grp, const std::string &name);
  std::pair<std::string, int> first_attribute(const std::string &grp);
  void set_attribute(const std::string &grp, const std::string &name, int value);

  // The file's map, which the calls of the library tell the SIGBUS handler (zunto_mapping.h).
  mapped_file *mapped() const { return watch_.file(); }
  // Drops what the connection keeps of the file once a call met it rewritten, at the start of a call.
  void renew_if_rewritten();
  // At the end of a call that succeeded: fails when a read lock that one of its statements let go met
  // another program's write (zunto_mapping.h).
  void end_call();
  // At the end of a call that failed (zunto_mapping.h, fault_watch::failed_call).
  void end_failed_call() {
    if (db_) watch_.failed_call();
  }
  // The mark of the file's changes that the handle's reads met, and its check (zun_read_mark in zunto.h).
  int64_t read_mark() const { return watch_.read_mark(); }
  void check_read_mark(int64_t mark) const {
    if (watch_.read_mark() != mark) fail(kRewrittenText);
  }

  // Values
  int64_t read(const std::string &grp, const std::string &elm, const int *table, unsigned char *buffer,
               int64_t size);
  void write(const std::string &grp, const std::string &elm, const int *table, const unsigned char *buffer);

 private:
  // Where a read copies the bytes of one chunk from.
  struct chunk_view {
    int64_t chunk = -1;
    const unsigned char *memory = nullptr;  // this handle's unflushed bytes, or the loaded buffer below
    bool from_blob = false;                 // read through blob_, which the chunk's row is open in
    int64_t available = 0;                  // bytes the chunk holds
    dirty_chunk loaded;                     // a chunk read back from the spill
  };

  // Opening and the connection
  void open_database(char mode, bool create_new);
  void close_database();
  statement &stmt(const char *sql_text);
  // Runs a statement that returns no rows.
  void run(const char *sql_text) { query(stmt(sql_text))->first(); }
  void exec(const char *sql_text);
  int stored_durability();
  void apply_durability(int level);
  void require_writable() const;

  // Locking
  template <typename F>
  void in_one_state(F f);
  void require_no_read() const;
  void begin_read_transaction();
  void end_read_transaction(bool failed);
  // Rolls back the transaction open on the connection, if any.
  void roll_back();
  int64_t data_version();
  bool has_pending() const;

  // Definitions
  const int *pending_attribute(const std::string &grp, const std::string &name) const;
  std::vector<const element_def *> cell_elements(const std::vector<std::string> &names) const;
  void refresh();
  void refresh_unless_known(const std::string &elm, const std::string *grp);
  void load_definitions();
  void load_definitions_in_one_state();
  bool flushed_by_another(const char *sql_text, const char *kind, const std::string &name,
                          const std::vector<std::string> &fields);
  void index_groups();
  const group_def *find_group(const std::string &name) const;
  static void check_name(const std::string &name, const char *kind);

  // Selections
  selection select(const std::string &grp, const std::string &elm, const int *table, bool writing);

  // The chunk cache
  void copy_out(const std::string &grp, const std::string &elm, int64_t offset, int64_t length,
                unsigned char *out, chunk_view &view);
  void locate(const chunk_key &key, chunk_view &view);
  bool open_chunk(const chunk_key &key, int64_t &length);
  void close_blob();
  void read_chunk(const chunk_key &key, chunk_bytes &bytes);
  void copy_in(const std::string &grp, const std::string &elm, int64_t offset, int64_t length,
               const unsigned char *in, int64_t flushed_end);
  dirty_chunk &dirty(const chunk_key &key, bool past_flushed);
  void end_write_span(bool failed);
  void lay_over_file(const chunk_key &key, dirty_chunk &chunk);
  void read_under(const chunk_key &key, dirty_chunk &chunk);
  void write_chunk(const chunk_key &key, dirty_chunk &chunk, int64_t version);
  bool past_last_row(const chunk_key &key);
  void write_spilled_chunks(int64_t version);
  void spill();
  void forget_unflushed();

  std::string path_;
  bool writable_;
  sqlite3 *db_ = nullptr;
  fault_watch watch_;  // whether the file's map met another program's rewrite; checked by every read of it
  std::unordered_map<const char *, std::unique_ptr<statement>> statements_;  // by their SQL text constant
  sqlite3_blob *blob_ = nullptr;  // the reader of one chunk row; closed before every commit
  // The rows of the chunks found since the blob reader was last closed, kept only inside a begin_read span
  // and outside a flush, where no row of the file can change: the reads of a span take the chunks of one
  // element block by block, a chunk several times, and each lookup of a row is a query of its own.
  std::map<chunk_key, int64_t> chunk_rows_;
  int read_depth_ = 0;            // begin_read calls not yet ended; a read transaction is open while > 0
  bool write_span_ = false;       // the write under way began a read span of its own for the chunks it reads
  int64_t span_version_ = -1;     // data version of the read span's state once asked; -1 before
  bool span_lost_ = false;        // the read span's transaction ended after a read met the file rewritten
  std::chrono::steady_clock::time_point waiting_since_;  // start of the current wait for a lock
  bool flushing_ = false;         // a flush's write transaction is open
  int64_t known_version_ = -1;    // data version the loaded definitions belong to
  std::unordered_map<std::string, element_def> elements_;
  std::unordered_map<std::string, std::vector<std::string>> cells_;
  std::vector<group_def> groups_;                        // in definition order
  std::unordered_map<std::string, size_t> group_index_;  // name -> position in groups_
  size_t cursor_ = 0;                                    // next group of Inqnxt
  std::vector<std::string> pending_elements_, pending_cells_;
  std::map<std::string, std::vector<std::pair<std::string, int>>> pending_attributes_;  // group -> name, value
  std::map<chunk_key, dirty_chunk> dirty_;
  std::map<chunk_key, dirty_chunk>::iterator last_dirty_ = dirty_.end();  // chunk of the last write
  uint64_t uses_ = 0;                     // lookups of chunks to write into, the clock of last_use
  int64_t dirty_bytes_ = 0;               // bytes of the chunks in dirty_
  int64_t memory_limit_ = default_memory_limit();  // dirty_bytes_ beyond which values move to the spill
  int64_t next_spill_at_ = memory_limit_;          // the memory limit, or more after a failed spill
  spill_file spill_;                      // the chunks of the coming flush moved out of memory
  // Within a flush, the highest chunk number of each element's rows in the file (-1: none), looked up once
  // per element as the flush meets it: a chunk never read past it is new to the file.
  std::map<std::pair<std::string, std::string>, int64_t> last_rows_;
};

// Runs f inside a read transaction, so all it reads comes from one flushed state of the file; inside a
// flush, a begin_read span or another such read (a read that loads the definitions again), the transaction
// already open serves.
template <typename F>
void container::in_one_state(F f) {
  const bool own_transaction = sqlite3_get_autocommit(db_) != 0;
  if (own_transaction) begin_read_transaction();
  try {
    f();
  } catch (...) {
    if (own_transaction) end_read_transaction(true);
    throw;
  }
  if (own_transaction) end_read_transaction(false);
}

}  // namespace zunto_internal

#endif
