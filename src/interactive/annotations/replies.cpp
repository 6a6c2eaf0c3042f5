// Replies, threads and names.
#include <algorithm>

#include "cos/objects/utilities.h"
#include "document/text_strings.h"
#include "interactive/annotations/annot.h"
#include "interactive/annotations/review.h"
#include "interactive/annotations/review_cache.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

constexpr int32_t kNone = -1;

// Depth first: each annotation is followed by its replies.
Vector<PDAnnot> ListThread(const PageRelations& relations, PDAnnot root) {
  Vector<PDAnnot> thread, pending = {root};
  while (!pending.empty()) {
    thread.push_back(pending.back());
    pending.pop_back();
    // Pushed in reverse, so that the first reply is popped first. If R has the replies A and B,
    // and A has the reply C, the stack goes from R to B, A, then to B, C, and the thread is R, A,
    // C, B.
    const std::span<const PDAnnot> replies = relations.RepliesTo(thread.back());
    // An annotation has one parent, so a loop can only lead back to the root.
    std::copy_if(replies.rbegin(), replies.rend(), std::back_inserter(pending),
                 [&](PDAnnot reply) { return reply != root; });
  }
  return thread;
}

bool CountsInThread(CosDict annot) {
  // A reply without /RT is an ordinary one and counts.
  return !annot.HasName(atoms::RT, atoms::Group) && !annot.Has(atoms::State);
}

}  // namespace

int32_t PDPageGetAnnotNumReplies(PDPage page, PDAnnot annot) {
  const Ref<PageRelations> relations = RelationsOf(page);
  return relations->Tracks(annot) ? std::ssize(relations->RepliesTo(annot)) : kNone;
}

PDAnnot PDPageGetAnnotReply(PDPage page, PDAnnot annot, int32_t index) {
  // Held in a variable, because the span points into the record, which must not go before the span
  // does.
  const Ref<PageRelations> relations = RelationsOf(page);
  const std::span<const PDAnnot> replies = relations->RepliesTo(annot);
  return index >= 0 && index < std::ssize(replies) ? replies[index] : kCosNullObj;
}

PDAnnot PDPageGetAnnotInReplyTo(PDPage page, PDAnnot annot) {
  return RelationsOf(page)->ParentOf(annot);
}

int32_t PDPageGetAnnotReplyIndex(PDPage page, PDAnnot annot) {
  const Ref<PageRelations> relations = RelationsOf(page);
  // Without a parent the span is empty, and the result is -1.
  const std::span<const PDAnnot> replies = relations->RepliesTo(relations->ParentOf(annot));
  const auto found = std::ranges::find(replies, annot);
  return found == replies.end() ? kNone : found - replies.begin();
}

void PDPageSetAnnotInReplyTo(PDPage page, PDAnnot annot, PDAnnot parent) {
  RelationsOf(page)->SetParent(annot, parent);
}

void PDPageAddAnnotReply(PDPage page, PDAnnot parent, PDAnnot reply) {
  PDPageSetAnnotInReplyTo(page, reply, parent);
}

void PDPageRemoveAnnotReply(PDPage page, PDAnnot annot, int32_t index) {
  // A bad index gives a null annotation, which SetParent ignores because it is not tracked.
  PDPageSetAnnotInReplyTo(page, PDPageGetAnnotReply(page, annot, index), kCosNullObj);
}

void PDPageSetAnnotInReplyToName(PDPage page, PDAnnot annot, const char* name, int32_t length) {
  const Ref<PageRelations> relations = RelationsOf(page);
  const std::string_view bytes = CheckedBytes(name, length);
  if (bytes.empty()) {
    relations->SetParent(annot, kCosNullObj);
  } else if (const PDAnnot parent = relations->FindByName(bytes); parent != kCosNullObj) {
    relations->SetParent(annot, parent);
  } else {
    // The present /IRT stays until the name turns up. A change of the annotation's own name,
    // parent or creation date in the meantime ends the waiting.
    relations->AwaitParent(annot, bytes);
  }
}

void PDPageGetAnnotThreadPosition(PDPage page, PDAnnot annot, int32_t* position, int32_t* count) {
  const Vector<PDAnnot> thread =
      ListThread(*RelationsOf(page), PDPageGetAnnotThreadRoot(page, annot));
  const auto place = std::ranges::find(thread, annot);
  const auto before = std::count_if(thread.begin(), place, CountsInThread);
  // If nothing before the annotation counts, this is the annotation itself, which then counts as
  // one even if it is a group member or a state change. In the thread R, G, A, S, B, with G a
  // group member and S a state change, A has position 1 and S has position 2, and the count is 3
  // for both.
  const auto first = std::find_if(thread.begin(), place, CountsInThread);
  if (position) *position = before;
  if (count)
    *count = first == thread.end() ? 1 : 1 + std::count_if(first + 1, thread.end(), CountsInThread);
}

PDAnnot PDPageGetAnnotThreadRoot(PDPage page, PDAnnot annot) {
  const Ref<PageRelations> relations = RelationsOf(page);
  // The limit also ends the walk if the parents should loop. An annotation without a parent is its
  // own root.
  for (int depth = 0; depth < limits::kReplyDepth; ++depth) {
    const PDAnnot parent = relations->ParentOf(annot);
    if (!PDAnnotIsValid(parent)) break;
    annot = parent;
  }
  return annot;
}

char* PDPageGetAnnotName(PDPage page, PDAnnot annot, int32_t* length) {
  RelationsOf(page);  // this may rename the annotation
  const std::string_view name = CosStringBytes(PDAnnotValidate(annot).Get(atoms::NM));
  // Set before the early return, so that an empty name reports a length of 0.
  if (length) *length = static_cast<int32_t>(name.size());
  if (name.empty()) return nullptr;
  // The terminator is wide enough for a name in UTF-16.
  char* copy = static_cast<char*>(KScallocOrRaise(name.size() + sizeof(KSUTF16), 1));
  // This copies the bytes alone and adds no terminator, so the zeros after them have to come from
  // the allocation.
  name.copy(copy, name.size());
  return copy;
}

void PDPageSetAnnotName(PDPage page, PDAnnot annot, const char* name, int32_t length) {
  RelationsOf(page);  // so that it hears of the change
  const CosDict dict = PDAnnotValidate(annot);
  const std::string_view bytes = CheckedBytes(name, length);
  // The announcement keeps the record in step: the old name is withdrawn before the change, and
  // Enter claims the new one after it.
  ChangeAnnot(annot, atoms::NM, [&] {
    dict.Put(atoms::NM, bytes.empty() ? CosValue() : CosValue::NewString(dict.Doc(), bytes));
  });
}

KSBool PDPageIsAnnotNameUsed(PDPage page, const char* name, int32_t length) {
  return PDPageGetAnnotByName(page, name, length) != kCosNullObj;
}

PDAnnot PDPageGetAnnotByName(PDPage page, const char* name, int32_t length) {
  return RelationsOf(page)->FindByName(CheckedBytes(name, length));
}

}  // namespace zolf
