#include "document/security/standard_handler.h"

#include "cos/encryption/encryption.h"
#include "cos/encryption/keys.h"
#include "document/document.h"
#include "document/security/access.h"
#include "document/security/crypt_filters.h"
#include "document/security/passwords.h"
#include "document/security/permissions.h"
#include "document/security/standard_data.h"
#include "document/security/standard_rules.h"
#include "runtime/error.h"

namespace zolf {
namespace {

constexpr PDPermFlags kFineRights =
    kStdPermFillIn | kStdPermAccessible | kStdPermAssemble | kStdPermHighQualityPrint;
// Where there is no owner password, these rights count as the owner's.
constexpr PDPermFlags kRightsOfSoleUser = 0xFFFF7BFD;

StdSecurityData& Required(StdSecurityData* data) {
  Require(data);
  return *data;
}

bool ProtectsOnlyAttachments(const StdSecurityData& data) {
  return data.revision >= 4 && data.attachmentsOnly;
}

PDPermFlags AuthorizeWith(PDDoc doc, StdSecurityData& data, const void* password,
                          PDPermFlags request) {
  const Unmasked unmasked(data);
  return Authorize(data, PermanentId(doc), static_cast<const char*>(password), request);
}

// ---- Permission requests

struct Request {
  bool Is(PDPermOperation wanted) const { return object == kPDPermObjDoc && operation == wanted; }

