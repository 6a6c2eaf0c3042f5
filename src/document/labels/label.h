// A page label as a value, and the numerals of its styles (ISO 32000-1, 12.4.2).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/containers.h"
#include "zolf/page_label.h"

namespace zolf {

// By default, the plain numbering of a document without labels.
struct Label {
  // An invalid label reads as one that shows nothing.
  static Label Read(CosValue dict);
  // A new indirect dictionary.
  CosDict Write(CosDoc doc) const;

  bool IsSameSeries(const Label& other) const {
    return style == other.style && prefix == other.prefix;
  }
  // The label of the page that comes `pages` later in the same range.
  Label After(int32_t pages) const;
  bool operator==(const Label&) const = default;

  KSAtom style = atoms::D;
  String prefix;  // a PDF text string
  int32_t start = 1;
};

// Empty for a value that the style cannot show.
String FormatNumeral(KSAtom style, int64_t value);
std::optional<int64_t> ParseNumeral(KSAtom style, std::string_view numeral);

}  // namespace zolf
