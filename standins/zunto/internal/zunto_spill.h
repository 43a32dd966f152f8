// Where a handle keeps the chunks it moved out of memory until its flush: a temporary file of its own that
// no other process sees and that goes with the handle, read back by position. A chunk taken back leaves its
// place to the next chunk that fits, so that a writer whose chunks go out and come back again and again
// keeps a file no larger than the chunks it holds out of memory at once.
#ifndef ZUNTO_SPILL_H
#define ZUNTO_SPILL_H

#include "zunto_chunks.h"

#include <cstdint>
#include <map>
#include <vector>

namespace zunto_internal __attribute__((visibility("hidden"))) {

class spill_file {
 public:
  // Where one chunk lies in the file, and what the handle knew of it when it moved it there.
  struct record {
    int64_t offset = 0;          // of the chunk's bytes; its byte mask follows them
    int64_t length = 0;          // bytes of the chunk
    int64_t mask_bytes = 0;      // bytes of its byte mask
    int64_t room = 0;            // bytes of its place in the file, at least length + mask_bytes
    int64_t loaded_version = 0;  // as in dirty_chunk
    bool changed = false;        // as in dirty_chunk
  };

  spill_file() = default;
  spill_file(const spill_file &) = delete;
  spill_file &operator=(const spill_file &) = delete;
  ~spill_file();

  bool empty() const { return records_.empty(); }
  // The records in the order of the file, which reads them back fastest.
  std::vector<std::pair<const chunk_key *, const record *>> in_file_order() const;
  const record *find(const chunk_key &key) const;

  // Moves a chunk into the smallest free place that holds it, or to the end of the file, the file made on
  // first use; a chunk already there is replaced. Fails without a trace in the records when the file cannot
  // be made or the disk does not take it.
  void put(const chunk_key &key, dirty_chunk &chunk);
  // Reads a chunk back into d: its bytes, its byte mask and what the handle knew of it.
  void read(const record &r, dirty_chunk &d) const;
  // Forgets a chunk that went back into memory; its place takes the next chunk that fits.
  void forget(const chunk_key &key);
  // Forgets every chunk and gives the file's space back, once the chunks are flushed or dropped.
  void clear();

 private:
  int fd_ = -1;     // the open file, without a name; -1 before the first chunk moves out
  int64_t end_ = 0;  // where a chunk goes that no free place holds
  std::map<chunk_key, record> records_;
  std::multimap<int64_t, int64_t> free_;  // the places of chunks taken back: room -> offset
};

}  // namespace zunto_internal

#endif
