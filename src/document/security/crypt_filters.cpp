/*
 * Connects the crypt filters of an encryption dictionary with the procedures of a security
 * handler. Filters are kept in two tables on the Cos document, one for the file as read and one
 * for the next save, and reading fills both. PDDocAuthorizeCryptFilters fills them when a document
 * opens or its new security is set up; a key left out then is fetched later, by
 * AuthorizeFilterOnUse or the interactive call. Handler code is asked in a fixed order, first
 * whether a filter may be used, then for its key.
 */
#include "document/security/crypt_filters.h"

#include "document/document.h"
#include "document/security/handler_streams.h"
#include "document/security/handlers.h"
#include "document/security/next_save.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// The handler of one side, or failing that of the other.
SecHandler HandlerFor(PDDoc doc, bool for_writing) {
  const DocSecurity& security = SecurityOf(doc);
  const SecHandler own = (for_writing ? security.next() : security.current()).handler;
  return own ? own : (for_writing ? security.current() : security.next()).handler;
}

// Raises the given error both when no handler is found and when the handler has no filter
// procedures, so callers may use the result unchecked.
const PDCryptFilterProcs& FilterProcs(PDDoc doc, bool for_writing,
                                      KSErrorCode if_absent = kErrNoCryptFilter) {
  const SecHandler handler = HandlerFor(doc, for_writing);
  const PDCryptFilterProcs* procs =
      handler ? handler->Find(&PDSecHandlerProcs::cryptFilterProcs) : nullptr;
  Require(procs, if_absent);
  return *procs;
}

KSErrorCode NoFilterError(bool for_writing) {
  return for_writing ? kErrNoEncodeFilter : kErrNoDecodeFilter;
}

// A handler without a mayUse procedure refuses.
bool MayUse(PDDoc doc, KSAtom name, bool for_writing, bool interactive) {
  const auto may_use = FilterProcs(doc, for_writing).mayUse;
  return may_use && may_use(doc->cos, name, EncryptDictOf(doc->cos), for_writing, interactive);
}

// A missing procedure, a null pointer and a length of 0 or less all give an empty key; whether
// that is an error is up to the caller.
MaskedKey AskKey(PDDoc doc, KSAtom name, bool for_writing, bool interactive) {
  const auto filter_key = FilterProcs(doc, for_writing).filterKey;
  const char* key = nullptr;
  const int32_t length =
      filter_key ? filter_key(doc->cos, name, &key, for_writing, interactive) : 0;
  return key && length > 0 ? MaskedKey(Key(AsBytes({key, static_cast<size_t>(length)})))
                           : MaskedKey();
}

// A filter with a key is never replaced by one without; nor, unless `replaces`, by another with.
void Offer(PDDoc doc, CryptSide side, KSAtom name, const CosCryptFilterInfoRec& filter,
           bool replaces = false) {
  // A filter new to the table is entered even without a key, so that its method is known. For a
  // known name try_emplace changes nothing, and the next line decides.
  const auto [entry, is_new] = CryptFiltersOf(doc->cos, side).try_emplace(name, filter);
  if (!is_new && !filter.key.empty() && (replaces || entry->second.key.empty()))
    entry->second = filter;
}

// The next save gets the filter too, so it can write with the key that reading obtained. A key
// already in either table stays.
void RecordForReading(PDDoc doc, KSAtom name, const CosCryptFilterInfoRec& filter) {
  Offer(doc, CryptSide::kFile, name, filter);
  Offer(doc, CryptSide::kNextSave, name, filter);
}

Vector<KSAtom> FilterNames(CosDict encrypt) {
  Vector<KSAtom> names;
  // An absent V compares as less than any number, so such a dictionary counts as one without crypt
  // filters.
  if (encrypt.FindInt(atoms::V) < kFirstFilterVersion) return names;
  for (const CosEntry entry : encrypt.FindDict(atoms::CF)) {
    if (entry.value.IsDict()) names.push_back(entry.key.Atom());
  }
  return names;
}

CosCryptFilterInfoRec DescribeFilter(PDDoc doc, CosDict filter) {
  const std::optional<uint32_t> method =
      CryptMethodNamed(filter.FindName(atoms::CFM).value_or(atoms::None));
  Require(method, kErrUnsupportedCipherClass4);
  // The key is left empty for the caller to fill. The last field is the key version: AES filters
  // take the document's new crypt version, others reuse the method's own number.
  return {
      *method, {}, IsAes(*method) ? static_cast<uint32_t>(PDDocGetNewCryptVersion(doc)) : *method};
}

CosValue CryptParamsOf(CosDict stream) {
  const CosArray params = stream.Get(atoms::DecodeParms);
  if (CosStreamGetCryptFilter(stream) == KSAtomNull) return {};
  return params ? params[0] : CosValue(params);
}

}  // namespace

