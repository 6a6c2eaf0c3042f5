/*
 * Gives hosts a C interface to the compressed form of an image XObject, through counted Flate and
 * JPEG 2000 views made from the image's stream. The JPEG 2000 functions that need the code stream
 * go through LoadedView, which checks the handle and has Load parse the data on first use. Load
 * fills the attributes, a linked chain of colour specifications and the palette, and later calls
 * read these kept records. The acquiring functions hand out a reference of the caller's own, so a
 * specification or palette can outlive the view it came from.
 */
#include "content/model/image_view.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "content/graphics/xobjects.h"
#include "content/model/cos_routines.h"
#include "content/model/image.h"
#include "cos/streams/stream_access.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"

using namespace zolf;

// Hosts pass these records by size.
static_assert(sizeof(JPXImageAttrs) == 220);
static_assert(sizeof(JPXEnumColorSpaceAttrs) == 36);
static_assert(offsetof(JPXEnumColorSpaceAttrs, illuminant) == 8);

namespace {

// Equal to the length of _t_JPXPalette::stored_depths, which MakePalette fills up to this bound;
// the two must change together.
constexpr uint32_t kPaletteDepths = 24;

// An enumerated colour specification's record (ISO/IEC 15444-2, M.11.7.4).
JPXEnumColorSpaceAttrs EnumAttrsOf(const jpx::ColorSpec& spec) {
  JPXEnumColorSpaceAttrs attrs{};
  attrs.space = spec.space;
  if ((spec.space == jpx::kCieLab || spec.space == jpx::kCieJab) && spec.lab) {
    const auto& words = spec.lab->ranges_and_offsets;
    attrs.params[0] = words[0];
    attrs.params[1] = words[2];
    attrs.params[2] = words[4];
    attrs.params[3] = words[5];
    const uint32_t illuminant = spec.lab->illuminant;
    if ((illuminant & 0xFFFF0000) == jpx::kColorTemperature) {
      attrs.illuminant = illuminant;
    } else {
      attrs.illuminant_is_code = 1;
      // Each name is packed one character a byte, so D50 would become 0x443530, and compared with
      // the stored word. A code that matches no name leaves the illuminant at 0 with
      // illuminant_is_code set.
      for (const std::string_view name : jpx::kIlluminantNames) {
        uint32_t code = 0;
        for (const char c : name) code = code << 8 | static_cast<uint8_t>(c);
        if (code == illuminant) attrs.illuminant = code;
      }
    }
  }
  return attrs;
}

Ref<_t_JPXColorSpace> MakeColorSpec(const jpx::ColorSpec& spec) {
  Ref<_t_JPXColorSpace> made = MakeRef<_t_JPXColorSpace>();
  made->precedence = spec.precedence;
  const auto method = static_cast<uint32_t>(spec.method);
  // Methods outside 1 to 4 become kind 0. Kind 1 alone fills enum_attrs, kinds 2 and 3 fill the
  // profile, and kinds 0 and 4 carry neither.
  made->kind = method >= 1 && method <= 4 ? method : 0;
  if (made->kind == 1) made->enum_attrs = EnumAttrsOf(spec);
  if (made->kind == 2 || made->kind == 3) made->profile = spec.data;
  return made;
}

Ref<_t_JPXPalette> MakePalette(const jpx::Palette& palette) {
  Ref<_t_JPXPalette> made = MakeRef<_t_JPXPalette>();
  made->num_entries = static_cast<int32_t>(palette.entries);
  const size_t columns = std::min<size_t>(palette.columns(), kPaletteDepths);
  made->num_components = static_cast<int32_t>(columns);
  Vector<size_t> widths;
  for (size_t c = 0; c < columns; ++c) {
    // Depth 8 is kept as 7; JPXPaletteGetBitDepths adds the 1 back.
    made->stored_depths[c] = (palette.depths[c] - 1u) & 0x7FFFFFFF;
    // Whole bytes of the real depth, so that a 1-bit column keeps its values.
    widths.push_back((palette.depths[c] + 7u) / 8);
  }
  for (size_t e = 0; e < palette.entries; ++e) {
    for (size_t c = 0; c < columns; ++c) {
      const uint32_t value = palette.At(e, c);
      // Values go out high byte first: a 12-bit 0xABC takes two bytes, 0A and BC. Bytes above the
      // fourth are written as 0, because a 32-bit value cannot be shifted by 32 or more.
      for (size_t b = widths[c]; b-- > 0;) {
        made->table.push_back(b < 4 ? static_cast<uint8_t>(value >> (8 * b)) : 0);
      }
    }
  }
  return made;
}

_t_PDEImageJPX& LoadedView(PDEImageJPX view) {
  auto& checked = CheckedAs<_t_PDEImageJPX>(view);
  checked.Load();
  return checked;
}

}  // namespace

