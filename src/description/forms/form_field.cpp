/*
 * Turns a form field's dictionary into a description dictionary, through small queries that can
 * also be asked one by one. Describe starts a descent, DescribeAt makes the new dictionary, and
 * DescribeEntries fills it and returns to DescribeAt for each kid that has a name of its own.
 * Type, flags, value and default appearance are looked up through the ancestors, while the border
 * style, the appearance states and a signature's value are read from the field alone. The class
 * keeps only the field's handle, so nothing is cached between queries, and the one state shared
 * during a descent is the set of object numbers already met. A failure while the entries are
 * written is recorded and leaves a partial description.
 */
#include "description/forms/form_field.h"

#include <string_view>
#include <vector>

#include "cos/objects/views.h"
#include "description/cos_values.h"
#include "description/error_records.h"
#include "description/forms/form_script.h"
#include "description/object_kind.h"
#include "runtime/atoms.h"
#include "runtime/containers.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/c_strings.h"
#include "values/numbers/number_text.h"
#include "zolf/cos_doc.h"
#include "zolf/document.h"
#include "zolf/geometry.h"

namespace zolf::description {

namespace {

// The default appearance's font resource names and the families they stand for.
constexpr std::pair<std::string_view, std::string_view> kFontFamilies[] = {
    {"/Helv", "Arial"},
    {"/HeBo", "Arial Bold"},
    {"/HeBO", "Arial Bold Italic"},
    {"/HeOb", "Arial Italic"},
    {"/TiRo", "Times New Roman"},
    {"/TiBo", "Times New Roman Bold"},
    {"/TiBI", "Times New Roman Bold Italic"},
    {"/TiIt", "Times New Roman Italic"},
    {"/Symb", "Symbol"},
    {"/Cour", "Courier New"},
    {"/CoBo", "Courier New Bold"},
    {"/CoOb", "Courier New Italic"},
    {"/CoBO", "Courier New Bold Italic"},
    {"/ZaDb", "Dingbats"},
};

// Indexed by FieldKind, so the order must follow that enum: kFieldComboBox is 6 and entry 6 is
// "Combobox".
constexpr const char* kFieldTypeNames[] = {"UNKNOWN",      "Text",      "Push Button",
                                           "Radio Button", "Checkbox",  "Listbox",
                                           "Combobox",     "Signature", "Barcode"};

// Submit-form action flags, numbered as the standard numbers them.
constexpr uint8_t kSubmitExportFormat = 3;
constexpr uint8_t kSubmitXFDF = 6;
constexpr uint8_t kSubmitPDF = 9;

// The report runs inside Try with its result dropped, so a failure to report cannot replace the
// fallback answer the caller is about to give.
void Record(CosDoc doc, KSErrorCode code, const char* message) {
  Try([&] { ReportError(doc, CPDFError(code, message, "", -1, -1, 1)); });
}

// The single kid when Kids holds exactly one dictionary, else the null object.
CosValue SingleKid(CosObj field) {
  const CosArray kids = CosDict(field).FindArray(atoms::Kids);
  if (!kids || kids.size() != 1 || !kids[0].IsDict()) return CosValue();
  return kids[0];
}

// The text of a name, string or stream; empty for anything else, the null object among them.
std::string ValueText(CosValue value) {
  std::string text;
  if (value.IsName() || value.Type() == kCosString || value.IsStream()) {
    CCosObj(value.handle()).GetValueText(text);
  }
  return text;
}

// False past the depth bound, where the name is empty.
bool FullName(CosObj dict, size_t depth, std::string& name) {
  // A Parent chain that loops back on itself ends here, since every step up adds one to depth.
  if (depth > limits::kFieldDepth) return false;
  const CosDict field(dict);
  const CosValue parent = field.Get(atoms::Parent);
  const CosValue partial = field.Get(atoms::T);
  // The topmost field ends the recursion, and its partial name becomes the start of the full name.
  if (!parent.IsDict()) {
    name = partial.Type() == kCosString ? CosStringToUTF8(partial.handle()) : std::string();
    return true;
  }
  // A dictionary without T, such as a plain widget, adds no part and no full stop: below "b",
  // itself below "a", it is named "a.b" like its field.
  if (partial.IsNull()) return FullName(parent.handle(), depth + 1, name);
  // A T of a wrong type ends the walk with an empty name instead of going on to the ancestors, and
  // still counts as success.
  if (partial.Type() != kCosString) {
    name.clear();
    return true;
  }
  const std::string text = CosStringToUTF8(partial.handle());
  // A full stop inside a part would make the joined name ambiguous: "a.b" could be one part or
  // two. The check comes before the ancestors are visited, so nothing has been written to name
  // when it raises.
  Require(text.find('.') == std::string::npos, kErrBadObject);
  // The recursion writes the ancestors' part first and this level appends after it, which gives
  // root-first order: "form", then "form.address", then "form.address.city".
  if (!FullName(parent.handle(), depth + 1, name)) return false;
  name += '.';
  name += text;
  return true;
}

// The order of the tests decides when several flags are set. Flags of 4 give HTML, 32 give XFDF,
// 256 give PDF and 0 give FDF, while 260, which sets both flag 3 and flag 9, gives HTML.
std::string SubmitFormat(PDAction action) {
  if (IsActionFlagSet(action, kSubmitExportFormat)) return "HTML";
  if (IsActionFlagSet(action, kSubmitXFDF)) return "XFDF";
  if (IsActionFlagSet(action, kSubmitPDF)) return "PDF";
  return "FDF";
}

}  // namespace

// An invalid action gives a null wrapper, so callers can test the type of the result without
// checking the action first.
CCosObj GetActionEntry(PDAction action, const CKSAtom& key) {
  if (!PDActionIsValid(action)) return CCosObj();
  return CCosObj(CosDict(PDActionGetCosObj(action)).Get(key.Get()).handle());
}

int32_t GetActionFlags(PDAction action) {
  if (!PDActionIsValid(action)) return 0;
  return GetActionEntry(action, CKSAtom(atoms::Flags)).GetInt();
}

// Flag n is bit n - 1, so kSubmitXFDF, 6, shifts by 5 and tests 0x20. The range check comes first
// because a shift by a negative count or by 32 or more is undefined, and the unsigned cast lets
// flag 32, the sign bit, be tested like the others.
bool IsActionFlagSet(PDAction action, uint8_t n) {
  return n >= 1 && n <= 32 && ((static_cast<uint32_t>(GetActionFlags(action)) >> (n - 1)) & 1);
}

CosDoc CPDFKestFormField::GetCosDoc() const { return CosObjGetDoc(object_); }

PDDoc CPDFKestFormField::GetPDDoc() const { return PDDocFromCosDoc(GetCosDoc()); }

// The handle's type is checked first, and only a valid one is asked whether it is a dictionary.
// Inherited lookups rely on this test and give a null wrapper when it fails.
bool CPDFKestFormField::IsValid() const {
  return CosObjIsValidType(object_) && CosValue(object_).Type() == kCosDict;
}

int32_t CPDFKestFormField::GetPageNumber() const { return CPDFAnnot(object_).GetPageNumber(); }

CCosObj CPDFKestFormField::GetInheritedValue(const CKSAtom& key) const {
  if (!IsValid()) return CCosObj();
  return CosDictGetInherited(CCosDict(object_), key);
}

// Each of IsText, IsButton, IsChoice and IsSignature rests on this test. When the type cannot be
// read all four answer false, and GetFieldKind then ends at kFieldUnknown.
bool CPDFKestFormField::CheckWidgetType(KSAtom type) const {
  bool same = false;
  if (const KSErrorCode code = Try([&] {
        const CCosObj kind = GetInheritedValue(CKSAtom(atoms::FT));
        same = kind.GetType() == kCosName && CosNameValue(kind.GetCosObj()) == type;
      })) {
    Record(CosObjGetDoc(object_), code, "Error ('%s') on CheckWidgetType");
    return false;
  }
  return same;
}

bool CPDFKestFormField::IsText() const { return CheckWidgetType(atoms::Tx); }
bool CPDFKestFormField::IsButton() const { return CheckWidgetType(atoms::Btn); }
bool CPDFKestFormField::IsChoice() const { return CheckWidgetType(atoms::Ch); }
bool CPDFKestFormField::IsSignature() const { return CheckWidgetType(atoms::Sig); }

// An invalid field has no flags set, so GetFlag answers false for it whatever the number.
int32_t CPDFKestFormField::GetFieldFlags() const {
  return IsValid() ? GetInheritedValue(CKSAtom(atoms::Ff)).GetInt() : 0;
}

// Numbered as in IsActionFlagSet: kFieldFlagCombo, 18, shifts by 17 and tests 0x20000.
bool CPDFKestFormField::GetFlag(uint8_t n) const {
  return n >= 1 && n <= 32 && ((static_cast<uint32_t>(GetFieldFlags()) >> (n - 1)) & 1);
}

// The Edit flag counts only together with Combo, so a list box that carries it is still not
// editable.
bool CPDFKestFormField::IsEditable() const {
  return GetFlag(kFieldFlagCombo) && GetFlag(kFieldFlagEdit);
}

CCosObj CPDFKestFormField::GetKids() const {
  return CCosObj(CosDict(object_).Get(atoms::Kids).handle());
}

bool CPDFKestFormField::HasKids() const {
  const CosArray kids = CosDict(object_).FindArray(atoms::Kids);
  return kids && !kids.empty();
}

// Subtype is an annotation's entry, so finding it in the field's own dictionary shows that field
// and widget share one object.
bool CPDFKestFormField::IsMergedWithAnnot() const { return CosDict(object_).Has(atoms::Subtype); }

// Kids alone do not make a field non-terminal. A kid with Subtype and without T is merely a widget
// of this field, while one that lacks Subtype or has a T is a field below it, and a single such
// kid makes the answer false. A field merged with its widget is terminal without a look at its
// kids.
bool CPDFKestFormField::IsTerminal() const {
  if (!HasKids() || IsMergedWithAnnot()) return true;
  for (const CosValue kid : CosDict(object_).FindArray(atoms::Kids)) {
    const CosDict widget = kid.AsDict();
    if (!widget.Has(atoms::Subtype) || widget.Has(atoms::T)) return false;
  }
  return true;
}

// PMD in the field itself settles it. Otherwise DataPrep is only a hint, which the first kid must
// confirm with a PMD dictionary; without a Kids array the answer is false before the assertion is
// reached.
bool CPDFKestFormField::IsBarcode() const {
  const CCosDict field(object_);
  if (!field.Get("PMD").IsNull()) return true;
  if (field.Get("DataPrep").IsNull()) return false;
  const CosArray kids = CosDict(object_).FindArray(atoms::Kids);
  if (!kids) return false;
  if (!kids.empty() && kids[0].IsDict() &&
      CCosDict(kids[0].handle()).Get("PMD").GetType() == kCosDict)
    return true;
  KSAssertFailed(__FILE__, __LINE__, "bBarcodeDetected");
  return false;
}

// A barcode is a text field with extra entries, so it is looked for only under IsText. Pushbutton
// is tested before Radio, so a button with both flags set is a push button.
int32_t CPDFKestFormField::GetFieldKind() const {
  if (IsText()) return IsBarcode() ? kFieldBarcode : kFieldText;
  if (IsButton()) {
    if (GetFlag(kFieldFlagPushbutton)) return kFieldPushButton;
    return GetFlag(kFieldFlagRadio) ? kFieldRadioButton : kFieldCheckBox;
  }
  if (IsChoice()) return GetFlag(kFieldFlagCombo) ? kFieldComboBox : kFieldListBox;
  if (IsSignature()) return kFieldSignature;
  return kFieldUnknown;
}

std::string CPDFKestFormField::GetFieldTypeName() const {
  const int32_t kind = GetFieldKind();
  // The range test keeps the index inside the table: a kind added to the enum without a name here
  // would read as "UNKNOWN".
  return kFieldTypeNames[kind >= kFieldText && kind <= kFieldBarcode ? kind : kFieldUnknown];
}

// A partial name that raises kErrBadObject passes through to the caller here, whereas GetName
// catches it, logs it and gives an empty name.
std::string CPDFKestFormField::GetFullName(CosObj dict) {
  std::string name;
  if (!FullName(dict, 0, name)) name.clear();
  return name;
}

std::string CPDFKestFormField::GetName(bool full) const {
  std::string name;
  if (!IsValid()) return name;
  if (const KSErrorCode code = Try([&] {
        if (full) {
          name = GetFullName(object_);
        } else {
          const CCosObj partial(CosDict(object_).Get(atoms::T).handle());
          if (partial.GetType() == kCosString) partial.GetValueText(name);
        }
      })) {
    // The name is given up, not the description: what went wrong stays in the document's log.
    PDDoc doc = nullptr;
    // Finding the document can fail as well, so it has its own Try; doc then stays null and the
    // first error is still passed to the log.
    Try([&] { doc = GetPDDoc(); });
    LogHandled(doc, code, __FILE_NAME__, __LINE__);
    name.clear();
  }
  return name;
}

// A field kept apart from its widget often has no MK of its own, so the widget's is used when
// there is exactly one kid. With two or more kids nothing is returned, as their characteristics
// may differ.
CCosObj CPDFKestFormField::GetAppearanceCharacteristics() const {
  const CCosObj inherited = GetInheritedValue(CKSAtom(atoms::MK));
  if (inherited.GetType() == kCosDict) return inherited;
  const CosValue kid = SingleKid(object_);
  if (kid.IsNull()) return CCosObj();
  return CCosObj(CosDict(kid).Get(atoms::MK).handle());
}

int32_t CPDFKestFormField::GetRotation() const {
  const CCosObj characteristics = GetAppearanceCharacteristics();
  if (characteristics.GetType() != kCosDict) return 0;
  return CCosObj(CosDict(characteristics.GetCosObj()).Get(atoms::R).handle()).GetInt();
}

std::string CPDFKestFormField::GetBackgroundColor() const {
  const CCosObj characteristics = GetAppearanceCharacteristics();
  const CosValue color = CosDict(characteristics.GetCosObj()).Get(atoms::BG);
  return color.Type() == kCosArray ? CosColorArrayToHex(color.handle()) : std::string();
}

std::string CPDFKestFormField::GetBorderColor() const {
  const CCosObj characteristics = GetAppearanceCharacteristics();
  const CosValue color = CosDict(characteristics.GetCosObj()).Get(atoms::BC);
  return color.Type() == kCosArray ? CosColorArrayToHex(color.handle()) : std::string();
}

CCosObj CPDFKestFormField::GetBorderStyle() const {
  return CCosObj(CosDict(object_).Get(atoms::BS).handle());
}

// Without a BS dictionary the width is 1, the default the PDF standard gives.
int32_t CPDFKestFormField::GetBorderWidth() const {
  const CCosObj style = GetBorderStyle();
  if (style.GetType() != kCosDict) return 1;
  return CCosObj(CosDict(style.GetCosObj()).Get(atoms::W).handle()).GetInt();
}

// The caption CA comes first. A button without one, or with an empty one, is labelled by its full
// field name.
std::string CPDFKestFormField::GetLabel() const {
  std::string label;
  const CCosObj characteristics = GetAppearanceCharacteristics();
  if (characteristics.GetType() == kCosDict) {
    label = ValueText(CosDict(characteristics.GetCosObj()).Get(atoms::CA));
  }
  return label.empty() ? GetName(true) : label;
}

CCosObj CPDFKestFormField::GetAppearanceEntry(const std::string& key) const {
  const CosValue appearances = CosDict(object_).Get(atoms::AP);
  if (!appearances.IsDict()) return CCosObj();
  return CCosObj(CosDict(appearances).Get(key.c_str()).handle());
}

// Only a dictionary of states is searched, so an appearance that is a single stream is passed
// over. "Off" is the name every button uses for its unselected state, so the other name is the on
// state: N with Off and Yes gives "Yes". D is tried when N offers no such name.
std::string CPDFKestFormField::GetButtonOnState() const {
  if (!IsButton()) return {};
  for (const char* which : {"N", "D"}) {
    const CCosObj states = GetAppearanceEntry(which);
    if (states.GetType() != kCosDict) continue;
    std::vector<std::string> names;
    CosObjCollectNames(states.GetCosObj(), names);
    for (const std::string& name : names) {
      if (name != "Off") return name;
    }
  }
  return {};
}

// The value may come from the parent, so the buttons of a group share it and each compares it with
// its own on state: with V at /2, the widget whose state is "2" is checked and the one whose state
// is "1" is not.
bool CPDFKestFormField::IsChecked() const {
  if (!IsButton()) return false;
  const CCosObj value = GetInheritedValue(CKSAtom(atoms::V));
  if (value.GetType() != kCosName) return false;
  std::string text;
  return value.GetValueText(text) == GetButtonOnState();
}

// Tells only that the field itself holds a value; the signature is not verified.
bool CPDFKestFormField::IsSigned() const {
  if (!IsSignature()) return false;
  const CosValue value = CosDict(object_).Get(atoms::V);
  return !value.IsNull() && CosObjIsValidType(value.handle());
}

// As with MK, the only kid is asked when neither the field nor an ancestor has a string DA.
std::string CPDFKestFormField::GetDefaultAppearance() const {
  const CCosObj inherited = GetInheritedValue(CKSAtom(atoms::DA));
  if (inherited.GetType() == kCosString) return CosObjTextValue(inherited.GetCosObj());
  const CosValue kid = SingleKid(object_);
  if (kid.IsNull()) return {};
  const CosValue own = CosDict(kid).Get(atoms::DA);
  return own.Type() == kCosString ? CosObjTextValue(own.handle()) : std::string();
}

// Operands come before their operator, so Tf has the size one token back and the font two back:
// "/Helv 12 Tf 0 g" gives "Arial" and 12. The first Tf decides. A font name outside the table
// leaves font empty but still sets the size.
void CPDFKestFormField::GetTextFontAndSize(std::string& font, int32_t& size) const {
  font.clear();
  size = 0;
  const std::string appearance = GetDefaultAppearance();
  if (appearance.empty()) return;
  std::vector<std::string> tokens;
  SplitText(appearance, tokens, " ");
  for (size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at] != "Tf") continue;
    if (at < 2) return;
    for (const auto& [name, family] : kFontFamilies) {
      if (tokens[at - 2] == name) font = family;
    }
    size = KSatoi(tokens[at - 1]);
    return;
  }
}

