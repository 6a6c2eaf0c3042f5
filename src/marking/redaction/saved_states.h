// Pages whose content restores more graphics states than it saves: the content reader refuses
// them, while drawing ignores each restore too many. Redaction must read such a page to redact it.
#pragma once

#include <optional>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "zolf/page.h"

namespace zolf::redaction {

// The content with each Q that has no q before it blanked out and a Q added for each q left
// open; none when it needs no change or cannot be read as tokens. Inline images are read with
// `resources`.
std::optional<Bytes> BalanceSavedStates(CosDoc doc, CosDict resources, ByteSpan content);

// Replaces the page's content by one balanced stream, and logs the repair; false when there was
// nothing to balance.
bool BalancePageSavedStates(PDDoc doc, PDPage page);

}  // namespace zolf::redaction
