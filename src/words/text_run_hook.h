// A thread's hook, through which a host adds text to pages that their content does not show.
#pragma once

#include "cos/objects/views.h"
#include "zolf/page.h"
#include "zolf/word_finder.h"

namespace zolf {

struct WXEHookRun {
  int32_t length;  // in units
  const char16_t* text;
  uint32_t first_offset;
  int32_t quarter_turns;  // 1 to 3: the text runs up, left or down its box
  KSFixedMatrix matrix;
  KSFixedRect box;           // in text space
  const KSFixed* positions;  // of each unit, from the start of the line
  const KSFixed* advances;
  PDFont font;  // may be null
  KSFixed font_size;
  PDColorValue color;
  uint32_t layer_node;
  KSAtom annot_subtype;
  CosObj object;
};

// Returns whether to go on.
using WXEHookRunProc = KSBool (*)(PDWordFinder finder, const WXEHookRun* run);
// Called first with only the page, to ask whether it has anything to add.
using WXETextRunHook = KSBool (*)(PDPage page, PDWordFinder finder, WXEHookRunProc proc,
                                  uint32_t reserved);

// A function-table entry. It gives an address that stands for the thread's setting.
void* PDWordFinderSetTextRunHook(WXETextRunHook hook);

namespace words {

class RunCollector;
class WordAssembly;

// False when the progress procedure stopped it.
bool CollectHookRuns(PDPage page, PDWordFinder finder, RunCollector& progress,
                     WordAssembly& assembly);

}  // namespace words
}  // namespace zolf
