#include "dynamic_view/alternate.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "attachments/embedded_file.h"
#include "document/document.h"
#include "document/flags.h"
#include "document/trees/tree.h"
#include "dynamic_view/alternates_list.h"
#include "dynamic_view/keys.h"
#include "dynamic_view/resources.h"
#include "runtime/error.h"
#include "zolf/attachments.h"
#include "zolf/trees.h"

namespace zolf::dynamic_view {
namespace {

constexpr size_t kMostRemovedKeyBytes = 1024;
constexpr uint16_t kStreamBuffer = 4096;
constexpr std::string_view kIndexPage = "index.html";
constexpr std::string_view kIndexPageType = "text/html";

struct FileCloser {
  void operator()(KSFile file) const { KSFileClose(file); }
};
using FilePtr = std::unique_ptr<_t_KSFile, FileCloser>;

// The key of a resource: the UTF-8 bytes of its name, up to a zero byte and `most` of them.
String KeyBytes(KSText name, size_t most) {
  String bytes = Utf8Of(name);
  bytes.resize(std::min({bytes.size(), std::strlen(bytes.c_str()), most}));
  return bytes;
}

void SetText(KSText text, std::string_view utf8) {
  if (text) KSTextCopy(text, TextFromUtf8(utf8).get());
}

TextPtr CopyText(KSText text) {
  TextPtr copy(KSTextNew());
  if (text) KSTextCopy(copy.get(), text);
  return copy;
}

// Resources that a package generator adds do not make the document count as changed.
void AddTransientFile(PDAlt alt, KSText name, KSFile file) {
  const CosDoc cos = PDDocGetCosDoc(alt->document());
  const IncidentalChange incidental(cos);
  const CosValue spec =
      PDFileAttachmentNewFromFile(cos, file, nullptr, 0, kCosNullObj, nullptr, nullptr, nullptr);
  alt->AddResource(name, spec, true);
}

void AddTransientObject(PDAlt alt, KSText name, CosObj resource) {
  const IncidentalChange incidental(PDDocGetCosDoc(alt->document()));
  alt->AddResource(name, resource, true);
}

}  // namespace

KSAtom SubtypeName(int32_t subtype) {
  if (subtype == kPDAltPDF) return K().pdf;
  if (subtype == kPDAltHTML) return K().html;
  Expect(false, "false");
  Raise(kErrInternalClass0);
}

}  // namespace zolf::dynamic_view

using namespace zolf;
using namespace zolf::dynamic_view;

_t_PDAlt::_t_PDAlt(PDDoc doc, CosValue dict)
    : doc_(doc), cos_(dict), name_(KSTextNew()), weak_(false) {
  if (!dict.IsDict()) {
    Expect(false, "CosDict == CosObjGetType(mCosObj)");
    return;
  }
  const CosDict entries(dict);
  const CosValue subtype = entries.Get(K().subtype);
  if (subtype.IsName(K().pdf)) {
    subtype_ = kPDAltPDF;
  } else if (subtype.IsName(K().html)) {
    subtype_ = kPDAltHTML;
  } else {
    Expect(false, "false");
  }
  if (const std::optional<std::string_view> name = entries.FindString(K().name)) {
    name_ = TextFromPdfString(*name);
  }
  alt_params_ = entries.Get(K().alt_params);
  if (alt_params_.IsNull()) {
    alt_params_ = entries.Get(K().ap_params);
    // The older key is read, but a dictionary that still uses it is reported.
    Expect(alt_params_.IsNull(), "CosNewNull() == mAltParams");
  }
  if (alt_params_.IsDict()) name_tree_ = CosDict(alt_params_).Get(K().resources);
}

_t_PDAlt::_t_PDAlt(PDDoc doc, int32_t subtype, KSText name)
    : doc_(doc), subtype_(subtype), name_(CopyText(name)), weak_(true) {}

_t_PDAlt::~_t_PDAlt() = default;

bool _t_PDAlt::HasName(KSText name) const { return KSTextCmp(name_.get(), name) == 0; }

