// The exported operations on alternate renditions. Which errors each catches is part of the
// interface: see zolf/alternates.h.

#include <cstdio>

#include "attachments/filters_for_path.h"
#include "document/document.h"
#include "document/error_log.h"
#include "dynamic_view/alternates_list.h"
#include "dynamic_view/keys.h"
#include "dynamic_view/resources.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/alternates.h"
#include "zolf/attachments.h"

namespace zolf::dynamic_view {
namespace {

// Notes an error that an operation handles in the document's log.
void LogHandled(PDDoc doc, KSErrorCode code, const char* file, int line) {
  PDDocLogHandled(doc, code, file, line);
}

// Runs the body and gives the code that it raised, logged; 0 when it raised none.
template <class Body>
KSErrorCode Handled(PDDoc doc, Body&& body, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE()) {
  const KSErrorCode code = Try(body);
  if (code != kNoError) LogHandled(doc, code, file, line);
  return code;
}

// The same for an operation that raises the error again once it is logged.
template <class Body>
void Logged(PDDoc doc, Body&& body, const char* file = __builtin_FILE(),
            int line = __builtin_LINE()) {
  RaiseIfError(Handled(doc, body, file, line));
}

PDAlternates* ListOf(PDDoc doc) { return doc ? PDAlternatesGetForDoc(doc) : nullptr; }

CosDoc CosDocOf(PDAlt alt) { return PDDocGetCosDoc(alt->document()); }

// Adds a query and, to a stored dictionary, its entry in /MediaQueries. Raises what that raises,
// the record taken out again.
_t_PDMediaQuery* AddMediaQuery(PDAlt alt, uint32_t media_types) {
  const int32_t count = alt->CountMediaQueries();
  _t_PDMediaQuery* query = alt->AddMediaQuery(media_types);
  const KSErrorCode code = Try([&] {
    const CosDict dict(alt->GetCosObj());
    if (!HasSubtype(dict)) return;
    const CosArray stored = dict.FindArray(K().media_queries);
    if (count == 0 && !dict.Has(K().media_queries)) {
      dict.Put(K().media_queries, CosArray::New(CosDocOf(alt), {query->dict}));
    } else if (stored) {
      // An array that the removal of the last query left empty takes the new one too: the
      // query would otherwise live only until the document is closed.
      Expect(count == stored.size(), "count == CosArrayLength(mqArray)");
      stored.Put(count, query->dict);
    }
  });
  if (code != kNoError) {
    alt->ForgetMediaQuery(query);
    Raise(code);
  }
  return query;
}

KSErrorCode CreateHTMLAlternate(PDDoc doc, KSPathName path, KSText name, bool from_folder) {
  if (!doc) return 1;
  KSErrorCode result = 1;
  const KSErrorCode raised = Handled(doc, [&] {
    PDAlternates* list = PDAlternatesGetForDoc(doc);
    if (!list || list->Count() > 0) return;
    const PDAlt alt = list->Create(path, kPDAltHTML, name, from_folder);
    if (!alt) return;
    AddMediaQuery(alt, kPDMediaScreen);
    result = 0;
  });
  return raised != kNoError ? raised : result;
}

PDAlt NewHTMLAlternate(PDDoc doc, KSPathName path, KSText name, bool from_folder) {
  PDAlt alt = nullptr;
  Logged(doc, [&] {
    PDAlternates* list = ListOf(doc);
    Require(list != nullptr, kErrInternalClass0);
    alt = list->Create(path, kPDAltHTML, name, from_folder);
    Require(alt != nullptr, kErrInternalClass0);
  });
  return alt;
}

bool HasDict(PDMediaQuery query) { return query && query->dict.IsDict(); }

}  // namespace
}  // namespace zolf::dynamic_view

using namespace zolf;
using namespace zolf::dynamic_view;

KSBool PDDocHasAlternates(PDDoc doc) {
  return Guard([&] {
    const PDAlternates* list = ListOf(doc);
    return list && list->Count() > 0;
  });
}

int32_t PDDocGetNumAlternates(PDDoc doc) {
  return Guard([&] {
    const PDAlternates* list = ListOf(doc);
    return list ? list->Count() : 0;
  });
}

