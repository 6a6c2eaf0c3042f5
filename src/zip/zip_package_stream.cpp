// Streams over a package entry, spilling deflated data to a temporary file so that they can seek.
#include "zip/zip_package.h"

#include <cstring>

#include "zip/base_file_system.h"
#include "zip/package_error.h"

namespace zolf::pkg::zip {

// ---- Streams

// Spill stores are files of the base file system whatever file system holds the package: the
// adapters over the library's own file systems open existing files only.
struct ZipPkgStream::Spill {
  std::shared_ptr<IPkgFSFile> store = GetBaseFileSystem().CreateTempFile();
  uint64_t size = 0;
  ~Spill() {
    try {
      store->Close();
    } catch (const PackageException&) {
      // The store is deleted below in any case.
    }
    store->GetFileSystem().RemoveFile(*store->GetName());
  }
};

ZipPkgStream::ZipPkgStream(std::shared_ptr<ZipPkgEntry> entry, int mode)
    : entry_(std::move(entry)), mode_(mode) {}

ZipPkgStream::~ZipPkgStream() {
  try {
    Close();
  } catch (const PackageException&) {
    // A stream dropped without Close has no caller to tell; Close reports the same failure.
  }
}

uint64_t ZipPkgStream::Size() const {
  if (memory_) return memory_->size();
  if (spill_) return spill_->size;
  if (reader_) return reader_->Size();
  return position_;
}

size_t ZipPkgStream::Read(uint8_t* out, size_t size) {
  if (!open_ || !(mode_ & kModeRead)) Raise(24);
  size_t got = 0;
  if (memory_) {
    const uint64_t left = memory_->size() - std::min<uint64_t>(position_, memory_->size());
    got = static_cast<size_t>(std::min<uint64_t>(left, size));
    if (got) std::memcpy(out, memory_->data() + position_, got);
  } else if (spill_) {
    spill_->store->Seek(static_cast<int64_t>(std::min(position_, spill_->size)), SeekFrom::kStart);
    got = spill_->store->Read(out, size);
  } else {
    got = reader_->Read(out, size);
  }
  position_ += got;
  return got;
}

void ZipPkgStream::Write(const uint8_t* data, size_t size) {
  if (!open_ || !(mode_ & kModeWrite)) Raise(24);
  if (direct_) {
    entry_->Owner().writer_->Write(data, size);
  } else {
    if (memory_->size() < position_) memory_->resize(position_);
    memory_->replace(position_, std::min<uint64_t>(size, memory_->size() - position_),
                     reinterpret_cast<const char*>(data), size);
  }
  position_ += size;
}

uint64_t ZipPkgStream::Seek(int64_t offset, SeekFrom origin) {
  if (!open_) Raise(24);
  int64_t base = 0;
  switch (origin) {
    case SeekFrom::kStart:
      break;
    case SeekFrom::kCurrent:
      base = static_cast<int64_t>(position_);
      break;
    case SeekFrom::kEnd:
      base = static_cast<int64_t>(Size());
      break;
    default:
      Raise(22);
  }
  if (offset < -base) Raise(22);
  const uint64_t target = static_cast<uint64_t>(base + offset);
  if (target == position_) return position_;
  if (direct_) Raise(23);
  if (reader_ && !raw_ && entry_->old_->method != 0) {
    // Deflated data cannot be entered in the middle: inflate it once into a spill store. A raw
    // stream reads the compressed bytes as stored data, and seeks in them.
    auto spill = std::make_unique<Spill>();
    ReadEntry(entry_->Owner().file_, *entry_->old_, [&](const uint8_t* data, size_t size) {
      spill->store->Write(data, size);
      spill->size += size;
    });
    spill_ = std::move(spill);
    reader_.reset();
  } else if (reader_) {
    reader_->Seek(std::min<uint64_t>(target, reader_->Size()));
  }
  position_ = target;
  return position_;
}

void ZipPkgStream::Close() {
  if (!open_) return;
  open_ = false;
  reader_.reset();
  spill_.reset();
  if (!(mode_ & kModeWrite) || !entry_->package_) return;
  ZipPackage& package = *entry_->package_;
  if (direct_) {
    package.writing_ = nullptr;
    package.writer_->End();
    entry_->written_ = true;
    return;
  }
  // A stream refused while it was being opened has nothing to hand on.
  if (memory_) entry_->Write(std::move(*memory_), raw_);
}

}  // namespace zolf::pkg::zip