void _t_PDAlt::Commit() {
  if (!weak_) return;
  Expect(cos_.IsNull(), "CosNull == CosObjGetType(mCosObj)");
  // A second commit would leave the first dictionary behind.
  if (!cos_.IsNull()) return;
  const KSAtom subtype = SubtypeName(subtype_);
  const CosDoc cos = PDDocGetCosDoc(doc_);
  const CosDict dict = CosDict::New(cos, CosKind::kIndirect);
  dict.PutName(K().type, K().alternate);
  dict.PutName(K().subtype, subtype);
  dict.Put(K().name, CosValue::NewString(cos, PdfStringOf(name_.get())));
  if (!queries_.empty()) {
    const CosArray queries = CosArray::New(cos);
    for (const auto& query : queries_) queries.Append(query->dict);
    dict.Put(K().media_queries, queries);
  }
  if (!main_file_.IsNull() && !dict.Has(K().embedded_file)) {
    dict.Put(K().embedded_file, main_file_);
  }
  // Resources stored before the commit go with the dictionary.
  if (!alt_params_.IsNull()) dict.Put(K().alt_params, alt_params_);
  cos_ = dict;
  if (PDAlternates* list = PDAlternatesGetForDoc(doc_)) list->Commit(this);
}

void _t_PDAlt::EnsureAltParams() {
  if (alt_params_.IsNull()) {
    const CosDoc cos = PDDocGetCosDoc(doc_);
    const CosDict params = CosDict::New(cos);
    params.PutName(K().type, K().alt_params);
    params.PutName(K().subtype, SubtypeName(subtype_));
    name_tree_ = PDNameTreeNew(doc_);
    params.Put(K().resources, name_tree_);
    alt_params_ = params;
    if (cos_.IsDict()) CosDict(cos_).Put(K().alt_params, params);
  }
  Expect(alt_params_.IsDict(), "CosDict == CosObjGetType(mAltParams)");
  Expect(PDNameTreeIsValid(name_tree_), "PDNameTreeIsValid(mNameTree)");
}

void _t_PDAlt::AddResource(KSText name, CosValue value, bool transient) {
  const CosDoc cos = PDDocGetCosDoc(doc_);
  const CosValue key =
      CosValue::NewString(cos, KeyBytes(name, std::numeric_limits<int32_t>::max()));
  if (transient) {
    if (transient_tree_.IsNull()) transient_tree_ = CosDict::New(cos);
    Expect(PDNameTreeIsValid(transient_tree_), "PDNameTreeIsValid(mNameTreeOfTransientResources)");
    PDNTreePutEntry(CosDict(transient_tree_), key, value);
    return;
  }
  EnsureAltParams();
  PDNTreePutEntry(CosDict(name_tree_), key, value);
}

void _t_PDAlt::AddStoredResource(KSText name, CosValue value) {
  const TextPtr key = TextFromUtf8("//");
  KSTextCat(key.get(), name);
  AddResource(key.get(), value, false);
}

void _t_PDAlt::RemoveResource(KSText name) {
  if (!name_tree_.IsDict()) return;
  const String key = KeyBytes(name, kMostRemovedKeyBytes);
  PDNTreeRemoveEntry(CosDict(name_tree_), TreeKey(std::string_view(key)));
}

CosValue _t_PDAlt::LookupResource(KSText name) {
  CosValue found;
  if (PDNameTreeIsValid(name_tree_)) found = LookupResourceInTree(name_tree_, name);
  if (found.IsNull() && PDNameTreeIsValid(transient_tree_)) {
    found = LookupResourceInTree(transient_tree_, name);
  }
  return found;
}

CosValue _t_PDAlt::GetMainFile() {
  if (main_file_.IsNull() && HasSubtype(cos_)) {
    const CosValue file = CosDict(cos_).Get(K().embedded_file);
    if (!file.IsNull()) main_file_ = attachments::CheckEmbeddedFile(file);
  }
  return main_file_;
}