void _t_PDEImageJPX::Load() {
  // `attrs` doubles as the mark that loading is done. When the stream cannot be opened it stays
  // empty, so the getters report nothing and the next call tries again.
  if (attrs) return;
  const std::optional<Ref<const jpx::Image>> opened = PDEOpenJPXImage(GetCosObjValue());
  if (!opened) return;
  const jpx::Image& image = **opened;
  JPXImageAttrs record{};
  // Tells a real record from the all-zero one that PDEImageJPXGetAttrs gives when nothing could be
  // loaded.
  record.filled = 1;
  const jpx::Rect bounds = image.Bounds(image.max_level());
  record.width = bounds.width();
  record.height = bounds.height();
  record.geometry[0] = image.geometry().tile_width;
  record.geometry[1] = image.geometry().tile_height;
  record.max_level = static_cast<uint32_t>(image.max_level());
  const auto& components = image.geometry().components;
  record.num_components = static_cast<uint32_t>(components.size());
  for (size_t i = 0; i < components.size() && i < 24; ++i) {
    const jpx::Component& c = components[i];
    // Packs the depth from bit 0, the sign in bit 8, and the horizontal and vertical steps from
    // bits 16 and 24: 8 unsigned bits with steps of 2 give 0x02020008.
    record.components[i] =
        c.depth | uint32_t{c.is_signed} << 8 | uint32_t{c.x_step} << 16 | uint32_t{c.y_step} << 24;
  }
  attrs = record;

  // Highest precedence first; among equals the code stream's order stays.
  Vector<Ref<_t_JPXColorSpace>> chain;
  for (const jpx::ColorSpec& spec : image.container().color_specs) {
    chain.push_back(MakeColorSpec(spec));
  }
  std::stable_sort(chain.begin(), chain.end(),
                   [](const auto& a, const auto& b) { return a->precedence > b->precedence; });
  // The last record keeps a null `next`. Writing the test as i + 1 < size matters for an empty
  // chain, where size - 1 would wrap.
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->next = chain[i + 1];
  num_color_spaces = static_cast<uint32_t>(chain.size());
  first_color_space = chain.empty() ? nullptr : chain.front();
  if (const jpx::Palette* found = image.palette()) palette = MakePalette(*found);
}

// --- Views of an image ---

PDEImageFlate PDEImageAcquireImageFlate(PDEImage image) {
  return Guard([&]() -> PDEImageFlate {
    auto& checked = CheckedAs<_t_PDEImage>(image);
    // A view is made only for the matching filter; another image gives null. Leak passes the new
    // object's reference to the caller.
    if (checked.GetFilterType() != atoms::FlateDecode) return nullptr;
    return reinterpret_cast<PDEImageFlate>(
        MakeRef<_t_PDEImageFlate>(checked.GetCosObjValue()).Leak());
  });
}

PDEImageJPX PDEImageAcquireImageJPX(PDEImage image) {
  return Guard([&]() -> PDEImageJPX {
    auto& checked = CheckedAs<_t_PDEImage>(image);
    if (checked.GetFilterType() != atoms::JPXDecode) return nullptr;
    return reinterpret_cast<PDEImageJPX>(MakeRef<_t_PDEImageJPX>(checked.GetCosObjValue()).Leak());
  });
}

// --- Flate views ---

