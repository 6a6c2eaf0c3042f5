/*
 * Copies an array recursively into another document, replacing each group by what the lookup gives
 * for it. Translate walks an array and TranslateElement decides on each element, calling Translate
 * again for inner arrays. Both share one set of entered arrays, which ends cycles and keeps a
 * repeated array from being copied twice.
 */
#include "layers/array_translator.h"

#include "runtime/limits.h"

namespace zolf {
namespace {

struct Translator {
  CosArray Translate(CosArray source, int depth) {
    if (!source || depth > limits::kLayerArrayDepth || !entered.insert(source).second) return {};
    CosArray result;
    for (const CosValue element : source) {
      const CosValue copy = TranslateElement(element, depth + 1);
      if (!copy) continue;
      // The array is made only for the first element that is kept, so a source that loses
      // everything gives null.
      if (!result) result = CosArray::New(target);
      result.Append(copy);
    }
    return result;
  }

  CosValue TranslateElement(CosValue element, int depth) {
    if (element.IsDict()) return lookup(element).AsDict();
    if (const auto label = element.AsString(); label && KeepsLabels()) {
      return CosValue::NewString(target, *label);
    }
    if (!element.IsArray() || !Keeps(element, depth)) return {};
    // The test is repeated on the copy, which may have lost groups: a pair of radio buttons with
    // one group not carried over is dropped.
    const CosArray copy = Translate(element, depth);
    return Keeps(copy, depth) ? copy : CosArray();
  }

  bool KeepsLabels() const {
    return kind == LayerArrayKind::kOrder || kind == LayerArrayKind::kAnything;
  }

  bool Keeps(CosArray inner, int depth) const {
    // A label alone is not enough: ["A"] has size 1 and goes, ["A", group] has size 2 and stays.
    if (kind == LayerArrayKind::kOrder) return inner.size() > (inner[0].IsString() ? 1 : 0);
    if (kind == LayerArrayKind::kRadioButtons) return depth == 1 && inner.size() >= 2;
    return kind == LayerArrayKind::kAnything;
  }

  const LayerArrayKind kind;
  const CosDoc target;
  const GroupLookup lookup;
  CosObjSet entered = {};
};

}  // namespace

CosArray TranslateArray(CosArray source, LayerArrayKind kind, CosDoc target, GroupLookup lookup) {
  return Translator{kind, target, lookup}.Translate(source, 0);
}

}  // namespace zolf
