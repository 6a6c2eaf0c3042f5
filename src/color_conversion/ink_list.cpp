/*
 * Wraps page ink records as the ink objects that separations and ink conversion work with, and
 * keeps them in ordered lists. An ink holds its own copy of a record and shares the page's spot
 * colours, from which its colour space is built at each request. Inks refer to one another by name
 * atom, so an alias is resolved by searching the list at the time of the call. Indices are
 * positions in one list and hold only until it is changed or sorted.
 */
#include "color_conversion/ink_list.h"

#include <algorithm>
#include <cstddef>

#include "render/resources/color_settings.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {
namespace {

using vexel::ColorSpace;

// The record is public; these are the places that its readers depend on.
static_assert(sizeof(PDPageInkRec) == 64);
static_assert(offsetof(PDPageInkRec, emitState) == 14);
static_assert(offsetof(PDPageInkRec, frequency) == 20);
static_assert(offsetof(PDPageInkRec, inkType) == 28);
static_assert(offsetof(PDPageInkRec, order) == 32);
static_assert(offsetof(PDPageInkRec, neutralDensity) == 52);
static_assert(offsetof(PDPageInkRec, alias) == 56);

// The CMYK component that a process ink's name stands for; RGB inks take the component of their
// place. -1 for any other name.
int ProcessComponent(std::string_view name) {
  static constexpr std::string_view kRgbInks[] = {"Red", "Green", "Blue"};
  for (int i = 0; i < 4; ++i)
    if (name == vexel::kProcessInks[i]) return i;
  // "Green" gives 1, the component that the second process ink also has. The comparison is exact,
  // so case matters.
  for (int i = 0; i < 3; ++i)
    if (name == kRgbInks[i]) return i;
  return -1;
}

// The Separation space of the spot colour of that name, made anew over its alternate and tint.
Ref<const ColorSpace> SpotSpace(const SharedSpotColors* spots, std::string_view name) {
  if (!spots) return nullptr;
  const ColorSpace* entry = spots->colors.Find(name);
  // An entry without colorants counts as no spot colour, which also keeps the index below in
  // range. Only the first colorant goes into the new space.
  if (!entry || entry->colorants().empty()) return nullptr;
  return ColorSpace::Separation(entry->colorants()[0], entry->base(), entry->tint_transform());
}

}  // namespace

std::string_view PDInkWrapper::Name() const { return AtomName(record_.colorantName); }

KSAtom PDInkWrapper::alias_atom() const {
  // A zeroed record has 0, the empty name, there: no ink is named so, and it names no alias.
  return record_.alias == atoms::kEmpty ? KSAtomNull : record_.alias;
}

std::string_view PDInkWrapper::AliasName() const {
  const KSAtom alias = alias_atom();
  return alias == KSAtomNull ? std::string_view() : AtomName(alias);
}

// The record's process flag decides the branch, not the name. A spot ink whose name is missing
// from the page's spot colours gets null, which callers must expect.
Ref<const ColorSpace> PDInkWrapper::Space() const {
  if (IsProcess())
    return ColorSpace::ProcessSeparation(WorkingSpace(vexel::ColorFamily::kCmyk),
                                         ProcessComponent(Name()));
  return SpotSpace(spots_.get(), Name());
}

// The process flag is tested first, so no space is built for a process ink. A spot ink without a
// space, or with one that is not a Separation, is kOther.
vexel::ColorantKind PDInkWrapper::Kind() const {
  if (IsProcess()) return vexel::ColorantKind::kProcess;
  const auto space = Space();
  if (!space || space->family() != vexel::ColorFamily::kSeparation)
    return vexel::ColorantKind::kOther;
  return space->colorants().empty() || space->colorants()[0] == vexel::kAllColorants
             ? vexel::ColorantKind::kAllColorants
             : vexel::ColorantKind::kSpot;
}

bool PDInkWrapper::Equals(const vexel::IExtInk& other) const {
  const auto* ink = dynamic_cast<const PDInkWrapper*>(&other);
  if (!ink) return false;
  const PDPageInkRec& a = record_;
  const PDPageInkRec& b = ink->record_;
  // Numbers are compared exactly, with no tolerance. Aliases go through alias_atom() so that a
  // zeroed field and KSAtomNull both count as no alias.
  return a.size == b.size && a.colorantName == b.colorantName && a.isProcess == b.isProcess &&
         a.frequency == b.frequency && a.angle == b.angle && a.inkType == b.inkType &&
         a.neutralDensity == b.neutralDensity && alias_atom() == ink->alias_atom();
}

Ref<const vexel::ValueDict> PDInkWrapper::Description() const {
  auto description = MakeRef<vexel::ValueDict>();
  description->Set("Name", String(Name()));
  description->Set("PSName", String(PostScriptName()));
  // The key is set in either case, so a reader finds an empty value rather than a missing entry
  // when the ink has no space.
  if (Ref<const ColorSpace> space = Space())
    description->Set("ColorSpace", Ref<const RefCounted>(std::move(space)));
  else
    description->Set("ColorSpace", std::monostate());
  description->Set("Type", String(IsProcess() ? "Process" : "Spot"));
  return description;
}

PDInkListWrapper::PDInkListWrapper(std::span<const PDPageInkRec> records,
                                   Ref<const SharedSpotColors> spots, Ref<const ColorSpace> process)
    : PDInkListWrapper(std::move(spots), std::move(process)) {
  inks_.reserve(records.size());
  // The parameter was moved from in the delegated constructor, so the inks must take their
  // reference from the member.
  for (const PDPageInkRec& record : records) inks_.emplace_back(record, spots_);
}

