// The structure tree as nodes: the root, elements, marked-content kids and object-reference kids,
// each made anew at every request and compared with IsSameNode, and each describing itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "description/cos_wrappers.h"
#include "description/elements.h"
#include "description/shared_text.h"
#include "description/structure/standard_types.h"
#include "runtime/function_ref.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/structure.h"

namespace zolf::description {

class CPDFStructure : public std::enable_shared_from_this<CPDFStructure> {
 public:
  static constexpr int32_t kRoot = 1, kElement = 2, kContent = 4, kObjReference = 16;
  static constexpr uint32_t kUnknownPage = 0xFFFFFFFF;

  explicit CPDFStructure(PDDoc doc) : doc_(doc) {}
  virtual ~CPDFStructure() = default;
  CPDFStructure(const CPDFStructure&) = delete;
  CPDFStructure& operator=(const CPDFStructure&) = delete;

  virtual int32_t GetNodeKind() const { return 0; }
  PDDoc GetDocument() const { return doc_; }
  CosDoc GetCosDoc() const { return PDDocGetCosDoc(doc_); }
  virtual CosObj GetCosObj() const { return kCosNullObj; }
  virtual CosObj GetDictionary() const { return kCosNullObj; }
  CosDoc GetCosDocValue() const { return GetCosDoc(); }
  // The page-content element of a marked-content node; empty for every other kind.
  virtual std::shared_ptr<CPDFContainerElement> GetContentElement() const { return {}; }
  // How a path through the tree starts and joins its steps: only a root has them.
  virtual std::string GetPathPrefix() const { return {}; }
  virtual std::string GetPathSeparator() const { return {}; }
  // The node's type as an atom; KSAtomNull when it has none.
  virtual KSAtom GetType() const { return KSAtomNull; }
  virtual CKSText GetTypeText() const { return {}; }
  virtual CKSText GetDisplayText() const { return {}; }
  virtual bool IsValid() const { return false; }
  // Whether `other` stands for the same structure element; only elements compare, so any other
  // node is the same as none.
  virtual bool IsSameNode(const std::shared_ptr<CPDFStructure>& other) const;
  virtual int32_t GetNumKids() const { return 0; }
  bool HasKids() const { return GetNumKids() > 0; }
  virtual std::shared_ptr<CPDFStructure> GetKid(int32_t) const { return {}; }
  virtual std::shared_ptr<CPDFStructure> GetParent() const { return {}; }
  virtual std::shared_ptr<CPDFStructure> GetRoot() const;
  virtual bool HasParent() const { return false; }
  // The page dictionary the node lies on; null when none is known.
  virtual CosObj GetPageCosObj() const;
  // The last Pg read climbing from this node, stopping at the first that is a dictionary.
  CosObj FindPageCosObj() const;
  virtual uint32_t GetPageNumber() const { return page_number_; }
  void SetPageNumber(uint32_t number) { page_number_ = number; }
  // Adds the node's facts to `description`, a dictionary in any document.
  virtual void Describe(const CCosDict& description) const { (void)description; }
  // Puts `kid` among the node's kids after the one at `insert_after` (first after -1); only a root
  // and an element have kids to put it among.
  virtual void InsertKid(CosObj kid, int32_t insert_after) const { (void)kid, (void)insert_after; }
  // The object whose associated files the node has: only an element has any.
  virtual CosObj GetAFCosObj() const { return kCosNullObj; }
  int32_t GetNumAssociatedFiles() const;
  bool HasAssociatedFiles() const;
  CosObj GetAssociatedFile(int32_t index) const;
  // "associated_files": the description of each, made in the description's document.
  void DescribeAssociatedFiles(const CCosDict& description) const;

 protected:
  // Runs one step of a description. A failure is recorded, under `pattern` with the node's
  // display and type texts, in the collector of the description's document, and raised again.
  void DescribeStep(const CCosDict& description, const char* pattern,
                    FunctionRef<void()> step) const;

 private:
  void AddAssociatedFiles(const CCosDict& description) const;

  uint32_t page_number_ = kUnknownPage;
  PDDoc doc_;
};

class CPDFStructureRoot : public CPDFStructure {
 public:
  // The document's structure tree root, when it has one.
  explicit CPDFStructureRoot(PDDoc doc);
  CPDFStructureRoot(PDDoc doc, CosObj tree_root);

  int32_t GetNodeKind() const override { return kRoot; }
  CosObj GetCosObj() const override { return tree_root_; }
  CosObj GetDictionary() const override { return tree_root_; }
  KSAtom GetType() const override { return KSAtomFromString("Root"); }
  CKSText GetTypeText() const override;
  CKSText GetDisplayText() const override;
  bool IsValid() const override { return usable_; }
  uint32_t GetPageNumber() const override { return kUnknownPage; }
  int32_t GetNumKids() const override;
  std::shared_ptr<CPDFStructure> GetKid(int32_t index) const override;
  std::shared_ptr<CPDFStructure> GetRoot() const override;
  std::string GetPathPrefix() const override { return "//"; }
  std::string GetPathSeparator() const override { return "/"; }
  // The role map, the class map and the IDTree entry of the tree root; the null object when it
  // has none. GetRoleMap leaves a failure in the document's log and raises it again.
  CosObj GetRoleMap() const;
  bool HasRoleMap() const;
  CosObj GetClassMap() const;
  bool HasClassMap() const;
  CosObj GetIDTree() const;
  bool HasIDTree() const;
  void InsertKid(CosObj kid, int32_t insert_after) const override;
  // Where `type` leads through the role map, then the alias map.
  KSAtom MapRole(KSAtom type) const;
  void Describe(const CCosDict& description) const override;

