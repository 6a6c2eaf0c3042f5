// Marked content and nesting: containers (a tag and a nested list), groups (a nested list),
// marked-content points, and the markers that stand for unpaired begin and end operators.
#pragma once

#include <cstdint>

#include "content/model/content.h"
#include "content/model/element.h"
#include "content/model/marked_content_record.h"
#include "zolf/content_elements.h"

// Owns the nested list through a counted reference that stays null until SetContent is called.
// content() and GetContent can therefore both give null, and callers have to test the result.
struct _t_PDEGroup : _t_PDEElement {
  static constexpr PDEType kType = kPDEGroup;

  PDEType GetType() const override { return kPDEGroup; }
  const char* GetTypeName() const override { return "PDEGroup"; }
  bool EnumResources(ResourceProc proc, void* client_data) override;
  // The content's box; without a content, the empty box.
  void GetBBox(KSFixedRect* box) override;
  zolf::Ref<_t_PDEElement> Copy(uint32_t flags) override;
  bool FlattenedEnum(ElementProc proc) override;
  zolf::Ref<_t_PDEContent> GetContent() override { return content_; }
  void SetContent(_t_PDEContent* content) override {
    // Contents further out are not told that their nested list was exchanged, so the global edit
    // count is what makes an index over them stale.
    zolf::NoteContentEdit();
    content_ = zolf::Ref(content);
  }

  _t_PDEContent* content() const { return content_.get(); }

 private:
  zolf::Ref<_t_PDEContent> content_;
};

// What containers, begin containers and places share: a tag, and a property dictionary that is
// written inline or named among the resources.
struct _t_PDEMarkedElement : _t_PDECosElement {
  _t_PDEMarkedElement(KSAtom tag, const CosObj* dict, bool is_inline);

  bool EnumResources(ResourceProc proc, void* client_data) override;

  // Tag and is_inline are public and can be changed without an edit being noted here.
  KSAtom tag;
  bool is_inline;

 protected:
  void CopyMarkedPart(const _t_PDEMarkedElement& source, uint32_t flags);
};

// Keeps no list itself: box, flattened enumeration and content access all go to a private group.
// group_ is dereferenced without a test, so it must be set for the container's whole life.
struct _t_PDEContainer : _t_PDEMarkedElement {
  static constexpr PDEType kType = kPDEContainer;

  _t_PDEContainer(KSAtom tag, const CosObj* dict, bool is_inline);

  // _t_PDEContent::GetBBox chooses by this value: for a container it carries the count of line
  // advances into the nested content and takes the new count back out.
  PDEType GetType() const override { return kPDEContainer; }
  const char* GetTypeName() const override { return "PDEContainer"; }
  CosObj GetCosObjForDoc(CosDoc doc) override;
  bool EnumResources(ResourceProc proc, void* client_data) override;
  void GetBBox(KSFixedRect* box) override { group_->GetBBox(box); }
  zolf::Ref<_t_PDEElement> Copy(uint32_t flags) override;
  // _t_PDEContent::Insert calls this once the element is in the list, and Remove calls
  // WillRemoveFromContent before erasing it, so both normally find the element in place.
  void DidAddToContent(_t_PDEContent* content) override;
  void WillRemoveFromContent(_t_PDEContent* content) override;
  void SetMCInfo(zolf::PEMCInfoRec* record) override { mc_info_ = zolf::Ref(record); }
  // The container does not hand itself to proc; it only passes the walk on to its group.
  bool FlattenedEnum(ElementProc proc) override { return group_->FlattenedEnum(proc); }
  zolf::Ref<_t_PDEContent> GetContent() override { return group_->GetContent(); }
  // The group notes the edit, so a second note here would be redundant.
  void SetContent(_t_PDEContent* content) override { group_->SetContent(content); }

  _t_PDEGroup& group() const { return *group_; }

 private:
  zolf::Ref<zolf::PEMCInfoRec> mc_info_;
  zolf::Ref<_t_PDEGroup> group_;
};

// Has a tag and properties like a container but no group: what follows it stays beside it in the
// same list.
struct _t_PDEBeginContainer : _t_PDEMarkedElement {
  static constexpr PDEType kType = kPDEBeginContainer;
  using _t_PDEMarkedElement::_t_PDEMarkedElement;

  PDEType GetType() const override { return kPDEBeginContainer; }
  const char* GetTypeName() const override { return "PDEBeginContainer"; }
  bool IsClipMember() const override { return true; }
  zolf::Ref<_t_PDEElement> Copy(uint32_t flags) override;
  void DidAddToContent(_t_PDEContent* content) override;
  void WillRemoveFromContent(_t_PDEContent* content) override;
  void SetMCInfo(zolf::PEMCInfoRec* record) override { mc_info_ = zolf::Ref(record); }

 private:
  zolf::Ref<zolf::PEMCInfoRec> mc_info_;
};

// Unlike the begin container, it keeps no structure record and does not override the notices of
// insertion and removal.
struct _t_PDEPlace : _t_PDEMarkedElement {
  static constexpr PDEType kType = kPDEPlace;
  using _t_PDEMarkedElement::_t_PDEMarkedElement;

  PDEType GetType() const override { return kPDEPlace; }
  const char* GetTypeName() const override { return "PDEPlace"; }
  bool IsClipMember() const override { return true; }
  zolf::Ref<_t_PDEElement> Copy(uint32_t flags) override;
};

// Derives from the Cos element rather than the marked one, since an end operator has neither tag
// nor properties.
struct _t_PDEEndContainer : _t_PDECosElement {
  static constexpr PDEType kType = kPDEEndContainer;

  PDEType GetType() const override { return kPDEEndContainer; }
  const char* GetTypeName() const override { return "PDEEndContainer"; }
  bool IsClipMember() const override { return true; }
};

// Carries no data: its type and its position in the list are all it says.
struct _t_PDEBeginGroup : _t_PDEElement {
  static constexpr PDEType kType = kPDEBeginGroup;

  PDEType GetType() const override { return kPDEBeginGroup; }
  const char* GetTypeName() const override { return "PDEBeginGroup"; }
  bool IsClipMember() const override { return true; }
};

struct _t_PDEEndGroup : _t_PDEElement {
  static constexpr PDEType kType = kPDEEndGroup;

  PDEType GetType() const override { return kPDEEndGroup; }
  const char* GetTypeName() const override { return "PDEEndGroup"; }
  bool IsClipMember() const override { return true; }
};
