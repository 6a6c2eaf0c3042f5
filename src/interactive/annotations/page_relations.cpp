/*
 * Keeps an index of one page's review relations beside the annotation dictionaries: who bears
 * which name, the ordered replies to each annotation, and who waits for a name that nobody has
 * yet. SetParent writes only /IRT; the change notifications then call Withdraw and Enter on this
 * same record, so Enter, Remove and ClaimName must expect to be re-entered halfway. Entries in
 * comments_ are never erased, whereas names and reply lists are undone by Withdraw and made again
 * by Register.
 */
#include "interactive/annotations/page_relations.h"

#include <algorithm>
#include <bit>
#include <tuple>

#include "cos/objects/utilities.h"
#include "document/document.h"
#include "document/flags.h"
#include "document/pages/page.h"
#include "interactive/annotations/annot.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/time/clock.h"
#include "values/time/pdf_date.h"
#include "zolf/uuid.h"

namespace zolf {
namespace {

// Handles are ordered by their low half, and then by their high half.
uint64_t HandleRank(PDAnnot annot) { return std::rotl<uint64_t>(annot, 32); }

std::optional<int64_t> CreationInstant(CosDict annot) {
  const std::optional<KSTimeRec> time =
      ParsePdfDate(annot.FindString(atoms::CreationDate).value_or(""));
  return time ? std::optional(InstantOf(*time)) : std::nullopt;
}

// Two cursors walk the chain of parents, one at half the other's speed, and meet if it loops.
bool ParentsLoop(CosDict start) {
  CosDict fast = start, slow = start;
  for (int step = 0; step < limits::kReplyDepth; ++step) {
    fast = fast.Get(atoms::IRT);
    if (!PDAnnotIsValid(fast)) return false;
    // If A and B reply to each other and A is the start, fast goes B, A, B while slow goes A, B,
    // B, so they meet at the third step.
    if (step % 2 == 1) slow = slow.Get(atoms::IRT);
    if (fast == slow) return true;
  }
  return false;
}

}  // namespace

void PageRelations::Build(PDPage page) {
  const IncidentalChange incidental(doc_->cos);
  Vector<PDAnnot> annots;
  for (const CosValue annot : page->dict.FindArray(atoms::Annots)) {
    // Every annotation gets its entry before the first Register, since HasBadParent rejects a
    // parent that has none. A failed insertion skips an annotation that /Annots lists twice.
    if (PDAnnotIsValid(annot) && !IsAttachedPopup(annot) && comments_.try_emplace(annot).second)
      annots.push_back(annot);
  }
  std::ranges::sort(annots, {}, HandleRank);
  for (const CosDict annot : annots) {
    const std::optional<std::string_view> name = annot.FindString(atoms::NM);
    // The first in handle order keeps a shared name. The others are renamed before Register, where
    // ClaimName would take the earlier bearer off the page.
    if (name && by_name_.contains(*name)) annot.PutString(atoms::NM, UnusedName());
    if (HasBadParent(annot)) annot.Remove(atoms::IRT);
    Register(annot);
  }
}

bool PageRelations::IsOnPage(PDAnnot annot) const {
  const auto found = comments_.find(annot);
  return found != comments_.end() && found->second.on_page;
}

std::span<const PDAnnot> PageRelations::RepliesTo(PDAnnot annot) const {
  const auto found = comments_.find(annot);
  return found == comments_.end() ? std::span<const PDAnnot>() : found->second.replies;
}

PDAnnot PageRelations::ParentOf(PDAnnot annot) const {
  return Tracks(annot) ? CosDict(annot).Get(atoms::IRT) : CosValue();
}

PDAnnot PageRelations::FindByName(std::string_view name) const {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? kCosNullObj : found->second;
}

void PageRelations::SetParent(PDAnnot annot, PDAnnot parent) {
  if (!PDAnnotIsValid(parent)) parent = kCosNullObj;
  if (!Tracks(annot) || (parent != kCosNullObj && !Tracks(parent))) return;
  ChangeAnnot(annot, atoms::IRT, [&] { CosDict(annot).Put(atoms::IRT, parent); });
}

void PageRelations::AwaitParent(PDAnnot annot, std::string_view name) {
  if (!Tracks(annot)) return;
  StopWaiting(annot);
  waiting_for_name_[String(name)].push_back(annot);
  comments_.at(annot).awaited_name = name;
}

void PageRelations::Enter(CosDict annot) {
  if (HasBadParent(annot)) SetParent(annot, kCosNullObj);
  // The notifications of SetParent may have registered it already. Register leaves an annotation
  // that is still listed where it is, so without this it would keep its old place.
  Withdraw(annot);
  Register(annot);
}

void PageRelations::Arrive(CosDict annot) {
  Enter(annot);
  comments_.at(annot).on_page = true;
}

void PageRelations::Withdraw(PDAnnot annot) {
  if (!Tracks(annot)) return;
  StopWaiting(annot);
  Comment& comment = comments_.at(annot);
  const PDAnnot parent = std::exchange(comment.listed_under, kCosNullObj);
  if (parent != kCosNullObj) std::erase(comments_.at(parent).replies, annot);
  // Another annotation may have claimed the name since, and its entry must stay.
  if (comment.name && FindByName(*comment.name) == annot) by_name_.erase(*comment.name);
  comment.name.reset();
}

void PageRelations::Remove(CosDict annot) {
  if (!Tracks(annot)) return;
  Comment& comment = comments_.at(annot);
  const std::optional<String> name = comment.name;
  Withdraw(annot);
  comment.on_page = false;
  // A copy, since each SetParent leads to Withdraw, which erases from this list. SetParent also
  // has to precede AwaitParent, because Withdraw ends any waiting.
  for (const PDAnnot reply : Vector<PDAnnot>(comment.replies)) {
    SetParent(reply, kCosNullObj);
    if (name) AwaitParent(reply, *name);
  }
}

bool PageRelations::HasBadParent(CosDict annot) const {
  const CosValue parent = annot.Get(atoms::IRT);
  return parent != CosValue() && (!Tracks(parent) || ParentsLoop(parent));
}

// What lacks a date or a name comes before what has one.
bool PageRelations::RepliesInOrder(PDAnnot a, PDAnnot b) const {
  // The handle comes last, so two different annotations never tie. Among replies with no date, 10
  // and 20, one dated 15 goes in at index 2.
  const Comment &first = comments_.at(a), &second = comments_.at(b);
  return std::forward_as_tuple(first.created, first.name, HandleRank(a)) <
         std::forward_as_tuple(second.created, second.name, HandleRank(b));
}

String PageRelations::UnusedName() const {
  KSUUID seed;
  Require(KSUUIDGenUnique(&seed), kErrInternal);
  KSUUID uuid = seed;
  char name[kKSUUIDStringSize];
  // In the fixed-time mode every seed is the same.
  for (size_t salt = by_name_.size();; ++salt) {
    KSUUIDToCString(name, &uuid);
    if (!by_name_.contains(std::string_view(name))) return name;
    KSUUIDGenFromName(&uuid, &seed, &salt, sizeof salt);
  }
}

void PageRelations::Register(CosDict annot) {
  Comment& comment = comments_[annot];
  comment.created = CreationInstant(annot);
  if (const CosValue name = annot.Get(atoms::NM)) ClaimName(annot, String(CosStringBytes(name)));

  // Claiming the name may have changed the parent, and then the annotation is listed already.
  const PDAnnot parent = annot.Get(atoms::IRT);
  if (!Tracks(parent) || comment.listed_under != kCosNullObj) return;
  Vector<PDAnnot>& replies = comments_.at(parent).replies;
  const auto in_order = [this](PDAnnot a, PDAnnot b) { return RepliesInOrder(a, b); };
  replies.insert(std::ranges::lower_bound(replies, annot.handle(), in_order), annot);
  comment.listed_under = parent;
}

void PageRelations::ClaimName(CosDict annot, const String& name) {
  if (const CosDict older = FindByName(name); older && older != annot) {
    const CosValue popup = older.Get(atoms::Popup);
    // The removal makes the older one's replies wait for the name, so it must precede the handover
    // below. If A has the name and a reply R, and B takes the name, R loses its parent A, waits,
    // and then gets B.
    TakeOffPage(older);
    if (popup.IsDict() && popup != annot.Get(atoms::Popup)) TakeOffPage(popup);
  }
  comments_.at(annot).name = name;
  by_name_[name] = annot;

  const auto waiting = waiting_for_name_.extract(name);
  if (!waiting) return;
  for (const PDAnnot reply : waiting.mapped()) {
    // Cleared first, since SetParent leads to StopWaiting, which would otherwise put an empty list
    // for this name back into the map.
    comments_.at(reply).awaited_name.reset();
    SetParent(reply, annot);
  }
}

void PageRelations::TakeOffPage(PDAnnot annot) const {
  Try([&] {
    const SmartPDPage page(doc_, page_number_);
    PDPageRemoveAnnot(page, PDPageGetAnnotIndex(page, annot));
  });
}

void PageRelations::StopWaiting(PDAnnot annot) {
  const std::optional<String> name = std::exchange(comments_.at(annot).awaited_name, std::nullopt);
  if (name) std::erase(waiting_for_name_[*name], annot);
}

}  // namespace zolf
