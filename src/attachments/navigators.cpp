// Navigators in a portfolio: their resources, and installing one read from a navigator file.
#include "attachments/navigators.h"

#include <cstring>

#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "attachments/schema.h"
#include "cos/objects/version.h"
#include "document/flags.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "zip/navigator.h"
#include "zolf/cos.h"
#include "zolf/file_sys.h"
#include "zolf/trees.h"

namespace zolf::attachments {
namespace {

constexpr int16_t kNavigatorLevel = 8;
constexpr uint16_t kStreamBuffer = 4096;
constexpr uint64_t kViewRecordSize = 32;

// Sent as the last argument of the resource notification, cast to uint16_t at each call, so the
// values are part of what listeners see.
enum ResourceChange : uint16_t { kResourceAdded = 0, kResourceReplaced = 1, kResourceRemoved = 2 };

// Empty text gives a null value, and in PDF a dictionary entry that is null is the same as an
// absent one.
CosValue TextString(CosDoc doc, std::string_view utf8) {
  if (utf8.empty()) return {};
  return CosValue::NewString(doc, PdfStringOf(TextFromUtf8(utf8).get()));
}

// The navigator's name tree under `key`, made on first use when `make` is set.
PDNameTree TreeOf(CosDict navigator, KSAtom key, bool make) {
  // A value that is not a dictionary counts as no tree: it gives the null object, or is replaced
  // by a new tree when `make` is set.
  const CosValue tree = navigator.Get(key);
  if (tree.IsDict() || !make) return tree.IsDict() ? CosObj(tree) : kCosNullObj;
  const PDNameTree made = PDNameTreeNew(PDDocFromCosDoc(navigator.Doc()));
  navigator.Put(key, CosValue(made));
  return made;
}

// For bytes that are stored as they stand, such as an ID or a version; text for display goes
// through TextString, which converts from UTF-8.
void PutString(CosDict dict, KSAtom key, std::string_view bytes) {
  dict.Put(key, bytes.empty() ? CosValue() : CosValue::NewString(dict.Doc(), bytes));
}

void PutVersion(CosDict dict, KSAtom key, const pkg::NavDocVersion& version) {
  PutString(dict, key, pkg::NavDocVersionToString(version));
}

CosDict RequireNavigator(CosObj navigator) {
  Require(CosValue(navigator).IsDict(), kErrBadParameter);
  return CosDict(navigator);
}

// The strings of the navigator's tables, by id; an empty text removes its id.
void CopyStrings(CosDict navigator, pkg::NavDoc& nav) {
  const CosDoc doc = navigator.Doc();
  for (const auto& [id, text] : nav.Strings()) {
    // Name trees are looked up by the string's bytes, so the id is converted the same way for
    // removing and for putting.
    const String key = PdfStringOf(TextFromUtf8(id).get());
    if (text.empty()) {
      // Looked up without making it: removing an id must not leave an empty tree behind.
      if (const PDNameTree tree = TreeOf(navigator, Intern("Strings"), false)) {
        PDNameTreeRemove(tree, key.data(), static_cast<int32_t>(key.size()));
      }
      continue;
    }
    PDNameTreePut(TreeOf(navigator, Intern("Strings"), true), CosValue::NewString(doc, key),
                  TextString(doc, text));
  }
}

// Field names are unique in the schema written. A repeated name replaces the earlier field but
// keeps its place: fields a, b, a give the second a, then b.
void CopyFields(CosDict navigator, pkg::NavDoc& nav) {
  CPDCollectionSchema schema;
  for (const pkg::NavDocField& field : nav.Fields()) {
    CollectionField made;
    made.key = Intern(field.name);
    made.order = field.order;
    made.subtype = Intern(field.subtype);
    made.name = Utf16Of(TextFromUtf8(field.display_name).get());
    made.visible = field.visible;
    made.editable = field.editable;
    auto same = std::find_if(schema.fields.begin(), schema.fields.end(),
                             [&](const CollectionField& f) { return f.key == made.key; });
    if (same != schema.fields.end()) {
      *same = std::move(made);
    } else {
      schema.fields.push_back(std::move(made));
    }
  }
  WriteSchema(navigator, Intern("InitialFields"), schema);
}

void CopySplit(CosDict navigator, pkg::NavDoc& nav) {
  PDCollectionViewData split = {.size = kViewRecordSize};
  split.splitKind = static_cast<uint16_t>(nav.SplitDirection());
  split.splitPosition = nav.SplitPosition();
  // A navigator whose split is hidden is refused here, before the split is written; the error ends
  // the whole installation.
  Require(split.splitKind != kPDCollectionSplitHidden, kErrBadParameter);
  WriteSplit(navigator, Intern("InitialSplit"), split);
  // WriteSplit may have removed the key instead of writing it, so it is looked for before it is
  // marked weak.
  if (navigator.Has(Intern("InitialSplit"))) navigator.SetWeak(Intern("InitialSplit"), true);
}

}  // namespace

void AddNavigatorResource(CosObj navigator, KSText name, KSStm source,
                          const PDNavigatorResourceParams* params, bool quiet) {
  const CosDict dict = RequireNavigator(navigator);
  Require(name != nullptr && source != nullptr, kErrBadParameter);
  PDNavigatorResourceParams given = {};
  if (params) {
    // A larger record passes, and only the part known here is copied. With no parameters `given`
    // stays zeroed, which also means no replacing.
    Require(params->size >= sizeof(PDNavigatorResourceParams), kErrBadParameter);
    std::memcpy(&given, params, sizeof given);
  }
  const CosDoc doc = dict.Doc();
  const String key = PdfStringOf(name);
  // The tree is not made yet, so that a refused name leaves the navigator unchanged. It is null
  // when there are no resources, and `existed` is then false.
  const PDNameTree existing = TreeOf(dict, Intern("Resources"), false);
  const bool existed =
      existing && PDNameTreeGet(existing, key.data(), static_cast<int32_t>(key.size()), nullptr);
  if (existed && !given.replace) Raise(kErrFileExists);
  // Made only after the name was accepted, or a refusal would leave an unused stream in the
  // document.
  const CosObj stream =
      CosNewStream64(doc, true, source, given.start, given.decoded, given.attributes,
                     given.encodeParams, given.length, given.allowReference);
  PDNameTreePut(TreeOf(dict, Intern("Resources"), true), CosValue::NewString(doc, key), stream);
  // Quiet skips the version as well as the notification, so a quiet caller has to see to both
  // itself.
  if (quiet) return;
  CosDocSetVersion(doc, kNavigatorLevel);
  Broadcast(Notification(kPDCollectionResourceDidChange), navigator, name,
            static_cast<uint16_t>(existed ? kResourceReplaced : kResourceAdded));
}

void RemoveNavigatorResource(CosObj navigator, KSText name, bool quiet) {
  const CosDict dict = RequireNavigator(navigator);
  Require(name != nullptr, kErrBadParameter);
  // A navigator without a /Resources tree is no error: nothing is removed and the document's flag
  // is not set.
  if (const PDNameTree tree = TreeOf(dict, Intern("Resources"), false)) {
    const String key = PdfStringOf(name);
    PDNameTreeRemove(tree, key.data(), static_cast<int32_t>(key.size()));
    PDDocSetAllFlags(PDDocFromCosDoc(dict.Doc()), kPDDocContentWasRemoved);
  }
  if (quiet) return;
  Broadcast(Notification(kPDCollectionResourceDidChange), navigator, name,
            static_cast<uint16_t>(kResourceRemoved));
}

void AddNavigatorResourceFromFile(CosObj navigator, KSText name, KSFileSys fs, KSPathName path) {
  KSFile file = nullptr;
  // Raises before the ScopeExit below exists, so a file that did not open is not closed.
  RaiseIfError(KSFileSysOpenFile(fs, path, kKSFileRead, &file));
  const ScopeExit close_file([&] { KSFileClose(file); });
  const KSStm source = KSFileStmRdOpen(file, kStreamBuffer);
  // Declared after close_file and therefore run before it: the stream, which reads from the file,
  // is closed first, also when adding the resource raises.
  const ScopeExit close_stream([&] { KSStmClose(source); });
  // Fields not named here are zero. The replace flag lets a resource of the same name be
  // overwritten instead of raising kErrFileExists.
  const PDNavigatorResourceParams params = {.size = sizeof params, .replace = 1};
  AddNavigatorResource(navigator, name, source, &params, true);
}

// Builds the navigator dictionary completely and hands it to the collection only in the last step.
// An error on the way, such as a refused split or a resource that cannot be opened, therefore
// leaves the collection without a half-filled navigator.
void InstallNavigator(PDDoc doc, pkg::NavDoc& nav) {
  const CosDict collection = CollectionOf(doc);
  Require(static_cast<bool>(collection), kErrBadParameter);
  const pkg::NavDoc::Held held(nav);
  const CosDoc cos = collection.Doc();
  const CosDict navigator = CosDict::New(cos, CosKind::kIndirect);
  navigator.Put(Intern("Name"), TextString(cos, nav.Name()));
  navigator.Put(Intern("Desc"), TextString(cos, nav.Description()));
  navigator.Put(Intern("Category"), TextString(cos, nav.Category()));
  PutVersion(navigator, Intern("Version"), nav.Version());
  PutVersion(navigator, Intern("APIVersion"), nav.APIVersion());
  PutString(navigator, Intern("ID"), nav.Id());
  navigator.Put(Intern("QVB"), TextString(cos, nav.ModulePath()));
  navigator.Put(Intern("Icon"), TextString(cos, nav.IconPath()));
  // Only the value 1 is written, as /LoadType /Module; for the others the key is left out.
  if (nav.LoadAs() == 1) {
    navigator.PutName(Intern("LoadType"), Intern("Module"));
  } else {
    navigator.Remove(Intern("LoadType"));
  }
  PutString(navigator, Intern("Locale"), nav.Locale());
  CopyStrings(navigator, nav);
  CopyFields(navigator, nav);
  CopySplit(navigator, nav);
  // A resource's name is its path below the navigator's root folder, which the record gives.
  nav.ForEachResource([&](const std::string& name, KSFileSys fs, KSPathName path) {
    // Goes the quiet way, so no notification is sent for each resource of a navigator that is not
    // yet in use.
    AddNavigatorResourceFromFile(navigator, TextFromUtf8(name).get(), fs, path);
  });
  // Must stay last, after the initial split has been written, because it shows the collection with
  // that split.
  UseNavigator(collection, navigator);
}

}  // namespace zolf::attachments

