// Arrays: the CosArray view, and the exported functions over it.
#include <algorithm>

#include "cos/objects/contents.h"
#include "cos/objects/lifetime.h"
#include "cos/objects/utilities.h"
#include "cos/objects/views.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// Not a record unless the object is an array.
Stored FindArray(CosObj obj) {
  const Stored found = FindResident(obj);
  return found && found->type == kCosArray ? found : Stored();
}

bool HasIndex(Stored array, int32_t index) {
  return index >= 0 && static_cast<uint32_t>(index) < array->size;
}

// The functions on single elements tell a stale handle from one of another type.
CosArray ExpectLiveArray(CosObj obj) {
  if (FindArray(obj)) return obj;
  RaiseExpectedOf(obj, kCosArray);
}

// Lets each running enumeration go on over the elements as they are before they move.
void DetachEnumerations(Stored array) {
  for (CosEnumeration* walk : array.doc->enumerations) {
    if (walk->container != array.obj || walk->detached) continue;
    // Only what the walk has yet to reach is copied: at 2 of 5 elements it takes the last 3 and
    // starts again at 0 in its copy. A walk already detached is skipped above, because its
    // position no longer refers to the array.
    const std::span<const CosObj> rest = array->elements().subspan(walk->next);
    walk->rest.assign(rest.begin(), rest.end());
    walk->next = 0;
    walk->detached = true;
  }
}

// Makes the weak marks follow their elements when `removed` at `index` give way to `added`.
void ShiftWeakMarks(Stored array, uint32_t index, uint32_t removed, uint32_t added) {
  if (!array->Has(CosBody::kHasWeak)) return;
  Vector<uint32_t>& marks = array.doc->weak_elements.at(array.obj);
  // Marks stay in ascending order throughout, which the binary searches in IsWeak and SetWeak rely
  // on. With marks 1, 3 and 5, removing 2 elements at index 2 drops mark 3 and turns 5 into 3.
  std::erase_if(marks, [&](uint32_t mark) { return mark >= index && mark - index < removed; });
  for (uint32_t& mark : marks) {
    // For a removal the difference wraps around as unsigned, and the addition wraps it back to the
    // right result.
    if (mark >= index) mark += added - removed;
  }
}

// Opens a gap of nulls. If it raises, the elements are as they were.
std::span<CosObj> OpenGap(Stored array, uint32_t index, uint64_t count) {
  // The sum is taken in 64 bits, so a huge count reaches Reserve unwrapped. Reserve may move the
  // contents, so the span of elements is taken only afterwards.
  Reserve(array.doc, *array.body, array->size + count);
  DetachEnumerations(array);
  const uint32_t old_size = array->size;
  array->size += static_cast<uint32_t>(count);
  const std::span<CosObj> elements = array->elements();
  // The ranges may overlap, so copying runs from the end. A gap of 2 at index 1 turns [a b c] into
  // [a null null b c].
  std::copy_backward(elements.begin() + index, elements.begin() + old_size, elements.end());
  std::fill_n(elements.begin() + index, count, kCosNullObj);
  ShiftWeakMarks(array, index, 0, static_cast<uint32_t>(count));
  return elements.subspan(index, count);
}

}  // namespace

CosArray CosArray::New(CosDoc doc, CosKind kind) {
  return NewObject(doc, kind == CosKind::kIndirect, kCosArray).obj;
}

CosArray CosArray::New(CosDoc doc, std::initializer_list<CosValue> elements, CosKind kind) {
  const auto size = static_cast<uint32_t>(elements.size());
  const CosArray array = NewObject(doc, kind == CosKind::kIndirect, kCosArray, size).obj;
  // The array starts empty with room for all; Append then checks and binds each element.
  for (const CosValue element : elements) array.Append(element);
  return array;
}

CosArray CosArray::NewNumbers(CosDoc doc, std::span<const double> numbers) {
  const CosArray array =
      NewObject(doc, false, kCosArray, static_cast<uint32_t>(numbers.size())).obj;
  for (const double number : numbers) array.Append(Real(number));
  return array;
}

// Reads only the record, so the elements need not be in memory. Anything but an array counts as
// empty.
int32_t CosArray::size() const {
  const Stored found = FindLoaded(obj_);
  return found && found->type == kCosArray ? static_cast<int32_t>(found->size) : 0;
}

CosValue CosArray::Get(int32_t index) const {
  const Stored array = FindArray(obj_);
  return array && HasIndex(array, index) ? array->elements()[index] : kCosNullObj;
}

