// The catalog's reference to a full-text index of the document.
#include <algorithm>

#include "document/catalog.h"
#include "document/document.h"
#include "document/text_strings.h"
#include "io/files/file.h"
#include "runtime/error.h"
#include "zolf/file_spec.h"

namespace zolf {
namespace {

bool IsOwnIndex(CosValue index) { return index.AsDict().HasName(atoms::Name, atoms::PDX); }

// Callers of the index setter have always seen the bare number of kErrBadParameter when a path
// cannot be made into a file specification, whatever the reason.
constexpr KSErrorCode kErrUnusableIndexPath = kErrBadParameter & 0xFFFF;

// A path without a leading slash is taken relative to the document's file, but just when that file
// lives on the default file system, since the base path is handed to that system. "/a/b.pdx" never
// looks at the document.
CosValue MakeIndexSpec(PDDoc doc, std::string_view path) {
  const KSFileSys file_sys = KSGetDefaultFileSys();
  const PathName base = path.starts_with('/') ? PathName() : PathName::Of(PDDocGetFile(doc));
  const KSPathName relative_to = base.GetFileSys() == file_sys ? base.GetKSPathName() : nullptr;
  CosValue spec;
  const KSErrorCode error = Try([&] {
    const PathName index =
        PathName::Create(file_sys, atoms::DIPathWithKSText, TextFromUtf8(path).get(), relative_to);
    Require(index);
    spec = PDFileSpecNewFromKSPath(doc, file_sys, index.GetKSPathName(), relative_to);
    Require(spec);
  });
  Require(error == kNoError, kErrUnusableIndexPath);
  return spec;
}

// Indexes may be an array or a single dictionary. From an array one element is taken out and the
// others stay; a single dictionary goes together with its key.
void RemoveOwnIndex(PDDoc doc) {
  const CosDict index = PDDocGetSearchIndex(doc);
  if (!index) return;
  const CosDict search = doc->catalog.FindDict(atoms::Search);
  if (const CosArray indexes = search.FindArray(atoms::Indexes)) {
    indexes.Remove(index);
  } else {
    search.Remove(atoms::Indexes);
  }
}

}  // namespace

// Errors are swallowed, also one that Checked raises for the document, and the caller then gets a
// null dictionary.
CosDict PDDocGetSearchIndex(PDDoc doc) {
  CosDict own;
  Try([&] {
    const CosValue indexes = Checked(doc).catalog.FindDict(atoms::Search).Get(atoms::Indexes);
    const CosArray list = indexes.AsArray();
    const auto found = std::find_if(list.begin(), list.end(), IsOwnIndex);
    own = IsOwnIndex(indexes) ? indexes : *found;
  });
  return own;
}

int32_t PDDocGetSearchIndexPath(PDDoc doc, char* buffer, int32_t buffer_size) {
  const TextPtr name(KSTextNew());
  PDFileSpecGetFileNameStr(PDDocGetSearchIndex(doc).Get(atoms::Index), name.get());
  return CopyOut(Utf8Of(name.get()), buffer, buffer_size);
}

void PDDocSetSearchIndex(PDDoc doc, const char* path) {
  std::string_view text = path ? path : "";
  // For text of blanks alone the search gives npos, which min turns into the full length: three
  // blanks lose three characters, and the empty rest means removal. Trailing blanks are kept.
  text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
  if (text.empty()) return RemoveOwnIndex(doc);

  // The new entry is built before the old one is removed, because MakeIndexSpec can raise and the
  // document should then still have its former index.
  const CosDict index = CosDict::New(
      Checked(doc).cos,
      {{atoms::Name, CosValue::Name(atoms::PDX)}, {atoms::Index, MakeIndexSpec(doc, text)}},
      CosKind::kIndirect);
  RemoveOwnIndex(doc);
  const CosDict search = doc->catalog.EnsureDict(atoms::Search, CosKind::kIndirect);
  // A lone dictionary of another index is fetched before the array takes over its key, then put
  // back as an element, so the result is [own, other].
  const CosDict other = search.FindDict(atoms::Indexes);
  const CosArray indexes = search.EnsureArray(atoms::Indexes);
  if (other) indexes.Append(other);
  indexes.Insert(0, index);
}

}  // namespace zolf
