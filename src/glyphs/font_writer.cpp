/*
 * Writes font programs through HarfBuzz, each function opening a face, building or picking tables
 * and returning a copy of the bytes. WriteSubset fills a subset input with glyphs, characters and
 * pinned axes, runs it, and then rebuilds the cmap of the result, because the symbol and Macintosh
 * subtables have to be made from the original face. That rebuilding reads the subtables, collects
 * the codes of kept glyphs, encodes them as format 4 or format 0 and joins everything into one
 * table. HarfBuzz objects are held by owning pointers that release them on every return path.
 */
#include "glyphs/font_writer.h"

#include <algorithm>
#include <memory>

#include "glyphs/harfbuzz.h"
#include "runtime/containers.h"

namespace zolf {
namespace {

using Blob = std::unique_ptr<hb_blob_t, HarfBuzzReleaser<hb_blob_t, &HarfBuzzCalls::blob_destroy>>;
using HBFace =
    std::unique_ptr<hb_face_t, HarfBuzzReleaser<hb_face_t, &HarfBuzzCalls::face_destroy>>;
using Input =
    std::unique_ptr<hb_subset_input_t,
                    HarfBuzzReleaser<hb_subset_input_t, &HarfBuzzCalls::subset_input_destroy>>;

constexpr hb_tag_t kCmap = HB_TAG('c', 'm', 'a', 'p');
// Dropped from a subset unless the options keep the layout. While GSUB is present, the subsetter
// also keeps the glyphs that its substitutions reach.
constexpr hb_tag_t kLayoutTables[] = {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                                      HB_TAG('G', 'D', 'E', 'F'), HB_TAG('B', 'A', 'S', 'E'),
                                      HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H')};

std::optional<Bytes> BytesOf(hb_blob_t* blob) {
  unsigned int length = 0;
  const char* data = HarfBuzz().blob_get_data(blob, &length);
  // HarfBuzz answers a request for a missing table with an empty blob, so a length of zero is how
  // an absent table shows here.
  if (!data || !length) return std::nullopt;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  // The copy lets the caller release the blob, which owns the data.
  return Bytes(bytes, bytes + length);
}

HBFace OpenFace(const FontSource& source) {
  // A negative index is refused before the mask below, which would turn it into a plausible face
  // number.
  if (!source.path || source.index < 0) return nullptr;
  const Blob blob(HarfBuzz().blob_create_from_file_or_fail(source.path));
  if (!blob) return nullptr;
  // The bits above the face's own index name an instance of a variable face, which the caller pins.
  const auto index = static_cast<unsigned>(source.index & 0xFFFF);
  // With an index of 0x10002 the mask leaves 2, so the file must hold at least three faces.
  if (index >= HarfBuzz().face_count(blob.get())) return nullptr;
  HBFace face(HarfBuzz().face_create(blob.get(), index));
  // HarfBuzz makes a face even from data that is no font; such a face has no glyphs. The face
  // holds its own reference to the blob, so the local one may go.
  if (!face || HarfBuzz().face_get_glyph_count(face.get()) == 0) return nullptr;
  return face;
}

// Big-endian, as all sfnt data. A read past the end gives 0, which lets the cmap readers below
// follow offsets from the file without checking each one; 0 then reads as an empty length or a
// missing glyph.
uint16_t U16(ByteSpan data, size_t at) {
  return at + 2 <= data.size() ? static_cast<uint16_t>(data[at] << 8 | data[at + 1]) : 0;
}
uint32_t U32(ByteSpan data, size_t at) {
  return at + 4 <= data.size() ? static_cast<uint32_t>(U16(data, at)) << 16 | U16(data, at + 2) : 0;
}
void Put16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void Put32(Bytes& out, uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}

// The data starts at the format word and includes the subtable's header, so offsets within it are
// those of the cmap format and WriteCmap can copy it unchanged.
struct Subtable {
  uint16_t platform;
  uint16_t encoding;
  Bytes data;
};

// The subtables of a cmap, each copied whole; those of unknown formats are left out.
Vector<Subtable> ReadSubtables(ByteSpan cmap) {
  Vector<Subtable> tables;
  const uint16_t count = U16(cmap, 2);
  for (uint16_t i = 0; i < count; ++i) {
    // A header of 4 bytes comes before records of 8: platform, encoding and a 32-bit offset from
    // the start of the cmap.
    const size_t record = 4 + 8 * static_cast<size_t>(i);
    const uint32_t offset = U32(cmap, record + 4);
    const uint16_t format = U16(cmap, offset);
    size_t length = 0;
    // The place and width of the length depend on the format: 16 bits after the format word in the
    // old formats, 32 bits after a reserved word in the newer ones, and 32 bits directly after the
    // format in format 14.
    if (format == 0 || format == 2 || format == 4 || format == 6) length = U16(cmap, offset + 2);
    if (format == 8 || format == 10 || format == 12 || format == 13) length = U32(cmap, offset + 4);
    if (format == 14) length = U32(cmap, offset + 2);
    // An offset outside the table reads as format 0 with length 0 and is passed over here too.
    if (!length || offset + length > cmap.size()) continue;
    tables.push_back({U16(cmap, record), U16(cmap, record + 2),
                      Bytes(cmap.data() + offset, cmap.data() + offset + length)});
  }
  return tables;
}

// A format 4 subtable of the codes whose glyphs are kept, one segment per code.
Bytes Format4(const Vector<std::pair<uint32_t, GlyphID>>& mapping) {
  Vector<std::pair<uint16_t, uint16_t>> codes;
  for (const auto& [code, glyph] : mapping) {
    // 0xFFFF is kept for the closing segment, which the format requires to be last.
    if (code < 0xFFFF)
      codes.emplace_back(static_cast<uint16_t>(code), static_cast<uint16_t>(glyph));
  }
  // Readers may search the end codes by halving, so they must ascend.
  std::sort(codes.begin(), codes.end());
  codes.emplace_back(0xFFFF, 0);  // The closing segment.
  const size_t segments = codes.size();
  Bytes out;
  Put16(out, 4);
  // 14 bytes of header, 2 of padding and four 2-byte arrays. Two codes and the closing segment
  // make 3 segments and 40 bytes.
  Put16(out, static_cast<uint32_t>(16 + 8 * segments));
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(2 * segments));
  // The search fields come from the largest power of two that is not above the segment count. For
  // 3 segments that is 2, so they are 4, 1 and 2.
  uint32_t power = 1, log = 0;
  while (power * 2 <= segments) power *= 2, ++log;
  Put16(out, 2 * power);
  Put16(out, log);
  Put16(out, static_cast<uint32_t>(2 * segments - 2 * power));
  // End codes, the padding word, then start codes; these are equal because a segment holds one
  // code.
  for (const auto& [code, glyph] : codes) Put16(out, code);
  Put16(out, 0);
  for (const auto& [code, glyph] : codes) Put16(out, code);
  for (const auto& [code, glyph] : codes) {
    // The delta is added modulo 65536: code 0xF041 with glyph 5 gets 0x0FC4, and their sum 0x10005
    // wraps to 5. The closing segment's 1 wraps 0xFFFF to glyph 0.
    Put16(out, code == 0xFFFF ? 1 : static_cast<uint16_t>(glyph - code));
  }
  // A range offset of zero tells the reader to use the delta alone, so no glyph array follows.
  for (size_t i = 0; i < segments; ++i) Put16(out, 0);
  return out;
}

// A format 0 subtable of 256 codes.
Bytes Format0(const Vector<std::pair<uint32_t, GlyphID>>& mapping) {
  Bytes out;
  Put16(out, 0);
  // 6 bytes of header and 256 of glyphs.
  Put16(out, 262);
  Put16(out, 0);
  uint8_t glyphs[256] = {};
  for (const auto& [code, glyph] : mapping) {
    // The format has one byte for a glyph, so a glyph id of 256 or more cannot be entered and its
    // code stays at glyph 0.
    if (code < 256 && glyph < 256) glyphs[code] = static_cast<uint8_t>(glyph);
  }
  for (const uint8_t glyph : glyphs) out.push_back(glyph);
  return out;
}

// The codes of one subtable of the original face that lead to kept glyphs.
Vector<std::pair<uint32_t, GlyphID>> KeptCodes(ByteSpan cmap, uint16_t platform, uint16_t encoding,
                                               const HashSet<GlyphID>& kept) {
  Vector<std::pair<uint32_t, GlyphID>> mapping;
  for (const Subtable& table : ReadSubtables(cmap)) {
    if (table.platform != platform || table.encoding != encoding) continue;
    const ByteSpan data = table.data;
    const uint16_t format = U16(data, 0);
    if (format == 0) {
      for (uint32_t code = 0; code < 256 && 6 + code < data.size(); ++code) {
        if (kept.contains(data[6 + code])) mapping.emplace_back(code, data[6 + code]);
      }
    } else if (format == 4) {
      const uint16_t segments = U16(data, 6) / 2;
      // The arrays follow one another, with the padding word after the end codes. With 2 segments
      // they start at 14, 20, 24 and 28.
      const size_t ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                   ranges = deltas + 2 * segments;
      for (uint16_t s = 0; s < segments; ++s) {
        const uint16_t end = U16(data, ends + 2 * s), start = U16(data, starts + 2 * s);
        const uint16_t delta = U16(data, deltas + 2 * s), range = U16(data, ranges + 2 * s);
        // The counter is wider than the codes, so it can pass an end of 0xFFFF. The closing code
        // itself is left out, as Format4 adds its own.
        for (uint32_t code = start; code <= end && code < 0xFFFF; ++code) {
          uint16_t glyph = 0;
          if (!range) {
            glyph = static_cast<uint16_t>(code + delta);
          } else {
            // The range offset counts from its own place in the array. With 2 segments, an offset
            // of 4 in the first and the fourth code of the segment, this is 28 + 0 + 4 + 6 = 38.
            const size_t at = ranges + 2 * s + range + 2 * (code - start);
            glyph = U16(data, at);
            // A 0 in the glyph array means no glyph, and the delta must not turn it into one.
            if (glyph) glyph = static_cast<uint16_t>(glyph + delta);
          }
          if (glyph && kept.contains(glyph)) mapping.emplace_back(code, glyph);
        }
      }
    } else if (format == 6) {
      const uint16_t first = U16(data, 6), count = U16(data, 8);
      for (uint16_t i = 0; i < count; ++i) {
        const uint16_t glyph = U16(data, 10 + 2 * i);
        if (glyph && kept.contains(glyph)) mapping.emplace_back(first + i, glyph);
      }
    }
    // Only the first subtable with this platform and encoding counts. One in a format not handled
    // above gives no codes.
    break;
  }
  return mapping;
}

Bytes WriteCmap(Vector<Subtable> tables) {
  // The cmap format wants its records ordered by platform and then encoding.
  std::sort(tables.begin(), tables.end(), [](const Subtable& a, const Subtable& b) {
    return std::pair(a.platform, a.encoding) < std::pair(b.platform, b.encoding);
  });
  Bytes out;
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(tables.size()));
  // Offsets count from the start of the cmap. With two subtables the first is at 20, and if it
  // takes 262 bytes the second is at 282. The data must be appended in the order of the records.
  uint32_t offset = static_cast<uint32_t>(4 + 8 * tables.size());
  for (const Subtable& table : tables) {
    Put16(out, table.platform);
    Put16(out, table.encoding);
    Put32(out, offset);
    offset += static_cast<uint32_t>(table.data.size());
  }
  for (const Subtable& table : tables) out.Append(table.data);
  return out;
}

// HarfBuzz leaves out the (3, 0) and (1, 0) subtables, which a simple TrueType font is read
// through; they are written again for the kept glyphs.
void RestoreSymbolCmaps(hb_face_t* original, hb_face_t* subset, const HashSet<GlyphID>& kept) {
  const Blob original_cmap(HarfBuzz().face_reference_table(original, kCmap));
  unsigned int length = 0;
  const char* data = HarfBuzz().blob_get_data(original_cmap.get(), &length);
  if (!data || !length) return;
  const ByteSpan cmap(reinterpret_cast<const uint8_t*>(data), length);
  const Vector<Subtable> originals = ReadSubtables(cmap);
  const auto had = [&](uint16_t platform, uint16_t encoding) {
    return std::any_of(originals.begin(), originals.end(), [&](const Subtable& table) {
      return table.platform == platform && table.encoding == encoding;
    });
  };
  const bool symbol = had(3, 0), mac = had(1, 0);
  // Without either subtable in the original, the cmap that HarfBuzz wrote stays as it is.
  if (!symbol && !mac) return;

  const Blob subset_cmap(HarfBuzz().face_reference_table(subset, kCmap));
  unsigned int subset_length = 0;
  const char* subset_data = HarfBuzz().blob_get_data(subset_cmap.get(), &subset_length);
  Vector<Subtable> tables =
      subset_data ? ReadSubtables({reinterpret_cast<const uint8_t*>(subset_data), subset_length})
                  : Vector<Subtable>();
  // Removed first, so that adding the rebuilt ones cannot leave two records for the same pair.
  std::erase_if(tables, [](const Subtable& table) {
    return (table.platform == 3 && table.encoding == 0) ||
           (table.platform == 1 && table.encoding == 0);
  });
  if (symbol) tables.push_back({3, 0, Format4(KeptCodes(cmap, 3, 0, kept))});
  if (mac) tables.push_back({1, 0, Format0(KeptCodes(cmap, 1, 0, kept))});
  const Bytes written = WriteCmap(std::move(tables));
  // HarfBuzz must copy the bytes, since the vector ends with this function while the subset goes
  // on using the table.
  const Blob blob(HarfBuzz().blob_create(reinterpret_cast<const char*>(written.data()),
                                         static_cast<unsigned>(written.size()),
                                         HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr));
  HarfBuzz().face_builder_add_table(subset, kCmap, blob.get());
}

}  // namespace

