// The cache of glyph bitmaps.
#pragma once

#include <tuple>

#include "graphics/ports/raster_port.h"

namespace zolf::vexel {

struct GlyphBitmap {
  IntRect bounds;  // from the pixel that holds the glyph's origin
  Bytes coverage;
  bool is_direct = false;  // too large, or coloured: it has no bitmap, and is drawn each time
};

class GlyphBitmaps final : public GlyphCache {
 public:
  // Origins are rounded to this many places within a pixel.
  static constexpr int kSubpixels = 4;

  struct Key {
    uint64_t strike;
    uint32_t glyph;
    uint16_t subpixel_x, subpixel_y;

    bool operator==(const Key&) const = default;
  };

  // The number for one font at one size.
  // `threshold` is the scanner's: kSmooth or the coverage from which a pixel is painted.
  uint64_t FindStrike(const GlyphSource& source, const Matrix& to_device, uint8_t threshold);

  // A bitmap is valid until the next is added.
  const GlyphBitmap* Find(const Key& key) const {
    // A page meets the same few hundred glyphs again and again, and this spares most of them the
    // map's division and its chain of nodes.
    Recent& recent = recent_[KeyHash()(key) % recent_.size()];
    if (recent.bitmap && recent.key == key) return recent.bitmap;
    const auto found = bitmaps_.find(key);
    if (found == bitmaps_.end()) return nullptr;
    recent = {key, &found->second};
    return recent.bitmap;
  }
  const GlyphBitmap* Add(const Key& key, GlyphBitmap bitmap);

  // The glyph's outline in the source's glyph space, loaded once for all the sizes and places
  // that it is drawn at. Valid until the next bitmap or outline is added.
  const Path& FindOutline(const GlyphSource& source, uint32_t glyph);

  void Purge() override;

 private:
  struct KeyHash {
    size_t operator()(const Key& key) const noexcept {
      return ((key.strike * 8191 + key.glyph) * kSubpixels + key.subpixel_x) * kSubpixels +
             key.subpixel_y;
    }
  };
  using StrikeKey = std::tuple<uint64_t, double, double, double, double, uint8_t>;
  struct OutlineKey {
    uint64_t source;
    uint32_t glyph;

    bool operator==(const OutlineKey&) const = default;
  };
  struct OutlineKeyHash {
    size_t operator()(const OutlineKey& key) const noexcept {
      return key.source * 8191 + key.glyph;
    }
  };

  struct Recent {
    Key key;
    const GlyphBitmap* bitmap;
  };

  void Charge(size_t bytes);

  Map<StrikeKey, uint64_t> strikes_;
  HashMap<Key, GlyphBitmap, KeyHash> bitmaps_;
  HashMap<OutlineKey, Path, OutlineKeyHash> outlines_;
  // Entries of bitmaps_ found lately, by their hash; an entry stays where it is until a purge.
  mutable std::array<Recent, 512> recent_ = {};
  uint64_t next_strike_ = 0;  // numbers are not used again after a purge
  size_t bytes_ = 0;
};

}  // namespace zolf::vexel
