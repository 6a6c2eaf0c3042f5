#include "document/security/next_save.h"

#include "document/document.h"
#include "document/flags.h"
#include "document/hooks.h"
#include "document/preferences.h"
#include "document/security/access.h"
#include "document/security/crypt_filters.h"
#include "document/security/permissions.h"
#include "document/security/standard_data.h"
#include "runtime/error.h"

namespace zolf {
namespace {

template <class Proc>
Proc NextHandlerProc(PDDoc doc, Proc PDSecHandlerProcs::*slot) {
  const SecHandler handler = doc ? SecurityOf(doc).next().handler : nullptr;
  return handler ? handler->Find(slot) : nullptr;
}

// The file's own dictionary serves while its security stays. Otherwise the file still needs it,
// should the save be a copy or fail.
CosDict DictForNextSave(PDDoc doc, SecHandler handler) {
  const DocSecurity& security = SecurityOf(doc);
  const CosDict present =
      handler == security.current().handler ? EncryptDictOf(doc->cos) : CosDict();
  if (!present)
    return CosDict::New(doc->cos, {{atoms::Filter, CosValue::Name(handler->name)}},
                        CosKind::kIndirect);
  if (security.next().data == security.current().data) return present;
  const CosDict copy = CosDict::New(doc->cos, CosKind::kIndirect);
  for (const CosEntry& entry : present.Entries()) {
    copy.Put(entry.key, entry.value.IsIndirect()
                            ? entry.value
                            : CosValue(CosObjCopy(entry.value, doc->cos, false)));
  }
  return copy;
}

void FillDict(PDDoc doc, SecHandler handler, CosDict dict) {
  const auto write = handler->procs->writeEncryptDict;
  const KSErrorCode code = write ? Try([&] { write(doc, dict); }) : kNoError;
  if (code != kErrNeedsPasswordClass2 || !PDDocAuthorizeCryptFiltersInteractive(doc))
    return RaiseIfError(code);
  write(doc, dict);
}

}  // namespace

SaveKey::SaveKey(PDDoc doc) {
  const IncidentalChange incidental(doc->cos);
  CosDocSetNewEncryptDict(doc->cos, {});
  const SecHandler handler = SecurityOf(doc).next().handler;
  const KSErrorCode code = Try([&] {
    if (handler) return Prepare(doc, handler);
    // Without encryption the embedded files lose their crypt filters too.
    if (SecurityOf(doc).current().handler && document_hooks::update_embedded_file_filters) {
      document_hooks::update_embedded_file_filters(doc, CosDict());
    }
  });
  RaiseIfError(code == kErrDecryptionDeniedClass2 ? kErrSaveCanceled : code);
}

void SaveKey::Prepare(PDDoc doc, SecHandler handler) {
  const bool fips = Prefs().fips_mode;
  Require(!fips || !handler->IsStandard(), kErrNotFipsApproved);
  const CosDict dict = DictForNextSave(doc, handler);
  FillDict(doc, handler, dict);

  key_.emplace(doc, handler, 1);
  crypt_ = {key_->bytes(), key_->version()};
  // Only a handler without key procedures leaves the version 0: it encrypts nothing itself.
  const bool names_version = handler->Find(&PDSecHandlerProcs::fileKeyAndVersion) != nullptr;
  Require(crypt_.version >= (names_version ? 1 : 0) && crypt_.version <= kNewestCryptVersion,
          kErrBadParameterClass0);
  if (dict.FindInt(atoms::V) != crypt_.version) dict.PutInt(atoms::V, crypt_.version);
  if (crypt_.version == 2 || crypt_.version == 3) {
    const int64_t bits = 8 * std::ssize(crypt_.key);
    Require(bits <= 8 * MaxFileKeyBytes(crypt_.version), kErrBadParameterClass0);
    if (dict.FindInt(atoms::Length) != bits) dict.PutInt(atoms::Length, bits);
  }
  CosDocSetNewEncryptDict(doc->cos, dict);
  PDDocAuthorizeCryptFilters(doc, dict, CryptSide::kNextSave, /*interactive=*/false);
  // Only now does the next save know its crypt filters, which the embedded files may need.
  if (document_hooks::update_embedded_file_filters) {
    document_hooks::update_embedded_file_filters(doc, dict);
  }
  Require(!fips || (crypt_.version >= kFirstFilterVersion && !PDDocHasNonAESCryptFilter(doc, dict)),
          kErrNotFipsApproved);
}

bool SecurityHandlerWillChange(PDDoc doc) {
  return SecurityOf(doc).next().handler != SecurityOf(doc).current().handler;
}

bool PDDocSkipsMetadataEncryption(PDDoc doc) {
  const PDCryptFilterProcs* filters = NextHandlerProc(doc, &PDSecHandlerProcs::cryptFilterProcs);
  const auto encrypts = NextHandlerProc(doc, &PDSecHandlerProcs::encryptsMetadata);
  return NextHandlerProc(doc, &PDSecHandlerProcs::answerPermission) && filters && filters->mayUse &&
         encrypts && !encrypts(doc);
}

void PDDocAdoptNewSecurity(PDDoc doc) {
  SecurityOf(doc).SetCurrent(SecurityOf(doc).next());
  PDDocResetPermAnswers(doc, false);
  PDDocGrantPermission(doc, kPDPermObjDoc, kPDPermOpOpen);
  for (const PDPermObject object :
       {kPDPermObjDoc, kPDPermObjPage, kPDPermObjBookmark, kPDPermObjLink, kPDPermObjThumbnail,
        kPDPermObjForm, kPDPermObjSignature, kPDPermObjAnnot}) {
    if (!IsPermitted(doc, object, kPDPermOpAll)) IsPermitted(doc, object, kPDPermOpAny);
  }
  PDDocDenyPermFlags(doc, doc->opener_restrictions);
}

void PDDocRevertNewSecurity(PDDoc doc) {
  SecurityOf(doc).SetNext(SecurityOf(doc).current());
  KSAtom stream_filter, string_filter;
  uint32_t version;
  CosDocGetDefaultCryptFilters(doc->cos, &stream_filter, &string_filter, &version,
                               CryptSide::kFile);
  CosDocSetDefaultCryptFilters(doc->cos, stream_filter, string_filter, version,
                               CryptSide::kNextSave);
  CosDocSetNewEncryptDict(doc->cos, EncryptDictOf(doc->cos));
}

int32_t PDDocGetNewCryptVersion(PDDoc doc) {
  if (!doc || !WillSaveEncrypted(doc)) return 0;
  if (!NextHandlerProc(doc, &PDSecHandlerProcs::fileKeyAndVersion))
    return EncryptDictOf(doc->cos).FindInt(atoms::V).value_or(0);
  return HandlerKey(doc, SecurityOf(doc).next().handler, 0).version();
}

int32_t PDDocGetNewSecurityRevision(PDDoc doc) {
  if (!doc || !WillSaveEncrypted(doc)) return 0;
  if (SecurityOf(doc).next().handler->IsStandard())
    return NextStdData(doc) ? NextStdData(doc)->revision : 0;
  return EncryptDictOf(doc->cos).FindInt(atoms::R).value_or(0);
}

uint64_t PDDocNewSecurityQuery(PDDoc doc, uint32_t value) {
  const auto query = NextHandlerProc(doc, &PDSecHandlerProcs::handlerQuery);
  return query ? query(doc, value) : 0;
}

}  // namespace zolf

void PDDocGetNewSecurityInfo(PDDoc doc, uint32_t* permissions) {
  using namespace zolf;
  Guard([&] {
    Require(permissions);
    *permissions = ~PDPermFlags{kPDPermOpen | kPDPermSecure};
    if (const auto bits = NextHandlerProc(doc, &PDSecHandlerProcs::permissionBits))
      bits(doc, permissions);
  });
}
