// The temporary file of a handle's chunks moved out of memory: made without a name in the temporary folder,
// so that nothing of it is left behind however the process ends, and grown only when no place that a chunk
// taken back left holds the next chunk to move out.
#include "internal/zunto_spill.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace zunto_internal __attribute__((visibility("hidden"))) {

namespace {

[[noreturn]] void fail_errno(const char *what) { fail(std::string(what) + ": " + std::strerror(errno)); }

// An open file in the temporary folder that has no name: the process alone reaches it, and it goes when
// its descriptor closes. Where the file system cannot make one, a named file is made and its name removed.
int open_unnamed_file() {
  std::error_code error;
  const std::string folder = std::filesystem::temp_directory_path(error).string();
  if (error) fail(kSpillFolderText + (": " + error.message()));
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
    if (fd < 0) fail_errno(kSpillCreateText);
    return fd;
  }
  std::string name = folder + "/zunto-spill-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) fail_errno(kSpillCreateText);
  ::unlink(name.c_str());
  return fd;
}

void write_all(int fd, const void *data, size_t length, int64_t at) {
  auto p = static_cast<const unsigned char *>(data);
  while (length > 0) {
    const ssize_t n = ::pwrite(fd, p, length, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail_errno(kSpillWriteText);
    p += n;
    at += n;
    length -= size_t(n);
  }
}

void read_all(int fd, void *data, size_t length, int64_t at) {
  auto p = static_cast<unsigned char *>(data);
  while (length > 0) {
    const ssize_t n = ::pread(fd, p, length, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_errno(kSpillReadText);
    if (n == 0) fail(std::string(kSpillReadText) + ": the file ended early");
    p += n;
    at += n;
    length -= size_t(n);
  }
}

}  // namespace

spill_file::~spill_file() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<std::pair<const chunk_key *, const spill_file::record *>> spill_file::in_file_order() const {
  std::vector<std::pair<const chunk_key *, const record *>> order;
  order.reserve(records_.size());
  for (auto &[key, r] : records_) order.emplace_back(&key, &r);
  std::sort(order.begin(), order.end(), [](auto &a, auto &b) { return a.second->offset < b.second->offset; });
  return order;
}

const spill_file::record *spill_file::find(const chunk_key &key) const {
  auto it = records_.find(key);
  return it == records_.end() ? nullptr : &it->second;
}

void spill_file::put(const chunk_key &key, dirty_chunk &chunk) {
  if (fd_ < 0) fd_ = open_unnamed_file();
  const statement::blob_arg mask = chunk.written.bytes();
  const int64_t length = int64_t(chunk.bytes.size()), need = length + int64_t(mask.length);
  const auto place = free_.lower_bound(need);
  const bool reused = place != free_.end();
  record r{reused ? place->second : end_, length, int64_t(mask.length), reused ? place->first : need,
           chunk.loaded_version, chunk.changed};
  write_all(fd_, chunk.bytes.begin(), size_t(length), r.offset);
  write_all(fd_, mask.data, mask.length, r.offset + r.length);
  if (reused)
    free_.erase(place);
  else
    end_ += need;
  forget(key);
  records_.emplace(key, r);
}

void spill_file::forget(const chunk_key &key) {
  auto it = records_.find(key);
  if (it == records_.end()) return;
  free_.emplace(it->second.room, it->second.offset);
  records_.erase(it);
}

void spill_file::read(const record &r, dirty_chunk &d) const {
  d.bytes.length = 0;
  d.bytes.grow(size_t(r.length), size_t(r.length), 0);
  read_all(fd_, d.bytes.begin(), size_t(r.length), r.offset);
  std::vector<unsigned char> mask(size_t(r.mask_bytes));
  read_all(fd_, mask.data(), mask.size(), r.offset + r.length);
  d.written.assign(mask.data(), r.mask_bytes);
  d.loaded_version = r.loaded_version;
  d.changed = r.changed;
}

void spill_file::clear() {
  records_.clear();
  free_.clear();
  end_ = 0;
  // A file that keeps its length only holds space until the handle closes.
  if (fd_ >= 0) (void)::ftruncate(fd_, 0);
}

}  // namespace zunto_internal
