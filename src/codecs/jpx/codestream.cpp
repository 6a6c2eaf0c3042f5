#include "codecs/jpx/codestream.h"

#include "codecs/jpx/big_endian_reader.h"
#include "runtime/limits.h"

namespace zolf::jpx {
namespace {

// The two markers, the segment's length and the capabilities (ISO/IEC 15444-1, A.5.1).
constexpr size_t kBytesBeforeSize = 8;
constexpr uint8_t kDeepestComponent = 31;
constexpr uint8_t kSignFlag = 0x80;
constexpr std::array<uint8_t, 2> kEndMarker = {0xFF, 0xD9};

bool EndsWithMarker(ByteSpan codestream) {
  return codestream.size() >= kEndMarker.size() &&
         std::equal(kEndMarker.begin(), kEndMarker.end(), codestream.end() - kEndMarker.size());
}

// Four bytes that the codec is given in place of those at `at`.
struct Patch {
  size_t at;
  std::array<uint8_t, 4> bytes;
};

uint32_t ReadAt(ByteSpan bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value = value << 8 | bytes[at + i];
  return value;
}

// OpenJPEG's lenient reading allocates all the bytes that a tile-part claims before it reads those
// there are, so a few bytes can ask for gigabytes. The tile-part that claims more than are left
// before the end marker is made to end there, as it will (ISO/IEC 15444-1, A.4.2).
std::optional<Patch> EndOverlongTilePart(ByteSpan codestream, size_t size_with_end) {
  constexpr uint8_t kTilePartMarker = 0x90;
  constexpr size_t kTilePartHeader = 12;
  constexpr size_t kLengthAt = 6;
  const size_t end = size_with_end - kEndMarker.size();
  size_t at = 2;  // past the start marker
  while (at + 4 <= codestream.size() && codestream[at] == 0xFF &&
         codestream[at + 1] != kTilePartMarker) {
    at += 2 + ReadAt(codestream, at + 2, 2);
  }
  while (at + kTilePartHeader <= codestream.size() && codestream[at] == 0xFF &&
         codestream[at + 1] == kTilePartMarker) {
    const uint32_t length = ReadAt(codestream, at + kLengthAt, 4);
    if (length == 0) return std::nullopt;  // the last, which reaches the end marker
    if (length > end - at) {
      const auto left = static_cast<uint32_t>(end - at);
      return Patch{at + kLengthAt,
                   {static_cast<uint8_t>(left >> 24), static_cast<uint8_t>(left >> 16),
                    static_cast<uint8_t>(left >> 8), static_cast<uint8_t>(left)}};
    }
    at += length;
  }
  return std::nullopt;
}

// One reading of a codestream, from its main header on.
class Session {
 public:
  Session(ByteSpan codestream, int reductions, uint64_t samples, bool strict)
      : bytes_(codestream),
        // Strict reading wants the end marker, which some writers leave out.
        size_(codestream.size() + (EndsWithMarker(codestream) ? 0 : kEndMarker.size())),
        codec_(OpenJpeg().create_decompress(OPJ_CODEC_J2K)),
        stream_(OpenJpeg().stream_create(std::min(kCodecBufferSize, size_), OPJ_STREAM_READ)) {
    Require(codec_ && stream_, kErrNoMemory);
    if (!strict) patch_ = EndOverlongTilePart(codestream, size_);
    OpenJpeg().stream_set_user_data(stream(), this, nullptr);
    OpenJpeg().stream_set_user_data_length(stream(), size_);
    OpenJpeg().stream_set_read_function(stream(), Read);
    OpenJpeg().stream_set_skip_function(stream(), Skip);
    OpenJpeg().stream_set_seek_function(stream(), Seek);

    opj_dparameters_t parameters;
    OpenJpeg().set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = static_cast<OPJ_UINT32>(reductions);
    Require(OpenJpeg().setup_decoder(codec(), &parameters), kErrFileIO);
    OpenJpeg().decoder_set_strict_mode(codec(), strict ? OPJ_TRUE : OPJ_FALSE);
    // The codec's threads have been seen reading freed memory on damaged data, which is what the
    // lenient reading is for; only strict reading shares its work.
    if (strict) ShareWork(codec(), samples);
    opj_image_t* header = nullptr;
    const bool is_read = OpenJpeg().read_header(stream(), codec(), &header);
    image.reset(header);
    Require(is_read, kErrFileIO);
  }

  opj_codec_t* codec() const { return codec_.get(); }
  opj_stream_t* stream() const { return stream_.get(); }

  CodecImagePtr image;