void PDEImageFlateGetAttrs(PDEImageFlate view, PDEImageAttrs* attrs) {
  Guard([&] {
    const CosObj stream = CheckedAs<_t_PDEImageFlate>(view).GetCosObjValue();
    Require(attrs != nullptr);
    // Filled apart and copied out at the end, so a failure on the way leaves the caller's record
    // as it was.
    PDEImageAttrs record{};
    const gro::PDFImageXObject image(gro::PDFDoc(CosObjGetDoc(stream)), stream);
    record.width = image.GetWidth();
    record.height = image.GetHeight();
    record.bits_per_component = image.GetBitsPerComponent();
    record.intent = image.GetIntent();
    record.flags = kPDEImageAttrXObject;
    const CosDict dict(stream);
    if (const CosArray decode = dict.FindArray(atoms::Decode)) {
      record.flags |= kPDEImageAttrHasDecode;
      PDECosArrayGetFixedValues(decode, record.decode);
    }
    if (dict.FindBool(atoms::Interpolate).value_or(false)) {
      record.flags |= kPDEImageAttrInterpolate;
    }
    const CosValue mask = dict.Get(atoms::Mask);
    if (mask.IsArray()) record.flags |= kPDEImageAttrMaskArray;
    if (mask.IsStream()) record.flags |= kPDEImageAttrMaskStream;
    const CosValue space = dict.Get(atoms::ColorSpace);
    // A colour space is a bare name or an array that starts with its family name, so an Indexed
    // array is judged by its first element.
    const CosValue family = space.IsArray() ? CosArray(space).Get(0) : space;
    if (family.AsName() && PDEColorSpaceFullFamily(*family.AsName()) == atoms::Indexed) {
      record.flags |= kPDEImageAttrIsIndexed;
    }
    *attrs = record;
  });
}

PDEColorSpace PDEImageFlateAcquireColorSpace(PDEImageFlate view) {
  return Guard([&] {
    const CosDict dict(CheckedAs<_t_PDEImageFlate>(view).GetCosObjValue());
    return reinterpret_cast<PDEColorSpace>(
        PDEColorSpaceFromCosObj(dict.Get(atoms::ColorSpace)).Leak());
  });
}

KSStm PDEImageFlateGetDataStm(PDEImageFlate view, uint32_t flags) {
  return Guard([&] {
    const CosObj stream = CheckedAs<_t_PDEImageFlate>(view).GetCosObjValue();
    // Bit 0 of `flags` asks for the bytes as stored, still compressed; the other bits are ignored.
    return CosStreamOpenInternal(stream, (flags & 1) ? kCosOpenUnfiltered : kCosOpenFiltered)
        .release();
  });
}

void PDEImageFlateGetCosObj(PDEImageFlate view, CosObj* obj) {
  Guard([&] { CheckedAny(view).GetCosObj(obj); });
}

// --- JPEG 2000 views ---

void PDEImageJPXGetAttrs(PDEImageJPX view, JPXImageAttrs* attrs, uint32_t size) {
  Guard([&] {
    _t_PDEImageJPX& loaded = LoadedView(view);
    Require(attrs != nullptr);
    const JPXImageAttrs record = loaded.attrs.value_or(JPXImageAttrs{});
    PDESizedCopy(attrs, size, &record, sizeof record);
  });
}

uint32_t PDEImageJPXGetNumColorSpaces(PDEImageJPX view) {
  return Guard([&] { return LoadedView(view).num_color_spaces; });
}

JPXColorSpace PDEImageJPXAcquireJPXColorSpace(PDEImageJPX view) {
  return Guard([&] {
    // Ref makes a second reference for the caller, so the view keeps its own. An image without
    // specifications gives null.
    return reinterpret_cast<JPXColorSpace>(Ref(LoadedView(view).first_color_space).Leak());
  });
}

KSBool PDEImageJPXHasPalette(PDEImageJPX view) {
  return Guard([&]() -> KSBool { return LoadedView(view).palette != nullptr; });
}

JPXPalette PDEImageJPXAcquirePalette(PDEImageJPX view) {
  return Guard([&] { return reinterpret_cast<JPXPalette>(Ref(LoadedView(view).palette).Leak()); });
}

