/*
 * Turns each need of an open file into calls of one file system's slots, taking the 64-bit slot
 * where there is one and its 32-bit counterpart otherwise. Error codes that a slot gives are
 * raised, as is the lack of a slot that cannot be done without. A transfer is two steps, setting
 * the position and then moving the bytes, so nothing else may move the same KSMDFile in between.
 * The slots are always looked up through record(), which raises after Revoke(); a null record
 * given to FindSlot would quietly mean the default file system.
 */
#include "io/files/file_sys_interface.h"

#include <algorithm>
#include <cstddef>

namespace zolf {
namespace {

// FindSlot compares a slot's offset with the record's size, so a shifted member would make it call
// the wrong procedure.
static_assert(sizeof(KSFileSysRec) == 0x218 && offsetof(KSFileSysRec, createPathName) == 0xE8 &&
              offsetof(KSFileSysRec, acquirePlatformPath) == 0x190);
static_assert(sizeof(KSFileSysItemPropsRec) == 80 &&
              offsetof(KSFileSysItemPropsRec, fileSize) == 56);

// The largest position that is passed to a 32-bit slot.
constexpr uint64_t kLargestNarrowPosition = 2'000'000'000;

uint32_t Narrowed(uint64_t position) {
  // 2,000,000,000 passes and 2,000,000,001 raises, so the cast below never drops bits.
  Require(position <= kLargestNarrowPosition, kErrFileTooBig);
  return static_cast<uint32_t>(position);
}

}  // namespace

bool KSFileSysInterface::CanOpen() const {
  return FindSlot(record(), &KSFileSysRec::open64) || FindSlot(record(), &KSFileSysRec::open);
}

KSMDFile KSFileSysInterface::Open(KSPathName path, KSFileMode mode) const {
  auto open = FindSlot(record(), &KSFileSysRec::open64);
  if (!open) open = RequireSlot(record(), &KSFileSysRec::open);
  KSMDFile file = nullptr;
  RaiseIfError(open(path, mode, &file));
  return file;
}

void KSFileSysInterface::Close(KSMDFile file) const {
  RaiseIfError(RequireSlot(record(), &KSFileSysRec::close)(file));
}

void KSFileSysInterface::Flush(KSMDFile file) const {
  RaiseIfError(RequireSlot(record(), &KSFileSysRec::flush)(file));
}

void KSFileSysInterface::SetPos(KSMDFile file, uint64_t position) const {
  const auto wide = FindSlot(record(), &KSFileSysRec::setPos64);
  RaiseIfError(wide ? wide(file, position)
                    : RequireSlot(record(), &KSFileSysRec::setPos)(file, Narrowed(position)));
}

size_t KSFileSysInterface::Read(KSMDFile file, uint64_t offset, MutableByteSpan out) const {
  SetPos(file, offset);
  KSErrorCode error = kNoError;
  const auto read = RequireSlot(record(), &KSFileSysRec::read);
  const size_t count = read(out.data(), 1, out.size(), file, &error);
  // The end of the file is no failure here: the short count tells the caller.
  if (error != kErrEndOfFile) RaiseIfError(error);
  // Callers take the count as the number of valid bytes in their buffer, so a larger one must not
  // get through.
  Require(count <= out.size(), kErrFileRead);
  return count;
}

size_t KSFileSysInterface::Write(KSMDFile file, uint64_t offset, ByteSpan bytes) const {
  SetPos(file, offset);
  KSErrorCode error = kNoError;
  const auto write = RequireSlot(record(), &KSFileSysRec::write);
  const size_t count = write(bytes.data(), 1, bytes.size(), file, &error);
  RaiseIfError(error);
  Require(count <= bytes.size(), kErrFileWrite);
  return count;
}

uint64_t KSFileSysInterface::GetEOF(KSMDFile file) const {
  if (const auto wide = FindSlot(record(), &KSFileSysRec::getEOF64)) {
    uint64_t length = 0;
    RaiseIfError(wide(file, &length));
    return length;
  }
  // The narrow slot fills 32 bits, so it gets a variable of its own, widened on return.
  uint32_t length = 0;
  RaiseIfError(RequireSlot(record(), &KSFileSysRec::getEOF)(file, &length));
  return length;
}

void KSFileSysInterface::SetEOF(KSMDFile file, uint64_t length) const {
  const auto wide = FindSlot(record(), &KSFileSysRec::setEOF64);
  RaiseIfError(wide ? wide(file, length)
                    : RequireSlot(record(), &KSFileSysRec::setEOF)(file, Narrowed(length)));
}

uint32_t KSFileSysInterface::GetFlags(KSMDFile file) const {
  return CallSlotOr(0, record(), &KSFileSysRec::getFileFlags, file);
}

uint32_t KSFileSysInterface::SetMode(KSMDFile file, uint32_t bits, uint32_t mask) const {
  return CallSlotOr(0, record(), &KSFileSysRec::setFileMode, file, bits, mask);
}

}  // namespace zolf