void CosArray::AppendElements(Vector<CosValue>& out) const {
  const Stored array = FindArray(obj_);
  if (!array) return;
  const std::span<const CosObj> elements = array->elements();
  out.insert(out.end(), elements.begin(), elements.end());
}

std::optional<int32_t> CosArray::IndexOf(CosValue value) const {
  // Only nulls and names can be equal without being the same handle.
  const bool by_handle = !value.IsNull() && !value.IsName();
  // Comparing may read other objects, which could send the elements to the cache file in the
  // middle of the search; holding the body prevents that.
  const HeldBody array(FindArray(obj_));
  if (!array) return std::nullopt;
  const std::span<const CosObj> elements = array->elements();
  const auto found = std::find_if(elements.begin(), elements.end(), [&](CosObj element) {
    return element == value || (!by_handle && CosObjEqual(element, value));
  });
  if (found == elements.end()) return std::nullopt;
  return static_cast<int32_t>(found - elements.begin());
}

bool CosArray::ReadNumbers(std::span<double> numbers) const {
  const HeldBody array(FindArray(obj_));
  // A longer array is accepted and its surplus ignored. After a failure further on, the numbers
  // before the offending element have already been written.
  if (!array || array->size < numbers.size()) return false;
  for (size_t i = 0; i < numbers.size(); ++i) {
    const std::optional<double> number = CosValue(array->elements()[i]).AsNumber();
    if (!number) return false;
    numbers[i] = *number;
  }
  return true;
}

bool CosArray::IsWeak(int32_t index) const {
  const Stored array = FindArray(obj_);
  if (!array || !array->Has(CosBody::kHasWeak)) return false;
  // The entry exists whenever the flag is set, since SetWeak creates it first and the flag stays
  // on even when the last mark goes.
  const Vector<uint32_t>& marks = array.doc->weak_elements.at(obj_);
  return std::binary_search(marks.begin(), marks.end(), static_cast<uint32_t>(index));
}

void CosArray::SetWeak(int32_t index, bool weak) const {
  const Stored array = ExpectResident(obj_, kCosArray);
  // Besides skipping needless work, this guarantees that the erase below finds its mark: a weak
  // flag is cleared only where one is set.
  if (!HasIndex(array, index) || IsWeak(index) == weak) return;
  Vector<uint32_t>& marks = array.doc->weak_elements[obj_];
  array->Set(CosBody::kHasWeak, true);
  array.doc->has_weak_references = true;
  const auto place = std::lower_bound(marks.begin(), marks.end(), static_cast<uint32_t>(index));
  if (weak) {
    marks.insert(place, index);
  } else {
    marks.erase(place);
  }
}

// InsertRange cuts the index down to the current size, so this lands at the end.
void CosArray::Append(CosValue value) const { Insert(INT32_MAX, value); }

void CosArray::Insert(int32_t index, CosValue value) const {
  const CosObj element = value;
  InsertRange(index, {&element, 1});
}

void CosArray::InsertRange(int32_t index, std::span<const CosObj> values) const {
  const Stored array = ExpectForChange(obj_, kCosArray);
  Require(index >= 0, kErrArrayBoundsClass4);
  if (values.empty()) return;

  // Each is bound as it is checked, so that one given twice is refused.
  size_t bound = 0;
  // Until dismissed, this releases the values bound so far, whether a later value is refused or
  // the gap can't be opened, leaving them free to be put elsewhere.
  ScopeExit unbind_on_failure([&] {
    for (const CosObj value : values.first(bound)) SetContainer(array.doc, value, kCosNullObj);
  });
  for (; bound < values.size(); ++bound) {
    CheckBindable(values[bound], array);
    SetContainer(array.doc, values[bound], obj_);
  }
  // An index past the end appends, without the nulls that Put would fill in.
  const uint32_t place = std::min(static_cast<uint32_t>(index), array->size);
  std::copy(values.begin(), values.end(), OpenGap(array, place, values.size()).begin());
  unbind_on_failure.Dismiss();
  MarkChanged(array);
}

void CosArray::Put(int32_t index, CosValue value) const {
  const Stored array = ExpectForChange(obj_, kCosArray);
  Require(index >= 0, kErrArrayBoundsClass4);
  const bool exists = HasIndex(array, index);
  // Putting the same handle back is no change, so the array isn't marked.
  if (exists && array->elements()[index] == value) return;
  CheckBindable(value, array);
  // In an array of 3, putting at index 5 opens 3 nulls, at 3, 4 and 5, and the last is then
  // replaced. Counting in 64 bits keeps the largest index from overflowing.
  if (!exists) OpenGap(array, array->size, uint64_t{1} + index - array->size);
  // Taken after the gap is opened, which may move the contents. Replacing in place moves nothing,
  // so running enumerations stay attached and meet the new value.
  CosObj& element = array->elements()[index];
  SetContainer(array.doc, element, kCosNullObj);
  SetContainer(array.doc, value, obj_);
  element = value;
  MarkChanged(array);
}