uint32_t PDInkListWrapper::IndexOf(const vexel::IExtInk& ink) const {
  for (uint32_t i = 0; i < Count(); ++i)
    if (inks_[i].Equals(ink)) return i;
  return kNotFound;
}

uint32_t PDInkListWrapper::IndexOfAtom(KSAtom name) const {
  for (uint32_t i = 0; i < Count(); ++i)
    if (inks_[i].name_atom() == name) return i;
  return kNotFound;
}

uint32_t PDInkListWrapper::IndexOfName(std::string_view name) const {
  // A name that no atom has is the name of no ink.
  const auto atom = FindAtom(name);
  return atom ? IndexOfAtom(*atom) : kNotFound;
}

// Carries over the shared spot colours and the process space but no inks, so that copied inks and
// alias lookups work alike in the new list.
std::unique_ptr<PDInkListWrapper> PDInkListWrapper::EmptyCopy() const {
  return std::make_unique<PDInkListWrapper>(spots_, process_);
}

std::unique_ptr<vexel::IExtInkList> PDInkListWrapper::InksToConvert() const {
  auto list = EmptyCopy();
  for (const PDInkWrapper& ink : inks_)
    if (ink.ConvertToProcess()) list->inks_.push_back(ink);
  return list;
}

Ref<const ColorSpace> PDInkListWrapper::AliasSpace(uint32_t index) const {
  const KSAtom alias = InkAt(index).alias_atom();
  if (alias == KSAtomNull) return nullptr;
  const std::string_view name = AtomName(alias);
  // An alias to a process ink resolves even if the list has no such ink, over the list's own
  // process space. Any other alias must name an ink of the list. Only one step is taken: an alias
  // of the target is not followed.
  for (int i = 0; i < 4; ++i)
    if (name == vexel::kProcessInks[i]) return ColorSpace::ProcessSeparation(process_, i);
  const uint32_t target = IndexOfAtom(alias);
  if (target == kNotFound) return nullptr;
  return SpotSpace(spots_.get(), inks_[target].Name());
}

// Gives kNotFound both for an ink without an alias and for one whose alias is not in the list; an
// index out of range fails in InkAt.
uint32_t PDInkListWrapper::AliasIndex(uint32_t index) const {
  const KSAtom alias = InkAt(index).alias_atom();
  return alias == KSAtomNull ? kNotFound : IndexOfAtom(alias);
}

uint32_t PDInkListWrapper::AliasIndexOfName(std::string_view name) const {
  const uint32_t index = IndexOfName(name);
  return index == kNotFound ? kNotFound : AliasIndex(index);
}

const PDInkWrapper& PDInkListWrapper::InkAt(uint32_t index) const {
  Require(index < Count());
  return inks_[index];
}

void PDInkListWrapper::Append(const vexel::IExtInk& ink) {
  // An ink of another implementation is ignored without an error, so Count() may stay the same
  // after the call.
  if (const auto* wrapper = dynamic_cast<const PDInkWrapper*>(&ink)) inks_.push_back(*wrapper);
}

void PDInkListWrapper::Remove(const vexel::IExtInk& ink) {
  // Removes every equal ink, not just the first. Since Equals leaves out order and emit state,
  // inks that differ only in those go too.
  std::erase_if(inks_, [&](const PDInkWrapper& each) { return each.Equals(ink); });
}

std::unique_ptr<vexel::IExtInkList> PDInkListWrapper::FilteredCopy(uint32_t flags) {
  auto list = EmptyCopy();
  for (const PDInkWrapper& ink : inks_) {
    // Each flag set is a further test that an ink must pass; with 0 all are copied. A spot ink
    // marked for conversion counts as process here.
    if ((flags & kNoProcess) && (ink.IsProcess() || ink.ConvertToProcess())) continue;
    if ((flags & kNoAliased) && ink.alias_atom() != KSAtomNull) continue;
    if ((flags & kOnlyPrintable) && !ink.IsPrintable()) continue;
    list->inks_.push_back(ink);
  }
  // The print session takes the inks of trapping by descending order.
  const size_t n = inks_.size();
  // This sorts the list itself, after the copy was filled, so the copy keeps the earlier order and
  // indices taken before the call may no longer fit this list. Each pass of i inserts one ink into
  // the sorted front: orders 1, 2, 3 become 2, 1, 3 and then 3, 2, 1. Inks of equal order may
  // change places.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j + 1 < n; ++j)
      if (inks_[i].Order() > inks_[j].Order()) std::swap(inks_[i], inks_[j]);
  return list;
}

Ref<const vexel::ValueArray> PDInkListWrapper::InkArray() const {
  auto array = MakeRef<vexel::ValueArray>();
  array->items.reserve(inks_.size());
  for (uint32_t i = 0; i < Count(); ++i) {
    const PDInkWrapper& ink = inks_[i];
    auto entry = MakeRef<vexel::ValueDict>();
    entry->Set("Ink", ink.Description());
    const KSAtom alias = ink.alias_atom();
    const uint32_t target = alias == KSAtomNull ? kNotFound : IndexOfAtom(alias);
    // The alias is given as a position in this same array, or -1 when there is none or it names no
    // ink of the list.
    entry->Set("Alias", target == kNotFound ? -1.0 : static_cast<double>(target));
    entry->Set("ConvertToProcess", ink.ConvertToProcess() ? 1.0 : 0.0);
    // The signed cast lets an order of 0xFFFFFFFF come out as -1 instead of 4294967295, though the
    // sort in FilteredCopy compares it unsigned.
    entry->Set("Order", static_cast<double>(static_cast<int32_t>(ink.Order())));
    array->items.emplace_back(Ref<const vexel::ValueDict>(std::move(entry)));
  }
  return array;
}

}  // namespace zolf
