// An annotation as the description layer sees it: rectangle, flags, subtype, appearance, border,
// action, kids and page, and its description as a dictionary; a link's URI and destination page;
// and a keeper that puts a document's flags back after a repair that should not count as a change.
#pragma once

#include <cstdint>
#include <string>

#include "description/cos_wrappers.h"
#include "zolf/annot.h"
#include "zolf/document.h"
#include "zolf/geometry.h"

namespace zolf::description {

// The annotation flag word, bit by bit.
enum AnnotFlagBit : int32_t {
  kAnnotBitInvisible = 0,
  kAnnotBitHidden = 1,
  kAnnotBitPrint = 2,
  kAnnotBitNoZoom = 3,
  kAnnotBitNoRotate = 4,
  kAnnotBitNoView = 5,
  kAnnotBitReadOnly = 6,
  kAnnotBitLocked = 7,
  kAnnotBitToggleNoView = 8,
};

// Saves the document's flags when made and restores them exactly when destroyed.
class PDDocFlagKeeper {
 public:
  explicit PDDocFlagKeeper(PDDoc doc);
  virtual ~PDDocFlagKeeper();
  PDDocFlagKeeper(const PDDocFlagKeeper&) = delete;
  PDDocFlagKeeper& operator=(const PDDocFlagKeeper&) = delete;

 private:
  PDDoc document_ = nullptr;
  uint32_t saved_ = 0;
};

// Operations that validate raise kErrBadAnnotation for an annotation that is no valid object.
// Those that pass a failure on (subtype, rectangle, field type, values, appearance, border style
// and width, highlight) first note it in the document's log. An inherited value is the annotation's
// own or the nearest one up its Parent chain.
class CPDFAnnot {
 public:
  CPDFAnnot() = default;
  explicit CPDFAnnot(CosObj annot) : annotation_(annot) {}
  virtual ~CPDFAnnot() = default;
  CPDFAnnot(const CPDFAnnot&) = default;
  CPDFAnnot& operator=(const CPDFAnnot&) = default;

  virtual CCosDict& GetDict(CCosDict& out) const;
  virtual CosObj& GetCosObj(CosObj& out) const;
  virtual CosObj GetCosObj() const { return annotation_; }
  virtual CosDoc GetCosDoc() const;
  virtual PDDoc GetPDDoc() const;
  // The page index: from a P that is a page, else found among the pages' annotations (and then
  // P is repaired without marking the document changed); -1 when none holds it. A page that cannot
  // be read is noted in the document's log and passed over.
  virtual int32_t GetPageNumber() const;
  virtual bool IsValid() const;
  // Raises kErrBadAnnotation for a dictionary that is no annotation.
  virtual PDAnnot& GetPDAnnot(PDAnnot& out) const;
  virtual PDAnnot GetPDAnnot() const;
  virtual void SetCosObj(CosObj annot) { annotation_ = annot; }
  // A new direct dictionary in the annotation's document, filled by Describe.
  virtual CCosObj& DescribeNew(CCosObj& out, bool from_field) const;
  virtual void Describe(const CCosDict& description, bool from_field) const;
  virtual KSAtom GetSubtypeAtom() const;
  // The inherited Subtype name, else KSAtomNull.
  virtual KSAtom GetSubtype() const;
  // The inherited Rect with top and bottom exchanged when top is below bottom; zero without one.
  virtual KSFixedRect& GetRect(KSFixedRect& out) const;
  virtual bool IsWidget() const;
  virtual bool IsFieldType(KSAtom type) const;
  // Contents as CosObjTextValue gives it; empty on any failure.
  virtual std::string& GetContents(std::string& out) const;
  virtual CCosObj& GetValue(CCosObj& out, KSAtom key) const;
  // Stores the value on the annotation itself.
  virtual void SetValue(KSAtom key, CosObj value) const;
  // The inherited value when the annotation is valid, else a null object.
  virtual CCosObj& GetInheritedValue(CCosObj& out, const CKSAtom& key) const;
  virtual CCosObj GetAction() const;
  virtual bool HasAppearance() const;
  virtual CCosObj GetAppearance() const;
  virtual void SetAppearance(CosObj appearance) const;
  virtual CCosObj GetBorderStyle() const;
  virtual void SetBorderStyle(CosObj style) const;
  // W on the annotation dictionary itself.
  virtual void SetBorderWidth(int32_t width) const;
  // 1 without a BS dictionary; else its W (0 when missing or no number).
  virtual int32_t GetBorderWidth() const;
  virtual void SetHighlight(CosObj highlight) const;
  // The N (0), D (1) or R (2) appearance: a dictionary, or a stream's dictionary; else null.
  virtual CCosObj GetAppearanceState(int32_t which) const;
  virtual CCosObj GetBS() const;
  virtual bool HasKids() const;
  // The annotation's own Kids, not inherited; null on failure.
  virtual CCosObj GetKids() const;
  virtual uint32_t GetFlags() const;
  virtual bool TestFlag(int32_t bit) const;
  virtual bool TestFlagClear(int32_t bit) const { return !TestFlag(bit); }
  virtual bool IsInvisible() const { return TestFlag(kAnnotBitInvisible); }
  virtual bool IsHidden() const { return TestFlag(kAnnotBitHidden); }
  virtual bool IsPrinted() const { return TestFlag(kAnnotBitPrint); }
  virtual bool WontPrint() const { return TestFlagClear(kAnnotBitPrint); }
  virtual bool CanZoom() const { return TestFlagClear(kAnnotBitNoZoom); }
  virtual bool CanRotate() const { return TestFlagClear(kAnnotBitNoRotate); }
  virtual bool IsNoZoom() const { return TestFlag(kAnnotBitNoZoom); }
  virtual bool IsNoRotate() const { return TestFlag(kAnnotBitNoRotate); }
  virtual bool CanView() const { return TestFlagClear(kAnnotBitNoView); }
  virtual bool WontView() const { return TestFlag(kAnnotBitNoView); }
  virtual bool IsReadOnly() const { return TestFlag(kAnnotBitReadOnly); }
  virtual bool IsLocked() const { return TestFlag(kAnnotBitLocked); }
  virtual bool IsToggleNoView() const { return TestFlag(kAnnotBitToggleNoView); }

 protected:
  void Validate() const;

  CosObj annotation_ = kCosNullObj;
};

class CPDFAnnotLink : public CPDFAnnot {
 public:
  using CPDFAnnot::CPDFAnnot;

  // The URI of a URI action, else empty.
  std::string GetURI() const;
  // The page index of the destination (an array; names are not resolved), or -1.
  int32_t GetDestPage() const;
  // The dictionary a GoTo action's structure destination names, or a null object.
  CCosObj GetStructDestination() const;
};

}  // namespace zolf::description