// The first fill colour operator decides: g takes one gray operand, rg three for RGB, k four for
// CMYK. In "/Helv 12 Tf 0 0 1 rg" the operator is token 6, so tokens 3 to 5 are the colour. With
// fewer tokens before it than it needs, the result is empty.
std::string CPDFKestFormField::GetTextColor() const {
  std::vector<std::string> tokens;
  SplitText(GetDefaultAppearance(), tokens, " ");
  for (size_t at = 0; at < tokens.size(); ++at) {
    const size_t operands = tokens[at] == "g"    ? 1
                            : tokens[at] == "rg" ? 3
                            : tokens[at] == "k"  ? 4
                                                 : 0;
    if (!operands) continue;
    if (at < operands) return {};
    // The array exists only so that this colour goes through the same conversion as BG and BC. The
    // returned string is built before the scope guard destroys the array, and the guard's Try
    // keeps a failure from leaving a destructor.
    const CosObj color = CosNewArray(GetCosDoc(), false, static_cast<int32_t>(operands));
    const ScopeExit destroy([&] { Try([&] { CosObjDestroy(color); }); });
    for (size_t operand = at - operands; operand < at; ++operand) {
      CosArrayAppendFixed(color, FloatToKSFixed(KSCheckedAtof(tokens[operand])));
    }
    return CosColorArrayToHex(color);
  }
  return {};
}

