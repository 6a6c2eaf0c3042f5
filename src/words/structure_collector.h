// Collects the runs of a tagged page, each with its place in the logical structure. The runs keep
// the order of the content.
#pragma once

#include "words/collector.h"

namespace zolf::words {

// Collecting raises when the marked content and the structure tree disagree.
class StructureCollector final : public RunCollector {
 public:
  StructureCollector(_t_PDWordFinder& finder, WordAssembly& assembly, PDPage page);

  void OnBeginForm(CosStream form) override;
  void OnEndForm() override;
  void OnBeginAnnot(CosDict annot) override;
  void OnBeginMarkedContent(std::string_view tag, CosDict properties, bool has_properties) override;
  void OnEndMarkedContent() override;
  void OnUnmatchedEndMarkedContent() override;

 private:
  // Marked content of the page or of a form.
  struct ContentItem {
    bool operator==(const ContentItem&) const = default;

    CosObj content;
    int32_t mcid;
  };

  void Interpret(std::string_view tag, CosDict properties, bool has_properties,
                 Marks& marks) override;
  void Annotate(Run& run) override;
  bool ReadsOnPastStop() override;

  CosDict ElementOf(ContentItem item);
  CosDict BlockOf(CosDict element) const;
  bool StartsBlock(CosDict element, KSAtom type, ContentItem item);
  std::optional<ContentItem> FirstItemOnPage(CosDict element, CosObjSet& seen, int depth) const;

  const CosDict page_;
  const CosDict root_;
  Vector<CosDict> contents_;  // the page, and the forms that are being run
  CosObjMap<CosArray> parents_by_content_;
  CosObjSet replaced_elements_;
  bool is_in_annots_ = false;

  std::optional<CosDict> last_block_;
  KSAtom last_type_ = KSAtomNull;

  // The records of the sequences that are open, from the page's own at the bottom, as counts:
  // a sequence that ends with none left, or a run that meets none, makes the page unreadable
  // by its structure (kErrBadStructure).
  void PushRecord();
  void PopRecord();
  void ConsumeRecord();
  int32_t records_ = 0;
  Vector<int32_t> pushed_counts_;
  int32_t last_consumed_ = 0;
  // The record of the outermost open sequence that begins a block and has shown no run yet; 0
  // when none. It ends with its sequence, so that a block that shows nothing begins nothing.
  int32_t block_record_ = 0;
};

}  // namespace zolf::words