PDAlt PDDocGetAlternate(PDDoc doc, int32_t index) {
  return Guard([&]() -> PDAlt {
    PDAlternates* list = ListOf(doc);
    return list ? list->Get(index) : nullptr;
  });
}

PDAlt PDDocFindAlternateByName(PDDoc doc, KSText name, int32_t* index) {
  return Guard([&]() -> PDAlt {
    PDAlternates* list = ListOf(doc);
    int32_t found = 0;
    const PDAlt alt = list ? list->FindByName(name, found) : nullptr;
    if (alt && index) *index = found;
    return alt;
  });
}

KSErrorCode PDDocCreateHTMLAlternateFromFile(PDDoc doc, KSPathName path, KSText name, void*,
                                             void*) {
  return Guard([&] { return CreateHTMLAlternate(doc, path, name, false); });
}

KSErrorCode PDDocCreateHTMLAlternateFromFolder(PDDoc doc, KSPathName path, KSText name, void*,
                                               void*) {
  return Guard([&] { return CreateHTMLAlternate(doc, path, name, true); });
}

KSErrorCode PDDocCreateAlternate(PDDoc doc, int32_t subtype, KSPathName path, KSText name) {
  return Guard([&]() -> KSErrorCode {
    PDAlternates* list = ListOf(doc);
    return list && list->Create(path, subtype, name, false) ? 0 : 1;
  });
}

PDAlt PDDocNewHTMLAlternateFromFile(PDDoc doc, KSPathName path, KSText name, void*, void*) {
  return Guard([&] { return NewHTMLAlternate(doc, path, name, false); });
}

PDAlt PDDocNewHTMLAlternateFromFolder(PDDoc doc, KSPathName path, KSText name, void*, void*) {
  return Guard([&] { return NewHTMLAlternate(doc, path, name, true); });
}

PDAlt PDDocFindAlternateForMedia(PDDoc doc, uint32_t media_types, PDMediaFeatureProc features,
                                 void* client_data) {
  return Guard([&]() -> PDAlt {
    PDAlternates* list = ListOf(doc);
    Expect(list != nullptr, "pdAlts != NULL");
    int32_t index = 0;
    return list ? list->FindMatching(media_types, features, client_data, index) : nullptr;
  });
}

int32_t PDDocAddAlternate(PDDoc doc, int32_t subtype, KSText name) {
  return Guard([&] {
    if (PDAlternates* list = ListOf(doc)) list->AddNew(subtype, name);
    return 0;
  });
}

PDAlt PDAltFromCosObj(CosObj obj) {
  return Guard([&]() -> PDAlt {
    const CosValue dict(obj);
    if (!dict.IsDict()) return nullptr;
    PDAlternates* list = ListOf(PDDocFromCosDoc(dict.Doc()));
    return list ? list->FindByCosObj(dict) : nullptr;
  });
}

int32_t PDAltGetSubtype(PDAlt alt) {
  return Guard([&] { return alt ? alt->subtype() : int32_t{kPDAltPDF}; });
}

KSBool PDAltHasName(PDAlt alt, KSText name) {
  return Guard([&] {
    bool has = false;
    if (alt) Logged(alt->document(), [&] { has = alt->HasName(name); });
    return has;
  });
}

CosObj PDAltGetCosObj(PDAlt alt) {
  return Guard([&] {
    Require(alt != nullptr);
    return alt->GetCosObj().handle();
  });
}

KSBool PDAltMatchesMedia(PDAlt alt, uint32_t media_types, PDMediaFeatureProc features,
                         void* client_data) {
  return Guard([&] { return alt && alt->MatchesMedia(media_types, features, client_data); });
}

CosObj PDAltGetMainFile(PDAlt alt) {
  return Guard([&] { return alt ? alt->GetMainFile().handle() : kCosNullObj; });
}

int32_t PDAltSetMainFile(PDAlt alt, CosObj file_spec) {
  return Guard([&] {
    if (!alt) return 1;
    alt->SetMainFile(file_spec);
    return 0;
  });
}

