// Typed access to existing XObject streams, and the counted store of an image element's sample
// bytes, which keeps small images in memory and larger ones in a temporary file.
#pragma once

#include <cstdint>

#include "content/graphics/color_spaces.h"
#include "io/files/file.h"

namespace zolf::gro {

class PDFXObject : public PDFResource {
 public:
  PDFXObject(PDFDoc doc, CosObj stream) : PDFResource(doc, stream) {}

  // The atoms of Type and Subtype; KSAtomNull when missing.
  KSAtom GetType() const override;
  KSAtom GetSubtype() const override;
};

class PDFImageXObject : public PDFXObject {
 public:
  PDFImageXObject(PDFDoc doc, CosObj stream) : PDFXObject(doc, stream) {}

  int32_t GetWidth() const;
  int32_t GetHeight() const;
  // 1 when missing.
  int32_t GetBitsPerComponent() const;
  // RelativeColorimetric when missing.
  KSAtom GetIntent(bool* found = nullptr) const;
  // Holds the null object when missing.
  PDFColorSpace GetColorSpace(bool* found = nullptr) const;
  PDFStream GetStream() const { return PDFStream(doc_, obj_); }
};

// Sample bytes in one of three places: memory, a temporary file of the store's own, or a source
// stream that it shares.
class PDEDataStoreRec : public RefCounted {
 public:
  // At this size a store that need not stay in memory goes to a temporary file.
  static constexpr uint64_t kSpillBytes = 250000;

  // Null `bytes` fills the store with zeros.
  PDEDataStoreRec(const uint8_t* bytes, uint64_t size, bool keep_in_memory);
  // A large store shares `source` with `share_source`, and copies it otherwise. With size 0 a
  // spilled store takes the whole of the source.
  PDEDataStoreRec(const StmPtr& source, uint64_t size, bool keep_in_memory, bool share_source);
  // The bytes are not set.
  explicit PDEDataStoreRec(uint64_t size);

  // Null when the bytes are in a file or a shared stream.
  uint8_t* GetData() { return in_memory_ ? data_.data() : nullptr; }
  uint64_t GetSize() const { return size_; }
  // A shared source is handed out once more; the caller owns the stream.
  StmPtr OpenStream() const;

 private:
  // Raises kErrNoMemory.
  void Allocate(uint64_t size);
  void Spill(Stream& source);

  uint64_t size_ = 0;
  bool in_memory_ = false;
  Bytes data_;
  File file_;
  StmPtr stream_;
};

}  // namespace zolf::gro
