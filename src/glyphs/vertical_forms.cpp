/*
 * Builds a map from glyph to vertical form out of the single substitutions that the `vert`
 * features of a GSUB table name. The path goes from feature to lookup to subtable to coverage, and
 * the forms gather in forms_. The nested counts come from the font, so the loops share one
 * allowance of steps; when it is spent, the forms found so far are the result.
 */
#include "glyphs/vertical_forms.h"

#include "glyphs/sfnt_table.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

constexpr uint16_t kSingleSubstitution = 1;
constexpr uint16_t kExtensionSubstitution = 7;

class VerticalFormReader {
 public:
  HashMap<GlyphID, GlyphID> Read(SfntTable gsub) {
    const SfntTable features = gsub.Follow(6);
    const SfntTable lookups = gsub.Follow(8);
    // Every language system repeats the feature, with the same few lookups.
    HashSet<uint16_t> seen;
    for (size_t i = 0; i < features.U16(0); ++i) {
      if (features.U32(2 + 6 * i) != SfntTag("vert")) continue;
      const SfntTable feature = features.Follow(6 + 6 * i);
      for (size_t j = 0; j < feature.U16(2) && Spend(); ++j) {
        const uint16_t lookup = feature.U16(4 + 2 * j);
        if (seen.insert(lookup).second) ReadLookup(lookups.Follow(2 + 2 * size_t{lookup}));
      }
    }
    return std::move(forms_);
  }

 private:
  bool Spend() { return steps_++ < limits::kGlyphSubstitutionSteps; }

  void ReadLookup(SfntTable lookup) {
    const uint16_t type = lookup.U16(0);
    for (size_t i = 0; i < lookup.U16(4) && Spend(); ++i) {
      const SfntTable subtable = lookup.Follow(6 + 2 * i);
      if (type == kSingleSubstitution) {
        ReadSubstitution(subtable);
      } else if (type == kExtensionSubstitution && subtable.U16(2) == kSingleSubstitution) {
        // An extension subtable wraps the real one, at a 32-bit offset from its own start.
        ReadSubstitution(subtable.At(subtable.U32(4)));
      }
    }
  }

  void ReadSubstitution(SfntTable subtable) {
    const bool by_delta = subtable.U16(0) == 1;
    const auto add = [&](GlyphID glyph, size_t coverage_index) {
      // The first form found for a glyph stays. The delta wraps at 16 bits: glyph 10 with 65534
      // gives 8.
      forms_.emplace(glyph, by_delta ? static_cast<uint16_t>(glyph + subtable.U16(4))
                                     : subtable.U16(6 + 2 * coverage_index));
    };
    const SfntTable coverage = subtable.Follow(2);
    const bool is_list = coverage.U16(0) == 1;
    for (size_t i = 0; i < coverage.U16(2) && Spend(); ++i) {
      if (is_list) {
        add(coverage.U16(4 + 2 * i), i);
        continue;
      }
      const SfntTable range = coverage.At(4 + 6 * i);
      for (GlyphID glyph = range.U16(0); glyph <= range.U16(2) && Spend(); ++glyph) {
        // The coverage index runs on within a range: for glyphs 20 to 24 from index 7, glyph 22
        // has index 9.
        add(glyph, range.U16(4) + glyph - range.U16(0));
      }
    }
  }

  HashMap<GlyphID, GlyphID> forms_;
  size_t steps_ = 0;
};

}  // namespace

HashMap<GlyphID, GlyphID> ReadVerticalForms(ByteSpan gsub) {
  return VerticalFormReader().Read(SfntTable(gsub));
}

}  // namespace zolf
