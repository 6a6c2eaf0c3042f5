// What is done with a page's words once all are cut. Both orderings fill in the list's
// `reading_order` and `blocks`.
#pragma once

#include "words/word_list.h"

namespace zolf::words {

// Makes one word of those that are printed over each other.
void MergeDuplicateWords(WordList& list, WordStore& store);

// Gathers lines into regions, such as paragraphs and columns. Without `sorts` these keep the order
// of the content.
void OrderByRegions(WordList& list, bool sorts);

// Line by line across the whole page, for versions 1 and 2.
void OrderByLines(WordList& list);

// Joins the words that touch in an ordered list.
void JoinSplitWords(WordList& list, WordStore& store, PDWordFinder finder);

}  // namespace zolf::words
