// Groups of annotations, which a viewer treats as one.
#include <algorithm>

#include "interactive/annotations/annot.h"
#include "interactive/annotations/review.h"
#include "interactive/annotations/review_cache.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// RT alone decides; a reply without /RT /Group is an ordinary comment and belongs to no group.
bool IsMember(CosDict annot) { return annot.HasName(atoms::RT, atoms::Group); }

Vector<PDAnnot> MembersOf(PDPage page, PDAnnot master) {
  const Ref<PageRelations> relations = RelationsOf(page);
  // The members are copied out of the relations, so callers can go through them while joining and
  // leaving change the page.
  Vector<PDAnnot> members;
  std::ranges::copy_if(relations->RepliesTo(master), std::back_inserter(members), IsMember);
  return members;
}

void Join(PDPage page, PDAnnot master, CosDict annot) {
  ChangeAnnot(annot, atoms::RT, [&] { annot.PutName(atoms::RT, atoms::Group); });
  PDPageAddAnnotReply(page, master, annot);
}

void Leave(PDPage page, CosDict annot) {
  ChangeAnnot(annot, atoms::RT, [&] { annot.Remove(atoms::RT); });
  PDPageSetAnnotInReplyTo(page, annot, kCosNullObj);
}

// The old master ends as a member.
void HandOver(PDPage page, PDAnnot master, PDAnnot new_master) {
  Vector<PDAnnot> members = MembersOf(page, master);
  // The new master must not join itself. If A leads B, C and D and C takes over, B and D leave, A
  // is added to the list, C leaves, and then B, D and A join C.
  std::erase(members, new_master);
  for (const PDAnnot member : members) Leave(page, member);
  members.push_back(master);
  // The new master may come from outside the group, and then has nothing to leave.
  if (IsMember(new_master)) Leave(page, new_master);
  for (const PDAnnot member : members) Join(page, new_master, member);
}

}  // namespace

KSBool PDAnnotIsGroupMember(PDPage, PDAnnot annot) { return IsMember(annot); }

KSBool PDAnnotIsGroupMaster(PDPage page, PDAnnot annot) {
  // A master carries no mark of its own: it is one as long as some reply to it is a member, and
  // stops being one when the last member leaves.
  return std::ranges::any_of(RelationsOf(page)->RepliesTo(annot), IsMember);
}

KSBool PDAnnotIsInGroup(PDPage page, PDAnnot annot) {
  return IsMember(annot) || PDAnnotIsGroupMaster(page, annot);
}

PDAnnot PDAnnotGetGroupMaster(PDPage page, PDAnnot annot) {
  if (IsMember(annot)) return PDPageGetAnnotInReplyTo(page, annot);
  return PDAnnotIsGroupMaster(page, annot) ? annot : kCosNullObj;
}

PDAnnot PDAnnotGetNextGroupMember(PDPage page, PDAnnot annot) {
  const Vector<PDAnnot> members = MembersOf(page, PDAnnotGetGroupMaster(page, annot));
  auto next = members.begin();
  // From the master the walk starts at the first member, from a member at the one behind it. With
  // master A and members B and C, A gives B, B gives C, and C gives null.
  if (IsMember(annot))
    next = std::ranges::next(std::ranges::find(members, annot), 1, members.end());
  return next == members.end() ? kCosNullObj : *next;
}

int32_t PDAnnotGetGroupSize(PDPage page, PDAnnot annot) {
  const PDAnnot master = PDAnnotGetGroupMaster(page, annot);
  // The 1 stands for the master, which is not among its members. An annotation outside any group
  // gives 0.
  return PDAnnotIsValid(master) ? 1 + std::ssize(MembersOf(page, master)) : 0;
}

void PDAnnotAddToGroup(PDPage page, PDAnnot master, PDAnnot annot) {
  // If the given master is itself a member, its own master is used, so that groups do not nest.
  if (const PDAnnot leader = PDAnnotGetGroupMaster(page, master); PDAnnotIsValid(leader))
    master = leader;
  if (master == PDAnnotValidate(annot).handle()) return;
  // An annotation that led another group hands it over first, so the members left behind stay
  // together.
  if (PDAnnotIsInGroup(page, annot)) PDAnnotRemoveFromGroup(page, annot);
  Join(page, master, annot);
}

void PDAnnotRemoveFromGroup(PDPage page, PDAnnot annot) {
  const Vector<PDAnnot> members = MembersOf(page, PDAnnotValidate(annot));
  // HandOver leaves the old master as a member of the new one, which is why it must still leave
  // below. If A leads B and C, B ends up leading C, and A stands alone.
  if (!members.empty()) HandOver(page, annot, members.front());
  Leave(page, annot);
}

void PDAnnotSetGroupMaster(PDPage page, PDAnnot annot, PDAnnot new_master) {
  const PDAnnot master = PDAnnotGetGroupMaster(page, annot);
  // An annotation without a group, or a new master that leads already, changes nothing. The new
  // master is validated before the first member leaves.
  if (PDAnnotIsValid(master) && master != new_master)
    HandOver(page, master, PDAnnotValidate(new_master));
}

KSBool PDAnnotsGetCommonGroupMaster(PDPage page, PDAnnot* master, const PDAnnot* annots,
                                    int32_t count) {
  // The count is tested first, so an empty list may come with a null pointer.
  if (count < 1) return false;
  Require(annots);
  const PDAnnot common = PDAnnotGetGroupMaster(page, annots[0]);
  const auto shares_it = [&](PDAnnot annot) {
    return PDAnnotGetGroupMaster(page, annot) == common;
  };
  // Annotations outside any group share no master, so they answer false. `master` is written on
  // success alone.
  if (!PDAnnotIsValid(common) || !std::all_of(annots + 1, annots + count, shares_it)) return false;
  if (master) *master = common;
  return true;
}

}  // namespace zolf
