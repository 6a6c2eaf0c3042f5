/*
 * Runs text through one CMap or two, and turns text of a CJK code page into UTF-16 or back. A
 * converter is created, opened with CMap names, then used for conversions until it is freed.
 * ConvertThroughCMap needs no converter: it picks the CMap by code page and deals with unmapped
 * codes itself.
 */
#include "cmap/converter.h"

#include "cmap/collections.h"
#include "cmap/named_cmaps.h"
#include "cmap/run_encoder.h"
#include "runtime/error.h"
#include "values/encoding/code_pages.h"

namespace zolf {

EncCMapConverter* EncCMapConverterNew() { return new EncCMapConverter; }

void EncCMapConverterFree(EncCMapConverter* converter) { delete converter; }

bool EncCMapConverterOpen(EncCMapConverter& converter, std::string_view first,
                          std::string_view second) {
  converter.first = first.empty() ? nullptr : PDCMapFindByName(first);
  converter.second = converter.first && !second.empty() ? PDCMapFindByName(second) : nullptr;
  // A second name that was not found clears the first CMap too, so that no half-open converter
  // skips its second step.
  if (!second.empty() && !converter.second) converter.first = nullptr;
  return converter.first != nullptr;
}

std::optional<String> ConvertThroughCMap(uint32_t code_page, bool to_ucs, std::string_view input) {
  const CharacterCollection* collection = FindCollectionOfCodePage(code_page);
  if (!collection) return std::nullopt;
  const Ref<PDCMap> cmap =
      PDCMapFindByName(to_ucs ? collection->host_to_ucs_cmap : collection->ucs_to_host_cmap);
  if (!cmap) return std::nullopt;
  Bytes converted;
  converted.reserve(2 * input.size());
  for (ByteSpan text = AsBytes(input); !text.empty();) {
    // Also what the text cuts short.
    const CMapCode code = cmap->Decode(text);
    if (code.kind != CMapValueKind::kNotdef) {
      code.WriteValue(converted.Extend(code.ValueSize()));
    } else if (to_ucs) {
      // One unmapped code refuses the whole text, so a caller gets no partly converted UTF-16.
      return std::nullopt;
    } else {
      converted.push_back(static_cast<uint8_t>(kHostReplacementChar));
    }
  }
  return String(AsChars(converted));
}

int32_t EncCMapConverterConvert(EncCMapConverter* converter, const uint8_t* text, int32_t length,
                                uint8_t* out, int32_t out_size, uint32_t* status) {
  int32_t size = 0;
  const KSErrorCode error = Try([&] {
    Require(converter && converter->first);
    const ByteSpan in = BufferOf(text, length);
    const MutableByteSpan buffer = BufferOf(out, out_size);
    size = converter->second ? PDEncodeTranscode(*converter->first, *converter->second, in, buffer)
                             : PDEncodeRunEncoder(*converter->first, in, buffer);
  });
  // After an error `size` is still 0, and whatever was not a lack of memory is reported as invalid
  // input.
  const EncStatus failure = error == kErrNoMemory ? kEncNoMemory : kEncInvalidInput;
  if (status) *status = error == kNoError ? kEncComplete : failure;
  return size;
}

}  // namespace zolf
