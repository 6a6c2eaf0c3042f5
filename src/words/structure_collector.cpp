#include "words/structure_collector.h"

#include "cos/objects/integers.h"
#include "document/document.h"
#include "document/pages/page.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/trees.h"

namespace zolf::words {

StructureCollector::StructureCollector(_t_PDWordFinder& finder, WordAssembly& assembly, PDPage page)
    : RunCollector(finder, assembly),
      page_(page->dict),
      root_(page->doc->catalog.FindDict(atoms::StructTreeRoot)),
      contents_(1, page_) {
  if (!finder.role_map) finder.role_map = std::make_unique<RoleMap>(root_.FindDict(atoms::RoleMap));
  PushRecord();
}

void StructureCollector::OnBeginMarkedContent(std::string_view tag, CosDict properties,
                                              bool has_properties) {
  RunCollector::OnBeginMarkedContent(tag, properties, has_properties);
  PushRecord();
}

void StructureCollector::OnEndMarkedContent() {
  PopRecord();
  RunCollector::OnEndMarkedContent();
}

// The end that the page's content has too many of takes the page's own record.
void StructureCollector::OnUnmatchedEndMarkedContent() { PopRecord(); }

void StructureCollector::PushRecord() {
  pushed_counts_.push_back(++records_);
  last_consumed_ = 0;
}

void StructureCollector::PopRecord() {
  Require(records_ > 0, kErrBadStructure);
  if (!pushed_counts_.empty() && pushed_counts_.back() == records_ - 1) pushed_counts_.pop_back();
  if (--records_ < block_record_) block_record_ = 0;
}

// After each run: the first run after a push takes the records' one-shot marks; a later one
// takes its record off and puts it back.
void StructureCollector::ConsumeRecord() {
  const int32_t pushed = pushed_counts_.empty() ? 0 : pushed_counts_.back();
  if (pushed != 0 && pushed != last_consumed_) {
    last_consumed_ = pushed;
    return;
  }
  PopRecord();
  PushRecord();
}

void StructureCollector::OnBeginForm(CosStream form) {
  contents_.push_back(is_in_annots_ ? page_ : form);
}

void StructureCollector::OnEndForm() { contents_.pop_back(); }

void StructureCollector::OnBeginAnnot(CosDict annot) {
  RunCollector::OnBeginAnnot(annot);
  is_in_annots_ = true;
}

void StructureCollector::Interpret(std::string_view tag, CosDict properties, bool has_properties,
                                   Marks& marks) {
  if (const int32_t mcid = FindInteger(properties, atoms::MCID).value_or(-1); mcid >= 0) {
    const ContentItem item{contents_.back(), mcid};
    const CosDict element = ElementOf(item);
    const auto type = element.FindName(atoms::S);
    Require(type, kErrStructWrongParameter);
    marks.structure_type = *type;
    tag = AtomName(*type);
    // An element's text stands for all of its content (ISO 32000-1, 14.9.4: an exact
    // replacement for the element and its children), and is given once: the element's later
    // sequences are replaced by nothing, where showing their own text would give part of the
    // element's content twice.
    if (const auto text = element.FindString(atoms::ActualText)) {
      Replace(replaced_elements_.insert(element).second ? *text : "", marks);
    }
    // The sequence's record is pushed once its marks are read.
    if (StartsBlock(element, *type, item) && block_record_ == 0) block_record_ = records_ + 1;
  }
  if (const auto text = properties.FindString(atoms::ActualText)) Replace(*text, marks);
  if (tag == "ReversedChars") marks.run_flags |= kReversedChars;
  // Suspect content is marked by a BDC whose properties give the reason (ISO 32000-1, 14.8.2.3);
  // a BMC of the same name marks nothing.
  if (tag == "TagSuspect" && has_properties) marks.run_flags |= kArtifact;
  if (tag == "Artifact") {
    marks.run_flags |= kArtifact;
    marks.structure_type = KSAtomNull;
    if (properties.HasName(atoms::Type, atoms::Printing)) Replace("", marks);
  }
}

void StructureCollector::Annotate(Run& run) {
  if (run.structure_type == KSAtomNull) run.flags |= kArtifact;
  if (std::exchange(block_record_, 0) != 0) run.flags |= kStartsBlock;
  ConsumeRecord();
}

// The structure's walk only drops the run, which still takes its records' one-shot marks.
bool StructureCollector::ReadsOnPastStop() {
  block_record_ = 0;
  ConsumeRecord();
  return true;
}

// ISO 32000-1, 14.7.4.4.
CosDict StructureCollector::ElementOf(ContentItem item) {
  CosArray& parents = parents_by_content_[item.content];
  if (!parents) {
    const auto key = FindInteger(item.content, atoms::StructParents);
    const CosDict tree = root_.FindDict(atoms::ParentTree);
    CosObj found = kCosNullObj;
    if (key && tree) PDNumTreeGet(tree, *key, &found);
    parents = found;
    Require(parents, kErrBadStructure);
  }
  return parents[item.mcid].AsDict();
}

CosDict StructureCollector::BlockOf(CosDict element) const {
  for (int depth = 0; element && depth < limits::kWordStructureDepth; ++depth) {
    const auto type = element.FindName(atoms::S);
    if (type && finder_.role_map->IsBlock(*type)) return element;
    element = element.FindDict(atoms::P);
  }
  return {};
}

bool StructureCollector::StartsBlock(CosDict element, KSAtom type, ContentItem item) {
  const CosDict block = BlockOf(element);
  const std::optional<CosDict> previous_block = std::exchange(last_block_, block);
  const KSAtom previous_type = std::exchange(last_type_, type);
  if (!previous_block) return true;
  if (previous_block->handle() == block.handle()) {
    return previous_type == atoms::Artifact && type != atoms::Artifact;
  }
  CosObjSet seen;
  return FirstItemOnPage(element, seen, 0) == item;
}

std::optional<StructureCollector::ContentItem> StructureCollector::FirstItemOnPage(
    CosDict element, CosObjSet& seen, int depth) const {
  if (depth == limits::kWordStructureDepth || !seen.insert(element).second) return std::nullopt;
  const CosValue kids = element.Get(atoms::K);
  const int32_t count = kids.IsArray() ? kids.AsArray().size() : 1;
  for (int32_t i = 0; i < count; ++i) {
    const CosValue kid = kids.IsArray() ? kids.AsArray()[i] : kids;
    const CosDict dict = kid.AsDict();
    if (kid.IsInteger() || dict.HasName(atoms::Type, atoms::MCR)) {
      const CosValue page = dict.Find(atoms::Pg).value_or(element.Get(atoms::Pg));
      const auto mcid = dict ? FindInteger(dict, atoms::MCID) : IntegerOf(kid);
      if (mcid && page.handle() == page_.handle()) {
        return ContentItem{dict.Find(atoms::Stm).value_or(page), *mcid};
      }
    } else if (dict && !dict.HasName(atoms::Type, atoms::OBJR)) {
      if (const auto item = FirstItemOnPage(dict, seen, depth + 1)) return item;
    }
  }
  return std::nullopt;
}

}  // namespace zolf::words
