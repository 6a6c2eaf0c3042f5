/*
 * Reads and edits a dictionary entry that may be absent, a single value or an array, so that
 * callers can treat it as a list. Nothing is cached: each method fetches the entry anew and so
 * sees a change of form made by an earlier call. Insertion turns a single value into an array
 * through Expand, and RemoveAt turns it back.
 */
#include "structure/multi_value.h"

#include "document/objects.h"

namespace zolf {

int32_t MultiValue::size() const {
  const CosValue value = entry();
  if (value.IsArray()) return CosArray(value).size();
  return value ? 1 : 0;
}

CosValue MultiValue::operator[](int32_t index) const {
  const CosValue value = entry();
  if (value.IsArray()) return CosArray(value)[index];
  return index == 0 ? value : CosValue();
}

Vector<CosValue> MultiValue::Values() const {
  const CosValue value = entry();
  if (const CosArray array = value) return {array.begin(), array.end()};
  return value ? Vector<CosValue>{value} : Vector<CosValue>();
}

std::optional<int32_t> MultiValue::IndexOf(CosValue value) const {
  const CosValue held = entry();
  if (held.IsArray()) return CosArray(held).IndexOf(value);
  return held && CosObjEqual(held, value) ? std::optional(0) : std::nullopt;
}

void MultiValue::Insert(int32_t index, CosValue value) const {
  if (entry()) {
    // With A held alone, Insert(0, B) first makes [A] and then [B, A].
    Expand().Insert(index, value);
  } else {
    holder_.Put(key_, value);
  }
}

void MultiValue::Put(int32_t index, CosValue value) const {
  if (const CosArray array = entry()) {
    array.Put(index, value);
  } else {
    holder_.Put(key_, value);
  }
}

void MultiValue::RemoveAt(int32_t index) const {
  const CosArray array = entry();
  if (!array) return holder_.Remove(key_);
  array.RemoveAt(index);
  if (array.size() > 1) return;
  // A direct object has one container at a time. An indirect array may have other users.
  CosValue last = array[0];
  if (array.IsIndirect()) {
    last = ShareOrCopy(last, holder_.Doc());
  } else {
    array.RemoveAt(0);
  }
  holder_.Put(key_, last);
}

CosArray MultiValue::Expand() const {
  const CosValue value = entry();
  if (value.IsArray()) return value;
  const CosArray array = CosArray::New(holder_.Doc());
  // The array takes the holder's slot first, which frees a direct value from its old container
  // before Append gives it a new one.
  holder_.Put(key_, array);
  if (value) array.Append(value);
  return array;
}

}  // namespace zolf
