#include "interactive/forms/upkeep.h"

#include <algorithm>

#include "document/catalog.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/pages/page.h"
#include "document/pages/page_tree.h"
#include "document/trees/tree.h"
#include "interactive/forms/field_joiner.h"
#include "interactive/forms/field_table.h"
#include "interactive/forms/fields.h"
#include "interactive/forms/form_dict.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "runtime/startup_code.h"
#include "values/encoding/pdf_text.h"
#include "zolf/annot.h"
#include "zolf/hft.h"
#include "zolf/trees.h"

namespace zolf {
namespace {

constexpr uint32_t kFormsTableVersion = 0x10001;

bool IsCalculated(CosDict field) { return field.FindDict(atoms::AA).Has(atoms::C); }

// The field that holds a node's dictionary now: a field that was its own widget may have become a
// widget of a new field.
CosDict FieldOfNode(const FormFieldNode& node) {
  CosDict field = node.dict;
  Try([&] { field = NamedField(node.dict); });
  return field;
}

// The fields that have a calculation, in the order in which they are calculated.
Vector<CosDict> CalculationOrder(CosDict form) {
  const CosArray listed = form.FindArray(atoms::CO);
  Vector<CosDict> fields =
      listed ? Vector<CosDict>(listed.begin(), listed.end()) : ListFields(form);
  CosObjSet seen;
  Vector<CosDict> order;
  for (const CosDict entry : fields) {
    Try([&] {
      const CosDict field = NamedField(entry);
      if (field.IsIndirect() && field.IsDict() && (listed || IsCalculated(field)) &&
          seen.insert(field).second)
        order.push_back(field);
    });
  }
  return order;
}

// The fields that a document calculates, as the table of its fields knows them. A form without
// /CO has the calculated fields of the table, one a name.
Vector<FormFieldNode*> FormCalcOrderList(PDDoc doc) {
  Vector<FormFieldNode*> list;
  Try([&] {
    const CosDict form = FindFormDict(doc);
    if (!form) return;
    if (form.Has(atoms::CO)) {
      for (const CosValue element : form.FindArray(atoms::CO)) {
        FormFieldNode* node = FormFieldLookup(element.AsDict());
        if (!node) continue;
        // A widget stands for its field.
        while (node->parent && node->parent->name == node->name) node = node->parent;
        list.push_back(node);
      }
    } else {
      FormFieldEnumNodes(doc->cos, false, true, [&](FormFieldNode& node) {
        if (IsCalculated(node.dict)) list.push_back(&node);
        return true;
      });
    }
  });
  return list;
}

// One insertion's changes to the target's form.
class FormMerger {
 public:
  FormMerger(PDDoc doc, PDDoc source)
      : doc_(doc),
        source_form_(FindFormDict(source)),
        had_order_(FindFormDict(doc).Has(atoms::CO)),
        saved_order_(FormCalcOrderList(doc)) {}

  void JoinWidgets(int32_t page_number) {
    const CosArray annots = PDPageTreeGetPageObj(doc_, page_number).FindArray(atoms::Annots);
    for (int32_t index = annots.size() - 1; index >= 0; --index) {
      if (!IsWidget(annots[index])) continue;
      // A field must be able to refer to it.
      if (!annots[index].IsIndirect()) annots.Put(index, MakeIndirect(annots[index]));
      if (!Join(annots[index])) PDPageRemoveAnnot(SmartPDPage(doc_, page_number), index);
    }
  }

  // The new fields are calculated after the old ones, in the order that they had in the source.
  void MergeCalculationOrder() {
    if (!had_order_) return MergeCalculationOrderOfTable();
    HashMap<U16String, CosDict> added;
    for (const CosDict widget : joined_) {
      const CosDict field = NamedField(widget);
      if (IsCalculated(field)) added[FullName(field).value_or(u"")] = field;
    }
    if (added.empty()) return;

    const CosDict form = FindFormDict(doc_);
    const CosArray order = CosArray::New(doc_->cos);
    for (const CosDict field : CalculationOrder(form)) {
      const U16String name = FullName(field).value_or(u"");
      if (!form.FindArray(atoms::CO) && added.contains(name) && !HasOldWidget(field)) continue;
      order.Append(field);
      added.erase(name);
    }
    if (added.empty()) return;
    for (const CosDict field : CalculationOrder(source_form_)) {
      if (const auto entry = added.extract(FullName(field).value_or(u"")))
        order.Append(entry.mapped());
    }
    form.Put(atoms::CO, order);
  }