  PDDoc doc;
  PDPermObject object;
  PDPermOperation operation;
  const char* password;
};

PDPermAnswer AnswerIf(bool granted) { return granted ? kPDPermGranted : kPDPermDenied; }

uint64_t GrantedOperations(const StdSecurityData& data, PDPermObject object, PDPermFlags rights) {
  const uint64_t answered = AnsweredOperations(object);
  return rights & kPDPermSecure ? answered
                                : answered & AllowedOperations(object, rights, data.revision);
}

void Remember(StdSecurityData& data, PDPermFlags rights) {
  for (PDPermObject object = 1; object <= kLastPermObject; ++object) {
    data.permBits[object - 1] = GrantedOperations(data, object, rights);
  }
  data.permBitsValid = true;
}

PDPermAnswer AnswerForAttachments(const Request& request, StdSecurityData& data) {
  const bool is_secure = request.operation == kPDPermOpSecure;
  const bool on_attachment = request.object == kPDPermObjEmbeddedFile;
  // This is the only way for the password to the attachments to reach the handler.
  const PDPermFlags rights = request.password
                                 ? AuthorizeWith(request.doc, data, request.password,
                                                 is_secure ? kPDPermSecure : kPDPermOpen)
                                 : 0;
  if (rights) {
    Remember(data, rights);
    // The file and its filters learn their keys now, so that its embedded files are known to be
    // readable, and a save need not keep them as they were nor take the key for a new one.
    if (&data == CurrentStdData(request.doc)) {
      CosDocSetCryptKey(
          request.doc->cos, data.version,
          ByteSpan(data.fileKey).first(std::clamp<int32_t>(data.keyLength, 0, kLongestKey)));
    }
    PDDocAuthorizeCryptFiltersInteractive(request.doc);
  }
  if ((!is_secure && request.operation != kPDPermOpAll) ||
      (!on_attachment && request.object != kPDPermObjDoc))
    return kPDPermGranted;
  if (on_attachment && is_secure)
    return AnswerIf((rights & kPDPermSecure) && PDDocAuthorizeCryptFiltersInteractive(request.doc));
  if (PDDocAreCryptFiltersAuthorized(request.doc)) return kPDPermGranted;
  return on_attachment ? kPDPermDenied : kPDPermPending;
}

PDPermAnswer AnswerByPassword(const Request& request, StdSecurityData& data) {
  const bool is_open = request.Is(kPDPermOpOpen);
  const PDPermFlags wanted = is_open ? kPDPermOpen : request.password ? kPDPermSecure : 0;
  PDPermFlags rights = AuthorizeWith(request.doc, data, request.password, wanted);
  if (!data.hasOwnerPW) {
    if (rights == kRightsOfSoleUser) rights |= kPDPermSecure;
    if (request.Is(kPDPermOpSecure) && request.password && !*request.password)
      rights |= kPDPermSecure | kPDPermOwner;
  }
  if (request.password ? rights & (kPDPermOpen | kPDPermSecure) : is_open && (rights & kPDPermOpen))
    Remember(data, rights);
  if (request.Is(kPDPermOpSecure) && request.password && (rights & kPDPermSecure))
    PDDocResetPermAnswers(request.doc, true);
  return AnswerIf(GrantedOperations(data, request.object, rights) >> request.operation & 1);
}

PDPermAnswer AnswerPermission(PDDoc doc, PDPermObject object, PDPermOperation operation,
                              void* password) {
  if (object > kLastPermObject) return kPDPermUnknownObject;
  if (operation >= kPermOperations) return kPDPermUnknownOperation;
  if (!(AnsweredOperations(object) >> operation & 1)) return kPDPermNotApplicable;
  StdSecurityData* data = CurrentStdData(doc) ? CurrentStdData(doc) : NextStdData(doc);
  if (!data) return kPDPermDenied;

  const Request request{doc, object, operation, static_cast<const char*>(password)};
  if (ProtectsOnlyAttachments(*data)) return AnswerForAttachments(request, *data);
  if (password) return AnswerByPassword(request, *data);
  if (!data->permBitsValid) {
    if (request.Is(kPDPermOpOpen) || request.Is(kPDPermOpSecure))
      return AnswerByPassword(request, *data);
    // The two lowest bits of /P are reserved; only a password can stand for them.
    Remember(*data, data->permissions & ~PDPermFlags{kPDPermOpen | kPDPermSecure});
  }
  if (data->permBits[object - 1] >> operation & 1) return kPDPermGranted;
  return request.Is(kPDPermOpOpen) ? AnswerByPassword(request, *data) : PDPermAnswer{kPDPermDenied};
}

PDPermFlags CheckAuthorization(PDDoc doc, void* password, PDPermFlags wanted) {
  StdSecurityData& data = Required(CurrentStdData(doc));
  const PDPermFlags rights = AuthorizeWith(doc, data, password, wanted);
  return rights && data.revision >= 4 ? rights | kFineRights : rights;
}

void FillPermissionTable(PDDoc doc, int16_t* table, int32_t* kind) {
  const StdSecurityData& data = Required(CurrentStdData(doc));
  for (PDPermObject object = 0; object <= kLastPermObject; ++object) {
    uint64_t allowed = AllowedOperations(object, data.permissions, data.revision);
    if (ProtectsOnlyAttachments(data))
      allowed |= object == kPDPermObjDoc ? ~OperationSet(kPDPermOpSecure) : UINT64_MAX;
    for (PDPermOperation operation = 0; operation < kPermOperations; ++operation)
      *table++ = allowed >> operation & 1;
  }
  if (kind && !ProtectsOnlyAttachments(data)) *kind = 4;
}

// ---- Security data and keys

void* MakeSecurityData(PDDoc doc, CosObj dict) { return ReadStdData(doc, dict).release(); }

void AcceptSecurityData(PDDoc doc, void* data) {
  if (data) PrepareStdData(doc, *static_cast<StdSecurityData*>(data));
}

KSBool SecurityDataForSaving(PDDoc doc, void*, void** out) {
  StdDataPtr data = CopyStdData(&Required(NextStdData(doc)));
  data->permissions = data->P;
  PrepareStdData(doc, *data);
  *out = data.release();
  return true;
}

KSBool CopySecurityFrom(PDDoc, CosObj, PDDoc source, CosObj, void** out) {
  *out = CopyStdData(&Required(CurrentStdData(source))).release();
  return true;
}

void ReleaseSecurityData(PDDoc, void* data) { StdDataPtr(static_cast<StdSecurityData*>(data)); }

void ReleasePassword(PDDoc, void* password) {
  if (password)
    WipeBytes(password, strnlen(static_cast<char*>(password), sizeof(PasswordField) - 1));
  KSfree(password);
}

void GetKeyAndVersion(PDDoc doc, char** key, int32_t* length, int32_t* version) {
  const StdSecurityData& data = Required(NextStdData(doc));
  *key = static_cast<char*>(std::memcpy(KSmallocOrRaise(kLongestKey), data.fileKey, kLongestKey));
  *length = std::clamp<int32_t>(data.keyLength, 0, kLongestKey);
  if (version) *version = data.version;
}

void GetKey(PDDoc doc, char** key, int32_t* length) { GetKeyAndVersion(doc, key, length, nullptr); }

void ReleaseKey(PDDoc, char* key) {
  if (key) WipeBytes(key, kLongestKey);
  KSfree(key);
}

void WriteEncryptDict(PDDoc doc, CosObj dict) {
  WriteStdDict(doc, dict, Required(NextStdData(doc)));
}

KSBool EncryptsMetadata(PDDoc doc) {
  const StdSecurityData* data = NextStdData(doc);
  return !data || data->version < kFirstFilterVersion || data->encryptMetadata;
}

// ---- The crypt filter

KSBool MayUseFilter(CosDoc cos, KSAtom filter, CosObj, KSBool, KSBool) {
  PDDoc doc = PDDocFromCosDoc(cos);
  if (filter != atoms::StdCF) return false;
  // Such a document opens without a password, but its filter has no key until one is given.
  StdSecurityData* data = CurrentStdData(doc);
  if (data && ProtectsOnlyAttachments(*data))
    return data->permBitsValid || AuthorizeWith(doc, *data, nullptr, kPDPermOpen);
  return PDCryptHandlerPermRequest(doc, kPDPermObjDoc, kPDPermOpOpen, nullptr) == kPDPermGranted;
}

int32_t GetFilterKey(CosDoc cos, KSAtom filter, const char** key, KSBool for_writing, KSBool) {
  PDDoc doc = PDDocFromCosDoc(cos);
  const StdSecurityData* data = for_writing ? NextStdData(doc) : CurrentStdData(doc);
  if (!data) data = for_writing ? CurrentStdData(doc) : NextStdData(doc);
  if (filter != atoms::StdCF || !data) return 0;
  if (!for_writing && !MayUseFilter(cos, filter, kCosNullObj, false, false)) return 0;
  // A file opened without the password to its attachments does not know its key.
  if (!HasFileKey(*data)) return 0;
  *key = reinterpret_cast<const char*>(data->fileKey);
  return std::max(data->keyLength, 16);
}

constexpr PDCryptFilterProcs kFilterProcs = {sizeof kFilterProcs, Guarded<MayUseFilter>,
                                             Guarded<GetFilterKey>};

constexpr PDSecHandlerProcs kHandler = {
    .size = sizeof kHandler,
    .checkAuthorization = Guarded<CheckAuthorization>,
    .makeSecurityData = Guarded<MakeSecurityData>,
    .acceptSecurityData = Guarded<AcceptSecurityData>,
    .securityDataForSaving = Guarded<SecurityDataForSaving>,
    .fileKey = Guarded<GetKey>,
    .writeEncryptDict = Guarded<WriteEncryptDict>,
    .releaseSecurityData = Guarded<ReleaseSecurityData>,
    .releaseAuthorization = Guarded<ReleasePassword>,
    .releaseFileKey = Guarded<ReleaseKey>,
    .fileKeyAndVersion = Guarded<GetKeyAndVersion>,
    .answerPermission = Guarded<AnswerPermission>,
    .cryptFilterProcs = &kFilterProcs,
    .permissionTable = Guarded<FillPermissionTable>,
    .encryptsMetadata = Guarded<EncryptsMetadata>,
    .copySecurityFrom = Guarded<CopySecurityFrom>,
};

}  // namespace

const PDSecHandlerProcs& StandardHandler() { return kHandler; }

}  // namespace zolf
