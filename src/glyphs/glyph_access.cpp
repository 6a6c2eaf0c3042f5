/*
 * Turns a GSUB table inside out: it walks from features to lookups to subtables to covered glyphs,
 * and files each substitution under the glyph it makes, tagged with the feature being walked. The
 * loops all draw on one step budget, so a damaged table with huge or overlapping counts ends early
 * with what was gathered so far. A reader serves for one table, because Read moves the map out and
 * the budget is not reset.
 */
#include "glyphs/glyph_access.h"

#include <utility>

#include "glyphs/sfnt_table.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

constexpr uint16_t kSingleSubstitution = 1;
constexpr uint16_t kAlternateSubstitution = 3;
constexpr uint16_t kLigatureSubstitution = 4;
constexpr uint16_t kExtensionSubstitution = 7;

class SubstitutionReader {
 public:
  HashMap<GlyphID, Vector<GlyphSubstitution>> Read(SfntTable gsub) {
    const SfntTable features = gsub.Follow(6);
    const SfntTable lookups = gsub.Follow(8);
    // Every language system repeats its features, with the same lookups.
    HashSet<uint64_t> seen;
    for (size_t i = 0; i < features.U16(0) && Spend(); ++i) {
      // A feature record is a four-byte tag and a two-byte offset, after a two-byte count: record
      // 1 has its tag at 8 and its offset at 12.
      feature_ = features.U32(2 + 6 * i);
      const SfntTable feature = features.Follow(6 + 6 * i);
      for (size_t j = 0; j < feature.U16(2) && Spend(); ++j) {
        const uint16_t lookup = feature.U16(4 + 2 * j);
        // The tag sits above the 16 bits of the lookup index, hence the 64-bit key. A lookup
        // shared by two features is read once for each, as its entries carry the tag.
        if (seen.insert(uint64_t{feature_} << 16 | lookup).second) {
          ReadLookup(lookups.Follow(2 + 2 * size_t{lookup}));
        }
      }
    }
    return std::move(made_);
  }

 private:
  // Loops test this after their own bound, so only iterations that would run are charged.
  bool Spend() { return steps_++ < limits::kGlyphSubstitutionSteps; }

  void Add(GlyphID made, Vector<GlyphID> from) {
    made_[made].push_back({std::move(from), feature_});
  }

  void ReadLookup(SfntTable lookup) {
    const uint16_t type = lookup.U16(0);
    for (size_t i = 0; i < lookup.U16(4) && Spend(); ++i) {
      const SfntTable subtable = lookup.Follow(6 + 2 * i);
      if (type == kExtensionSubstitution) {
        // An extension holds the real type and a 32-bit offset from its own start. One that names
        // the extension type again falls to the default case, so there is no recursion.
        ReadSubtable(subtable.U16(2), subtable.At(subtable.U32(4)));
      } else {
        ReadSubtable(type, subtable);
      }
    }
  }

  void ReadSubtable(uint16_t type, SfntTable subtable) {
    switch (type) {
      case kSingleSubstitution:
        return ForCovered(subtable, [&](GlyphID glyph, size_t index) {
          // Format 1 adds a delta modulo 65536: glyph 10 with delta 65533 makes 65543, cut to 7.
          const GlyphID made = subtable.U16(0) == 1 ? static_cast<uint16_t>(glyph + subtable.U16(4))
                                                    : subtable.U16(6 + 2 * index);
          Add(made, {glyph});
        });
      case kAlternateSubstitution:
        return ForCovered(subtable, [&](GlyphID glyph, size_t index) {
          if (index >= subtable.U16(4)) return;
          const SfntTable alternates = subtable.Follow(6 + 2 * index);
          for (size_t k = 0; k < alternates.U16(0) && Spend(); ++k) {
            Add(alternates.U16(2 + 2 * k), {glyph});
          }
        });
      case kLigatureSubstitution:
        return ForCovered(subtable, [&](GlyphID glyph, size_t index) {
          if (index >= subtable.U16(4)) return;
          const SfntTable set = subtable.Follow(6 + 2 * index);
          for (size_t k = 0; k < set.U16(0) && Spend(); ++k) {
            const SfntTable ligature = set.Follow(2 + 2 * k);
            const uint16_t components = ligature.U16(2);
            if (components == 0) continue;
            Vector<GlyphID> from{glyph};
            // The component count includes the first glyph, which comes from the coverage, so the
            // stored array starts with the second.
            for (size_t c = 1; c < components && Spend(); ++c) {
              from.push_back(ligature.U16(4 + 2 * (c - 1)));
            }
            Add(ligature.U16(0), std::move(from));
          }
        });
      default:
        return;
    }
  }

  // Calls `visit` with each glyph of the subtable's coverage and its coverage index.
  template <typename Visit>
  void ForCovered(SfntTable subtable, Visit visit) {
    const SfntTable coverage = subtable.Follow(2);
    const bool is_list = coverage.U16(0) == 1;
    for (size_t i = 0; i < coverage.U16(2) && Spend(); ++i) {
      if (is_list) {
        visit(coverage.U16(4 + 2 * i), i);
        continue;
      }
      const SfntTable range = coverage.At(4 + 6 * i);
      // The counter is wider than 16 bits, so a range that ends at 65535 still ends.
      for (uint32_t glyph = range.U16(0); glyph <= range.U16(2) && Spend(); ++glyph) {
        // A range 20 to 25 with start index 7 gives glyph 22 the index 9.
        visit(glyph, size_t{range.U16(4)} + glyph - range.U16(0));
      }
    }
  }

  HashMap<GlyphID, Vector<GlyphSubstitution>> made_;
  uint32_t feature_ = 0;
  size_t steps_ = 0;
};

}  // namespace

HashMap<GlyphID, Vector<GlyphSubstitution>> ReadGlyphSubstitutions(ByteSpan gsub) {
  return SubstitutionReader().Read(SfntTable(gsub));
}

}  // namespace zolf
