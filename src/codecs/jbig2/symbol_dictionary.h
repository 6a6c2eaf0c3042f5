// Symbol dictionary segments (ITU-T T.88, 6.5 and 7.4.2).
#pragma once

#include "codecs/jbig2/bitmap.h"
#include "codecs/jbig2/huffman_table.h"
#include "codecs/jbig2/mq_states.h"

namespace zolf::jbig2 {

using SymbolList = Vector<const Bitmap*>;

struct SymbolContexts {
  MqContexts generic;
  MqContexts refinement;
};

// Moving a dictionary keeps its symbols where they are.
struct SymbolDictionary {
  Vector<Bitmap> own_symbols;
  SymbolList exported;  // of its own symbols and of those that it was given
  std::optional<SymbolContexts> retained_contexts;
};

// What a symbol dictionary or a text region gets from the segments that it refers to, in order.
struct SymbolInputs {
  SymbolList symbols;
  Vector<const HuffmanTable*> tables;
  const SymbolContexts* retained_contexts = nullptr;  // of the last dictionary that has them
};

SymbolDictionary DecodeSymbolDictionary(ByteReader reader, SymbolInputs inputs, Budget& budget);

}  // namespace zolf::jbig2
