// How a host chooses the security of the next save.

#include "cos/encryption/encryption.h"
#include "document/document.h"
#include "document/security/access.h"
#include "document/security/next_save.h"
#include "document/security/perm_handlers.h"
#include "document/security/permissions.h"
#include "document/security/standard_data.h"
#include "runtime/error.h"
#include "zolf/cabinet.h"

namespace zolf {
namespace {

void RequireSecurePermission(PDDoc doc) {
  PDDocRequirePermission(doc, kPDPermObjDoc, kPDPermOpSecure);
}

SecHandler HandlerToChange(PDDoc doc) {
  RequireSecurePermission(doc);
  Require(WillSaveEncrypted(doc), kErrNotEncrypted);
  return SecurityOf(doc).next().handler;
}

// The cache can be written by any plug-in, so another party's handler is also asked itself.
bool MayChangeHandler(PDDoc doc, void* auth_data) {
  const SecHandler current = SecurityOf(doc).current().handler;
  if (!current) return true;
  if (!current->IsIntact()) return false;
  if (PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpSecure, auth_data) != kPDPermGranted)
    return false;
  return (current->IsStandard() && !auth_data) ||
         PDCryptHandlerPermRequest(doc, kPDPermObjDoc, kPDPermOpSecure, auth_data) ==
             kPDPermGranted;
}

void* MakeDefaultData(PDDoc doc, SecHandler handler) {
  return handler && handler->procs->makeSecurityData
             ? handler->procs->makeSecurityData(doc, kCosNullObj)
             : nullptr;
}

uint32_t KeyVersionOf(uint32_t method) {
  if (method == kCryptMethodV2 || method == kCryptMethodV3) return method;
  return method == kCryptMethodAESV3 ? kNewestCryptVersion : kFirstFilterVersion;
}

// Null when the key is absent.
KSCab NestedCabinet(KSCab settings, const char* key) {
  if (!KSCabKnown(settings, key)) return nullptr;
  Require(KSCabGetType(settings, key) == kKSCabValueCab);
  return KSCabGetCab(settings, key);
}

Security SecurityFromSettings(PDDoc doc, KSCab settings, const char* handler_key,
                              const char* data_key) {
  if (!KSCabKnown(settings, handler_key)) return {};
  Require(KSCabGetType(settings, handler_key) == kKSCabValueAtom);
  const KSAtom name = KSCabGetAtom(settings, handler_key, atoms::kEmpty);
  if (name == atoms::kEmpty || name == atoms::None) return {};
  KSCab data_settings = NestedCabinet(settings, data_key);
  Require(data_settings);
  const SecHandler handler = PDFindCryptHandler(name);
  const auto make = handler ? handler->Find(&PDSecHandlerProcs::securityDataFromSettings) : nullptr;
  void* data = make ? make(doc, data_settings) : nullptr;
  return data ? Security{handler, data} : Security{};
}

}  // namespace

KSBool PDDocCopySecurityIfSameHandler(PDDoc doc, PDDoc source) {
  const SecHandler handler = SecurityOf(doc).next().handler;
  // Documents without a handler have no name in common, and no answer of theirs may change.
  if (!handler || handler != SecurityOf(source).next().handler) return false;
  bool copied = false;
  if (const auto copy = handler->Find(&PDSecHandlerProcs::copySecurityFrom)) {
    const KSErrorCode code = Try([&] {
      void* data = nullptr;
      copied = copy(doc, EncryptDictOf(doc->cos), source, EncryptDictOf(source->cos), &data);
      SecurityOf(doc).SetNext({handler, data});
      SecurityOf(doc).SetCurrent({handler, data});
    });
    if (code != kNoError) LogHandledError(code, __FILE_NAME__, __LINE__);
  }
  (copied ? PDDocGrantPermission : PDDocDenyPermission)(doc, kPDPermObjDoc, kPDPermOpOpen);
  return copied;
}

