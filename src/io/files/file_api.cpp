// Opening, reading, writing and closing files through their handles.

#include <algorithm>
#include <limits>

#include "io/files/descriptor.h"
#include "io/files/file.h"
#include "io/files/handle_table.h"

namespace zolf {
namespace {

// What the functions that give a code, and never raise, give for a null file or a refused range.
constexpr KSErrorCode kNullFile = 1;
constexpr KSErrorCode kRangeRefused = 0xFFFFFFFF;

// File systems count in 32 bits.
constexpr size_t kLargestTransfer = size_t{1} << 30;
constexpr size_t kCopyBlock = 0x80000;

// A range handle sees the file as its first `length` bytes: what lies beyond them is cut off.
MutableByteSpan ClippedToRange(KSFile file, uint64_t offset, MutableByteSpan bytes) {
  // The inner min keeps the subtraction from wrapping. With a length of 100, 20 bytes at offset 90
  // become 10, and at offset 150 they become none.
  if (const auto length = RecordOf(file).range_length) {
    return bytes.first(std::min<uint64_t>(bytes.size(), *length - std::min(*length, offset)));
  }
  return bytes;
}

size_t ReadOnce(KSFile file, uint64_t offset, MutableByteSpan out, uint32_t flags) {
  FileNumDesc& descriptor = DescriptorOf(file);
  out = ClippedToRange(file, offset, out);
  return out.empty() ? 0 : descriptor.Read(offset, out, flags);
}

// A range handle is opened for reading only, and the descriptor it shares belongs to whoever
// opened the whole file: a write through it is refused as one through any handle without write
// permission is, rather than changing bytes under that owner.
FileNumDesc& WritableDescriptorOf(KSFile file) {
  FileNumDesc& descriptor = DescriptorOf(file);
  Require(!RecordOf(file).range_length, kErrFileWriteDenied);
  return descriptor;
}

size_t WriteOnce(KSFile file, uint64_t offset, ByteSpan bytes, uint32_t flags) {
  // Checked before the size, so an empty write through a range handle is refused too.
  FileNumDesc& descriptor = WritableDescriptorOf(file);
  return bytes.empty() ? 0 : descriptor.Write(offset, bytes, flags);
}

KSErrorCode CloseHandle(KSFile file, bool remove) {
  if (!file) return kNullFile;
  // A second close, or a handle that was never one, is told without touching what it named.
  _t_KSFile* record = file_handles::Find(file);
  // The record can outlive the close while clients hold it, so is_open has to be tested along with
  // the lookup.
  return record && record->is_open ? record->descriptor->CloseHandle(*record, remove) : kErrFileIO;
}

template <class Body>
KSErrorCode CodeOf(KSFile file, Body body) {
  // The body is not run for a null file; a failure it raises comes back as the code.
  return file ? Try(body) : kNullFile;
}

KSBool ReportFound(const Ref<FileNumDesc>& found, KSFile* file) {
  // The caller may pass null to learn only whether the file is open. The handle given is the
  // oldest still open.
  if (file) *file = found ? found->first_handle() : nullptr;
  return static_cast<bool>(found);
}

void CopyContents(KSFile from, KSFile to) {
  // The extra byte keeps the block from being empty. A 10-byte file gets an 11-byte block: one
  // pass copies 10 bytes, and the next reads 0 and ends the loop.
  Bytes block(std::min<uint64_t>(KSFileGetEOF64(from) + 1, kCopyBlock));
  uint64_t offset = 0;
  while (const size_t count = ReadFileAt(from, offset, block)) {
    WriteFileAt(to, offset, {block.data(), count});
    offset += count;
  }
}

}  // namespace

// Asks for at most 1 GiB at a time, so 2.5 GiB takes requests of 1, 1 and 0.5 GiB. A short part
// ends the loop only where the cache fills requests; elsewhere it takes a part of 0.
size_t ReadFileAt(KSFile file, uint64_t offset, MutableByteSpan out) {
  size_t done = 0;
  while (done < out.size()) {
    const size_t wanted = std::min(out.size() - done, kLargestTransfer);
    const size_t count = ReadOnce(file, offset + done, out.subspan(done, wanted), 0);
    done += count;
    // The library's own file systems fill a request; a host's may hand it over in parts.
    if (count == 0 || (count < wanted && DescriptorOf(file).cache().FillsRequests())) break;
  }
  return done;
}

void WriteFileAt(KSFile file, uint64_t offset, ByteSpan bytes) {
  // Stepping by the full size is right only because a part written short raises instead of going
  // on.
  for (size_t done = 0; done < bytes.size(); done += kLargestTransfer) {
    const ByteSpan part = bytes.subspan(done, std::min(bytes.size() - done, kLargestTransfer));
    Require(WriteOnce(file, offset + done, part, 0) == part.size(), kErrFileWrite);
  }
}

void KSFileSetPathName(KSFile file, KSPathName path) {
  if (!file) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return;
  }
  Require(path != nullptr, kErrBadParameter);
  DescriptorOf(file).SetPath(path);
}

