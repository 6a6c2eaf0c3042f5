#include "support/counting_file_sys.h"

#include "io/file_systems/disk.h"

namespace zolf::test {
namespace {

KSFileSysRec underlying;
std::vector<size_t> read_sizes, write_sizes;

size_t Read(void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
  read_sizes.push_back(size * count);
  return underlying.read(buffer, size, count, file, error);
}

size_t Write(const void* buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
  write_sizes.push_back(size * count);
  return underlying.write(buffer, size, count, file, error);
}

}  // namespace

CountingFileSys::CountingFileSys() : CountingFileSys(*DiskFileSys()) {}

CountingFileSys::CountingFileSys(const KSFileSysRec& base) : record_(underlying = base) {
  read_sizes.clear();
  write_sizes.clear();
  record_.read = Read;
  record_.write = Write;
}

const std::vector<size_t>& CountingFileSys::reads() const { return read_sizes; }
const std::vector<size_t>& CountingFileSys::writes() const { return write_sizes; }

}  // namespace zolf::test