// -1 stands for no number found, which keeps a missing Q apart from 0, left; GetTextAlignment
// turns it into an empty string.
int32_t CPDFKestFormField::GetQuadding() const {
  const CCosObj inherited = GetInheritedValue(CKSAtom(atoms::Q));
  if (CosObjIsNumber(inherited.GetCosObj())) return inherited.GetInt();
  const CosValue kid = SingleKid(object_);
  if (kid.IsNull()) return -1;
  const CCosObj own(CosDict(kid).Get(atoms::Q).handle());
  return CosObjIsNumber(own.GetCosObj()) ? own.GetInt() : -1;
}

std::string CPDFKestFormField::GetTextAlignment() const {
  switch (GetQuadding()) {
    case 0:
      return "left";
    case 1:
      return "center";
    case 2:
      return "right";
    default:
      return {};
  }
}

std::string CPDFKestFormField::GetTextValue() const {
  std::string text;
  if (!IsText()) return text;
  const CCosObj value = GetInheritedValue(CKSAtom(atoms::V));
  if (value.GetType() == kCosString) value.GetValueText(text);
  return text;
}

// Only a string value is told; an array, which a list with several selections may hold, gives an
// empty text.
std::string CPDFKestFormField::GetChoiceValue() const {
  std::string text;
  if (!IsChoice()) return text;
  const CCosObj value = GetInheritedValue(CKSAtom(atoms::V));
  if (value.GetType() == kCosString) value.GetValueText(text);
  return text;
}

