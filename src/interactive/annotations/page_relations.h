// What is known about the review relations of one page.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "zolf/annot.h"

namespace zolf {

// The record follows its page through notifications (see review_cache.h), and so also hears of the
// changes that it announces itself. Whoever calls it holds a reference, since a listener may drop
// it.
class PageRelations : public RefCounted {
 public:
  PageRelations(PDDoc doc, int32_t page_number) : doc_(doc), page_number_(page_number) {}

  // Reads and repairs the page, without notifications and without making the document dirty.
  void Build(PDPage page);

  // An annotation stays tracked after it has left the page.
  bool Tracks(PDAnnot annot) const { return comments_.contains(annot); }
  bool IsOnPage(PDAnnot annot) const;
  // Valid until the next change.
  std::span<const PDAnnot> RepliesTo(PDAnnot annot) const;
  PDAnnot ParentOf(PDAnnot annot) const;
  PDAnnot FindByName(std::string_view name) const;

  void SetParent(PDAnnot annot, PDAnnot parent);
  // The annotation is to reply to the next one that gets this name.
  void AwaitParent(PDAnnot annot, std::string_view name);

  // Takes in an annotation that has arrived on the page.
  void Arrive(CosDict annot);
  // Takes in again an annotation, on the page or tracked still, whose name, parent or creation date
  // has changed.
  void Enter(CosDict annot);
  // Forgets these three things about an annotation.
  void Withdraw(PDAnnot annot);
  // The annotation leaves the page. Its replies wait for another of its name.
  void Remove(CosDict annot);

 private:
  struct Comment {
    Vector<PDAnnot> replies;
    PDAnnot listed_under = kCosNullObj;
    std::optional<int64_t> created;
    std::optional<String> name;
    std::optional<String> awaited_name;
    bool on_page = true;
  };

  bool HasBadParent(CosDict annot) const;
  bool RepliesInOrder(PDAnnot a, PDAnnot b) const;
  String UnusedName() const;
  void Register(CosDict annot);
  void ClaimName(CosDict annot, const String& name);
  void TakeOffPage(PDAnnot annot) const;
  void StopWaiting(PDAnnot annot);

  const PDDoc doc_;
  const int32_t page_number_;
  CosObjMap<Comment> comments_;
  HashMap<String, PDAnnot> by_name_;
  HashMap<String, Vector<PDAnnot>> waiting_for_name_;
};

}  // namespace zolf