KSBool KSFileCopyToPath(KSFile file, KSFileSys fs, KSPathName path) {
  if (!file || !path) return false;
  return kNoError == Try([&] {
           File copy(PathName::Copy(fs, path), kKSFileWrite | kKSFileCreate);
           // A copy cut short would pass for the whole file with whoever opens the path next, and
           // what the target held before is gone already; so a failed copy leaves no file there.
           ScopeExit discard([&] {
             // The target is closed before it is removed; its path is still known after the close.
             copy.Close();
             copy.GetPathName().Remove();
           });
           // A device that refuses the bytes is not ours to remove.
           KSFileSysItemPropsRec props = {.size = sizeof props};
           if (KSFileSysGetItemProps(fs, path, &props) == kNoError &&
               props.type != kKSFileSysFile) {
             discard.Dismiss();
           }
           CopyContents(file, copy.get());
           // Bytes can still be refused at the flush or the close, so the removal is dismissed
           // only after both.
           RaiseIfError(KSFileHardFlush(copy.get()));
           RaiseIfError(copy.Close());
           discard.Dismiss();
         });
}

}  // namespace zolf

using namespace zolf;

KSErrorCode KSFileSysOpenFile(KSFileSys fs, KSPathName path, KSFileMode mode, KSFile* file) {
  return Guard([&] {
    if (!file) return kErrBadParameter;
    *file = nullptr;
    const Ref<KSFileSysInterface> interface = FileStatics().InterfaceOf(fs);
    Require(interface->CanOpen(), kErrFileNone);
    // Only a failed open is given back as a code; what raises above is left to Guard. Afterwards
    // the new handle's record keeps the descriptor alive.
    return Try([&] { *file = MakeRef<FileNumDesc>(interface)->Open(path, mode); });
  });
}

KSErrorCode KSFileSysOpenFile64(KSFileSys fs, KSPathName path, KSFileMode mode, KSFile* file) {
  return KSFileSysOpenFile(fs, path, mode, file);
}

KSErrorCode KSFileOpenRange(KSFile file, uint64_t length, KSFile* range) {
  return CodeOf(file, [&] {
    Require(range);
    *range = nullptr;
    // is_open comes first, so a closed handle gives kRangeRefused and not the kErrFileIO of
    // DescriptorOf. A length equal to the end is accepted: for a 100-byte file 100 passes and 101
    // does not.
    Require(RecordOf(file).is_open && DescriptorOf(file).GetEOF() >= length, kRangeRefused);
    *range = DescriptorOf(file).AddHandle(kKSFileRead);
    RecordOf(*range).range_length = length;
  });
}

KSErrorCode KSFileReopen(KSFile file, KSFileMode mode) {
  // Outside CodeOf, so the refusal of a range handle goes to Guard and is not returned as a code.
  // A null file passes, for CodeOf to answer.
  Guard([&] { Require(!file || !RecordOf(file).range_length, kErrFileIO); });
  return CodeOf(file, [&] {
    // Changes the file for every handle that shares it, while only this handle's mode and position
    // are reset, and only if the reopen works.
    DescriptorOf(file).Reopen(mode);
    _t_KSFile& record = RecordOf(file);
    record.mode = mode & ~kKSFileCreate;
    record.position = 0;
  });
}

KSErrorCode KSFileClose(KSFile file) { return CloseHandle(file, false); }

KSErrorCode KSFileCloseRemove(KSFile file) { return CloseHandle(file, true); }

KSErrorCode KSFileRename(KSFile file, KSPathName path) {
  return Guard([&] {
    FileNumDesc& descriptor = DescriptorOf(file);
    // A failed rename is returned as a code, while a bad handle raises above. The handle is left
    // read-only either way.
    const KSErrorCode code = Try([&] { descriptor.Rename(path); });
    RecordOf(file).mode = kKSFileRead;
    return code;
  });
}

