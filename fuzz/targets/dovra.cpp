// Loads a model file as a scene (every reader the loader calls, and the placing of its nodes),
// then decodes each block's data through a mix of plain, static and adaptive reads until it runs
// out.

#include "bit_reader.h"
#include "blocks.h"
#include "nodes.h"
#include "scene.h"
#include "support/target.h"

namespace zolf::fuzz {

void Run(ByteSpan input) {
  dovra::Scene scene;
  dovra::LoadScene(input, scene);
  dovra::BlockList list;
  if (!dovra::ReadBlocks(input, list)) return;
  dovra::FileHeader header;
  dovra::ReadFileHeader(list.blocks.front(), header);
  for (const dovra::Block& block : list.blocks) {
    dovra::ModifierChain chain;
    if (dovra::ReadModifierChain(block, chain)) {
      dovra::ModifierChain inner;
      dovra::Node node;
      for (const dovra::Block& modifier : chain.modifiers) {
        dovra::ReadModifierChain(modifier, inner);
        dovra::ReadNode(modifier, node);
      }
    }
    dovra::BitReader reader(block.data);
    uint32_t context = block.type & 0x7ff;
    while (!reader.Overrun()) {
      context = (context * 33 + reader.ReadCompressedU32(context % 0x800)) % 0x4800;
      reader.ReadString();
    }
  }
}

}  // namespace zolf::fuzz
