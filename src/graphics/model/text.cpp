/*
 * Gives each glyph source its number from an atomic counter; relaxed order is enough because only
 * uniqueness matters.
 */
#include "graphics/model/text.h"

#include <atomic>

namespace zolf::vexel {
namespace {

std::atomic<uint64_t> next_identity = 1;

}  // namespace

GlyphSource::GlyphSource() : identity_(next_identity.fetch_add(1, std::memory_order_relaxed)) {}

GlyphProcedure GlyphSource::Procedure(uint32_t) const { return {}; }

}  // namespace zolf::vexel
