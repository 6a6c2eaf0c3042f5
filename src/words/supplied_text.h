// A text feed cuts words from texts that its caller hands over one by one. All are function-table
// entries.
#pragma once

#include "zolf/content_objects.h"
#include "zolf/page.h"
#include "zolf/word_finder.h"

// Where a text stands in the logical structure.
struct _t_PDWordAccessControl {
  enum Flag : uint32_t {
    kReversedChars = 0x1,
    kActualText = 0x2,
    kStartsWord = 0x4,
    kStartsBlock = 0x8,
    kArtifact = 0x10,
    kFed = 0x20,
  };
  enum Boundary : uint32_t { kNone = 0, kBeforeWord = 1, kInsideWord = 3, kEndsBlock = 4 };

  uint64_t size = sizeof(_t_PDWordAccessControl);  // a shorter record says nothing
  int32_t mcid = -1;
  uint32_t flags = 0;
  uint32_t blockStart = kNone;
  uint64_t reserved = 0;
  KSAtom structType = KSAtomNull;
  void* actualText[3] = {};  // the caller's own
  uint32_t ocVisNode = 0;
};

namespace zolf {

struct WXETextFeed;

// `text` ends in two zeros. Returns whether to go on.
using WXETextFeedProc = KSBool (*)(WXETextFeed* feed, const char* text, uint16_t length,
                                   PDWord word, void* client_data);

enum WXETextFeedStatus : uint8_t {
  kFeedMade = 0,
  kFeedLacksProc = 2,
  kFeedTooNew = 3,
  kFeedFailed = 4
};

// Null on failure, of which `status` tells. That and `config` may be null.
WXETextFeed* WXETextFeedCreate(PDPage page, int16_t interface_version, WXETextFeedProc proc,
                               uint32_t reserved, uint8_t* status, void* client_data,
                               const PDWordFinderConfig* config);
void WXETextFeedDestroy(WXETextFeed* feed);

// Reports the words that are complete, which at the end of a block are all. The offsets of a text
// of kind 1 count its bytes; any other stands at offset 0, in the box if there is one.
KSBool WXETextFeedAddText(WXETextFeed* feed, KSText text, uint16_t kind, const KSFixedQuad* quad,
                          _t_PDWordAccessControl* access);

// The same for run `run` of a text element, placed on the page by `matrix`, or when it is null by
// the forms that enclose the element.
KSBool WXETextFeedAddPDEText(WXETextFeed* feed, PDEText text, int32_t run,
                             const KSFixedMatrix* matrix, _t_PDWordAccessControl* access);

// As PDWordFinderEnumWordsStr; `proc` gets no text.
KSBool WXETextFeedEnumWordsStr(WXETextFeed* feed, const char16_t* text, uint32_t size,
                               uint32_t first_offset, WXETextFeedProc proc, void* client_data);
PDStyle WXETextFeedGetNthCharStyle(WXETextFeed* feed, PDWord word, int32_t index);

}  // namespace zolf