KSBool PDCryptApplySecuritySettings(PDDoc doc, KSCab settings) {
  if (!doc || !settings) return true;
  DocSecurity& security = SecurityOf(doc);
  Require(!security.current().handler && !security.next().handler && !HasPermHandlers(doc));
  if (KSCab handlers = NestedCabinet(settings, "Security Handlers")) {
    // Stored settings have "Old" and "New" this way round.
    security.SetNext(
        SecurityFromSettings(doc, handlers, "OldSecurityHandler", "OldSecurityHandlerData"));
    security.SetCurrent(
        SecurityFromSettings(doc, handlers, "NewSecurityHandler", "NewSecurityHandlerData"));
  }
  if (KSCab handlers = NestedCabinet(settings, "Permission Handlers"))
    AttachPermHandlersFromSettings(doc, handlers);
  PDDocResetPermAnswers(doc, true);
  return true;
}

}  // namespace zolf

using namespace zolf;

void PDDocSetNewCryptHandler(PDDoc doc, KSAtom name) {
  PDDocSetNewCryptHandlerEx(doc, name, nullptr);
}

void PDDocSetNewCryptHandlerEx(PDDoc doc, KSAtom name, void* authData) {
  Guard([&] {
    PDDocCheckValid(doc);
    const SecHandler handler = name == KSAtomNull ? nullptr : PDFindCryptHandler(name);
    Require(handler || name == KSAtomNull, kErrNoSecurityHandler);
    if (handler == SecurityOf(doc).next().handler) return;
    Require(MayChangeHandler(doc, authData), kErrNotPermitted);
    if (handler) handler->CheckFilterProcs();
    CosDocClearNewCryptFilters(doc->cos);
    SecurityOf(doc).SetNext({handler, MakeDefaultData(doc, handler)});
  });
}

void* PDDocNewSecurityData(PDDoc doc) {
  return Guard([&] { return MakeDefaultData(doc, HandlerToChange(doc)); });
}

void PDDocSetNewSecurityData(PDDoc doc, void* data) {
  Guard([&] {
    const SecHandler handler = HandlerToChange(doc);
    StdDataPtr full_size;
    if (data && handler->IsStandard() && *static_cast<uint32_t*>(data) < sizeof(StdSecurityData)) {
      full_size = CopyStdData(data);
    }
    if (handler->procs->acceptSecurityData)
      handler->procs->acceptSecurityData(doc, full_size ? full_size.get() : data);
    SecurityOf(doc).SetNext({handler, full_size ? full_size.release() : data});
  });
}

void PDDocSetNewDefaultFilters(PDDoc doc, KSAtom stream_filter, KSAtom string_filter) {
  Guard([&] {
    RequireSecurePermission(doc);
    CosDocSetDefaultCryptFilters(Checked(doc).cos, stream_filter, string_filter,
                                 kFirstFilterVersion, CryptSide::kNextSave);
  });
}

void PDDocSetNewCryptFilterMethod(PDDoc doc, KSAtom filter, KSAtom methodName) {
  Guard([&] {
    Require(WillSaveEncrypted(doc));
    RequireSecurePermission(doc);
    const std::optional<uint32_t> method = CryptMethodNamed(methodName);
    Require(method);
    CosCryptFilterInfoRec& stored = CryptFiltersOf(doc->cos, CryptSide::kNextSave)[filter];
    if (stored.method != *method) stored = {*method, {}, KeyVersionOf(*method)};
  });
}

void PDDocSetNewCryptFilterData(PDDoc doc, KSAtom filter, const char* key, int32_t length) {
  Guard([&] {
    Require(WillSaveEncrypted(doc) && length >= 0 && static_cast<size_t>(length) <= kLongestKey);
    const CosCryptFilterInfoRec* stored =
        CosCryptGetFilterInfo(doc->cos, filter, CryptSide::kNextSave);
    Require(stored, kErrNoCryptFilterClass4);
    Require(stored->method != kCryptMethodNone);
    static constexpr char kZeros[kLongestKey] = {};
    const Key plain(AsBytes({key ? key : kZeros, static_cast<size_t>(length)}));
    CryptFiltersOf(doc->cos, CryptSide::kNextSave)[filter] = {stored->method, MaskedKey(plain),
                                                              KeyVersionOf(stored->method)};
  });
}
