// One file specification that embeds a file, as the description layer asks about it: its safe
// name, description, sizes, dates, MIME type, checksum, relationship and contents, and all of
// them gathered into a description dictionary.
#pragma once

#include <cstdint>
#include <string>

#include "description/cos_wrappers.h"
#include "description/shared_text.h"
#include "zolf/cos.h"
#include "zolf/date.h"

namespace zolf::description {

class CPDFFileAttachment {
 public:
  explicit CPDFFileAttachment(CosObj spec) : attachment_(spec) {}
  virtual ~CPDFFileAttachment() = default;
  CPDFFileAttachment(const CPDFFileAttachment&) = default;
  CPDFFileAttachment& operator=(const CPDFFileAttachment&) = default;

  // The specification when it is a file specification dictionary, else the null object.
  CosObj GetCosObj() const;
  // EF's F as a stream wrapper; a null wrapper without one.
  CCosStream GetEmbeddedStream() const;
  // The decoded data, whole; empty without an embedded stream.
  void GetContents(std::string& contents) const;
  // The file name with the characters no file name may hold made "_"; raises kErrBadParameter
  // when the specification names no file.
  CKSText GetSafeFileName() const;
  // Desc as a text when it is a string of at least one byte; else empty.
  CKSText GetDescription() const;
  // Params Size of the embedded stream, 0 when missing.
  int32_t GetSize() const;
  // The embedded stream's stored length; 0 without one.
  int32_t GetCompressedSize() const;
  // False when there is no such date.
  bool GetCreationDate(KSTimeRec& date) const;
  bool GetModDate(KSTimeRec& date) const;
  // The date in universal time as CKSDate writes it; empty when there is none.
  std::string GetCreationDateText() const;
  std::string GetModDateText() const;
  // The specification's own Subtype, else the embedded stream's; empty without either.
  std::string GetMIMEType() const;
  // The bytes of Params CheckSum, whole; empty without one.
  std::string GetChecksum() const;
  // The AFRelationship name, or KSAtomNull.
  KSAtom GetRelationshipAtom() const;
  std::string GetRelationship() const;
  // F when it is a string; else empty.
  std::string GetFileName() const;
  // No EF, and FS is the name URL.
  bool IsURLReference() const;
  // A new direct dictionary in the specification's document.
  CCosObj Describe() const;

 private:
  CosObj attachment_ = kCosNullObj;
};

}  // namespace zolf::description
