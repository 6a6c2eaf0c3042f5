// Whether an embedded file's own crypt filter lets its data be read, with the refusals remembered
// for each document and filter until the document closes.
#include <algorithm>

#include "attachments/embedded_file.h"
#include "cos/encryption/encryption.h"
#include "document/document.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/slots.h"
#include "zolf/security.h"

using namespace zolf;
using namespace zolf::attachments;

namespace {

// The filters whose authorisation a document refused; it goes with the document.
struct FailedCryptFilters {
  static constexpr Layer kLayer = Layer::kWords;
  Vector<KSAtom> filters;
};

// The file's own crypt filter other than Identity, else the document's embedded-file filter.
std::optional<KSAtom> CryptFilterOf(CosDict spec) {
  const CosStream data = DataOf(spec);
  if (data) {
    const CosValue filter = data.Get(K().filter);
    const CosValue parms = data.Get(K().decode_parms);
    const int32_t count = filter.IsArray() ? filter.AsArray().size() : 1;
    for (int32_t i = 0; i < count; ++i) {
      const CosValue name = filter.IsArray() ? filter.AsArray().Get(i) : filter;
      if (!name.IsName(K().crypt)) continue;
      // The parameters sit at the same index as the filter: for [Crypt Flate], the first entry of
      // the parameter array names the crypt filter. A missing name counts as Identity.
      const CosDict own = parms.IsArray() ? parms.AsArray().Get(i).AsDict() : parms.AsDict();
      const KSAtom chosen = own.FindName(K().name).value_or(Intern("Identity"));
      if (chosen != Intern("Identity")) return chosen;
      // An explicit Identity ends the search, so that the document's own filter for embedded files
      // is not applied to this file.
      return std::nullopt;
    }
  }
  if (const auto eff = EncryptDictOf(spec.Doc()).FindName(Intern("EFF"))) return *eff;
  return std::nullopt;
}

Vector<KSAtom>& FailedOf(PDDoc doc) { return Checked(doc).slots.Get<FailedCryptFilters>().filters; }

}  // namespace

KSBool PDFileAttachmentAuthorizeCryptFilter(PDFileAttachment file, KSBool ask) {
  return Guard([&]() -> KSBool {
    const CosDict spec = CheckEmbeddedFile(file);
    const std::optional<KSAtom> filter = CryptFilterOf(spec);
    if (!filter) return 1;
    // Without asking, the answer is 0 for a file with a filter, before the list of refusals is
    // looked at.
    if (!ask) return 0;
    const PDDoc doc = PDDocFromCosDoc(spec.Doc());
    Vector<KSAtom>& failed = FailedOf(doc);
    if (std::find(failed.begin(), failed.end(), *filter) != failed.end()) return 0;
    KSBool allowed = 0;
    // An error raised in the call is caught, so the answer stays 0 and the filter is remembered as
    // refused. A success is not recorded, and the next request asks again.
    Try([&] { allowed = PDCryptAuthorizeFilterAccess(doc, 0xFFFFFFFF, *filter, 0); });
    if (allowed) return allowed;
    failed.push_back(*filter);
    return 0;
  });
}

KSBool PDFileAttachmentMarkCryptFilterFailure(PDFileAttachment file, KSBool succeeded) {
  return Guard([&]() -> KSBool {
    const CosDict spec = CheckEmbeddedFile(file);
    const std::optional<KSAtom> filter = CryptFilterOf(spec);
    if (!filter) return 1;
    Vector<KSAtom>& failed = FailedOf(PDDocFromCosDoc(spec.Doc()));
    const auto found = std::find(failed.begin(), failed.end(), *filter);
    // Read before the list changes, since erasing makes the iterator invalid. The result tells the
    // state before the call: 1 if the filter was not listed, 0 if it was.
    const bool was_there = found != failed.end();
    if (succeeded && was_there) failed.erase(found);
    if (!succeeded && !was_there) failed.push_back(*filter);
    return was_there ? 0 : 1;
  });
}
