// Builds the words of a page, and the list of those that are visible.
#pragma once

#include "words/finder.h"

namespace zolf::words {

std::unique_ptr<PageWords> BuildPageWords(_t_PDWordFinder& finder, int32_t page);

// Copies of the words that the context shows, in the same orders and blocks.
std::unique_ptr<WordList> BuildVisibleList(const PageWords& words, PDDoc doc, PDOCContext context);

bool IsNodeVisible(PDPage page, PDOCContext context, uint32_t layer_node);
bool PDPageUsesType0Font(PDPage page);

}  // namespace zolf::words