// False means that the handler refused a filter for reading; filters recorded before the refusal
// stay in the tables. For writing, mayUse is not asked, and on both sides an empty key passes
// without an error.
bool PDDocAuthorizeCryptFilters(PDDoc doc, CosDict encrypt, CryptSide side, bool interactive) {
  if (encrypt.FindInt(atoms::V) < kFirstFilterVersion) return true;
  Require(encrypt.Has(atoms::CF) && encrypt.Get(atoms::Filter).IsName(), kErrBadEncryptDict);
  const bool for_writing = side == CryptSide::kNextSave;
  const KSAtom for_streams = encrypt.FindName(atoms::StmF).value_or(atoms::Identity);
  const KSAtom for_strings = encrypt.FindName(atoms::StrF).value_or(atoms::Identity);
  for (const KSAtom name : FilterNames(encrypt)) {
    // Identity is the built-in filter that changes nothing, so a dictionary may not define its
    // own.
    Require(name != atoms::Identity, kErrBadEncryptDict);
    const CosDict dict = encrypt.FindDict(atoms::CF).Get(name);
    CosCryptFilterInfoRec filter = DescribeFilter(doc, dict);
    // A filter whose AuthEvent is EFOpen and that serves neither streams nor strings is recorded
    // without a key. A document whose attachments alone are encrypted thus opens without a
    // question about them.
    if (name == for_streams || name == for_strings ||
        !dict.HasName(atoms::AuthEvent, atoms::EFOpen)) {
      if (!for_writing && !MayUse(doc, name, false, interactive)) return false;
      if (filter.method != kCryptMethodNone)
        filter.key = AskKey(doc, name, for_writing, interactive);
    }
    for_writing ? Offer(doc, side, name, filter, /*replaces=*/true)
                : RecordForReading(doc, name, filter);
  }
  CosDocSetDefaultCryptFilters(doc->cos, for_streams, for_strings, kFirstFilterVersion, side);
  return true;
}

KSBool PDDocAreCryptFiltersAuthorized(PDDoc doc) {
  // A dictionary without filters counts as authorized. The comparison with true makes a filter
  // that is not in the table fail like one without a key.
  return !SecurityOf(doc).current().handler ||
         std::ranges::all_of(FilterNames(EncryptDictOf(doc->cos)), [&](KSAtom name) {
           return CryptFilterHasKey(doc->cos, name) == true;
         });
}

KSBool PDDocAuthorizeCryptFiltersInteractive(PDDoc doc) {
  bool authorized = true;
  if (!SecurityOf(doc).current().handler) return authorized;
  const auto authorize = [&](KSAtom name) {
    if (!MayUse(doc, name, false, true)) return false;
    const CosCryptFilterInfoRec* known = CosCryptGetFilterInfo(doc->cos, name, CryptSide::kFile);
    // A filter that was never recorded, or that does not encrypt, needs no key, so the permission
    // just given is enough.
    if (!known || known->method == kCryptMethodNone) return true;
    const CosCryptFilterInfoRec filter{known->method, AskKey(doc, name, false, true),
                                       known->key_version};
    RecordForReading(doc, name, filter);
    return !filter.key.empty();
  };
  const KSErrorCode failure = Try([&] {
    for (const KSAtom name : FilterNames(EncryptDictOf(doc->cos))) {
      // The loop goes on after a refusal, so the remaining filters still get their chance at a
      // key. An error, by contrast, ends it, is logged and makes the result false.
      if (CryptFilterHasKey(doc->cos, name) != true && !authorize(name)) authorized = false;
    }
  });
  if (failure) LogHandledError(failure, __FILE_NAME__, __LINE__);
  return authorized && !failure;
}

// Looks at the next save's table, where a filter without encryption also counts as not AES: AESV2
// beside None gives true. Names missing from that table are passed over.
bool PDDocHasNonAESCryptFilter(PDDoc doc, CosDict encrypt) {
  return std::ranges::any_of(FilterNames(encrypt), [&](KSAtom name) {
    const CosCryptFilterInfoRec* filter =
        CosCryptGetFilterInfo(doc->cos, name, CryptSide::kNextSave);
    return filter && filter->method != kCryptMethodAESV2 && filter->method != kCryptMethodAESV3;
  });
}

CosCryptFilterInfoRec AuthorizeFilterOnUse(CosDoc cos, KSAtom name, bool for_writing) {
  // Reading prefers the file's own entry and falls back on the next save's; writing looks at the
  // latter alone.
  const auto find = [&] {
    const CosCryptFilterInfoRec* in_file =
        for_writing ? nullptr : CosCryptGetFilterInfo(cos, name, CryptSide::kFile);
    return in_file ? in_file : CosCryptGetFilterInfo(cos, name, CryptSide::kNextSave);
  };
  PDDoc doc = FindDocument(cos);
  if (!find()) {
    // A Cos document of no PDDoc, or one with no security handler on either side, has nobody to
    // allow a filter that it does not define.
    Require(doc && HandlerFor(doc, for_writing), kErrNotPermitted);
    // The handler may define the filter while it answers, which is why the table is searched again
    // below.
    Require(MayUse(doc, name, for_writing, false), kErrNotPermitted);
  }
  if (!doc) doc = PDDocFromCosDoc(cos);
  Require(find(), NoFilterError(for_writing));
  // Works on a copy, because AskKey runs handler code and the table may change meanwhile.
  CosCryptFilterInfoRec filter = *find();
  if (filter.method == kCryptMethodNone || !filter.key.empty()) return filter;
  filter.key = AskKey(doc, name, for_writing, false);
  Require(!filter.key.empty(), kErrNotPermitted);
  Offer(doc, CryptSide::kNextSave, name, filter);
  return filter;
}

