/*
 * Reads XObject dictionary entries afresh on each call, and builds and reopens the store of an
 * image's sample bytes. The store's constructor settles where the bytes live: Allocate for memory,
 * Spill for a temporary file, or a share of the caller's stream. OpenStream follows that choice by
 * testing stream_, then in_memory_, and takes the file when neither is set.
 */
#include "content/graphics/xobjects.h"

#include <cstring>

#include "content/graphics/cos_access.h"
#include "io/streams/file_streams.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "zolf/file_sys.h"

namespace zolf::gro {
namespace {

constexpr size_t kFileBuffer = 4096;

}  // namespace

KSAtom PDFXObject::GetType() const { return PDFCosDictGetName(obj_, atoms::Type); }
KSAtom PDFXObject::GetSubtype() const { return PDFCosDictGetName(obj_, atoms::Subtype); }

int32_t PDFImageXObject::GetWidth() const { return PDFCosDictGetInt(obj_, atoms::Width); }
int32_t PDFImageXObject::GetHeight() const { return PDFCosDictGetInt(obj_, atoms::Height); }

int32_t PDFImageXObject::GetBitsPerComponent() const {
  return PDFCosDictGetIntDefault(obj_, atoms::BitsPerComponent, 1);
}

KSAtom PDFImageXObject::GetIntent(bool* found) const {
  return PDFCosDictGetNameDefault(obj_, atoms::Intent, atoms::RelativeColorimetric, found);
}

PDFColorSpace PDFImageXObject::GetColorSpace(bool* found) const {
  return PDFColorSpace(doc_, PDFCosDictGetObj(obj_, atoms::ColorSpace, found));
}

PDEDataStoreRec::PDEDataStoreRec(const uint8_t* bytes, uint64_t size, bool keep_in_memory)
    : size_(size) {
  // Null bytes stay in memory whatever the size, since there is nothing to copy out. With data,
  // 249999 bytes are held in memory and 250000 go to the file unless keep_in_memory is set.
  if (size >= kSpillBytes && !keep_in_memory && bytes) {
    StmPtr source = OpenMemoryReader({bytes, static_cast<size_t>(size)});
    Spill(*source);
    return;
  }
  Allocate(size);
  if (bytes) std::memcpy(data_.data(), bytes, static_cast<size_t>(size));
}

PDEDataStoreRec::PDEDataStoreRec(const StmPtr& source, uint64_t size, bool keep_in_memory,
                                 bool share_source)
    : size_(size) {
  if (size >= kSpillBytes && !keep_in_memory) {
    if (share_source) {
      // Nothing is read here, so size_ remains the caller's figure and is not checked against the
      // source.
      stream_ = source.Share();
    } else {
      Spill(*source);
    }
    return;
  }
  Allocate(size);
  data_.resize(source->Read({data_.data(), data_.size()}));
  data_.resize(static_cast<size_t>(size));  // what the source lacks reads as zero
}

PDEDataStoreRec::PDEDataStoreRec(uint64_t size) : size_(size) { Allocate(size); }

void PDEDataStoreRec::Allocate(uint64_t size) {
  // Tested before the cast to size_t, which could otherwise cut a 64-bit size short where size_t
  // is narrower.
  Require(size <= SIZE_MAX / 2, kErrNoMemory);
  data_.resize(static_cast<size_t>(size));
  in_memory_ = true;
}

void PDEDataStoreRec::Spill(Stream& source) {
  // The file is the store's alone, and goes with it.
  file_ = File::Temporary(KSGetTempFileSys());
  StmPtr out = OpenFileWriter(file_.get(), {.buffer_size = kFileBuffer});
  size_ = size_ == 0 ? CopyStream(source, *out) : CopyStream(source, *out, size_);
  // The writer is buffered, so a failure to write the last bytes may show only on closing.
  RaiseIfError(out.Close());
}

StmPtr PDEDataStoreRec::OpenStream() const {
  if (stream_) return stream_.Share();
  if (in_memory_) return OpenMemoryReader(data_);
  return OpenFileReader(file_.get(), {.length = size_, .buffer_size = kFileBuffer});
}

}  // namespace zolf::gro