std::optional<Bytes> WriteSubset(const FontSource& source, std::span<const GlyphID> glyphs,
                                 const SubsetOptions& options) {
  const HBFace face = OpenFace(source);
  if (!face) return std::nullopt;
  const Input input(HarfBuzz().subset_input_create_or_fail());
  if (!input) return std::nullopt;
  // Glyph ids are retained so that codes written with the original ids still select the same
  // glyphs.
  HarfBuzz().subset_input_set_flags(input.get(),
                                    HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_GLYPH_NAMES);
  hb_set_t* ids = HarfBuzz().subset_input_glyph_set(input.get());
  const unsigned int count = HarfBuzz().face_get_glyph_count(face.get());
  // The same ids as in the HarfBuzz set, for filtering the restored cmaps. Glyphs that HarfBuzz
  // adds itself, such as components, are not in it. Glyph 0 is in both even when the caller does
  // not list it.
  HashSet<GlyphID> kept;
  HarfBuzz().set_add(ids, 0);
  kept.insert(0);
  for (const GlyphID glyph : glyphs) {
    if (glyph >= count) continue;
    HarfBuzz().set_add(ids, glyph);
    kept.insert(glyph);
  }
  if (!options.keep_layout) {
    hb_set_t* dropped = HarfBuzz().subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag : kLayoutTables) HarfBuzz().set_add(dropped, tag);
  }
  hb_set_t* unicodes = HarfBuzz().subset_input_unicode_set(input.get());
  for (const uint32_t unicode : options.unicodes) {
    if (unicode) HarfBuzz().set_add(unicodes, unicode);
  }
  // A variable face is pinned at one instance.
  unsigned int axis_count = HarfBuzz().ot_var_get_axis_count(face.get());
  if (axis_count) {
    Vector<hb_ot_var_axis_info_t> axes(axis_count);
    HarfBuzz().ot_var_get_axis_infos(face.get(), 0, &axis_count, axes.data());
    for (unsigned int i = 0; i < axis_count; ++i) {
      // On an axis from 100 to 900 a given 1000 is pinned at 900. Every axis gets a location, so
      // none stays variable.
      const float value = i < options.design.size()
                              ? std::clamp(options.design[i], axes[i].min_value, axes[i].max_value)
                              : axes[i].default_value;
      HarfBuzz().subset_input_pin_axis_location(input.get(), face.get(), axes[i].tag, value);
    }
  }
  const HBFace subset(HarfBuzz().subset_or_fail(face.get(), input.get()));
  if (!subset) return std::nullopt;
  // Must come before the subset is serialized below, or the new cmap would not be in the bytes.
  RestoreSymbolCmaps(face.get(), subset.get(), kept);
  const Blob blob(HarfBuzz().face_reference_blob(subset.get()));
  return BytesOf(blob.get());
}