// On a failure the entries gathered so far are still returned, and the error is recorded.
CCosObj CPDFKestFormField::GetOptionsAsDicts() const {
  const CosDoc doc = GetCosDoc();
  const CCosObj options(CosNewArray(doc, false, 10));
  if (const KSErrorCode code = Try([&] {
        const CCosObj listed = GetInheritedValue(CKSAtom(atoms::Opt));
        if (listed.GetType() != kCosArray) return;
        for (const CosValue element : CosArray(listed.GetCosObj())) {
          std::string value, option;
          // A plain string serves as both value and option. A pair holds the export value first
          // and the shown text second: [(de) (Germany)] gives value "de" and option "Germany". An
          // element of another type still gets an entry, with both texts empty, so positions match
          // Opt.
          if (element.Type() == kCosString) {
            CCosObj(element.handle()).GetValueText(value);
            option = value;
          } else if (element.Type() == kCosArray) {
            value = ValueText(CosArray(element)[0]);
            option = ValueText(CosArray(element)[1]);
          }
          const CosObj entry = CosNewDict(doc, false, 10);
          // The entry joins the array before it is filled, so a failure while filling it does not
          // leave it without an owner.
          CosArrayAppend(options.GetCosObj(), entry);
          CosDictPutString(entry, "value", value);
          CosDictPutString(entry, "option", option);
        }
      })) {
    Record(doc, code, "Error ('%s') during GetOptionsAsDicts");
  }
  return options;
}

