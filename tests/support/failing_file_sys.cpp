#include "support/failing_file_sys.h"

namespace zolf::test {
namespace {

KSFileSysRec disk;
long operations = 0;
long failing_operation = 0;

bool Fails() { return ++operations == failing_operation; }

template <auto kSlot, class... Args>
KSErrorCode Call(Args... args) {
  return Fails() ? kErrFileIO : (disk.*kSlot)(args...);
}

template <auto kSlot, class Buffer>
size_t Transfer(Buffer buffer, size_t size, size_t count, KSMDFile file, KSErrorCode* error) {
  if (!Fails()) return (disk.*kSlot)(buffer, size, count, file, error);
  const size_t moved = (disk.*kSlot)(buffer, size, count / 2, file, error);
  *error = kErrFileIO;
  return moved;
}

}  // namespace

FailingFileSys::FailingFileSys() : record_(disk = *KSGetDefaultFileSys()) {
  FailAt(0);
  record_.open = Call<&KSFileSysRec::open>;
  record_.open64 = Call<&KSFileSysRec::open64>;
  record_.flush = Call<&KSFileSysRec::flush>;
  record_.hardFlush = Call<&KSFileSysRec::hardFlush>;
  record_.flushVolume = Call<&KSFileSysRec::flushVolume>;
  record_.rename = Call<&KSFileSysRec::rename>;
  record_.read = Transfer<&KSFileSysRec::read>;
  record_.write = Transfer<&KSFileSysRec::write>;
}

void FailingFileSys::FailAt(long operation) {
  operations = 0;
  failing_operation = operation;
}

bool FailingFileSys::has_failed() const {
  return failing_operation > 0 && operations >= failing_operation;
}

}  // namespace zolf::test