 private:
  static OPJ_SIZE_T Read(void* out, OPJ_SIZE_T wanted, void* self) {
    Session& session = *static_cast<Session*>(self);
    const size_t count = std::min(wanted, session.size_ - session.position_);
    if (count == 0) return static_cast<OPJ_SIZE_T>(-1);
    const size_t stored = session.bytes_.size();
    auto* to = static_cast<uint8_t*>(out);
    size_t at = session.position_;
    if (at < stored) {
      const size_t part = std::min(count, stored - at);
      std::memcpy(to, session.bytes_.data() + at, part);
      to += part;
      at += part;
    }
    while (at < session.position_ + count) *to++ = kEndMarker[at++ - stored];
    if (const std::optional<Patch>& patch = session.patch_) {
      for (size_t i = 0; i < patch->bytes.size(); ++i) {
        const size_t patched = patch->at + i;
        if (patched >= session.position_ && patched < session.position_ + count)
          static_cast<uint8_t*>(out)[patched - session.position_] = patch->bytes[i];
      }
    }
    session.position_ += count;
    return count;
  }
  static OPJ_OFF_T Skip(OPJ_OFF_T count, void* self) {
    const auto from = static_cast<OPJ_OFF_T>(static_cast<Session*>(self)->position_);
    return Seek(from + count, self) ? count : -1;
  }
  static OPJ_BOOL Seek(OPJ_OFF_T target, void* self) {
    Session& session = *static_cast<Session*>(self);
    if (target < 0 || static_cast<size_t>(target) > session.size_) return OPJ_FALSE;
    session.position_ = static_cast<size_t>(target);
    return OPJ_TRUE;
  }