using namespace zolf;

// Raises the document's version and notifies listeners; the Quiet call below does the same work
// without either.
void PDNavigatorAddResource(CosObj navigator, KSText name, KSStm source,
                            const PDNavigatorResourceParams* params) {
  attachments::AddNavigatorResource(navigator, name, source, params, false);
}

void PDNavigatorAddResourceQuiet(CosObj navigator, KSText name, KSStm source,
                                 const PDNavigatorResourceParams* params) {
  attachments::AddNavigatorResource(navigator, name, source, params, true);
}

// An unknown name is no reason to check first: only a null name or a navigator that is no
// dictionary is refused here.
void PDNavigatorRemoveResource(CosObj navigator, KSText name) {
  attachments::RemoveNavigatorResource(navigator, name, false);
}

void PDNavigatorRemoveResourceQuiet(CosObj navigator, KSText name) {
  attachments::RemoveNavigatorResource(navigator, name, true);
}

void PDCollectionInstallNavigator(PDDoc doc, NavDocRec navigator) {
  // Only the library's own records are navigators that it can install.
  Require(doc != nullptr && navigator != nullptr && navigator->procs == &pkg::NavDocRecordProcs(),
          kErrBadParameter);
  // The cast holds only because the procs table was compared above: a record with another table
  // need not be a pkg::NavDoc.
  attachments::InstallNavigator(doc, *static_cast<pkg::NavDoc*>(navigator));
}