int32_t KSFileRead(KSFile file, void* buffer, int32_t count) {
  return KSFileReadAtOffset(file, KSFileGetPos64(file), buffer, count, 0);
}

int32_t KSFileWrite(KSFile file, const void* buffer, int32_t count) {
  return KSFileWriteAtOffset(file, KSFileGetPos64(file), buffer, count, 0);
}

int32_t KSFileReadAtOffset(KSFile file, uint64_t offset, void* buffer, int32_t count,
                           uint32_t flags) {
  return Guard([&] {
    DescriptorOf(file);
    if (!(RecordOf(file).mode & kKSFileRead)) KSAssertFailed(__FILE__, __LINE__, "mMode & kRead");
    // A negative count must stop here, as the cast to size_t would make it huge. An empty read may
    // have a null buffer.
    Require(count == 0 || (count > 0 && buffer));
    const MutableByteSpan out(static_cast<uint8_t*>(buffer), static_cast<size_t>(count));
    const size_t done = ReadOnce(file, offset, out, flags);
    // Reads at an offset move the position too, and KSFileRead depends on it: 30 bytes got of 50
    // asked for at 100 leave it at 130.
    RecordOf(file).position = offset + done;
    return static_cast<int32_t>(done);
  });
}

int32_t KSFileWriteAtOffset(KSFile file, uint64_t offset, const void* buffer, int32_t count,
                            uint32_t flags) {
  return Guard([&] {
    WritableDescriptorOf(file);
    Require(count == 0 || (count > 0 && buffer));
    const ByteSpan bytes(static_cast<const uint8_t*>(buffer), static_cast<size_t>(count));
    const size_t done = WriteOnce(file, offset, bytes, flags);
    if (done != bytes.size()) KSAssertFailed(__FILE__, __LINE__, "writeCount == count");
    RecordOf(file).position = offset + done;
    return static_cast<int32_t>(done);
  });
}

void KSFileFlush(KSFile file) {
  Guard([&] {
    FileNumDesc& descriptor = DescriptorOf(file);
    // A handle without write permission flushes nothing, even when another handle on the same file
    // can write.
    if (RecordOf(file).mode & kKSFileWrite) descriptor.Flush();
  });
}

KSErrorCode KSFileHardFlush(KSFile file) {
  return CodeOf(file, [&] {
    // Clients and cache empty into the file system first, or its hardFlush would miss those bytes.
    KSFileFlush(file);
    if (!(RecordOf(file).mode & kKSFileWrite)) return;
    const FileNumDesc& descriptor = DescriptorOf(file);
    RaiseIfError(
        CallSlotOr(kNoError, descriptor.fs(), &KSFileSysRec::hardFlush, descriptor.md_file()));
  });
}

void KSFileSetPos(KSFile file, uint32_t position) { KSFileSetPos64(file, position); }

void KSFileSetPos64(KSFile file, uint64_t position) {
  Guard([&] {
    DescriptorOf(file);
    RecordOf(file).position = position;
  });
}

uint32_t KSFileGetPos(KSFile file) {
  return Guard([&] {
    const uint64_t position = KSFileGetPos64(file);
    // The limit is the signed maximum although the result is unsigned: 2147483647 is given,
    // 2147483648 raises.
    Require(position <= std::numeric_limits<int32_t>::max(), kErrFileGeneral);
    return static_cast<uint32_t>(position);
  });
}

uint64_t KSFileGetPos64(KSFile file) {
  return Guard([&] {
    DescriptorOf(file);
    return RecordOf(file).position;
  });
}

uint64_t KSFileGetEOF(KSFile file) { return KSFileGetEOF64(file); }

uint64_t KSFileGetEOF64(KSFile file) {
  return Guard([&] {
    FileNumDesc& descriptor = DescriptorOf(file);
    const std::optional<uint64_t> range = RecordOf(file).range_length;
    // A range keeps the length it was opened with, even if the file changes size later.
    return range ? *range : descriptor.GetEOF();
  });
}

void KSFileSetEOF(KSFile file, uint32_t length) { KSFileSetEOF64(file, length); }

void KSFileSetEOF64(KSFile file, uint64_t length) {
  Guard([&] {
    FileNumDesc& descriptor = DescriptorOf(file);
    Require(!RecordOf(file).range_length, kErrFileNone);
    descriptor.SetEOF(length);
    // A file system may round the length it sets; the position follows the end it made.
    const uint64_t end = descriptor.GetEOF();
    if (end != length) KSAssertFailed(__FILE__, __LINE__, "mPos == eof");
    RecordOf(file).position = end;
  });
}

