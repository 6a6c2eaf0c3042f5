// Builds JBIG2 segments by hand, and codes pictures in the plainest way there is.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "codecs/jbig2/mq_encoder.h"
#include "codecs/test_data.h"

namespace zolf::jbig2 {

// Rows of '#' for black and '.' for white.
using Picture = std::vector<std::string>;
// Neighbours as (x, y) offsets.
using Neighbours = std::vector<std::pair<int, int>>;

Picture Noise(size_t width, size_t height, unsigned seed);
Data PackedRows(const Picture& picture);
Picture PictureOf(ByteSpan rows, size_t width, bool black_is_1);

Data MakeSegment(uint8_t number, uint8_t type, const Data& referred, const Data& data,
                 uint8_t page = 1);
Data PageSegment(uint32_t width, uint32_t height, uint8_t flags = 0x40, uint16_t striping = 0);
Data RegionInformation(uint32_t width, uint32_t height, uint32_t x = 0, uint32_t y = 0,
                       uint8_t combination = 0);

// A generic template's fixed pixels, followed by the given adaptive ones.
Neighbours TemplatePixels(int number, const Neighbours& adaptive);
Data OffsetBytes(const Neighbours& adaptive);

// Contexts are told apart by name, so their numbering owes nothing to the decoder's.
class ArithmeticWriter {
 public:
  ArithmeticWriter() = default;
  ArithmeticWriter(const ArithmeticWriter&) = delete;

  // Nothing stands for the out-of-band value.
  ArithmeticWriter& Integer(const std::string& process, std::optional<int> value);
  ArithmeticWriter& SymbolId(unsigned id, int bits);
  ArithmeticWriter& Generic(const Picture& picture, const Neighbours& neighbours);
  // Template 1, or template 0 with both adaptive pixels at (-1, -1).
  ArithmeticWriter& Refinement(const Picture& picture, const Picture& reference,
                               int template_number);
  Data Finish();

 private:
  void Bit(const std::string& context, bool bit) { encoder_.Encode(contexts_[context], bit); }

  Bytes bytes_ = {0};
  MqEncoder encoder_{bytes_};
  std::map<std::string, MqContext> contexts_;
};

}  // namespace zolf::jbig2