KSStm _t_PDAlt::OpenMainFile(KSText mime_type) {
  CosValue file = GetMainFile();
  if (file.IsNull()) {
    const FilePtr made(hooks::generate_package(doc_, Guarded<AddTransientFile>, this,
                                               Guarded<AddTransientObject>, nullptr, mime_type));
    if (!made) return nullptr;
    const CosDoc cos = PDDocGetCosDoc(doc_);
    const IncidentalChange incidental(cos);
    KSStm data = KSFileStmRdOpen(made.get(), kStreamBuffer);
    const ScopeExit close([&] { KSStmClose(data); });
    file =
        PDFileAttachmentNewFromStream(cos, data, kIndexPage.data(), kIndexPageType.data(), nullptr,
                                      nullptr, nullptr, 0, kCosNullObj, nullptr, nullptr, nullptr);
    main_file_ = file;
    SetText(mime_type, kIndexPageType);
  } else if (mime_type) {
    SetText(mime_type, CanonicalMimeType(ResourceMimeType(file)));
  }
  return OpenResourceData(file, nullptr, mime_type);
}

KSStm _t_PDAlt::OpenResource(KSText name, KSText mime_type) {
  if (!name || KSTextIsEmpty(name)) return OpenMainFile(mime_type);
  KSStm data = nullptr;
  Try([&] {
    const CosValue resource = LookupResource(name);
    if (resource.IsNull()) return;
    if (mime_type) SetText(mime_type, CanonicalMimeType(ResourceMimeType(resource)));
    data = OpenResourceData(resource, name, mime_type);
  });
  return data;
}

int32_t _t_PDAlt::CountMediaQueries() {
  if (queries_.empty()) {
    for (const CosValue query : CosDict(cos_).FindArray(K().media_queries)) {
      queries_.push_back(std::make_unique<_t_PDMediaQuery>(this, query));
    }
  }
  return static_cast<int32_t>(queries_.size());
}

_t_PDMediaQuery* _t_PDAlt::GetMediaQuery(int32_t index) {
  return index >= 0 && index < CountMediaQueries() ? queries_[index].get() : nullptr;
}

_t_PDMediaQuery* _t_PDAlt::AddMediaQuery(uint32_t media_types) {
  queries_.push_back(std::make_unique<_t_PDMediaQuery>(this, PDDocGetCosDoc(doc_), media_types));
  return queries_.back().get();
}

void _t_PDAlt::RemoveMediaQuery(int32_t index) {
  if (index < 0 || index >= CountMediaQueries()) return;
  const CosArray stored = CosDict(cos_).FindArray(K().media_queries);
  if (index < stored.size()) {
    stored.RemoveAt(index);
  } else {
    Expect(false, "idx < arrayLength");
  }
  queries_.erase(queries_.begin() + index);
}

void _t_PDAlt::ForgetMediaQuery(const _t_PDMediaQuery* query) {
  std::erase_if(queries_, [&](const auto& held) { return held.get() == query; });
}

bool _t_PDAlt::MatchesMedia(uint32_t media_types, PDMediaFeatureProc features, void* client_data) {
  if (CountMediaQueries() == 0) return true;
  return std::any_of(queries_.begin(), queries_.end(), [&](const auto& query) {
    return query->HasMediaType(media_types) &&
           (!features || query->FeaturesMatch(features, client_data));
  });
}

int32_t _t_PDAlt::CountSections() {
  if (sections_.empty()) {
    const CosArray pairs = CosDict(alt_params_).FindArray(K().sections);
    for (int32_t i = 0; i < pairs.size(); i += 2) {
      const std::optional<std::string_view> name = pairs[i].AsString();
      sections_.push_back(std::make_unique<_t_PDAlternateSection>(
          this, pairs[i + 1], name ? TextFromPdfString(*name) : TextPtr(KSTextNew())));
    }
  }
  return static_cast<int32_t>(sections_.size());
}

_t_PDAlternateSection* _t_PDAlt::GetSection(int32_t index) {
  return index >= 0 && index < CountSections() ? sections_[index].get() : nullptr;
}

_t_PDAlternateSection* _t_PDAlt::FindSectionByName(KSText name, int32_t& index) {
  if (!name || KSTextIsEmpty(name)) return nullptr;
  for (index = std::max(index, 0); index < CountSections(); ++index) {
    if (KSTextCmp(sections_[index]->name.get(), name) == 0) return sections_[index].get();
  }
  return nullptr;
}
