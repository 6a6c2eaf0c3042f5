/*
 * Implements a copy-on-write text. Copying a holder only raises the count in the record that both
 * point to, and the last Release destroys the text and the record. Every change here goes through
 * GetWritableKSText, which first moves a sharing holder to a record of its own, so other holders
 * keep the old text. The count is a plain integer without locking, so holders of one record must
 * not be copied or dropped on several threads at once.
 */
#include "description/shared_text.h"

#include <cstring>

#include "cos/objects/views.h"
#include "runtime/error.h"
#include "runtime/memory.h"
#include "zolf/memory.h"

namespace zolf::description {

struct CKSText::SharedText : KSAlloc {
  KSText text = nullptr;
  int32_t ref_count = 0;
  int32_t owns_text = 1;
};

// The record starts at count 0 and AddRef brings it to 1. Until release() the unique_ptr owns it,
// so it is freed if KSTextNew throws.
CKSText::CKSText() {
  auto record = std::make_unique<SharedText>();
  record->text = KSTextNew();
  shared_ = record.release();
  AddRef();
}

CKSText::CKSText(const CKSText& other) : shared_(other.shared_) { AddRef(); }

CKSText& CKSText::operator=(const CKSText& other) {
  if (this == &other || shared_ == other.shared_) return *this;
  // A holder whose record is already gone skips Release, which would report to the assert hook,
  // and simply takes the other record.
  if (shared_) Release();
  shared_ = other.shared_;
  AddRef();
  return *this;
}

// A text whose last reference was dropped before reports that, as a second release does.
CKSText::~CKSText() { Release(); }

void CKSText::AddRef() {
  if (!shared_) return KSAssertFailed(__FILE__, __LINE__, "mSharedText != NULL");
  ++shared_->ref_count;
}

void CKSText::Release() {
  if (!shared_) return KSAssertFailed(__FILE__, __LINE__, "mSharedText != NULL");
  if (shared_->ref_count < 1) KSAssertFailed(__FILE__, __LINE__, "mSharedText->mRefCount > 0");
  // While others still hold the record, shared_ keeps pointing to it although this holder no
  // longer counts. A caller that goes on must replace the pointer, as operator= and
  // GetWritableKSText do.
  if (--shared_->ref_count > 0) return;
  if (shared_->text && shared_->owns_text) KSTextDestroy(shared_->text);
  delete shared_;
  shared_ = nullptr;
}

KSText CKSText::GetKSText() const {
  Require(shared_ != nullptr, kErrInternal);
  return shared_->text;
}

KSText CKSText::GetWritableKSText() {
  Require(shared_ != nullptr, kErrInternal);
  // With a count of 2 the duplicate gets a new record at 1 and the old one drops to 1. The
  // duplicate is made before Release, so a failure there leaves this holder on its old record. A
  // KSText fetched earlier from this holder is not the one returned after a detach.
  if (shared_->ref_count >= 2) {
    auto record = std::make_unique<SharedText>();
    record->text = KSTextDup(shared_->text);
    Release();
    shared_ = record.release();
    AddRef();
  }
  return shared_->text;
}

std::string& CKSText::GetUTF8(std::string& out) const {
  char* copy = static_cast<char*>(KSTextGetUnicodeCopy(GetKSText(), kKSUTF8));
  const ScopeExit free_copy([&] { KSfree(copy); });
  out = copy ? copy : "";
  return out;
}

CosObj& CKSText::GetCosString(CosObj& out, CosDoc doc, bool indirect) const {
  out = kCosNullObj;
  int32_t length = 0;
  char* copy = KSTextGetPDTextCopy(GetKSText(), &length);
  if (!copy) return out;
  const ScopeExit free_copy([&] { KSfree(copy); });
  // A string that cannot be made leaves the null object, and the failure in the log.
  if (const KSErrorCode code =
          Try([&] { out = CosNewString(doc, indirect, copy, static_cast<uint32_t>(length)); })) {
    LogHandledError(code, __FILE_NAME__, __LINE__);
  }
  return out;
}

void CKSText::Prepend(const CKSText& head) {
  // Joining in a separate text lets `head` be this very text: "ab" prepended to itself gives
  // "abab".
  CKSText joined;
  KSTextCat(joined.GetWritableKSText(), head.GetKSText());
  KSTextCat(joined.GetWritableKSText(), GetKSText());
  KSTextCopy(GetWritableKSText(), joined.GetKSText());
}

void CKSText::SetFromCosString(CosObj value) {
  int32_t length = 0;
  // A value that is no string leaves bytes null and so ends in the last branch, which empties the
  // text.
  const char* bytes = CosObjGetType(value) == kCosString ? CosStringValue(value, &length) : nullptr;
  // A text string may also be UTF-8 behind its byte-order mark (ISO 32000-2, 7.9.2.2.1).
  static constexpr char kUTF8Mark[] = "\xEF\xBB\xBF";
  if (bytes && length >= 3 && std::memcmp(bytes, kUTF8Mark, 3) == 0) {
    // The mark's three bytes are skipped: EF BB BF 41 42 has length 5 and passes on the 2 bytes 41
    // 42.
    KSTextSetSizedUnicode(GetWritableKSText(), bytes + 3, kKSUTF8, length - 3);
  } else if (bytes && length > 0) {
    KSTextSetSizedPDText(GetWritableKSText(), bytes, length);
  } else {
    KSTextMakeEmpty(GetWritableKSText());
  }
}

void CKSText::SetPDText(const char* bytes) { KSTextSetPDText(GetWritableKSText(), bytes); }

int32_t CKSText::RefCount() const { return shared_ ? shared_->ref_count : 0; }

CosObj CKSTextToCosString(const CKSText& text, CosDoc doc, bool indirect) {
  int32_t length = 0;
  char* copy = KSTextGetPDTextCopy(text.GetKSText(), &length);
  if (!copy) return kCosNullObj;
  const ScopeExit free_copy([&] { KSfree(copy); });
  return CosNewString(doc, indirect, copy, static_cast<uint32_t>(length));
}

}  // namespace zolf::description
