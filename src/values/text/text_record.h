// The record behind a KSText.
#pragma once

#include <optional>

#include "runtime/containers.h"
#include "runtime/error.h"
#include "values/encoding/pdf_text.h"
#include "zolf/text.h"

// Holds one string in up to two forms. Each is made from the other on demand and then kept, so
// bytes that are set and read in the same host encoding are never converted. Neither holds a zero.
struct _t_KSTextRec : zolf::KSAlloc {
  bool HasNoForm() const { return !unicode && !encoded; }
  const zolf::U16String& Unicode();
  const zolf::String& Encoded(KSHostEncoding wanted);

  // These drop the other form and keep the tag.
  zolf::U16String& EditUnicode();
  void SetEncoded(std::string_view bytes, KSHostEncoding bytes_encoding);
  // Becomes what a new text of the units is (as TextFromUtf16 makes it: up to a zero, without
  // lone surrogates, and with no tag), in the storage it has. Unchanged when it raises.
  void SetUtf16(std::u16string_view units);

  std::optional<zolf::U16String> unicode;
  std::optional<zolf::String> encoded;
  KSHostEncoding encoding = kKSEncodingWestern;  // of `encoded`
  zolf::LanguageTag tag;
};

namespace zolf {

inline _t_KSTextRec& Checked(KSText text) {
  Require(text);
  return *text;
}

}  // namespace zolf