CCosObj CPDFKestFormField::GetAdditionalAction(char key) const {
  const CCosObj actions = GetInheritedValue(CKSAtom(atoms::AA));
  if (actions.GetType() != kCosDict) return CCosObj();
  // The lookup takes a C string, so the letter needs its terminating zero.
  const char name[2] = {key, 0};
  return CCosObj(CosDict(actions.GetCosObj()).Get(name).handle());
}

// Only a valid JavaScript action gives a script, and JS may be a string or a stream, both of which
// ValueText reads. An empty result tells DescribeEntries to leave the action out.
std::string CPDFKestFormField::GetAdditionalActionScript(char key) const {
  std::string script;
  const CCosObj action = GetAdditionalAction(key);
  if (action.GetType() != kCosDict || !PDActionIsValid(action.GetCosObj()) ||
      PDActionGetSubtype(action.GetCosObj()) != atoms::JavaScript) {
    return script;
  }
  return ValueText(CosDict(action.GetCosObj()).Get(atoms::JS));
}

struct CPDFKestFormField::Descent {
  HashSet<uint32_t> met;  // object numbers: only indirect fields can be listed twice
};

CCosObj CPDFKestFormField::Describe(bool from_annot) const {
  Descent descent;
  // The starting field is noted before the descent, so a kid that leads back to it is skipped. A
  // direct object has no number to note.
  if (CosObjIsIndirect(object_)) descent.met.insert(CosObjGetID(object_));
  return DescribeAt(from_annot, descent, 0);
}