StmPtr OpenHandlerStream(CosDoc cos, KSAtom name, StmPtr below, CosDict stream, uint64_t length,
                         bool for_writing) {
  const PDCryptFilterProcs& procs =
      FilterProcs(PDDocFromCosDoc(cos), for_writing, NoFilterError(for_writing));
  const PDCryptStmOpenProc open = for_writing ? procs.openEncryptStream : procs.openDecryptStream;
  Require(open, NoFilterError(for_writing));
  // Handlers take the length as a signed 32-bit number, so a longer stream is refused before the
  // cast could change its value.
  Require(length <= INT32_MAX, kErrNumberOutOfRange);
  return PDCryptNewHandlerStm(
      std::move(below), static_cast<int32_t>(length), for_writing,
      [&](PDCryptStm& state) { open(cos, name, &state, 0, CryptParamsOf(stream), state.length); });
}

CosStringCryptProc HandlerStringProc(CosDoc cos, bool for_writing) {
  const PDCryptFilterProcs& procs =
      FilterProcs(PDDocFromCosDoc(cos), for_writing, NoFilterError(for_writing));
  const PDCryptStringProc proc = for_writing ? procs.encryptString : procs.decryptString;
  Require(proc, NoFilterError(for_writing));
  return proc;
}

void PDDocPrepareEmbeddedFileFilter(CosDoc cos) {
  PDDoc doc = nullptr;
  if (Try([&] { doc = PDDocFromCosDoc(cos); }) != kNoError || !doc) return;
  const DocSecurity& security = SecurityOf(doc);
  // Applies just when the next save shares the current security data, that is, when the encryption
  // is carried over. A save with new security is left alone.
  if (security.next().data != security.current().data || !security.current().handler) return;
  const PDCryptFilterProcs* procs =
      security.current().handler->Find(&PDSecHandlerProcs::cryptFilterProcs);
  // The handler states the size of its own procedure table. One that ends before filterKey must
  // not have that field read.
  constexpr size_t kReachesFilterKey =
      offsetof(PDCryptFilterProcs, filterKey) + sizeof(PDCryptFilterProcs::filterKey);
  if (!procs || procs->size < kReachesFilterKey || !procs->filterKey) return;
  const CosDict encrypt = EncryptDictOf(cos);
  const std::optional<KSAtom> name = encrypt.FindName(atoms::EFF);
  if (!name || *name == atoms::Identity) return;

  const std::optional<uint32_t> method = CryptMethodNamed(
      encrypt.FindDict(atoms::CF).FindDict(*name).FindName(atoms::CFM).value_or(atoms::None));
  Require(method, kErrUnsupportedCipherClass4);
  const CosCryptFilterInfoRec* known = CosCryptGetFilterInfo(cos, *name, CryptSide::kNextSave);
  const bool matches = known && known->method == *method;
  // With the right method and a key already in place, the handler is not asked again.
  if (matches && !known->key.empty()) return;

  Require(procs->mayUse && procs->mayUse(cos, *name, encrypt, true, true), kErrDecryptionDenied);
  const char* key = nullptr;
  const int32_t length = procs->filterKey(cos, *name, &key, true, true);
  Require(key && length > 0, kErrDecryptionDenied);
  // An entry with another method, or none, is replaced, and just after the handler has given a
  // key, so a refusal leaves the table as it was. Without security data the version is 0, which
  // becomes kFirstFilterVersion.
  if (!matches) {
    const int32_t version = security.next().data ? PDDocGetNewCryptVersion(doc) : 0;
    CryptFiltersOf(cos, CryptSide::kNextSave)[*name] = {
        *method, {}, static_cast<uint32_t>(version > 0 ? version : kFirstFilterVersion)};
  }
  PDDocSetNewCryptFilterData(doc, *name, key, length);
}

}  // namespace zolf

KSBool PDCryptAuthorizeFilterAccess(PDDoc doc, uint32_t, KSAtom filter, KSBool forWriting) {
  using namespace zolf;
  return Guard([&]() -> KSBool {
    // Asks the current handler even for writing, without turning to the next save's. A document
    // with no handler allows access; a handler without mayUse denies it.
    const SecHandler handler = SecurityOf(doc).current().handler;
    if (!handler) return true;
    const PDCryptFilterProcs* procs = handler->Find(&PDSecHandlerProcs::cryptFilterProcs);
    return procs && procs->mayUse &&
           procs->mayUse(doc->cos, filter, EncryptDictOf(doc->cos), forWriting, true);
  });
}
