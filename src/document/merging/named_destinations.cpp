// Merging the named destinations of a whole document, and renaming those whose names are taken.
#include <numeric>

#include "document/document.h"
#include "document/merging/document_data.h"
#include "document/objects.h"
#include "document/text_strings.h"
#include "document/trees/tree.h"
#include "zolf/trees.h"

namespace zolf {
namespace {

// The name, a full stop and two characters, or more if many are taken. They depend on nothing but
// the name, so that equal merges give equal files.
template <typename IsTaken>
String UnusedName(std::string_view name, IsTaken is_taken) {
  constexpr char kCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijkl";
  constexpr uint32_t kCharacterMask = 0x2F;
  constexpr uint32_t kStep = 53;
  constexpr int kTriesPerLength = 200;

  // A name in UTF-16 must stay well formed.
  const auto append = [wide = name.starts_with("\xFE\xFF")](String text, char character) {
    if (wide) text += '\0';
    return text += character;
  };
  uint32_t seed = std::accumulate(name.begin(), name.end(), 0u,
                                  [](uint32_t hash, uint8_t byte) { return hash * 31 + byte; });
  String stem = append(String(name), '.');
  for (int tries = 1;; ++tries, seed += kStep) {
    String candidate = append(append(stem, kCharacters[seed >> 6 & kCharacterMask]),
                              kCharacters[seed & kCharacterMask]);
    if (!is_taken(candidate)) return candidate;
    if (tries % kTriesPerLength == 0) stem = std::move(candidate);
  }
}

// A new name must be free in both kinds of named destinations, since readers look a name up in
// either.
bool HasDestination(PDDoc doc, std::string_view name) {
  if (doc->catalog.FindDict(atoms::Dests).Has(name)) return true;
  const CosDict tree = PDDocGetNameTree(doc, atoms::Dests);
  return tree.IsDict() && PDNTreeGetEntry(tree, name).has_value();
}

// The name itself if it is free where it goes; otherwise a new one, which is recorded.
template <typename IsTaken>
String ChooseName(PDDoc doc, std::string_view name, HashMap<String, String>& renames,
                  IsTaken is_taken) {
  if (!is_taken(name)) return String(name);
  const auto is_used = [doc](std::string_view candidate) { return HasDestination(doc, candidate); };
  return renames.try_emplace(String(name), UnusedName(name, is_used)).first->second;
}

void MergeDestsDictionary(MergeRecord& merge, HashMap<String, String>& renames) {
  const Vector<CosEntry> entries = merge.source->catalog.FindDict(atoms::Dests).Entries();
  if (entries.empty()) return;
  const CosDict dests = merge.destination->catalog.EnsureDict(atoms::Dests, CosKind::kIndirect);
  for (const CosEntry& entry : entries) {
    const String name = ChooseName(merge.destination, entry.key.Text(), renames,
                                   [&](std::string_view key) { return dests.Has(key); });
    dests.Put(name, merge.Copy(entry.value));
  }
}

// Gathered first, since the source's tree may be the one that grows. A malformed tree gives the
// entries before the damage.
Vector<TreeEntry> EntriesOf(CosDict tree) {
  Vector<TreeEntry> entries;
  const KSErrorCode error = Try([&] {
    PDNTreeEnum(tree, [&](CosValue key, CosValue value) {
      if (key.IsString()) entries.push_back({key, value});
      return true;
    });
  });
  if (IsPassingError(error)) Raise(error);
  return entries;
}

void MergeDestsTree(MergeRecord& merge, HashMap<String, String>& renames) {
  const CosDict source_tree = PDDocGetNameTree(merge.source, atoms::Dests);
  if (!source_tree.IsDict()) return;
  const Vector<TreeEntry> entries = EntriesOf(source_tree);
  const CosDict tree = PDDocCreateNameTree(merge.destination, atoms::Dests);
  for (const auto& [key, value] : entries) {
    const CosValue dest = merge.Copy(value.IsDict() ? CosDict(value).Get(atoms::D) : value);
    if (!dest.IsArray() && !dest.IsDict()) continue;
    const String name = ChooseName(
        merge.destination, *key.AsString(), renames,
        [&](std::string_view candidate) { return PDNTreeGetEntry(tree, candidate).has_value(); });
    PDNameTreePut(tree, CosValue::NewString(merge.destination->cos, name), MakeIndirect(dest));
  }
}

class Renamer {
 public:
  explicit Renamer(const PDMergeRenames& renames) : renames_(renames) {}

  void FixOutline(CosDict root) {
    FixTarget(root);
    Vector<CosDict> pending = {root.FindDict(atoms::First)};
    while (!pending.empty()) {
      const CosDict item = pending.back();
      pending.pop_back();
      if (!FixTarget(item)) continue;
      pending.push_back(item.FindDict(atoms::Next));
      pending.push_back(item.FindDict(atoms::First));
    }
  }

  void FixLinks(CosDict page) {
    for (const CosDict annot : page.FindArray(atoms::Annots)) {
      if (annot.HasName(atoms::Subtype, atoms::Link)) FixTarget(annot);
    }
  }

 private:
  // What is shared must not be renamed twice.
  bool IsNew(CosDict dict) { return dict && seen_.insert(dict).second; }

  // Of a bookmark or a link. Returns false if there is none, or it was fixed before.
  bool FixTarget(CosDict owner) {
    if (!IsNew(owner)) return false;
    if (owner.Has(atoms::Dest)) {
      FixName(owner, atoms::Dest);
    } else {
      FixActions(owner.FindDict(atoms::A));
    }
    return true;
  }

  // Other actions name destinations of other files.
  void FixActions(CosDict first) {
    Vector<CosDict> pending = {first};
    while (!pending.empty()) {
      const CosDict action = pending.back();
      pending.pop_back();
      if (!IsNew(action)) continue;
      if (action.HasName(atoms::S, atoms::GoTo)) FixName(action, atoms::D);
      pending.push_back(action.FindDict(atoms::Next));
      for (const CosValue next : action.FindArray(atoms::Next)) pending.push_back(next);
    }
  }

  void FixName(CosDict owner, KSAtom key) const {
    const CosValue dest = owner.Get(key);
    if (const auto name = dest.AsCosName()) {
      const auto renamed = renames_.names.find(name->Text());
      if (renamed != renames_.names.end())
        owner.PutName(key, CosName::FromText(owner.Doc(), renamed->second));
    } else if (const auto string = dest.AsString()) {
      const auto renamed = renames_.strings.find(*string);
      if (renamed != renames_.strings.end()) owner.PutString(key, renamed->second);
    }
  }

  const PDMergeRenames& renames_;
  CosObjSet seen_;
};

}  // namespace

PDMergeRenames PDMergeNamedDests(MergeRecord& merge) {
  PDMergeRenames renames;
  MergeDestsDictionary(merge, renames.names);
  MergeDestsTree(merge, renames.strings);
  return renames;
}

void PDMergeApplyRenames(const MergeRecord& merge, const PDMergeRenames& renames) {
  if (renames.names.empty() && renames.strings.empty()) return;
  Renamer renamer(renames);
  renamer.FixOutline(merge.copied_outline);
  for (const CosObj page : merge.pages) renamer.FixLinks(page);
}

}  // namespace zolf