// The two steps fail differently. If the annotation's part fails, the new dictionary is destroyed
// and the error goes on to the caller; if the field's entries fail, the error is recorded and what
// was written is returned.
CCosObj CPDFKestFormField::DescribeAt(bool from_annot, Descent& descent, size_t depth) const {
  const CCosDict description(CosNewDict(GetCosDoc(), false, 10));
  try {
    if (IsMergedWithAnnot() && !from_annot) CPDFAnnot(object_).Describe(description, true);
  } catch (...) {
    // The Try keeps a failed cleanup from replacing the error in flight, which the bare throw then
    // passes on.
    Try([&] { CosObjDestroy(description.GetCosObj()); });
    throw;
  }
  if (const KSErrorCode code = Try([&] { DescribeEntries(description, descent, depth); })) {
    Record(GetCosDoc(), code, "Error ('%s') getting properties for KestFormField");
  }
  return description;
}

void CPDFKestFormField::DescribeEntries(const CCosDict& description, Descent& descent,
                                        size_t depth) const {
  const CosObj target = description.GetCosObj();
  CosDictPutString(target, "type", GetFieldTypeName());
  CosDictPutString(target, "name", GetName(true));
  CosDictPutString(target, "short_name", GetName(false));
  CosDictPutBoolean(target, "read_only", GetFlag(kFieldFlagReadOnly));
  CosDictPutBoolean(target, "required", GetFlag(kFieldFlagRequired));
  CosDictPutInteger(target, "rotation", GetRotation());
  CosDictPutString(target, "background_color", GetBackgroundColor());
  CosDictPutString(target, "border_color", GetBorderColor());
  CosDictPutInteger(target, "border_width", GetBorderWidth());
  // Barcode fields take this branch too, because IsText looks at FT alone; only "type" tells them
  // apart.
  if (IsText()) {
    CosDictPutBoolean(target, "multi_line", GetFlag(kFieldFlagMultiline));
    CosDictPutBoolean(target, "password", GetFlag(kFieldFlagPassword));
    std::string font;
    int32_t size = 0;
    GetTextFontAndSize(font, size);
    CosDictPutString(target, "text_font", font);
    CosDictPutInteger(target, "text_size", size);
    CosDictPutString(target, "text_color", GetTextColor());
    CosDictPutString(target, "text_alignment", GetTextAlignment());
    CosDictPutString(target, "value", GetTextValue());
  } else if (IsButton()) {
    CosDictPutString(target, "label", GetLabel());
    // For a button "value" is the name of its on state, whether or not it is selected; "checked"
    // tells whether the field's value matches it.
    CosDictPutString(target, "value", GetButtonOnState());
    CosDictPutBoolean(target, "checked", IsChecked());
    const CCosObj action = GetAnnot().GetAction();
    // A missing or invalid action becomes the null atom, which matches none of the tests below, so
    // no "action" entry is written.
    const KSAtom subtype = action.GetType() == kCosDict && PDActionIsValid(action.GetCosObj())
                               ? PDActionGetSubtype(action.GetCosObj())
                               : KSAtomNull;
    if (subtype == atoms::SubmitForm) {
      CosDictPutString(target, "export_format", SubmitFormat(action.GetCosObj()));
      CosDictPutString(target, "action", "submit");
    } else if (subtype == atoms::ResetForm) {
      CosDictPutString(target, "action", "reset");
    } else if (subtype == atoms::ImportData) {
      CosDictPutString(target, "action", "import_data");
    }
  } else if (IsChoice()) {
    CosDictPutBoolean(target, "editable", IsEditable());
    CosDictPutBoolean(target, "multi_select", GetFlag(kFieldFlagMultiSelect));
    CosDictPutString(target, "value", GetChoiceValue());
    description.Put("options", GetOptionsAsDicts().GetCosObj());
  } else if (IsSignature()) {
    CosDictPutBoolean(target, "signed", IsSigned());
  }
  const CosObj actions = CosNewDict(GetCosDoc(), false, 10);
  bool any = false;
  // The dictionary is made before it is known whether any script exists. The guard destroys it
  // when none is found or when a script lookup raises.
  const ScopeExit drop([&] {
    if (!any) Try([&] { CosObjDestroy(actions); });
  });
  const std::pair<char, const char*> kinds[] = {
      {'F', "format"}, {'K', "keystroke"}, {'V', "validate"}, {'C', "calculate"}};
  for (const auto& [key, name] : kinds) {
    const std::string script = GetAdditionalActionScript(key);
    if (script.empty()) continue;
    // The entry holds the kind worked out from the script, not its text, and the key picks which
    // function works it out.
    const std::string kind = key == 'F'   ? GetFormatKind("Format", script)
                             : key == 'K' ? GetFormatKind("Keystroke", script)
                             : key == 'V' ? GetValidateKind(script)
                                          : GetCalculateKind(script);
    CosDictPutString(actions, name, kind);
  }
  if (CosObjCountEntries(actions) > 0) {
    // Set before Put, so that the guard can no longer destroy a dictionary the description may
    // already hold.
    any = true;
    description.Put("additional_actions", actions);
  }
  CosDictPutBoolean(target, "is_terminal", IsTerminal());
  CosDictPutBoolean(target, "is_merged_with_annot", IsMergedWithAnnot());
  const bool has_kids = HasKids();
  CosDictPutBoolean(target, "has_kids", has_kids);
  if (!has_kids) return;
  const CosObj kids = CosNewArray(GetCosDoc(), false, 10);
  // Attached before it is filled, so a failure further on keeps the kids already described. At the
  // depth bound the array stays empty although "has_kids" is true.
  description.Put("kids", kids);
  if (depth >= limits::kFieldDepth) return;
  for (const CosValue kid : CosDict(object_).FindArray(atoms::Kids)) {
    // A damaged form may list a field among its own descendants, or twice: without this the
    // descent would grow exponentially with the depth bound.
    if (kid.IsIndirect() && !descent.met.insert(CosObjGetID(kid.handle())).second) continue;
    // A kid with a T is a field and is described in full one level deeper. Without one it is only
    // a widget of this field, so its annotation description is enough.
    if (CosDict(kid.handle()).Has(atoms::T)) {
      CosArrayAppend(
          kids, CPDFKestFormField(kid.handle()).DescribeAt(false, descent, depth + 1).GetCosObj());
    } else {
      CCosObj described;
      CPDFAnnot(kid.handle()).DescribeNew(described, true);
      CosArrayAppend(kids, described.GetCosObj());
    }
  }
}

}  // namespace zolf::description