  ByteSpan bytes_;
  size_t size_;  // with the end marker
  size_t position_ = 0;
  std::optional<Patch> patch_;
  CodecPtr codec_;
  CodecStreamPtr stream_;
};

Component ReadComponent(BigEndianReader& in) {
  const auto field = in.Read<uint8_t>();
  const Component component = {DepthOf(field), (field & kSignFlag) != 0, in.Read<uint8_t>(),
                               in.Read<uint8_t>()};
  Require(component.depth <= kDeepestComponent && component.x_step > 0 && component.y_step > 0,
          kErrFileIO);
  return component;
}

bool DecodeArea(const Session& session, Rect area) {
  const auto edge = [](uint32_t value) { return static_cast<OPJ_INT32>(value); };
  return OpenJpeg().set_decode_area(session.codec(), session.image.get(), edge(area.x0),
                                    edge(area.y0), edge(area.x1), edge(area.y1)) &&
         OpenJpeg().decode(session.codec(), session.stream(), session.image.get());
}

// The code blocks of one tile, which are smaller than the main header says where the precincts of
// a level are (ISO/IEC 15444-1, B.6 and B.7). Levels above the lowest have three bands each.
uint64_t CodeBlocksOfTile(const opj_codestream_info_v2_t& info, const opj_image_t& image) {
  const uint64_t width = std::min<uint64_t>(info.tdx, image.x1 - image.x0);
  const uint64_t height = std::min<uint64_t>(info.tdy, image.y1 - image.y0);
  uint64_t blocks = 0;
  for (OPJ_UINT32 i = 0; i < info.nbcomps; ++i) {
    const opj_tccp_info_t& coding = info.m_default_tile_info.tccp_info[i];
    const OPJ_UINT32 levels = std::min<OPJ_UINT32>(coding.numresolutions, OPJ_J2K_MAXRLVLS);
    for (OPJ_UINT32 level = 0; level < levels; ++level) {
      // The lowest level is one band; each above it is three, of half its size.
      const uint64_t bands = level > 0 ? 3 : 1;
      const uint64_t scale = uint64_t{1} << std::min(levels - std::max(level, 1u), 31u);
      const OPJ_UINT32 shrink = level > 0 ? 1 : 0;
      // OpenJPEG 2.5 tells the precincts of the first few levels only, and 0 for the others.
      const auto block = [&](OPJ_UINT32 bits, OPJ_UINT32 precinct_bits) {
        return uint64_t{1} << (precinct_bits > shrink ? std::min(bits, precinct_bits - shrink)
                               : precinct_bits == 0   ? bits
                                                      : 0);
      };
      blocks += bands * DivideUp(DivideUp(width, scale), block(coding.cblkw, coding.prcw[level])) *
                DivideUp(DivideUp(height, scale), block(coding.cblkh, coding.prch[level]));
    }
  }
  return blocks;
}

// Raises kErrNoMemory when OpenJPEG would keep too many records for a tile.
void CheckCodeBlocks(const Session& session) {
  opj_codestream_info_v2_t* info = OpenJpeg().get_cstr_info(session.codec());
  const ScopeExit destroy([&] { OpenJpeg().destroy_cstr_info(&info); });
  Require(info && info->m_default_tile_info.tccp_info, kErrFileIO);
  Require(CodeBlocksOfTile(*info, *session.image) <= limits::kJpxTileCodeBlocks, kErrNoMemory);
}

// OpenJPEG decodes whole code blocks and holds their samples until the area is done, so a few rows
// across a wide image can cost far more than their own samples. The bands of all levels together
// hold about twice those of the rows at the size asked for; precincts only make blocks smaller.
uint64_t HeldSamples(const Session& session, Rect area, int reductions) {
  constexpr OPJ_UINT32 kTallestBlock = 10;  // as a power of 2 (ISO/IEC 15444-1, A.6.1)
  opj_codestream_info_v2_t* info = OpenJpeg().get_cstr_info(session.codec());
  const ScopeExit destroy([&] { OpenJpeg().destroy_cstr_info(&info); });
  Require(info && info->m_default_tile_info.tccp_info, kErrFileIO);
  const uint64_t scale = uint64_t{1} << reductions;
  uint64_t held = 0;
  for (OPJ_UINT32 i = 0; i < info->nbcomps; ++i) {
    const OPJ_UINT32 block_bits = info->m_default_tile_info.tccp_info[i].cblkh;
    // Blocks end with their tile.
    const uint64_t block_rows = std::min<uint64_t>(
        uint64_t{1} << std::min(block_bits, kTallestBlock), DivideUp(info->tdy, scale));
    held += DivideUp(area.width(), scale) * (DivideUp(area.height(), scale) + 2 * block_rows);
  }
  return held;
}

// The samples, or null when the codestream is damaged.
CodecImagePtr Decode(ByteSpan codestream, Rect area, int reductions, uint64_t samples,
                     bool strict) {
  Session session(codestream, reductions, samples, strict);
  CheckCodeBlocks(session);
  Require(HeldSamples(session, area, reductions) <= limits::kJpxPieceSamples, kErrNoMemory);
  if (!DecodeArea(session, area)) return nullptr;
  return std::move(session.image);
}

}  // namespace

Geometry ReadGeometry(ByteSpan codestream) {
  BigEndianReader in(codestream);
  in.Take(kBytesBeforeSize);
  Geometry geometry;
  Rect& area = geometry.area;
  for (uint32_t* field : {&area.x1, &area.y1, &area.x0, &area.y0, &geometry.tile_width,
                          &geometry.tile_height, &geometry.tile_x0, &geometry.tile_y0}) {
    *field = in.Read<uint32_t>();
  }
  Require(!area.empty() && area.x1 <= INT32_MAX && area.y1 <= INT32_MAX, kErrFileIO);
  Require(geometry.tile_width > 0 && geometry.tile_x0 <= area.x0, kErrFileIO);
  Require(geometry.tile_height > 0 && geometry.tile_y0 <= area.y0, kErrFileIO);
  geometry.tile_columns = DivideUp(area.x1 - geometry.tile_x0, geometry.tile_width);
  geometry.tile_rows = DivideUp(area.y1 - geometry.tile_y0, geometry.tile_height);

  const size_t count = in.Read<uint16_t>();
  const uint64_t tiles = uint64_t{geometry.tile_columns} * geometry.tile_rows;
  Require(count > 0 && count <= limits::kJpxComponents, kErrFileIO);
  Require(tiles <= limits::kJpxTileComponents / count, kErrFileIO);
  // OpenJPEG keeps records for every code block of a tile, however little of it is decoded.
  const uint64_t tile_pixels = uint64_t{std::min(geometry.tile_width, area.width())} *
                               std::min(geometry.tile_height, area.height());
  Require(tile_pixels <= limits::kJpxTileSamples / count, kErrFileIO);
  for (size_t i = 0; i < count; ++i) geometry.components.push_back(ReadComponent(in));
  return geometry;
}

int CountReductions(ByteSpan codestream) {
  const Session session(codestream, 0, 0, /*strict=*/false);
  opj_codestream_info_v2_t* info = OpenJpeg().get_cstr_info(session.codec());
  const ScopeExit destroy([&] { OpenJpeg().destroy_cstr_info(&info); });
  Require(info && info->m_default_tile_info.tccp_info, kErrFileIO);
  OPJ_UINT32 levels = OPJ_J2K_MAXRLVLS;
  for (OPJ_UINT32 i = 0; i < info->nbcomps; ++i) {
    levels = std::min(levels, info->m_default_tile_info.tccp_info[i].numresolutions);
  }
  return std::max(static_cast<int>(levels) - 1, 0);
}

DecodedComponents DecodeComponents(ByteSpan codestream, Rect area, int reductions,
                                   uint64_t samples) {
  // OpenJPEG 2.5, when it reads leniently, runs past the end of a tile's data as it steps over a
  // packet that claims more bytes than are left, and it steps over packets of the levels above the
  // one asked for and of the precincts outside the area. So a codestream is first read strictly,
  // and one that is damaged or cut short is read leniently only whole and at full size, where
  // every packet is decoded and its lengths are checked.
  if (CodecImagePtr image = Decode(codestream, area, reductions, samples, /*strict=*/true))
    return {std::move(image), reductions};
  Session session(codestream, 0, 0, /*strict=*/false);
  opj_image_t* image = session.image.get();
  const Rect whole = {image->x0, image->y0, image->x1, image->y1};
  const uint64_t whole_samples = uint64_t{whole.width()} * whole.height() * image->numcomps;
  Require(whole_samples <= limits::kJpxDamagedSamples, kErrFileIO);
  CheckCodeBlocks(session);
  Require(DecodeArea(session, whole), kErrFileIO);
  return {std::move(session.image), 0, /*damaged=*/true};
}

}  // namespace zolf::jpx
