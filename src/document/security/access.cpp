// Choosing the security handler of a document that is being opened, and getting its key.

#include "document/security/access.h"

#include "cos/objects/version.h"
#include "document/document.h"
#include "document/flags.h"
#include "document/security/crypt_filters.h"
#include "document/security/handlers.h"
#include "document/security/next_save.h"
#include "document/security/perm_handlers.h"
#include "document/security/permissions.h"
#include "runtime/error.h"

namespace zolf {
namespace {

bool MayOpen(PDDoc doc) {
  return PDCryptHandlerPermRequest(doc, kPDPermObjDoc, kPDPermOpOpen, nullptr) == kPDPermGranted;
}

// Tries handlers on a document. Each makes its data only once, however often it is bound.
class HandlerSearch {
 public:
  HandlerSearch(PDDoc doc, CosDict encrypt) : doc_(doc), encrypt_(encrypt) {}
  HandlerSearch(const HandlerSearch&) = delete;
  // Lets go of the data made for handlers that lost. The handler still bound is skipped, because
  // the document goes on using its data. Each release has its own Try, so one that raises neither
  // leaves the destructor nor stops the others.
  ~HandlerSearch() {
    for (const Security& tried : tried_) {
      if (tried.handler != SecurityOf(doc_).current().handler)
        Try([&] { tried.handler->ReleaseData(doc_, tried.data); });
    }
  }

  // Binds a handler, and tells whether it opens the document without help.
  bool Run() {
    // The handler that the Filter entry names goes first, then those registered that recognize the
    // dictionary. If none opens the document, the named one, or else the first that recognized it,
    // is bound again, since the last one tried is still in place and AskOpener works on whatever
    // is bound.
    const SecHandler named =
        PDFindCryptHandler(encrypt_.FindName(atoms::Filter).value_or(KSAtomNull));
    if (named && Opens(named)) return true;
    SecHandler fallback = named;
    for (const PDSecHandlerEntry& handler : RegisteredCryptHandlers()) {
      const auto recognizes = handler.Find(&PDSecHandlerProcs::recognizesDocument);
      if (&handler == named || !recognizes || !recognizes(doc_, encrypt_)) continue;
      if (Opens(&handler)) return true;
      if (!fallback) fallback = &handler;
    }
    Require(fallback, kErrNoSecurityHandler);
    Bind(fallback);
    return false;
  }

 private:
  bool Opens(SecHandler handler) {
    Bind(handler);
    return MayOpen(doc_) &&
           PDDocAuthorizeCryptFilters(doc_, encrypt_, CryptSide::kFile, /*interactive=*/false);
  }

  void Bind(SecHandler handler) {
    handler->CheckFilterProcs();
    auto found = std::ranges::find(tried_, handler, &Security::handler);
    if (found == tried_.end()) {
      // The entry is listed and bound without data before makeSecurityData runs, so that callback
      // already finds its handler on the document. The second Bind below hands over the data.
      found = tried_.insert(found, {handler});
      SecurityOf(doc_).Bind(*found);
      if (handler->procs->makeSecurityData)
        found->data = handler->procs->makeSecurityData(doc_, encrypt_);
    }
    SecurityOf(doc_).Bind(*found);
    // Answers given under a handler tried earlier say nothing about this one.
    PDDocResetPermAnswers(doc_, true);
  }

  const PDDoc doc_;
  const CosDict encrypt_;
  Vector<Security> tried_;
};

void AskOpener(PDDoc doc, CosDict encrypt, const OpenAuthorization& opener) {
  // The plain procedure wins over the one with data, and without either nothing is claimed.
  // MayOpen is then still asked, and for the standard handler it alone decides.
  const bool claimed = opener.proc
                           ? opener.proc(doc)
                           : opener.proc_with_data && opener.proc_with_data(doc, opener.data);
  // The standard handler has no key without a password, whatever the opener says.
  const bool opens = (claimed && !SecurityOf(doc).current().handler->IsStandard()) || MayOpen(doc);
  Require(opens && PDDocAuthorizeCryptFilters(doc, encrypt, CryptSide::kFile, /*interactive=*/true),
          kErrNeedsPassword);
}

void Unlock(PDDoc doc, CosDict encrypt, const OpenAuthorization& opener) {
  const int32_t version = encrypt.FindInt(atoms::V).value_or(0);
  Require(version <= kNewestCryptVersion, kErrNeedsNewerVersion);
  // Length counts bits, so 128 gives 16 bytes. An absent Length counts as 0 and passes. The test
  // comes before any handler is tried, so an oversized key fails without a password prompt.
  if (version == 2 || version == 3) {
    Require(encrypt.FindInt(atoms::Length).value_or(0) / 8 <= MaxFileKeyBytes(version),
            kErrCannotDecryptClass4);
  }
  if (!HandlerSearch(doc, encrypt).Run()) AskOpener(doc, encrypt, opener);

  const HandlerKey key(doc, SecurityOf(doc).current().handler, std::max(version, 1));
  Require(key.version() <= 1 || std::ssize(key.bytes()) <= MaxFileKeyBytes(key.version()),
          kErrCannotDecryptClass4);
  // A handler's own key version takes precedence over the V entry. With version 0 from the
  // handler, a key is still set under V when V is at least kFirstFilterVersion; below that no key
  // is set, as the crypt filters are not there to supply one.
  if (key.version() > 0 || version >= kFirstFilterVersion) {
    CosDocSetCryptKey(doc->cos, key.version() > 0 ? key.version() : version, key.bytes());
  }
  // The answer from before the password was given no longer holds.
  PDDocGrantPermission(doc, kPDPermObjDoc, kPDPermOpOpen);
  PDDocRevertNewSecurity(doc);
  const IncidentalChange incidental(doc->cos);
  CosDocDeriveVersion(doc->cos);
}

}  // namespace

void PDDocAuthorizeOnOpen(PDDoc doc, const OpenAuthorization& authorization) {
  const CosDict encrypt = EncryptDictOf(doc->cos);
  // A handler already bound means the document was unlocked before, so a repeated call does not
  // ask again.
  if (encrypt && !SecurityOf(doc).current().handler) Unlock(doc, encrypt, authorization);
  // The opener has its own error for a file without a catalog.
  if (CosValue(CosDocGetRoot(doc->cos)).IsDict()) AttachPermHandlers(doc);
}

bool PDDocStringsInClear(PDDoc doc) {
  if (!SecurityOf(doc).current().handler) return true;
  const CosDict encrypt = EncryptDictOf(doc->cos);
  if (!encrypt) return true;
  // Older encryption has one key for the whole file. From kFirstFilterVersion on, the filter named
  // by StrF decides: none or Identity leaves strings in clear, and a filter that is unknown or has
  // no key does not.
  if (encrypt.FindInt(atoms::V) < kFirstFilterVersion) return CosCryptHasFileKey(doc->cos);
  const KSAtom filter = encrypt.FindName(atoms::StrF).value_or(atoms::Identity);
  return filter == atoms::Identity || CryptFilterHasKey(doc->cos, filter) == true;
}

bool WillSaveEncrypted(PDDoc doc) { return SecurityOf(doc).next().handler != nullptr; }

}  // namespace zolf
