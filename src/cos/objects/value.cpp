// The readers of CosValue, which give nothing where the C interface raises.
#include <cmath>
#include <utility>

#include "cos/objects/contents.h"
#include "cos/objects/loading.h"
#include "cos/objects/views.h"

namespace zolf {

CosValue CosValue::NewInt64(CosDoc doc, int64_t value) { return CosMakeInteger(doc, value); }

CosValue CosValue::NewString(CosDoc doc, std::string_view bytes) {
  return CosMakeString(doc, bytes);
}

CosType CosValue::StoredType() const {
  const Stored found = FindLoaded(obj_);
  // A stored object that cannot be found has the type null.
  return found ? CosType{found->type} : CosType{kCosNull};
}

CosDoc CosValue::Doc() const {
  return cos_handle::IsStored(obj_) ? CosGlobalsGetDoc(cos_handle::Slot(obj_)) : nullptr;
}

std::optional<int32_t> CosValue::AsInt() const {
  const std::optional<int64_t> value = AsInt64();
  // A real has been rounded by now, so 2147483647.5 has become 2147483648 and gives nothing.
  if (!value || !std::in_range<int32_t>(*value)) return std::nullopt;
  return static_cast<int32_t>(*value);
}

std::optional<int64_t> CosValue::AsInt64() const {
  constexpr double kBeyondRange = 0x1p63;
  const CosScalar scalar = ReadScalar(obj_);
  if (scalar.type == kCosInteger) return scalar.integer;
  // 2^63 is the first double above the int64_t range, and llround has no defined result out there.
  // The comparison is also false for NaN. Halves round away from zero: 2.5 gives 3 and -2.5 gives
  // -3.
  if (scalar.type == kCosReal && std::abs(scalar.real) < kBeyondRange) {
    return std::llround(scalar.real);
  }
  return std::nullopt;
}

std::optional<double> CosValue::AsNumber() const {
  const CosScalar scalar = ReadScalar(obj_);
  if (scalar.type == kCosInteger) return static_cast<double>(scalar.integer);
  if (scalar.type == kCosReal) return scalar.real;
  return std::nullopt;
}

std::optional<bool> CosValue::AsBool() const {
  const CosScalar scalar = ReadScalar(obj_);
  if (scalar.type != kCosBoolean) return std::nullopt;
  return scalar.integer != 0;
}

std::optional<CosName> CosValue::AsCosName() const {
  const CosScalar scalar = ReadScalar(obj_);
  if (scalar.type != kCosName) return std::nullopt;
  // For a name, `integer` carries its word, either an atom or an extended name.
  return CosName(static_cast<uint32_t>(scalar.integer));
}

std::optional<KSAtom> CosValue::AsName() const {
  const std::optional<CosName> name = AsCosName();
  if (!name) return std::nullopt;
  // May intern the text of an extended name; AsCosName answers without making an atom.
  return name->Atom();
}

std::optional<std::string_view> CosValue::AsString() const {
  if (!IsString()) return std::nullopt;
  const Stored string = FindResident(obj_);
  // The view borrows from the body, so the body is pinned first. An empty string gives an empty
  // view, which is not the same as no value.
  Pin(string);
  return string->bytes();
}

}  // namespace zolf