 private:
  bool usable_ = false;
  CosObj tree_root_ = kCosNullObj;
};

class CPDFStructureElement : public CPDFStructure {
 public:
  CPDFStructureElement(PDDoc doc, CosObj element) : CPDFStructure(doc), element_(element) {}

  int32_t GetNodeKind() const override { return kElement; }
  CosObj GetCosObj() const override { return element_; }
  CosObj GetDictionary() const override { return element_; }
  CosObj GetAFCosObj() const override { return element_; }
  KSAtom GetType() const override;
  CKSText GetTypeText() const override;
  CKSText GetDisplayText() const override;
  bool IsValid() const override;
  bool IsSameNode(const std::shared_ptr<CPDFStructure>& other) const override;
  int32_t GetNumKids() const override;
  std::shared_ptr<CPDFStructure> GetKid(int32_t index) const override;
  std::shared_ptr<CPDFStructure> GetParent() const override;
  bool HasParent() const override;
  // Where the element stands among its parent's kids; -1 when it has no parent or is not there.
  int32_t GetIndexInParent() const;
  void AddClass(KSAtom name) const { PDSElementAddClass(element_, name); }
  void RemoveAttrObj(CosObj attributes) const { PDSElementRemoveAttrObj(element_, attributes); }
  void InsertKid(CosObj kid, int32_t insert_after) const override {
    PDSElementInsertKid(element_, kid, insert_after);
  }
  int32_t GetNumAttrObjs() const;
  CosObj GetAttrObj(int32_t index) const;
  int32_t GetNumClasses() const;
  KSAtom GetClass(int32_t index) const;
  // The private hint entry "VRNL_FT" and what it says.
  bool HasHints() const;
  CosObj GetHints() const;
  bool GetRasterizeHint() const;
  float GetBaseFontSizeHint() const;
  std::string GetFallbackHint() const;
  // The "Ref" links as identifiers, joined by one space.
  bool HasRef() const;
  std::string GetRefObjIDs() const;
  std::string GetRefID() const;
  std::string GetRefIDs() const;
  void Describe(const CCosDict& description) const override;

 private:
  std::shared_ptr<CPDFStructure> MakeKid(int32_t index) const;

  CosObj element_;
};

// A marked-content kid: its identifier on its page and, when the page's content has it, the
// container that stands for it. The node holds the page, and through the container its content,
// for as long as it lives.
class CPDFStructureContent : public CPDFStructure {
 public:
  CPDFStructureContent(PDDoc doc, CosObj parent, int32_t mcid, CosObj page,
                       std::shared_ptr<CPDFContainerElement> element = {})
      : CPDFStructure(doc),
        parent_(parent),
        mcid_(mcid),
        page_(page),
        element_(std::move(element)) {}

  // The container over the page that it lies on, holding that page and its content; empty when
  // `container` is null. Without `compute_bounds` the element's bounds stay empty.
  static std::shared_ptr<CPDFContainerElement> HoldContainer(PDDoc doc, void* container,
                                                             CosObj page,
                                                             bool compute_bounds = true);
  // The same for a caller that knows the page's number in the document already.
  static std::shared_ptr<CPDFContainerElement> HoldContainerOnPage(PDDoc doc, void* container,
                                                                   int32_t page_number,
                                                                   bool compute_bounds);

  int32_t GetNodeKind() const override { return kContent; }
  std::shared_ptr<CPDFContainerElement> GetContentElement() const override { return element_; }
  CosObj GetDictionary() const override;
  KSAtom GetType() const override;
  CKSText GetTypeText() const override;
  CKSText GetDisplayText() const override { return GetTypeText(); }
  bool IsValid() const override { return element_ ? true : mcid_ >= 0; }
  std::shared_ptr<CPDFStructure> GetParent() const override;
  bool HasParent() const override { return true; }
  int32_t GetMCID() const { return mcid_; }
  CosObj GetPageCosObj() const override;
  uint32_t GetPageNumber() const override;
  // The Lang of the sequence's property list; empty when it has none.
  CKSText GetLanguage() const;
  bool HasLanguage() const;
  // The writing direction that the nearest layout attribute with a known WritingMode gives,
  // climbing from the parent element; left-to-right when none does.
  bool IsRightToLeft() const;
  void Describe(const CCosDict& description) const override;

 private:
  CosObj parent_;
  int32_t mcid_;
  CosObj page_;
  std::shared_ptr<CPDFContainerElement> element_;
};

class CPDFStructureObjReference : public CPDFStructure {
 public:
  CPDFStructureObjReference(PDDoc doc, CosObj parent, CosObj object)
      : CPDFStructure(doc), parent_(parent), object_(object) {}

  int32_t GetNodeKind() const override { return kObjReference; }
  CosObj GetDictionary() const override { return object_; }
  KSAtom GetType() const override;
  CKSText GetTypeText() const override;
  CKSText GetDisplayText() const override { return GetTypeText(); }
  bool IsValid() const override;
  std::shared_ptr<CPDFStructure> GetParent() const override;
  bool HasParent() const override { return true; }
  void Describe(const CCosDict& description) const override;

 private:
  CosObj parent_;
  CosObj object_;
};

// The attribute objects that a class names.
class CPDFStructureClassMap {
 public:
  explicit CPDFStructureClassMap(PDSClassMap map) : map_(map) {}
  int32_t GetNumAttrObjs(KSAtom name) const { return PDSClassMapGetNumAttrObjs(map_, name); }
  CosObj GetAttrObj(KSAtom name, int32_t index) const;

 private:
  PDSClassMap map_;
};

// The kid of `node` at `index`, or none when the tree refuses it as malformed (kErrBadStructure,
// which an element leaves in the document's log); any other failure passes on. For walks that go
// on past a broken kid.
std::shared_ptr<CPDFStructure> KidOrNone(const CPDFStructure& node, int32_t index);

}  // namespace zolf::description
