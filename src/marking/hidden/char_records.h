// What the hidden-text scanner keeps of each character that a page draws.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cos/objects/object_services.h"
#include "runtime/containers.h"
#include "runtime/memory.h"
#include "zolf/cos.h"
#include "zolf/geometry.h"

namespace zolf {

// One character drawn on the page.
struct InfoForEachChar {
  static constexpr size_t kMaxUnits = 16;  // of code bytes, and of text units

  // The page dictionary for the page's own content, the form for a form's content.
  CosObj content_stream = kCosNullObj;
  uint32_t local_index = 0;     // among the characters of its content stream, from 0
  uint32_t index = 0;           // among all characters of the page, from 0
  uint32_t pixels = 0;          // of the analysis bitmap that carry the character's code
  uint32_t changed_pixels = 0;  // of those, where the page differs from the page without text
  bool visible = false;
  bool hidden = false;
  bool white_space = false;
  uint32_t element_index = 0;  // inside its text element
  std::array<uint8_t, kMaxUnits + 1> code{};
  uint8_t code_length = 0;
  std::array<char16_t, kMaxUnits + 1> text{};  // UTF-16
  uint8_t text_length = 0;
  KSFloatRect bounds{};  // in page space
  KSFloatPoint origin{};

  // Both keep the first 16 and end them with a zero.
  void SetCode(std::span<const uint8_t> bytes);
  void SetText(std::span<const char16_t> units);
};

// The characters of a page, or of one content stream, shared by whoever fills and reads them.
struct CharRecords : RefCounted {
  Vector<InfoForEachChar> items;
};

// Which records one content stream's characters got. Copies share the records.
struct ContentObjectCharIdxMapper {
  Ref<CharRecords> records = MakeRef<CharRecords>();
  CosObj content_stream = kCosNullObj;
  // The copy kept in the page's map is known; the one made when a stream is first seen is not.
  bool known = false;
};

// The mapper of each content stream drawn on a page.
struct CharMappers : RefCounted {
  Map<CosObj, ContentObjectCharIdxMapper, CosObjLess> streams;
};

}  // namespace zolf
