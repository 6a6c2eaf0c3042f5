// The clipboard form of SetOCGState actions (ISO 32000-1, 12.6.4.12). Its groups mean nothing
// outside their own document.
#include "document/document.h"
#include "interactive/actions/action_data.h"
#include "runtime/error.h"

namespace zolf {
namespace {

CosArray GroupsOf(PDDoc doc) {
  return doc->catalog.FindDict(atoms::OCProperties).FindArray(atoms::OCGs);
}

CosObjMap<int32_t> IndexGroups(PDDoc doc) {
  CosObjMap<int32_t> indexes;
  int32_t index = 0;
  for (const CosValue group : GroupsOf(doc)) {
    if (group.IsDict()) indexes.emplace(group, index);
    ++index;
  }
  return indexes;
}

class LayerStateAction : public ActionData {
 public:
  explicit LayerStateAction(CosDict action)
      : preserve_radio_groups_(action.FindBool(atoms::PreserveRB).value_or(true)) {
    const CosArray state = action.FindArray(atoms::State);
    const PDDoc doc = FindDocument(action);
    Require(state && doc, kErrBadAction);
    source_serial_ = doc->serial;
    const CosObjMap<int32_t> indexes = IndexGroups(doc);
    for (const CosValue element : state) {
      if (const auto name = element.AsName()) changes_.push_back({.state = *name});
      const auto group = indexes.find(element);
      if (group != indexes.end() && !changes_.empty()) changes_.back().groups.insert(group->second);
    }
  }

  bool CanPaste(PDDoc doc) const override { return doc->serial == source_serial_; }

  CosDict Paste(PDDoc doc) const override {
    const CosDict action = PDActionNew(doc, atoms::SetOCGState);
    action.PutBool(atoms::PreserveRB, preserve_radio_groups_);
    const CosArray state = action.EnsureArray(atoms::State);
    if (!CanPaste(doc)) return action;
    const CosArray groups = GroupsOf(doc);
    for (const Change& change : changes_) {
      if (!change.groups.empty()) state.Append(CosValue::Name(change.state));
      for (const int32_t index : change.groups) {
        if (const CosValue group = groups[index]) state.Append(group);
      }
    }
    return action;
  }

 private:
  struct Change {
    KSAtom state;
    Set<int32_t> groups;  // by their place in the document's list
  };

  const bool preserve_radio_groups_;
  uint32_t source_serial_;
  Vector<Change> changes_;
};

}  // namespace

ActionDataPtr ReadLayerStateAction(CosDict action) {
  return std::make_unique<LayerStateAction>(action);
}

}  // namespace zolf