PDEColorSpace PDEImageJPXAcquireColorSpace(PDEImageJPX view) {
  return Guard([&]() -> PDEColorSpace {
    // Reads the image dictionary and not the code stream, so it needs no Load. Null means that the
    // dictionary names no colour space.
    const CosDict dict(CheckedAs<_t_PDEImageJPX>(view).GetCosObjValue());
    const CosValue space = dict.Get(atoms::ColorSpace);
    if (space.IsNull()) return nullptr;
    return reinterpret_cast<PDEColorSpace>(PDEColorSpaceFromCosObj(space).Leak());
  });
}

KSStm PDEImageJPXGetDataStm(PDEImageJPX view, uint32_t) {
  return Guard([&]() -> KSStm {
    _t_PDEImageJPX& loaded = LoadedView(view);
    if (!loaded.attrs) return nullptr;
    return CosStreamOpenInternal(loaded.GetCosObjValue(), kCosOpenFiltered).release();
  });
}

void PDEImageJPXGetCosObj(PDEImageJPX view, CosObj* obj) {
  Guard([&] { CheckedAs<_t_PDEImageJPX>(view).GetCosObj(obj); });
}

// --- Colour specifications and palettes ---

uint32_t JPXColorSpaceGetType(JPXColorSpace space) {
  return Guard([&] { return CheckedAs<_t_JPXColorSpace>(space).kind; });
}

KSBool JPXColorSpaceGetEnumAttrs(JPXColorSpace space, JPXEnumColorSpaceAttrs* attrs) {
  return Guard([&]() -> KSBool {
    const auto& checked = CheckedAs<_t_JPXColorSpace>(space);
    if (checked.kind != kJPXCSEnumerated) return false;
    if (attrs) *attrs = checked.enum_attrs;
    return true;
  });
}

uint32_t JPXColorSpaceGetProfile(JPXColorSpace space, uint8_t* buffer, uint32_t size) {
  return Guard([&]() -> uint32_t {
    const Bytes& profile = CheckedAs<_t_JPXColorSpace>(space).profile;
    if (profile.empty()) return 0;
    // With a null buffer the call reports the size to allocate. A short buffer gets a truncated
    // copy: of a 500-byte profile and a size of 128, 128 bytes are copied and 128 is returned.
    if (!buffer) return static_cast<uint32_t>(profile.size());
    const size_t count = std::min<size_t>(size, profile.size());
    std::memcpy(buffer, profile.data(), count);
    return static_cast<uint32_t>(count);
  });
}

JPXColorSpace JPXColorSpaceAcquireNext(JPXColorSpace space) {
  return Guard([&] {
    return reinterpret_cast<JPXColorSpace>(Ref(CheckedAs<_t_JPXColorSpace>(space).next).Leak());
  });
}

int32_t JPXPaletteGetNumEntries(JPXPalette palette) {
  return Guard([&] { return CheckedAs<_t_JPXPalette>(palette).num_entries; });
}

int32_t JPXPaletteGetNumComponents(JPXPalette palette) {
  return Guard([&] { return CheckedAs<_t_JPXPalette>(palette).num_components; });
}

void JPXPaletteGetBitDepths(JPXPalette palette, uint32_t* depths) {
  Guard([&] {
    const auto& checked = CheckedAs<_t_JPXPalette>(palette);
    Require(depths != nullptr);
    // `depths` needs room for num_components values, which MakePalette limits to 24.
    for (int32_t c = 0; c < checked.num_components; ++c) depths[c] = checked.stored_depths[c] + 1;
  });
}

KSStm JPXPaletteGetTable(JPXPalette palette, uint32_t* size) {
  return Guard([&] {
    const auto& checked = CheckedAs<_t_JPXPalette>(palette);
    // The size is optional. Entries have one length, the sum of their column widths: 256 entries
    // of three 8-bit columns take 768 bytes.
    if (size) *size = static_cast<uint32_t>(checked.table.size());
    return OpenOwningMemoryReader(checked.table).release();
  });
}
