// The arithmetic generic region decoding procedure (ITU-T T.88, 6.2.5).
#pragma once

#include "codecs/jbig2/byte_reader.h"
#include "codecs/jbig2/generic_template.h"
#include "codecs/jbig2/mq_decoder.h"

namespace zolf::jbig2 {

struct GenericParams {
  // Starts with the template's nominal adaptive pixels.
  explicit GenericParams(size_t number) : template_number(number), adaptive(shape().nominal) {}

  const GenericTemplate& shape() const { return kGenericTemplates[template_number]; }
  void ReadAdaptivePixels(ByteReader& reader);

  size_t template_number;
  std::array<Offset, 4> adaptive;
  bool typical_prediction = false;
  const Bitmap* skip = nullptr;  // pixels that are white without being coded
  // Every decoded row is written whole, so this shows only in the typical rows at the top.
  bool starts_black = false;
};

Offset ReadOffset(ByteReader& reader);
MqContexts NewContexts(size_t count, Budget& budget);

// `region` is given white. Its pixels are paid for again where they are slow to decode.
void DecodeGeneric(MqDecoder& decoder, MqContexts& contexts, const GenericParams& params,
                   Bitmap& region, Budget& budget);

}  // namespace zolf::jbig2