void CosArray::RemoveRange(int32_t index, int32_t count) const {
  const Stored array = ExpectResident(obj_, kCosArray);
  if (!HasIndex(array, index) || count <= 0) return;
  DetachEnumerations(array);
  const std::span<CosObj> tail = array->elements().subspan(index);
  // A count beyond the end means all the rest, which Resize uses to cut the tail off.
  const auto removed = static_cast<uint32_t>(std::min<size_t>(count, tail.size()));
  // The removed elements must lose their container before the copy below overwrites their handles.
  // Removing 2 at index 1 from [a b c d e] leaves [a d e].
  for (const CosObj element : tail.first(removed)) SetContainer(array.doc, element, kCosNullObj);
  std::copy(tail.begin() + removed, tail.end(), tail.begin());
  array->size -= removed;
  ShiftWeakMarks(array, index, removed, 0);
  MarkChanged(array);
}

bool CosArray::Remove(CosValue value) const {
  // Raises for what is not an array, where IndexOf alone would report the value as absent. Only
  // the first match is removed.
  ExpectResident(obj_, kCosArray);
  const std::optional<int32_t> index = IndexOf(value);
  if (index) RemoveAt(*index);
  return index.has_value();
}

void CosArray::Resize(int32_t length) const {
  const Stored array = ExpectForChange(obj_, kCosArray);
  Require(length >= 0, kErrArrayBoundsClass4);
  // Resizing to the present size also goes this way and changes nothing, as no element has that
  // index. A longer array is filled with nulls.
  if (static_cast<uint32_t>(length) <= array->size) return RemoveRange(length, INT32_MAX);
  OpenGap(array, array->size, length - array->size);
  MarkChanged(array);
}

}  // namespace zolf

using namespace zolf;

CosObj CosNewArray(CosDoc doc, KSBool indirect, int32_t capacity) {
  return Guard([&] {
    // Checked here because a negative capacity would become a huge unsigned one.
    Require(capacity >= 0, kErrArrayBoundsClass4);
    return NewObject(doc, indirect, kCosArray, capacity).obj;
  });
}

int32_t CosArrayFind(CosObj array, CosObj obj) {
  return Guard([&] { return ExpectLiveArray(array).IndexOf(obj).value_or(-1); });
}

void CosArrayTruncate(CosObj array, int32_t length) {
  return Guard([&] { CosArray(array).Resize(length); });
}

void CosArrayGetFixeds(CosObj array, KSFixed* numbers, int32_t count) {
  return Guard([&] {
    // With no buffer or no positive count, the array handle isn't even looked at.
    if (numbers && count > 0) zolf::CosArrayGetFixeds(array, {numbers, static_cast<size_t>(count)});
  });
}

int32_t CosArrayLength(CosObj array) {
  // Raises for what is not an array, where CosArray::size gives 0.
  return Guard([&] { return static_cast<int32_t>(ExpectResident(array, kCosArray)->size); });
}

CosObj CosArrayGet(CosObj array, int32_t index) {
  // An index out of range yields null; only a bad array handle raises.
  return Guard([&] { return ExpectLiveArray(array).Get(index).handle(); });
}

void CosArrayPut(CosObj array, int32_t index, CosObj obj) {
  return Guard([&] { ExpectLiveArray(array).Put(index, obj); });
}

void CosArrayInsert(CosObj array, int32_t index, CosObj obj) {
  return Guard([&] { CosArray(array).Insert(index, obj); });
}

void CosArrayRemove(CosObj array, CosObj obj) {
  return Guard([&] { ExpectLiveArray(array).Remove(obj); });
}

void CosArrayRemoveNth(CosObj array, int32_t index) {
  return Guard([&] { ExpectLiveArray(array).RemoveAt(index); });
}

void CosArraySetWeakReference(CosObj array, int32_t index, KSBool weak) {
  return Guard([&] { CosArray(array).SetWeak(index, weak); });
}

KSBool CosArrayIsWeakReference(CosObj array, int32_t index) {
  return Guard([&] { return CosArray(ExpectResident(array, kCosArray).obj).IsWeak(index); });
}
