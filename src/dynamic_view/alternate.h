// One alternate rendition of a document: its dictionary, main file, resources, media queries and
// sections. The document's list of renditions (alternates_list.h) makes and owns the records.
#pragma once

#include <cstdint>
#include <memory>

#include "cos/objects/views.h"
#include "dynamic_view/media_query.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "values/text/text_ptr.h"
#include "zolf/alternates.h"

// A named part of a rendition, held by it.
struct _t_PDAlternateSection : zolf::KSAlloc {
  _t_PDAlternateSection(PDAlt alt, zolf::CosValue dict, zolf::TextPtr name)
      : alt(alt), dict(dict), name(std::move(name)) {}
  virtual ~_t_PDAlternateSection() = default;

  PDAlt alt;
  zolf::CosValue dict;
  zolf::TextPtr name;
};

struct _t_PDAlt : zolf::KSAlloc {
  // A rendition that the document stores; `dict` should be its dictionary.
  _t_PDAlt(PDDoc doc, zolf::CosValue dict);
  // A new, weak rendition, whose dictionary is made when it is committed.
  _t_PDAlt(PDDoc doc, int32_t subtype, KSText name);
  virtual ~_t_PDAlt();

  PDDoc document() const { return doc_; }
  bool IsWeak() const { return weak_; }
  zolf::CosValue GetCosObj() const { return cos_; }
  int32_t subtype() const { return subtype_; }
  bool HasName(KSText name) const;

  // Writes the dictionary of a weak rendition and hands it to the document's list; nothing for
  // one that is stored. Raises kErrInternalClass0 for an unknown subtype.
  void Commit();

  // Resources are looked up without regard to case and to up to four leading slashes.
  void AddResource(KSText name, zolf::CosValue value, bool transient);
  // Under "//" and the name, as the files of a folder are stored.
  void AddStoredResource(KSText name, zolf::CosValue value);
  // Removes the stored key of exactly that name.
  void RemoveResource(KSText name);
  zolf::CosValue LookupResource(KSText name);

  // Raises kErrBadFileSpec when /EmbeddedFile is no file specification.
  zolf::CosValue GetMainFile();
  void SetMainFile(zolf::CosValue file_spec) { main_file_ = file_spec; }
  // A stream over the named resource, or over the main file; null when there is none. Raises
  // only what reading the main file raises.
  KSStm OpenResource(KSText name, KSText mime_type);

  int32_t CountMediaQueries();
  _t_PDMediaQuery* GetMediaQuery(int32_t index);
  // The query as a record only; PDAltAddMediaQuery also writes it into a stored dictionary.
  _t_PDMediaQuery* AddMediaQuery(uint32_t media_types);
  void RemoveMediaQuery(int32_t index);
  // Drops the record alone, as when writing it failed.
  void ForgetMediaQuery(const _t_PDMediaQuery* query);
  bool MatchesMedia(uint32_t media_types, PDMediaFeatureProc features, void* client_data);

  int32_t CountSections();
  _t_PDAlternateSection* GetSection(int32_t index);
  // From `index` on; `index` is left at the match, or at the count.
  _t_PDAlternateSection* FindSectionByName(KSText name, int32_t& index);

 private:
  void EnsureAltParams();
  KSStm OpenMainFile(KSText mime_type);

  const PDDoc doc_;
  zolf::CosValue cos_;
  int32_t subtype_ = 0;
  zolf::TextPtr name_;
  bool weak_;
  zolf::Vector<std::unique_ptr<_t_PDMediaQuery>> queries_;
  zolf::Vector<std::unique_ptr<_t_PDAlternateSection>> sections_;
  zolf::CosValue main_file_;
  zolf::CosValue alt_params_;
  zolf::CosValue name_tree_;
  zolf::CosValue transient_tree_;
};

namespace zolf::dynamic_view {

// The name of a subtype; raises kErrInternalClass0 for an unknown one.
KSAtom SubtypeName(int32_t subtype);

}  // namespace zolf::dynamic_view