KSStm PDAltOpenResource(PDAlt alt, KSText name, void*, void*, KSText mime_type) {
  return Guard([&] {
    KSStm data = nullptr;
    if (alt) Logged(alt->document(), [&] { data = alt->OpenResource(name, mime_type); });
    return data;
  });
}

KSErrorCode PDAltAddResource(PDAlt alt, KSText name, CosObj resource) {
  return Guard([&]() -> KSErrorCode {
    const CosValue value(resource);
    if (!alt || value.IsNull()) return 1;
    if (!value.IsDict() && !value.IsStream()) {
      Expect(false, "false");
      return 1;
    }
    return Handled(alt->document(), [&] { alt->AddResource(name, value, false); });
  });
}

CosObj PDAltAddResourceFromFile(PDAlt alt, KSPathName path, KSFileSys file_sys, KSText name) {
  return Guard([&] {
    if (!alt) return kCosNullObj;
    KSFile file = nullptr;
    if (!path || KSFileSysOpenFile(file_sys, path, kKSFileRead, &file) != kNoError || !file) {
      Expect(false, "false");
      return kCosNullObj;
    }
    CosObj spec = kCosNullObj;
    const KSErrorCode code = Handled(alt->document(), [&] {
      const Vector<KSAtom> filters = attachments::PDFileAttachmentFiltersForPath(file_sys, path);
      spec = PDFileAttachmentNewFromFile(CosDocOf(alt), file, filters.data(),
                                         static_cast<int32_t>(filters.size()), kCosNullObj, nullptr,
                                         nullptr, nullptr);
      if (name && !KSTextIsEmpty(name)) return alt->AddResource(name, spec, false);
      const TextPtr di_path(KSTextNew());
      RaiseIfError(KSFileSysDIPathFromPathEx(file_sys, path, nullptr, di_path.get()));
      alt->AddStoredResource(di_path.get(), spec);
    });
    KSFileClose(file);
    return code == kNoError ? spec : kCosNullObj;
  });
}

KSErrorCode PDAltRemoveResource(PDAlt alt, KSText name) {
  return Guard([&]() -> KSErrorCode {
    if (!alt) return 0;
    return Handled(alt->document(), [&] { alt->RemoveResource(name); });
  });
}

PDMediaQuery PDAltAddMediaQuery(PDAlt alt, uint32_t media_types, KSText) {
  return Guard([&]() -> PDMediaQuery {
    if (!alt) return nullptr;
    PDMediaQuery query = nullptr;
    Handled(alt->document(), [&] { query = AddMediaQuery(alt, media_types); });
    return query;
  });
}

int32_t PDAltGetNumMediaQueries(PDAlt alt) {
  return Guard([&] { return alt ? alt->CountMediaQueries() : 0; });
}

PDMediaQuery PDAltGetMediaQuery(PDAlt alt, int32_t index) {
  return Guard([&] { return alt ? alt->GetMediaQuery(index) : nullptr; });
}

int32_t PDAltRemoveMediaQuery(PDAlt alt, int32_t index) {
  return Guard([&] {
    if (alt) alt->RemoveMediaQuery(index);
    return 0;
  });
}

CosObj PDMediaQueryAddFeatureSet(PDMediaQuery query) {
  return Guard([&] {
    if (!HasDict(query) || !query->alt) return kCosNullObj;
    const CosDict dict(query->dict);
    const CosValue sets = dict.Get(K().features);
    const CosDoc cos = CosDocOf(query->alt);
    if (sets.IsNull()) {
      const CosDict set = CosDict::New(cos);
      dict.Put(K().features, CosArray::New(cos, {set}));
      return set.handle();
    }
    if (!sets.IsArray()) return kCosNullObj;
    const CosDict set = CosDict::New(cos);
    CosArray(sets).Append(set);
    return set.handle();
  });
}

CosObj PDMediaQueryGetFeatureSet(PDMediaQuery query, int32_t index) {
  return Guard([&] {
    return HasDict(query) ? CosDict(query->dict).FindArray(K().features).Get(index).handle()
                          : kCosNullObj;
  });
}

