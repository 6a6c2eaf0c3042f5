/*
 * Reads and edits the attribute objects, classes and associated files that a structure element
 * keeps under its A, C and AF keys. A and C share one form: a lone value, or an array where an
 * integer after a value is its revision. RevisedValuesOf decodes that form, and AddRevised and
 * RemoveRevised change it. The global functions for A and C do their work inside Guard, while the
 * associated-file functions in namespace zolf do not.
 */
#include "structure/attributes.h"

#include "document/document.h"
#include "structure/handles.h"
#include "structure/multi_value.h"

namespace zolf {
namespace {

// Returned when there is nothing to report. It cannot be 0, since 0 is the revision of a value
// that has no number after it.
constexpr int32_t kNoRevision = -1;

int32_t CountRevised(PDSElement element, KSAtom key) {
  return static_cast<int32_t>(RevisedValuesOf(CheckedElement(element), key).size());
}

// The sign is tested before the cast, because a negative index would turn into a huge size_t. The
// index counts values, not array slots, so revision numbers are skipped.
std::optional<RevisedValue> FindRevised(CosDict element, KSAtom key, int32_t index) {
  const Vector<RevisedValue> values = RevisedValuesOf(element, key);
  if (index < 0 || static_cast<size_t>(index) >= values.size()) return std::nullopt;
  return values[index];
}

// Present means among the values the element reports, so a stream in an /A array is not.
void AddRevised(CosDict element, KSAtom key, CosValue value) {
  const MultiValue values(element, key);
  for (const RevisedValue& present : RevisedValuesOf(element, key)) {
    if (CosObjEqual(present.value, value)) return;
  }
  values.Append(value);
  // A revision of 0 is not written, because RevisedValuesOf reads a missing number as 0. The
  // number must follow its value directly, or it would be read as belonging to another one.
  if (const int32_t revision = PDSElementGetRevision(element)) {
    values.Append(CosValue::Int(revision));
  }
}

// Every occurrence goes, with its revision. An array stays one.
void RemoveRevised(CosDict element, KSAtom key, CosValue value) {
  const CosArray array = element.Get(key);
  if (CosObjEqual(element.Get(key), value)) element.Remove(key);
  // Runs backwards so that a removal shifts only items already visited. Removing n1 from [n1 2 n2]
  // matches at i = 0, sees the integer 2 after it and drops both, leaving [n2].
  for (int32_t i = array.size() - 1; i >= 0; --i) {
    if (CosObjEqual(array[i], value)) array.RemoveRange(i, array[i + 1].IsInteger() ? 2 : 1);
  }
}

// The standard asks for an array. A single file is accepted, but a host that listens is told.
MultiValue AssociatedFiles(PDSElement element) {
  const MultiValue files(CheckedElement(element), atoms::AF);
  if (files.entry() && !files.entry().IsArray()) KSAssertFailed(__FILE__, __LINE__, "false");
  return files;
}

}  // namespace

// A lone value is returned whatever its type, while array items must be dictionaries for A and
// names for the other keys. For A = [d1 2 d2] the result is d1 with revision 2 and d2 with
// revision 0.
Vector<RevisedValue> RevisedValuesOf(CosDict element, KSAtom key) {
  const CosValue entry = element.Get(key);
  const CosArray array = entry;
  if (entry && !array) return {{entry}};
  const CosType wanted = key == atoms::A ? kCosDict : kCosName;
  Vector<RevisedValue> values;
  for (int32_t i = 0; i < array.size(); ++i) {
    if (array[i].Type() == wanted) values.push_back({array[i], array[i + 1].AsInt().value_or(0)});
  }
  return values;
}

int32_t PDSElementGetNumAssociatedFiles(PDSElement element) {
  const CosValue files = AssociatedFiles(element).entry();
  // Array items are counted whatever their type, so the count can include items that are not
  // dictionaries.
  return files.IsDict() ? 1 : CosArray(files).size();
}

CosObj PDSElementGetAssociatedFile(PDSElement element, int32_t index) {
  const MultiValue files = AssociatedFiles(element);
  // Only an item inside an array is checked here. For a lone file the array size is 0, so the test
  // is skipped.
  if (index >= 0 && index < CosArray(files.entry()).size() && !files[index].IsDict()) {
    KSAssertFailed(__FILE__, __LINE__, "CosObjGetType(obj) == CosDict");
  }
  return files[index];
}

namespace {

// Among the files that the count takes in: a value that is neither an array nor a file counts none.
bool HoldsFile(const MultiValue& files, CosObj file_spec) {
  const CosValue entry = files.entry();
  return (entry.IsArray() || entry.IsDict()) && files.IndexOf(file_spec).has_value();
}

}  // namespace

KSBool PDSElementHasAssociatedFile(PDSElement element, CosObj file_spec) {
  return HoldsFile(AssociatedFiles(element), file_spec);
}

void PDSElementAddAssociatedFile(PDSElement element, CosObj file_spec) {
  const MultiValue files = AssociatedFiles(element);
  // A file already listed is not added again.
  if (!HoldsFile(files, file_spec)) files.Expand().Append(file_spec);
}

void PDSElementRemoveAssociatedFile(PDSElement element, CosObj file_spec) {
  RemoveRevised(CheckedElement(element), atoms::AF, file_spec);
}

void PDSElementRemoveAllAssociatedFiles(PDSElement element) {
  CheckedElement(element).Remove(atoms::AF);
}

}  // namespace zolf

