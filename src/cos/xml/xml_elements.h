// The elements that the XML writer puts out for single objects.
#pragma once

#include <optional>
#include <string_view>

#include "cos/objects/views.h"

namespace zolf::cos_xml {

// An object as it is met: under a key unless it is in an array or on its own.
struct Occurrence {
  CosValue value;
  std::optional<CosName> key;
  bool is_reference = false;
};

// Each raises if the stream does not take all.
void Write(KSStm out, std::string_view text);
void WriteScalar(KSStm out, const Occurrence& scalar);
void WriteStartTag(KSStm out, const Occurrence& container);
void WriteEndTag(KSStm out, CosValue container);
void WriteStreamData(KSStm out, CosStream stream);

}  // namespace zolf::cos_xml
