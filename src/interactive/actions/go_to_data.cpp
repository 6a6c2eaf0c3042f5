// The clipboard form of GoTo, GoToR and GoToE actions (ISO 32000-1, 12.6.4.2 to 12.6.4.4).
#include <variant>

#include "cos/objects/utilities.h"
#include "document/document.h"
#include "document/pages/page.h"
#include "interactive/actions/action_data.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/geometry/fixed.h"

namespace zolf {
namespace {

constexpr int32_t kFirstParameter = 2;
constexpr int32_t kMostParameters = 4;
constexpr int32_t kXyzParameters = 3;

// A page or an annotation, by its index or by a name.
using Selector = std::variant<int32_t, String>;

std::optional<Selector> ReadSelector(CosValue value) {
  if (value.IsInteger()) return Selector(value.AsInt().value_or(0));
  if (value.IsString()) return Selector(String(*value.AsString()));
  return std::nullopt;
}

CosValue NewSelector(CosDoc doc, const Selector& selector) {
  if (const String* name = std::get_if<String>(&selector)) return CosValue::NewString(doc, *name);
  return CosValue::Int(std::get<int32_t>(selector));
}

// One step towards an embedded document: to the parent, or to a child that is given by its name or
// by the annotation that holds it.
struct Target {
  bool is_parent = false;
  std::optional<String> file_name;
  std::optional<Selector> page;
  std::optional<Selector> annot;
};

std::optional<Target> ReadTarget(CosDict dict) {
  if (dict.HasName(atoms::R, atoms::P)) return Target{.is_parent = true};
  if (!dict.HasName(atoms::R, atoms::C)) return std::nullopt;
  Target child;
  if (dict.Has(atoms::N)) {
    child.file_name = dict.FindString(atoms::N);
  } else {
    child.page = ReadSelector(dict.Get(atoms::P));
    child.annot = ReadSelector(dict.Get(atoms::A));
  }
  if (!child.file_name && !(child.page && child.annot)) return std::nullopt;
  return child;
}

// None unless all are sound.
Vector<Target> ReadTargets(CosDict action) {
  Vector<Target> targets;
  for (CosDict dict = action.FindDict(atoms::T); dict; dict = dict.FindDict(atoms::T)) {
    std::optional<Target> target = ReadTarget(dict);
    if (!target || targets.size() + 1 >= limits::kEmbeddedTargetSteps) return {};
    targets.push_back(std::move(*target));
  }
  return targets;
}

CosDict NewTarget(CosDoc doc, const Target& target) {
  const CosDict dict = CosDict::New(doc, CosKind::kIndirect);
  dict.PutName(atoms::R, target.is_parent ? atoms::P : atoms::C);
  if (target.file_name) dict.PutString(atoms::N, *target.file_name);
  if (target.page) dict.Put(atoms::P, NewSelector(doc, *target.page));
  if (target.annot) dict.Put(atoms::A, NewSelector(doc, *target.annot));
  return dict;
}

class GoToAction : public ActionData {
 public:
  explicit GoToAction(CosDict action) : subtype_(PDActionGetSubtype(action)) {
    const CosValue dest = PDActionGetDest(action);
    if (const auto name = dest.AsCosName()) {
      name_ = name->Text();
    } else if (const auto string = dest.AsString()) {
      string_ = *string;
    } else {
      ReadView(dest);
    }
    if (!is_local()) file_ = ActionFile(action);
    Require(subtype_ != atoms::GoToR || file_.has_name(), kErrBadAction);
    if (subtype_ == atoms::GoToE) Try([&] { targets_ = ReadTargets(action); });
  }

  bool CanPaste(PDDoc doc) const override {
    return !is_view_of_local_page() || page_ < PDDocGetNumPages(doc);
  }

  CosDict Paste(PDDoc doc) const override {
    Require(CanPaste(doc) && (!is_view_of_local_page() || page_ >= 0), kErrCannotPasteAction);
    const CosDict action = PDActionNew(doc, subtype_);
    action.Put(atoms::D, NewDestination(doc));
    file_.PutInto(action, doc);
    CosDict last = action;
    for (const Target& target : targets_) {
      const CosDict next = NewTarget(doc->cos, target);
      std::exchange(last, next).Put(atoms::T, next);
    }
    return action;
  }

 private:
  bool is_local() const { return subtype_ == atoms::GoTo; }
  // Only a GoTo leads to a page of the document that receives it. The page of a GoToR or GoToE is
  // one of its target file, which the receiving document knows nothing of.
  bool is_view_of_local_page() const { return !name_ && !string_ && is_local(); }

  void ReadView(CosArray dest) {
    const CosValue page = dest[0];
    Require(is_local() ? page.IsDict() : page.IsInteger(), kErrBadAction);
    page_ = is_local() ? PDPageNumFromCosObj(page) : page.AsInt().value_or(0);
    Require(!is_local() || page_ != kNoPage, kErrBadAction);
    Require(dest[1].IsName() && dest.size() <= kFirstParameter + kMostParameters, kErrBadAction);
    fit_ = *dest[1].AsName();
    for (int32_t i = 0; i < dest.size() - kFirstParameter; ++i) {
      const CosValue value = dest[kFirstParameter + i];
      const bool may_be_null = fit_ == atoms::XYZ && i < kXyzParameters;
      Require(value.IsNumber() || (may_be_null && value.IsNull()), kErrBadAction);
      parameters_.push_back(value ? std::optional(CosNumberToFixedSaturating(value))
                                  : std::nullopt);
    }
  }

  CosValue NewDestination(PDDoc doc) const {
    if (name_) return CosValue::Name(CosName::FromText(doc->cos, *name_));
    if (string_) return CosValue::NewString(doc->cos, *string_);
    const CosValue page = is_local() ? SmartPDPage(doc, page_)->dict : CosValue::Int(page_);
    const CosArray dest = CosArray::New(doc->cos, {page, CosValue::Name(fit_)});
    for (const std::optional<KSFixed> value : parameters_) {
      dest.Append(value ? CosValue::Real(KSFixedToDouble(*value)) : CosValue());
    }
    return dest;
  }

  const KSAtom subtype_;
  // The destination is a name, a string, or else a view of a page.
  std::optional<String> name_;
  std::optional<String> string_;
  int32_t page_ = 0;
  KSAtom fit_ = KSAtomNull;
  Vector<std::optional<KSFixed>> parameters_;
  ActionFile file_;
  Vector<Target> targets_;
};

}  // namespace

ActionDataPtr ReadGoToAction(CosDict action) { return std::make_unique<GoToAction>(action); }

}  // namespace zolf