  // A form without /CO gets one: the fields that the table knew before, then the new fields that
  // the source calculates, in its order. It lists every other field that the form calculates: one
  // left out would no longer be calculated. A new field that the source's order leaves out stays
  // out.
  void MergeCalculationOrderOfTable() {
    const Vector<FormFieldNode*> now = FormCalcOrderList(doc_);
    if (now.size() <= saved_order_.size()) return;
    // The source's table may not have met its fields, so they are found in its form.
    Vector<U16String> source;
    for (const CosDict field : CalculationOrder(source_form_)) {
      if (std::optional<U16String> name = FullName(field)) source.push_back(std::move(*name));
    }
    const HashSet<const FormFieldNode*> saved(saved_order_.begin(), saved_order_.end());
    Vector<std::pair<size_t, FormFieldNode*>> kept;
    for (FormFieldNode* const node : now) {
      if (saved.contains(node)) continue;
      const auto found = std::ranges::find(source, node->name->name);
      if (found == source.end()) continue;
      const size_t index = found - source.begin();
      kept.insert(
          std::ranges::find_if(kept, [&](const auto& entry) { return entry.first >= index; }),
          {index, node});
    }
    const CosDict form = FormMakeDict(doc_);
    const CosArray order = CosArray::New(doc_->cos);
    CosObjSet listed;
    const auto append = [&](CosDict field) {
      if (listed.insert(field).second) order.Append(field);
    };
    for (const FormFieldNode* const node : saved_order_) {
      if (node->state & kFormFieldDetached) {
        order.Append(CosValue());
      } else {
        append(FieldOfNode(*node));
      }
    }
    // The fields that the form calculates and the table had not met keep their places before the
    // new ones; the fields that came with this insertion are placed by the source's order alone.
    CosObjSet added;
    for (const auto& entry : kept) added.insert(FieldOfNode(*entry.second));
    HashSet<U16String> inserted;
    for (const CosDict widget : joined_)
      inserted.insert(FullName(NamedField(widget)).value_or(u""));
    for (const CosDict field : CalculationOrder(form)) {
      if (added.contains(field)) continue;
      if (inserted.contains(FullName(field).value_or(u"")) && !HasOldWidget(field)) continue;
      append(field);
    }
    for (const auto& entry : kept) append(FieldOfNode(*entry.second));
    form.Put(atoms::CO, order);
  }

 private:
  // New widgets go behind those that a field had.
  bool HasOldWidget(CosDict field) const {
    const CosValue first = field.FindArray(atoms::Kids)[0];
    return first && !joined_.contains(first);
  }

  bool Join(CosDict widget) {
    if (!joiner_) joiner_.emplace(FormMakeDict(doc_));
    EnterNames(widget);
    bool joined = false;
    const KSErrorCode error = Try([&] { joined = joiner_->Join(widget); });
    // A lack of memory is no reason to remove the widget.
    if (IsPassingError(error)) Raise(error);
    if (joined) {
      joined_.insert(widget);
      FormFieldLookup(widget);
    }
    return joined;
  }

  // The names that the widget brings take their places in the table before it is joined, the
  // widget's own first.
  void EnterNames(CosDict widget) const {
    Try([&] {
      for (const CosDict field : FieldAndAncestors(widget)) {
        if (const std::optional<U16String> name = FormFieldFullName(field))
          FormFieldEnterName(doc_->cos, *name);
      }
    });
  }

  const PDDoc doc_;
  const CosDict source_form_;
  const bool had_order_;
  const Vector<FormFieldNode*> saved_order_;
  std::optional<FieldJoiner> joiner_;
  CosObjSet joined_;
};

// Scripts are named by texts: the target's own script stays where both have one of the same name,
// whichever encoding each spells it in, and a new one is filed under the text's PDF form.
void CopyDocumentScripts(PDDoc source, PDDoc doc) {
  const auto scripts_of = [](PDDoc owner) {
    return owner->catalog.FindDict(atoms::Names).FindDict(atoms::JavaScript);
  };
  if (source == doc || !scripts_of(source)) return;
  HashSet<U16String> names;
  if (scripts_of(doc)) {
    PDNTreeEnum(scripts_of(doc), [&](CosValue key, CosValue) {
      if (key.IsString()) names.insert(DecodePdfText(*key.AsString()));
      return true;
    });
  }
  PDNTreeEnum(scripts_of(source), [&](CosValue key, CosValue script) {
    if (!script || !key.IsString()) return true;
    LanguageTag language;
    U16String name = DecodePdfText(*key.AsString(), &language);
    const String pdf_name = EncodePdfText(name, language);
    if (names.insert(std::move(name)).second) {
      PDNTreePutEntry(PDDocCreateNameTree(doc, atoms::JavaScript),
                      CosValue::NewString(doc->cos, pdf_name), CosObjCopy(script, doc->cos, true));
    }
    return true;
  });
}

void DidInsertPages(PDDoc doc, int32_t after, PDDoc source, int32_t first, int32_t last,
                    KSErrorCode error, void*) {
  if (error || !source || !FormIsValidDict(FindFormDict(source))) return;
  FormMerger merger(doc, source);
  for (int32_t i = 0; i <= last - first; ++i) Try([&] { merger.JoinWidgets(after + 1 + i); });
  Try([&] { merger.MergeCalculationOrder(); });
  CopyDocumentScripts(source, doc);
}

void WillClose(PDDoc doc, void*) {
  if (!doc) return;
  FormFieldDropDocument(doc->cos, true);
  FormFieldFreeClosed();
}

}  // namespace

ZOLF_STARTUP_CODE void FormsFriendInit() {
  // The names that form plug-ins look up as soon as the library has started are all predefined.
  if (KSGetHFTByNameAndVersion(atoms::Forms, kFormsTableVersion)) return;
  Subscribe(kPDDocDidInsertPages, DidInsertPages);
  Subscribe(kPDDocWillClose, WillClose);
}

}  // namespace zolf
