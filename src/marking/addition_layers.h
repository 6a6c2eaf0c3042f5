// The layers that additions of one kind share, so that a viewer shows, hides, prints or exports
// them together: a group with a usage dictionary, switched by the default configuration's /AS.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "zolf/layers.h"

namespace zolf {

// What a layer of additions states; an empty state is neither matched nor written.
struct AdditionLayer {
  KSText name = nullptr;
  std::optional<bool> view;
  std::optional<bool> print;
  std::optional<bool> exported;
  // The /PageElement subtype, such as "FG" or "BG"; empty for none.
  std::string_view subtype;
};

// Whether the group has the name (when not empty) and every state and subtype that is given.
bool PDCDOCGMatches(PDOCG group, const AdditionLayer& layer);
// The document's first group that matches, or null.
PDOCG PDCDFindOCG(PDDoc doc, const AdditionLayer& layer);
// A new group with these states; its initial state is the print state, else the export state,
// else the view state, else on.
PDOCG PDCDCreateOCG(PDDoc doc, const AdditionLayer& layer);
// A matching group, made when there is none; null without a name.
PDOCG PDCDFindOrCreateOCG(PDDoc doc, const AdditionLayer& layer, bool* created = nullptr);
// Makes sure that an /AS entry for (event, category) lists each group, appending one entry for
// those that none lists. The groups belong to one document. True if the configuration changed.
bool PDCDAddOCGAutoState(std::span<const PDOCG> groups, KSAtom event, KSAtom category);

}  // namespace zolf