std::optional<Bytes> WriteWholeSfnt(const FontSource& source) {
  const HBFace face = OpenFace(source);
  if (!face) return std::nullopt;
  const HBFace builder(HarfBuzz().face_builder_create());
  hb_tag_t tags[64];
  unsigned int start = 0, batch = 64;
  bool any = false;
  do {
    // The call takes the room in the array and gives back the number of tags written, so it is set
    // again for each round. A face of 130 tables takes rounds of 64, 64 and 2.
    batch = 64;
    const unsigned int total = HarfBuzz().face_get_table_tags(face.get(), start, &batch, tags);
    for (unsigned int i = 0; i < batch; ++i) {
      const Blob table(HarfBuzz().face_reference_table(face.get(), tags[i]));
      HarfBuzz().face_builder_add_table(builder.get(), tags[i], table.get());
      any = true;
    }
    start += batch;
    if (start >= total) break;
  } while (batch);
  // A builder without tables would still serialize to a header, which is no font.
  if (!any) return std::nullopt;
  const Blob blob(HarfBuzz().face_reference_blob(builder.get()));
  return BytesOf(blob.get());
}

std::optional<Bytes> ReadCFFTable(const FontSource& source) {
  const HBFace face = OpenFace(source);
  if (!face) return std::nullopt;
  const Blob table(HarfBuzz().face_reference_table(face.get(), HB_TAG('C', 'F', 'F', ' ')));
  // Faces with TrueType outlines have no such table and end in nullopt through the empty blob.
  return BytesOf(table.get());
}

}  // namespace zolf

namespace zolf {

std::optional<Bytes> ReadCFFTable(ByteSpan sfnt) {
  // Read-only mode lets the blob refer to the caller's bytes without a copy; they need to last
  // only for this call, because BytesOf copies the table.
  const Blob blob(HarfBuzz().blob_create_or_fail(reinterpret_cast<const char*>(sfnt.data()),
                                                 static_cast<unsigned>(sfnt.size()),
                                                 HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  if (!blob) return std::nullopt;
  const HBFace face(HarfBuzz().face_create(blob.get(), 0));
  if (!face) return std::nullopt;
  const Blob table(HarfBuzz().face_reference_table(face.get(), HB_TAG('C', 'F', 'F', ' ')));
  return BytesOf(table.get());
}

}  // namespace zolf
