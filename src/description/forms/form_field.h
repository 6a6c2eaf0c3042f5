// One interactive form field, or a widget that carries its field's entries, as the description
// layer asks about it: kind, names, flags, appearance characteristics, default appearance, value,
// options, scripts, kids and page, and its description as a dictionary.
#pragma once

#include <cstdint>
#include <string>

#include "description/annots/annotation.h"
#include "description/cos_wrappers.h"
#include "zolf/action.h"

namespace zolf::description {

enum FieldKind : int32_t {
  kFieldUnknown = 0,
  kFieldText = 1,
  kFieldPushButton = 2,
  kFieldRadioButton = 3,
  kFieldCheckBox = 4,
  kFieldListBox = 5,
  kFieldComboBox = 6,
  kFieldSignature = 7,
  kFieldBarcode = 8,
};

// A field flag as the standard numbers them: flag n is bit n - 1.
enum FieldFlag : uint8_t {
  kFieldFlagReadOnly = 1,
  kFieldFlagRequired = 2,
  kFieldFlagMultiline = 13,
  kFieldFlagPassword = 14,
  kFieldFlagRadio = 16,
  kFieldFlagPushbutton = 17,
  kFieldFlagCombo = 18,
  kFieldFlagEdit = 19,
  kFieldFlagMultiSelect = 22,
};

class CPDFKestFormField {
 public:
  explicit CPDFKestFormField(CosObj field) : object_(field) {}
  CPDFKestFormField(const CPDFKestFormField&) = default;
  CPDFKestFormField& operator=(const CPDFKestFormField&) = default;

  virtual CCosDict GetCosDict() const { return CCosDict(object_); }
  virtual CosObj GetCosObj() const { return object_; }
  virtual CosDoc GetCosDoc() const;
  virtual PDDoc GetPDDoc() const;
  virtual CPDFAnnot GetAnnot() const { return CPDFAnnot(object_); }
  virtual bool IsValid() const;
  // A new direct dictionary in the field's document. from_annot leaves out the widget's own
  // description, which the annotation that asks writes itself.
  virtual CCosObj Describe(bool from_annot) const;
  // The widget's page: from a P that is a page, else searched (P is then repaired without
  // marking the document changed); -1 when none holds it.
  virtual int32_t GetPageNumber() const;

  // The value in the field or the nearest ancestor that has it; a null wrapper when invalid.
  CCosObj GetInheritedValue(const CKSAtom& key) const;
  // Whether the inherited FT is the name; a failure is recorded and answers false.
  bool CheckWidgetType(KSAtom type) const;
  bool IsText() const;
  bool IsButton() const;
  bool IsChoice() const;
  bool IsSignature() const;
  int32_t GetFieldFlags() const;
  bool GetFlag(uint8_t n) const;
  bool IsEditable() const;
  CCosObj GetKids() const;
  bool HasKids() const;
  bool IsMergedWithAnnot() const;
  bool IsTerminal() const;
  bool IsBarcode() const;
  int32_t GetFieldKind() const;
  std::string GetFieldTypeName() const;
  // The partial names from the root down, each as UTF-8, joined by full stops; a partial name
  // holding a full stop raises kErrBadObject. Past the field depth bound, empty.
  static std::string GetFullName(CosObj dict);
  // The full or the partial name; empty on any failure.
  std::string GetName(bool full) const;
  CCosObj GetAppearanceCharacteristics() const;
  int32_t GetRotation() const;
  std::string GetBackgroundColor() const;
  std::string GetBorderColor() const;
  CCosObj GetBorderStyle() const;
  int32_t GetBorderWidth() const;
  std::string GetLabel() const;
  CCosObj GetAppearanceEntry(const std::string& key) const;
  // The first state other than Off of the normal appearances, else of the down appearances.
  std::string GetButtonOnState() const;
  bool IsChecked() const;
  bool IsSigned() const;
  std::string GetDefaultAppearance() const;
  // The family of the DA's font resource name and its size; empty and 0 when DA has neither.
  void GetTextFontAndSize(std::string& font, int32_t& size) const;
  std::string GetTextColor() const;
  int32_t GetQuadding() const;
  std::string GetTextAlignment() const;
  std::string GetTextValue() const;
  std::string GetChoiceValue() const;
  // A new direct array of {value, option} dictionaries.
  CCosObj GetOptionsAsDicts() const;
  CCosObj GetAdditionalAction(char key) const;
  std::string GetAdditionalActionScript(char key) const;

 private:
  // The fields met on the way down one description, so that a field listed again below itself
  // or beside itself is described once.
  struct Descent;
  CCosObj DescribeAt(bool from_annot, Descent& descent, size_t depth) const;
  void DescribeEntries(const CCosDict& description, Descent& descent, size_t depth) const;

  CosObj object_ = kCosNullObj;
};

CCosObj GetActionEntry(PDAction action, const CKSAtom& key);
int32_t GetActionFlags(PDAction action);
bool IsActionFlagSet(PDAction action, uint8_t n);

}  // namespace zolf::description
