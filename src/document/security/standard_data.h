// The standard handler's security data: from an encryption dictionary, from a host's settings, and
// into the dictionary of the next save (ISO 32000-1, Tables 20, 21 and 25).
#pragma once

#include "cos/objects/views.h"
#include "zolf/security.h"

namespace zolf {

struct StdDataDeleter {
  void operator()(StdSecurityData* data) const;
};
using StdDataPtr = std::unique_ptr<StdSecurityData, StdDataDeleter>;

// A record of the full size, with as much of `data` as that has; zeroed for null.
StdDataPtr CopyStdData(const void* data);

// Has a record's passwords unmasked for a scope.
class Unmasked {
 public:
  explicit Unmasked(StdSecurityData& data);
  Unmasked(const Unmasked&) = delete;
  ~Unmasked();

 private:
  StdSecurityData& data_;
  const bool was_masked_;
};

// Null unless that side's handler is the standard one.
StdSecurityData* CurrentStdData(PDDoc doc);
StdSecurityData* NextStdData(PDDoc doc);

// The first string of the file's /ID.
String PermanentId(PDDoc doc);

// False while the password that gives the file key has not been given.
bool HasFileKey(const StdSecurityData& data);

// The defaults of a new encryption, if `dict` is no dictionary.
StdDataPtr ReadStdData(PDDoc doc, CosDict dict);
// Makes the host's settings consistent and computes the keys that follow from them.
void PrepareStdData(PDDoc doc, StdSecurityData& data);
void WriteStdDict(PDDoc doc, CosDict dict, StdSecurityData& data);

}  // namespace zolf