KSBool KSFileCanSetEOF(KSFile file, int32_t length) {
  return Guard([&] {
    const FileNumDesc& descriptor = DescriptorOf(file);
    return (RecordOf(file).mode & kKSFileWrite) &&
           CallSlotOr(false, descriptor.fs(), &KSFileSysRec::canSetEOF, descriptor.md_file(),
                      length);
  });
}

KSFileMode KSFileGetOpenMode(KSFile file) {
  const _t_KSFile* record = file_handles::Find(file);
  // Does not raise: an unknown handle gives 0, and a closed one whose record is still held gives
  // its last mode.
  return record ? record->mode : 0;
}

uint32_t KSFileSetMode(KSFile file, uint32_t bits, uint32_t mask) {
  return Guard([&] {
    const FileNumDesc& descriptor = DescriptorOf(file);
    // The mode belongs to the low-level file, so a change here is felt through every handle that
    // shares it.
    return descriptor.interface().SetMode(descriptor.md_file(), bits, mask);
  });
}

KSBool KSFileSetRaiseOnBytesNotReady(KSFile file, KSBool raise) {
  constexpr uint32_t kBit = kKSFileRaiseOnBytesNotReady;
  // The mask confines the change to this one bit, and the result is the bit as it was before, for
  // KSFileModeBinder to put back. A null file gives false.
  return file && (KSFileSetMode(file, raise ? kBit : 0, kBit) & kBit);
}

uint32_t KSFileGetFlags(KSFile file) {
  return Guard([&] {
    const FileNumDesc& descriptor = DescriptorOf(file);
    const uint32_t flags = descriptor.interface().GetFlags(descriptor.md_file());
    return RecordOf(file).range_length ? flags | kKSFileIsRange : flags;
  });
}

KSFileSys KSFileGetFileSys(KSFile file) {
  return Guard([&] { return DescriptorOf(file).fs(); });
}

KSPathName KSFileAcquirePathName(KSFile file) {
  return Guard([&] {
    const FileNumDesc& descriptor = DescriptorOf(file);
    // The caller gets a copy of its own, which a later rename or close of the file does not
    // release.
    return KSFileSysCopyPathName(descriptor.fs(), descriptor.path());
  });
}

char* KSFileGetURL(KSFile file) {
  return Guard([&] {
    const FileNumDesc& descriptor = DescriptorOf(file);
    char* url = nullptr;
    Try([&] { url = KSFileSysURLFromPath(descriptor.fs(), descriptor.path()); });
    return url;
  });
}

KSBool KSFileGetMDFile(KSFile file, KSMDFile* md_file, KSFileSys* fs) {
  const _t_KSFile* record = file_handles::Find(file);
  // Answers false instead of raising, and then leaves md_file and fs as they were.
  if (!record || !record->is_open || record->descriptor->interface().is_revoked()) return false;
  if (md_file) *md_file = record->descriptor->md_file();
  if (fs) *fs = record->descriptor->fs();
  return true;
}

KSBool KSFileFromMDFile(KSMDFile md_file, KSFileSys fs, KSFile* file) {
  return Guard([&] {
    const auto matches = [&](FileNumDesc& open) {
      return open.md_file() == md_file && open.interface().Is(OrDefault(fs));
    };
    return ReportFound(FileStatics().FindOpenFile(matches), file);
  });
}

KSBool KSFileIsSame(KSFile file, KSPathName path, KSFileSys fs) {
  return Guard([&] {
    const FileNumDesc& descriptor = DescriptorOf(file);
    // A range handle never counts as the file at a path. The file system is compared before
    // IsSameFile hands it the path.
    return path && !RecordOf(file).range_length && descriptor.interface().Is(OrDefault(fs)) &&
           descriptor.IsSameFile(path);
  });
}

KSBool KSFileSysFindOpenFile(KSFileSys fs, KSPathName path, KSFile* file) {
  return Guard([&] {
    const auto matches = [&](FileNumDesc& open) {
      // Tested in this order so that the path is handed only to an open file of the file system it
      // came with.
      return path && open.interface().Is(OrDefault(fs)) && open.IsSameFile(path);
    };
    return ReportFound(FileStatics().FindOpenFile(matches), file);
  });
}
