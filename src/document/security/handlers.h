// The thread's security handlers, and a document's security state.
#pragma once

#include <array>

#include "cos/objects/views.h"
#include "runtime/bytes.h"
#include "runtime/slots.h"
#include "zolf/security.h"

namespace zolf {

// The procedure in a slot of a host's record, or null if the record ends before it.
template <class Record, class Proc>
Proc SlotOf(const Record& record, Proc Record::*slot) {
  static constexpr Record kLayout = {};
  const ptrdiff_t offset =
      reinterpret_cast<const char*>(&(kLayout.*slot)) - reinterpret_cast<const char*>(&kLayout);
  return record.size > static_cast<size_t>(offset) ? record.*slot : Proc();
}

struct PDSecHandlerEntry {
  template <class Proc>
  Proc Find(Proc PDSecHandlerProcs::*slot) const {
    return SlotOf(*procs, slot);
  }
  bool IsStandard() const;
  // Raises kErrBadParameter when the handler's crypt-filter record is too short.
  void CheckFilterProcs() const;
  void ReleaseData(PDDoc doc, void* data) const;
  // Whether the host's record still holds what it held when it was registered. A handler whose
  // procedures were swapped since then may not decide over a document's security.
  bool IsIntact() const;

  const PDSecHandlerProcs* procs;
  KSAtom name;
  KSAtom display_name;
  void* client_data;
  Bytes registered;  // the record's bytes at registration
};
using SecHandler = const PDSecHandlerEntry*;

// The newest first.
const List<PDSecHandlerEntry>& RegisteredCryptHandlers();
SecHandler PDFindCryptHandler(KSAtom name);
// The handler shown under that name, or null.
SecHandler PDFindCryptHandlerByDisplayName(KSAtom display_name);

// The key that a handler gives for the next save, which at open is the file's. It is handed back
// to the handler, or wiped and freed, when this goes.
class HandlerKey {
 public:
  // `version` is what holds if the handler does not say.
  HandlerKey(PDDoc doc, SecHandler handler, int32_t version);
  HandlerKey(const HandlerKey&) = delete;
  ~HandlerKey();

  ByteSpan bytes() const;
  // 0 when the handler has no procedure for keys.
  int32_t version() const { return version_; }

 private:
  const PDDoc doc_;
  const SecHandler handler_;
  char* key_ = nullptr;
  int32_t length_ = 0;
  int32_t version_;
};

// A null handler means no encryption.
struct Security {
  SecHandler handler = nullptr;
  void* data = nullptr;
};

class DocSecurity {
 public:
  static constexpr Layer kLayer = Layer::kDocument;

  explicit DocSecurity(PDDoc doc) : doc_(doc) {}
  ~DocSecurity();

  // That of the document's file, and that of its next save. They may share their data.
  const Security& current() const { return current_; }
  const Security& next() const { return next_; }

  // These release the data that they displace, unless the other side still has it.
  void SetCurrent(Security security) { Replace(current_, security, next_); }
  void SetNext(Security security) { Replace(next_, security, current_); }
  // Sets both, and leaves the old data to the caller.
  void Bind(Security security) { current_ = next_ = security; }

 private:
  void Replace(Security& side, Security security, const Security& other);

  const PDDoc doc_;
  Security current_;
  Security next_;
};

DocSecurity& SecurityOf(PDDoc doc);

// KSAtomNull for a document that is not encrypted.
KSAtom PDDocGetCryptHandler(PDDoc doc);
KSBool PDCryptHandlerHasSaveProcs(KSAtom name);

}  // namespace zolf