using namespace zolf;

void PDSAttrObjCreate(PDDoc doc, KSAtom owner, KSBool indirect, PDSAttrObj* attributes) {
  Guard([&] {
    // Tested before anything is created, so a call with no place for the result leaves no unused
    // object in the document.
    if (!attributes) return;
    *attributes = CosDict::New(Checked(doc).cos, {{atoms::O, CosValue::Name(owner)}},
                               indirect ? CosKind::kIndirect : CosKind::kDirect);
  });
}

void PDSAttrObjCreateFromStream(KSAtom owner, CosObj stream, PDSAttrObj* attributes) {
  Guard([&] {
    // The owner is written into the caller's own stream, and that same stream is handed back as
    // the attribute object.
    CheckedIf(CosValue(stream).IsStream(), stream).PutName(atoms::O, owner);
    Give(attributes, stream);
  });
}

CosObj PDSAttrObjGetCosObj(PDSAttrObj attributes) { return attributes; }

KSAtom PDSAttrObjGetOwner(PDSAttrObj attributes) {
  return Guard([&] {
    const CosValue owner = CheckedDictOrStream(attributes).Get(atoms::O);
    Require(owner, kErrBadStructure);
    return CosNameValue(owner);
  });
}

int32_t PDSElementGetNumAttrObjs(PDSElement element) {
  return Guard([&] { return CountRevised(element, atoms::A); });
}

int32_t PDSElementGetAttrObj(PDSElement element, int32_t index, PDSAttrObj* attributes) {
  return Guard([&] {
    const CosValue entry = CheckedElement(element).Get(atoms::A);
    if (!attributes || !entry) return kNoRevision;
    // A lone value can only be asked for at index 0, and any other index raises an error. In an
    // array, an index out of range returns kNoRevision instead and leaves the output untouched.
    Require(entry.IsArray() || index == 0, kErrStructMissingField);
    const std::optional<RevisedValue> found = FindRevised(element, atoms::A, index);
    if (!found) return kNoRevision;
    *attributes = found->value;
    return found->revision;
  });
}

void PDSElementAddAttrObj(PDSElement element, PDSAttrObj attributes) {
  Guard([&] { AddRevised(CheckedElement(element), atoms::A, CheckedDictOrStream(attributes)); });
}

void PDSElementRemoveAttrObj(PDSElement element, PDSAttrObj attributes) {
  Guard([&] { RemoveRevised(CheckedElement(element), atoms::A, CheckedDictOrStream(attributes)); });
}

void PDSElementRemoveAllAttrObjs(PDSElement element) {
  Guard([&] { CheckedElement(element).Remove(atoms::A); });
}

int32_t PDSElementGetNumClasses(PDSElement element) {
  return Guard([&] { return CountRevised(element, atoms::C); });
}

int32_t PDSElementGetClass(PDSElement element, int32_t index, KSAtom* name) {
  return Guard([&] {
    const CosDict dict = CheckedElement(element);
    if (!name) return kNoRevision;
    // Unlike PDSElementGetAttrObj, which returns kNoRevision when A is absent, a missing C raises
    // an error. The null test above comes first, so a null name never gets this far.
    Require(dict.Has(atoms::C), kErrStructMissingField);
    const std::optional<RevisedValue> found = FindRevised(dict, atoms::C, index);
    if (!found) return kNoRevision;
    *name = CosNameValue(found->value);
    return found->revision;
  });
}

void PDSElementAddClass(PDSElement element, KSAtom name) {
  Guard([&] { AddRevised(CheckedElement(element), atoms::C, CosValue::Name(name)); });
}

void PDSElementRemoveClass(PDSElement element, KSAtom name) {
  Guard([&] { RemoveRevised(CheckedElement(element), atoms::C, CosValue::Name(name)); });
}

void PDSElementRemoveAllClasses(PDSElement element) {
  // Drops the whole entry with its revisions, whereas removing classes one by one from an array
  // leaves an empty array behind.
  Guard([&] { CheckedElement(element).Remove(atoms::C); });
}
