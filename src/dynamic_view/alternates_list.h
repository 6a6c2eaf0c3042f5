// The list of a document's alternate renditions, read from the catalog's /Alternates when it is
// first asked for. Records are made when each rendition is first reached; the list owns them.
#pragma once

#include <cstdint>
#include <memory>

#include "cos/objects/views.h"
#include "dynamic_view/alternate.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "zolf/alternates.h"

namespace zolf::dynamic_view {

class PDAlternates : public KSAlloc {
 public:
  // `kids` is the catalog's array, or a new empty one for a list that has none yet.
  PDAlternates(PDDoc doc, CosArray kids, bool is_new);
  virtual ~PDAlternates();

  int32_t Count() const { return static_cast<int32_t>(alternates_.size()); }
  // Null past the end.
  PDAlt Get(int32_t index);
  // The first at or after `index` with that name, or that suits the media; `index` is left at the
  // match, or at the count.
  PDAlt FindByName(KSText name, int32_t& index);
  PDAlt FindMatching(uint32_t media_types, PDMediaFeatureProc features, void* client_data,
                     int32_t& index);
  PDAlt FindByCosObj(CosValue dict);

  // A weak rendition at the end of the list; nothing is written into the document.
  PDAlt AddNew(int32_t subtype, KSText name);
  // A rendition stored in the document, with its main file from `path` (none when null) and, from
  // a folder, the other files of the folder's tree; null, and the list as it was, when that fails.
  PDAlt Create(KSPathName path, int32_t subtype, KSText name, bool from_folder);
  // Puts the dictionary of a weak rendition into /Kids, making /Alternates if need be.
  void Commit(PDAlt alt);
  // Removes and destroys the record, and its dictionary from /Kids.
  void Remove(PDAlt alt);

 private:
  void EnsureCatalogEntry();
  // The /Kids array. A new list's array lies in no container until its first rendition is
  // committed, and a full save frees such objects: it is made again, empty, when it has gone.
  CosArray& Kids();
  // Where the entry at `index` stands in /Kids, were it there.
  int32_t KidsIndex(int32_t index) const;
  // The index of the record, searched from the end.
  std::optional<int32_t> IndexOf(PDAlt alt) const;

  const PDDoc doc_;
  bool is_new_;
  CosArray kids_;
  Vector<std::unique_ptr<_t_PDAlt>> alternates_;
};

// The document's list, made on first use; null when the catalog's /Alternates is of a wrong kind.
PDAlternates* PDAlternatesGetForDoc(PDDoc doc);

// Marks a catalog that has /Alternates before a save.
void PDAlternatesWillSave(PDDoc doc);

}  // namespace zolf::dynamic_view
