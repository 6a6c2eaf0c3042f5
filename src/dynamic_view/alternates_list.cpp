/*
 * Keeps a document's alternate renditions as a vector of records beside the catalog's array of
 * dictionaries, building a record only when it is needed. PDAlternatesGetForDoc reads the catalog
 * and stores the list with the document, so later calls share it. A new rendition starts in the
 * vector alone; Commit links the array into the catalog and inserts the dictionary. Vector and
 * array can therefore differ in length, and KidsIndex translates a position in one into a position
 * in the other.
 */
#include "dynamic_view/alternates_list.h"

#include <algorithm>

#include "attachments/embedded_file.h"
#include "document/document.h"
#include "dynamic_view/folder_walker.h"
#include "dynamic_view/keys.h"
#include "runtime/error.h"
#include "runtime/slots.h"
#include "zolf/attachments.h"
#include "zolf/cos_doc.h"

namespace zolf::dynamic_view {
namespace {

// Holds the list in a slot of the document's record; a slot with an empty pointer counts as having
// no list yet.
struct DocumentAlternates {
  static constexpr Layer kLayer = Layer::kDynamicView;
  std::unique_ptr<PDAlternates> list;
};

// The file as a new embedded file of the document, unfiltered.
CosValue Embed(PDDoc doc, KSFile file) {
  return PDFileAttachmentNewFromFile(PDDocGetCosDoc(doc), file, nullptr, 0, kCosNullObj, nullptr,
                                     nullptr, nullptr);
}

}  // namespace

PDAlternates::PDAlternates(PDDoc doc, CosArray kids, bool is_new)
    : doc_(doc), is_new_(is_new), kids_(kids) {
  // An array of three dictionaries gives three empty entries, so Count() is 3 before any record
  // exists.
  alternates_.resize(is_new ? 0 : kids.size());
  if (is_new) {
    Expect(alternates_.empty(), "mAlternates.size() == 0");
    Expect(kids_.size() == 0, "CosArrayLength(mKidsArray) == 0");
  }
}

PDAlternates::~PDAlternates() = default;

CosArray& PDAlternates::Kids() {
  if (is_new_ && !kids_.IsArray()) kids_ = CosArray::New(PDDocGetCosDoc(doc_));
  return kids_;
}

PDAlt PDAlternates::Get(int32_t index) {
  if (index < 0 || index >= Count()) return nullptr;
  std::unique_ptr<_t_PDAlt>& entry = alternates_[index];
  // Empty entries come only from the array the list was built on, and AddNew appends behind them,
  // so here the entry's index is also its index in /Kids.
  if (!entry) {
    const CosValue kid = Kids().Get(index);
    Expect(!kid.IsNull(), "!CosObjEqual(CosArrayGet(mKidsArray,idx),CosNewNull())");
    entry = std::make_unique<_t_PDAlt>(doc_, kid);
  }
  return entry.get();
}

PDAlt PDAlternates::FindByName(KSText name, int32_t& index) {
  // A negative start counts as 0. Get builds the record of each entry passed, and a caller that
  // wants the next match must go on from index + 1.
  for (index = std::max(index, 0); index < Count(); ++index) {
    if (Get(index)->HasName(name)) return Get(index);
  }
  return nullptr;
}

PDAlt PDAlternates::FindMatching(uint32_t media_types, PDMediaFeatureProc features,
                                 void* client_data, int32_t& index) {
  for (index = std::max(index, 0); index < Count(); ++index) {
    if (Get(index)->MatchesMedia(media_types, features, client_data)) return Get(index);
  }
  return nullptr;
}

PDAlt PDAlternates::FindByCosObj(CosValue dict) {
  Expect(!dict.IsNull(), "!CosObjEqual(cosObj,CosNewNull())");
  for (int32_t index = 0; index < Count(); ++index) {
    // An entry without a record is compared through the array, so a search builds at most the
    // record it returns.
    const CosValue known = alternates_[index] ? alternates_[index]->GetCosObj() : Kids().Get(index);
    if (CosObjEqual(known, dict)) return Get(index);
  }
  return nullptr;
}

PDAlt PDAlternates::AddNew(int32_t subtype, KSText name) {
  // The vector holds owning pointers, so the address returned stays valid when later additions
  // move the entries.
  alternates_.push_back(std::make_unique<_t_PDAlt>(doc_, subtype, name));
  return alternates_.back().get();
}

PDAlt PDAlternates::Create(KSPathName path, int32_t subtype, KSText name, bool from_folder) {
  if (from_folder && subtype == kPDAltPDF) {
    Expect(false, "!fromFolder || (subType != kPDF)");
    return nullptr;
  }
  // The name is looked up before AddNew, which would otherwise make the search find the new
  // rendition itself. A name already in the list gives null and changes nothing.
  int32_t taken = 0;
  if (FindByName(name, taken)) return nullptr;
  const PDAlt alt = AddNew(subtype, name);
  // What fails half-way takes the rendition out again, and a raise goes on to the caller.
  bool made = false;
  const ScopeExit undo([&] {
    if (!made) Remove(alt);
  });
  if (!path) {
    alt->Commit();
    made = true;
    return alt;
  }
  FolderWalker walker(path, nullptr);
  if (!walker.OpenMainFile()) return nullptr;
  const CosValue main_file = Embed(doc_, walker.CurrentFile());
  if (main_file.IsNull()) return nullptr;
  alt->SetMainFile(main_file);
  alt->Commit();
  // Without from_folder the walker is never advanced, so only the main file is embedded.
  while (from_folder && walker.Next()) {
    const TextPtr relative = walker.RelativeName();
    alt->AddStoredResource(relative.get(), Embed(doc_, walker.CurrentFile()));
  }
  // Set only after the last file: a failure on a later one still removes the rendition, although
  // it has been committed by then.
  made = true;
  return alt;
}

void PDAlternates::Commit(PDAlt alt) {
  Expect(alt->IsWeak(), "pdAlternate->IsWeak()");
  const bool is_dict = alt->GetCosObj().IsDict();
  Expect(is_dict, "CosObjGetType(pdAlternate->GetCosObj()) == CosDict");
  Require(is_dict, kErrInternalClass0);
  if (!alt->IsWeak()) return;
  // The array has to hang from the catalog before the insertion, and a new list may have its array
  // made again in this call.
  EnsureCatalogEntry();
  const std::optional<int32_t> index = IndexOf(alt);
  Require(index.has_value(), kErrInternalClass0);
  // The position is counted among entries that have a dictionary, so renditions committed out of
  // order still stand in /Kids in the list's order.
  Kids().Insert(KidsIndex(*index), alt->GetCosObj());
}

void PDAlternates::EnsureCatalogEntry() {
  const CosDoc cos = PDDocGetCosDoc(doc_);
  const CosDict catalog(CosDocGetRoot(cos));
  if (is_new_) {
    // A list that began without a catalog entry must not overwrite one that has appeared since.
    Require(catalog.Get(K().alternates).IsNull(), kErrInternalClass0);
    const CosDict listing = CosDict::New(cos, CosKind::kIndirect);
    listing.PutName(K().type, K().alternates);
    listing.Put(K().kids, Kids());
    catalog.Put(K().alternates, listing);
    // Cleared last: Kids() above remakes a lost array only while the list is new, and a raise
    // before this point leaves the list new for another attempt.
    is_new_ = false;
    return;
  }
  Expect(kids_.IsArray() && kids_.size() > 0,
         "(CosArray == CosObjGetType(mKidsArray)) && (0 < CosArrayLength(mKidsArray))");
  const CosValue entry = catalog.Get(K().alternates);
  Require(entry.IsDict(), kErrInternalClass0);
  const CosDict listing(entry);
  if (listing.Get(K().kids).IsNull()) {
    // The older form keeps its array under /Alternates, and keeps it there.
    Require(listing.Get(K().alternates).IsArray(), kErrInternalClass0);
    listing.Remove(K().alternates);
    listing.Put(K().alternates, kids_);
  } else {
    Expect(CosObjEqual(listing.Get(K().kids), kids_), "CosObjEqual(kidsArray,mKidsArray)");
  }
}

// Counts the entries before `index` that have a dictionary; one without a record counts too, since
// it came from the array. With an unread entry, a record without a dictionary and a third entry,
// KidsIndex(2) is 1.
int32_t PDAlternates::KidsIndex(int32_t index) const {
  // Renditions that only the list holds have no place in /Kids.
  return static_cast<int32_t>(
      std::count_if(alternates_.begin(), alternates_.begin() + index,
                    [](const auto& entry) { return !entry || !entry->GetCosObj().IsNull(); }));
}

std::optional<int32_t> PDAlternates::IndexOf(PDAlt alt) const {
  for (int32_t index = Count() - 1; index >= 0; --index) {
    if (alternates_[index].get() == alt) return index;
  }
  return std::nullopt;
}

void PDAlternates::Remove(PDAlt alt) {
  const std::optional<int32_t> index = IndexOf(alt);
  if (!index) return;
  // Taken before the erase below, while the index still fits the vector.
  const int32_t kid = KidsIndex(*index);
  // Moved out first, because erasing the entry would destroy the record whose dictionary is still
  // to be read.
  std::unique_ptr<_t_PDAlt> record = std::move(alternates_[*index]);
  alternates_.erase(alternates_.begin() + *index);
  const CosValue dict = record->GetCosObj();
  if (dict.IsNull()) return;
  Expect(dict.IsDict(), "CosObjGetType(cosObj) == CosDict");
  // A rendition whose commit failed before the insertion has a dictionary that is not in /Kids;
  // the comparison keeps its neighbour from being removed instead.
  if (CosObjEqual(Kids().Get(kid), dict)) Kids().RemoveAt(kid);
}

PDAlternates* PDAlternatesGetForDoc(PDDoc doc) {
  _t_PDDoc& record = Checked(doc);
  if (const DocumentAlternates* slot = record.slots.Find<DocumentAlternates>()) {
    if (slot->list) return slot->list.get();
  }
  const CosValue entry = CosDict(CosDocGetRoot(record.cos)).Get(K().alternates);
  std::unique_ptr<PDAlternates> made;
  if (entry.IsDict()) {
    CosValue kids = CosDict(entry).Get(K().kids);
    // The older form has no /Kids and keeps the array under /Alternates inside the dictionary, as
    // EnsureCatalogEntry also expects.
    if (kids.IsNull()) kids = CosDict(entry).Get(K().alternates);
    if (!kids.IsArray()) {
      Expect(false, "altsArrayType == CosArray");
      return nullptr;
    }
    made = std::make_unique<PDAlternates>(doc, kids, false);
  } else if (entry.IsNull()) {
    // The new array is not put into the catalog here, so merely asking for the list leaves the
    // catalog as it was.
    made = std::make_unique<PDAlternates>(doc, CosArray::New(record.cos), true);
  } else {
    Expect(false, "false");
    return nullptr;
  }
  // Stored only on success; after a null result the next call reads the catalog again.
  return (record.slots.Get<DocumentAlternates>().list = std::move(made)).get();
}

void PDAlternatesWillSave(PDDoc doc) {
  const CosDict catalog(CosDocGetRoot(PDDocGetCosDoc(doc)));
  // The catalog decides, not the list: renditions that were never committed do not cause a mark.
  if (!catalog.Get(K().alternates).IsDict()) return;
  if (catalog.Get(K().compat).IsName(K().compat_08)) return;
  catalog.PutName(K().compat, K().compat_08);
}

}  // namespace zolf::dynamic_view