KSErrorCode PDMediaQueryRemoveFeatureSet(PDMediaQuery query, int32_t index) {
  return Guard([&]() -> KSErrorCode {
    if (!HasDict(query)) return 1;
    return Handled(query->alt ? query->alt->document() : nullptr, [&] {
      const CosArray sets = CosDict(query->dict).FindArray(K().features);
      if (index >= 0 && index < sets.size()) sets.RemoveAt(index);
    });
  });
}

int32_t PDMediaQueryGetNumFeatureSets(PDMediaQuery query) {
  return Guard(
      [&] { return HasDict(query) ? CosDict(query->dict).FindArray(K().features).size() : 0; });
}

int32_t PDMediaQuerySetFeature(PDMediaQuery query, CosObj feature_set, uint32_t prefix, KSAtom name,
                               CosObj value) {
  return Guard([&] {
    const KSErrorCode code = Handled(query && query->alt ? query->alt->document() : nullptr, [&] {
      if (!HasDict(query) || !CosValue(feature_set).IsDict()) return;
      if (const std::optional<KSAtom> key = FormFeatureName(prefix, name)) {
        CosDict(feature_set).Put(*key, value);
      }
    });
    return code == kNoError ? 0 : 1;
  });
}

int32_t PDMediaQueryEnumFeatures(CosObj feature_set, PDMediaFeatureEnumProc proc,
                                 void* client_data) {
  return Guard([&]() -> int32_t {
    const CosValue set(feature_set);
    if (!set.IsDict()) return set.Type();
    for (const CosEntry& entry : CosDict(set).Entries()) {
      const FeatureName name = ParseFeatureName(entry.key.Text());
      if (proc) proc(name.prefix, name.base, entry.value, client_data);
    }
    return 1;
  });
}

CosObj PDMediaFeatureNewInteger(int32_t value) { return CosValue::Int(value); }

CosObj PDMediaFeatureNewReal(float value) { return CosValue::Real(value); }

CosObj PDMediaFeatureNewBoolean(KSBool value) { return CosValue::Bool(value != 0); }

CosObj PDMediaFeatureNewName(KSAtom name) { return CosValue::Name(name); }

KSAtom PDMediaFeatureAtomFromString(const char* name) { return KSAtomFromString(name); }

const char* PDMediaFeatureAtomGetString(KSAtom atom) { return KSAtomGetString(atom); }

KSBool PDAltHasSections(PDAlt alt) {
  return Guard([&] { return alt && alt->CountSections() > 0; });
}

int32_t PDAltGetNumSections(PDAlt alt) {
  return Guard([&] { return alt ? alt->CountSections() : 0; });
}

PDAlternateSection PDAltGetSection(PDAlt alt, int32_t index) {
  return Guard([&] { return alt ? alt->GetSection(index) : nullptr; });
}

PDAlternateSection PDAltFindSectionByName(PDAlt alt, KSText name, int32_t* index) {
  return Guard([&]() -> PDAlternateSection {
    int32_t found = 0;
    PDAlternateSection section = alt ? alt->FindSectionByName(name, found) : nullptr;
    if (section && index) *index = found;
    return section;
  });
}

void PDAlternateSectionGetName(PDAlternateSection section, KSText text) {
  Guard([&] {
    if (section && text) KSTextCopy(text, section->name.get());
  });
}

void PDAlternateSectionGetResourceName(PDAlternateSection section, KSText text) {
  Guard([&] {
    if (!section || !text) return;
    if (const auto name = CosDict(section->dict).Get(K().resource).AsString()) {
      KSTextCopy(text, TextFromPdfString(*name).get());
    }
  });
}

CosObj PDAlternateSectionGetStart(PDAlternateSection section) {
  return Guard([&] {
    return section && section->dict.IsDict() ? CosDict(section->dict).Get(K().start).handle()
                                             : kCosNullObj;
  });
}

CosObj PDAlternateSectionGetEnd(PDAlternateSection section) {
  return Guard([&] {
    return section && section->dict.IsDict() ? CosDict(section->dict).Get(K().end).handle()
                                             : kCosNullObj;
  });
}
