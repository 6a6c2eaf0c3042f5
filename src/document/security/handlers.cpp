#include "document/security/handlers.h"

#include <algorithm>

#include "crypto/wipe.h"
#include "document/document.h"
#include "document/security/access.h"
#include "document/security/standard_handler.h"
#include "runtime/error.h"

namespace zolf {
namespace {

constexpr size_t kShortestRecord = offsetof(PDSecHandlerProcs, releaseSecurityData);

// The slots that the library knows, its size among them: what lies beyond is never called.
ByteSpan RecordBytes(const PDSecHandlerProcs& procs) {
  return {reinterpret_cast<const uint8_t*>(&procs), std::min(procs.size, sizeof procs)};
}

PDSecHandlerEntry NewEntry(const PDSecHandlerProcs* procs, KSAtom name, KSAtom display_name,
                           void* client_data) {
  return {procs, name, display_name, client_data, Bytes(RecordBytes(*procs))};
}

struct Registry {
  static constexpr Layer kLayer = Layer::kDocument;

  List<PDSecHandlerEntry> entries = {
      NewEntry(&StandardHandler(), atoms::Standard, atoms::Standard, nullptr)};
};

}  // namespace

bool PDSecHandlerEntry::IsStandard() const { return procs == &StandardHandler(); }

void PDSecHandlerEntry::CheckFilterProcs() const {
  const PDCryptFilterProcs* filters = Find(&PDSecHandlerProcs::cryptFilterProcs);
  Require(!filters || filters->size >= sizeof *filters);
}

void PDSecHandlerEntry::ReleaseData(PDDoc doc, void* data) const {
  const auto release = Find(&PDSecHandlerProcs::releaseSecurityData);
  if (data) release ? release(doc, data) : KSfree(data);
}

bool PDSecHandlerEntry::IsIntact() const {
  return AsChars(RecordBytes(*procs)) == AsChars(registered);
}

const List<PDSecHandlerEntry>& RegisteredCryptHandlers() { return ThreadSlot<Registry>().entries; }

SecHandler PDFindCryptHandler(KSAtom name) {
  const auto& entries = RegisteredCryptHandlers();
  const auto found = std::ranges::find(entries, name, &PDSecHandlerEntry::name);
  return found == entries.end() ? nullptr : &*found;
}

SecHandler PDFindCryptHandlerByDisplayName(KSAtom display_name) {
  const auto& entries = RegisteredCryptHandlers();
  const auto found = std::ranges::find(entries, display_name, &PDSecHandlerEntry::display_name);
  return found == entries.end() ? nullptr : &*found;
}

HandlerKey::HandlerKey(PDDoc doc, SecHandler handler, int32_t version)
    : doc_(doc), handler_(handler), version_(version) {
  if (const auto with_version = handler->Find(&PDSecHandlerProcs::fileKeyAndVersion)) {
    with_version(doc, &key_, &length_, &version_);
  } else if (const auto plain = handler->Find(&PDSecHandlerProcs::fileKey)) {
    plain(doc, &key_, &length_);
  } else {
    version_ = 0;
  }
}

HandlerKey::~HandlerKey() {
  if (!key_) return;
  if (const auto release = handler_->Find(&PDSecHandlerProcs::releaseFileKey)) {
    Try([&] { release(doc_, key_); });
  } else {
    WipeBytes(key_, bytes().size());
    KSfree(key_);
  }
}

ByteSpan HandlerKey::bytes() const {
  return key_ && length_ > 0 ? AsBytes({key_, static_cast<size_t>(length_)}) : ByteSpan();
}

DocSecurity::~DocSecurity() {
  // A handler that fails to release its data is noted; the other side is released all the same.
  if (const KSErrorCode code = Try([&] { SetCurrent({}); }))
    LogHandledError(code, __FILE_NAME__, __LINE__);
  if (const KSErrorCode code = Try([&] { SetNext({}); }))
    LogHandledError(code, __FILE_NAME__, __LINE__);
}

void DocSecurity::Replace(Security& side, Security security, const Security& other) {
  const Security old = std::exchange(side, security);
  if (old.handler && old.data != security.data && old.data != other.data)
    old.handler->ReleaseData(doc_, old.data);
}

DocSecurity& SecurityOf(PDDoc doc) {
  Require(doc);
  return doc->slots.Get<DocSecurity>(doc);
}

void PDDocReleaseSecurity(PDDoc doc) { doc->slots.Erase<DocSecurity>(); }

KSAtom PDDocGetCryptHandler(PDDoc doc) {
  const SecHandler handler = SecurityOf(doc).current().handler;
  return handler ? handler->name : KSAtomNull;
}

KSBool PDCryptHandlerHasSaveProcs(KSAtom name) {
  const SecHandler handler = PDFindCryptHandler(name);
  return handler && handler->Find(&PDSecHandlerProcs::writeEncryptDict) &&
         handler->Find(&PDSecHandlerProcs::answerPermissionInteractively);
}

}  // namespace zolf

using namespace zolf;

void PDRegisterCryptHandler(const PDSecHandlerProcs* procs, const char* name,
                            const char* displayName) {
  PDRegisterCryptHandlerEx(procs, name, displayName, nullptr);
}

void PDRegisterCryptHandlerEx(const PDSecHandlerProcs* procs, const char* name,
                              const char* displayName, void* clientData) {
  Guard([&] {
    Require(procs && procs->size >= kShortestRecord && procs->size <= UINT16_MAX);
    PDSecHandlerEntry added =
        NewEntry(procs, KSAtomFromString(name), KSAtomFromString(displayName), clientData);
    List<PDSecHandlerEntry>& entries = ThreadSlot<Registry>().entries;
    for (const PDSecHandlerEntry& entry : entries) {
      Require(entry.name != added.name && entry.display_name != added.display_name,
              kErrDuplicateSecurityHandler);
    }
    entries.push_front(std::move(added));
  });
}

KSAtom PDDocGetNewCryptHandler(PDDoc doc) {
  return Guard([&] {
    const SecHandler handler = SecurityOf(doc).next().handler;
    return handler ? handler->name : KSAtomNull;
  });
}

void* PDDocGetCryptHandlerClientData(PDDoc doc) {
  return Guard([&] {
    const SecHandler handler = SecurityOf(doc).next().handler;
    return handler ? handler->client_data : nullptr;
  });
}

void* PDDocGetSecurityData(PDDoc doc) {
  return Guard([&] { return SecurityOf(doc).current().data; });
}

void* PDDocGetNewSecurityData(PDDoc doc) {
  return Guard([&] { return SecurityOf(doc).next().data; });
}
