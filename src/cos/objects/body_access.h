// From a handle to its record, for the code under cos/. Upper code uses views.h.
#pragma once

#include "cos/objects/body.h"
#include "cos/objects/document.h"
#include "cos/objects/globals.h"
#include "cos/objects/handle.h"

namespace zolf {

// A live stored object; false if the handle was inline or stale.
struct Stored {
  explicit operator bool() const { return body != nullptr; }
  CosBody* operator->() const { return body; }

  CosObj obj = kCosNullObj;
  CosDoc doc = nullptr;
  CosBody* body = nullptr;
};

// The record as it stands: it may be unread, and its contents may be in the cache file.
inline Stored FindRecord(CosObj obj) {
  if (!cos_handle::IsStored(obj)) return {};
  CosDoc doc = CosGlobalsGetDoc(cos_handle::Slot(obj));
  if (doc == nullptr) return {};
  return {obj, doc, doc->StoreOf(obj).Find(obj)};
}

// Has the backing read an unread object. The result is false if that freed the object.
Stored LoadRecord(Stored unread);
void ReadBackContents(Stored cached);

// Waits for the bytes that a worker was making for the stream, and gives it them and their
// /Length. Raises what making them raised.
void SettleData(Stored stream);

// The record with its type known, and a stream with its bytes.
inline Stored FindLoaded(CosObj obj) {
  const Stored found = FindRecord(obj);
  if (!found) return found;
  if (found->type == CosBody::kUnread) return LoadRecord(found);
  if (found->Has(CosBody::kDataPending)) SettleData(found);
  return found;
}

// The record with its contents in memory, where they stay until an object is next made or read.
inline Stored FindResident(CosObj obj) {
  const Stored found = FindLoaded(obj);
  if (!found) return found;
  if (found->Has(CosBody::kCached)) ReadBackContents(found);
  found->Set(CosBody::kRecent, true);
  return found;
}

// Raises the error that names `type`.
[[noreturn]] void RaiseExpected(CosType type);
// The same for `obj`, but kErrInvalidObjectClass2 when it is a stored handle that has gone stale.
[[noreturn]] void RaiseExpectedOf(CosObj obj, CosType type);
// As FindResident, but raises unless the object has that type.
Stored ExpectResident(CosObj obj, CosType type);

// Keeps an object from being destroyed, and its contents in memory, so that they can be walked
// while other objects are read. Changing the object itself still moves them.
class HeldBody {
 public:
  explicit HeldBody(CosObj obj) : HeldBody(FindResident(obj)) {}
  explicit HeldBody(Stored stored) : body_(stored.body) {
    if (body_) ++body_->holds;
  }
  HeldBody(const HeldBody&) = delete;
  HeldBody& operator=(const HeldBody&) = delete;
  ~HeldBody() {
    if (body_) --body_->holds;
  }

  explicit operator bool() const { return body_ != nullptr; }
  CosBody* operator->() const { return body_; }
  CosBody& operator*() const { return *body_; }

 private:
  CosBody* body_;
};

// The value of an integer, real, boolean or name, direct or not.
struct CosScalar {
  CosType type = kCosNull;  // any type; only these four fill the rest
  int64_t integer = 0;      // also a boolean, or a name's word
  double real = 0;
  int digits = 0;
};
CosScalar ReadScalar(CosObj obj);

// Stamps the indirect object that holds a changed one, and marks the document dirty.
void MarkChanged(Stored changed);

// Calls `visit(Stored)` for each indirect object in the order of the store, reading none. It may
// make and free objects.
template <typename Visit>
void ForEachIndirect(CosDoc doc, Visit visit) {
  for (uint32_t index = 1; index <= doc->indirect.highest_index(); ++index) {
    CosBody& body = doc->indirect.At(index);
    if (body.type != CosBody::kFree) visit(Stored{doc->HandleAt(index, true), doc, &body});
  }
}

}  // namespace zolf
