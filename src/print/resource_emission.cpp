#include "print/resource_emission.h"

#include <algorithm>
#include <array>

#include "content/graphics/color_space_bridge.h"
#include "cos/streams/stream_access.h"
#include "fonts/font.h"
#include "fonts/font_name_parser.h"
#include "fonts/server/bound_font.h"
#include "graphics/print/print_stream.h"
#include "print/job_options.h"
#include "print/opi_record.h"
#include "print/page_loop.h"
#include "print/resource_registration.h"
#include "print/resource_registry.h"
#include "print/trapping.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/font.h"
#include "zolf/stream.h"

namespace zolf::print {
namespace {

// The fonts a printer is expected to have (ISO 32000-1, 9.6.2.2), in this order; the last one,
// "ZapfDingbats", is not taken as one for printing.
constexpr std::array<std::string_view, 14> kStandardNames = {
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats"};
constexpr size_t kPrintStandardNames = 13;
// Font names are read into buffers of this size.
constexpr int32_t kFontNameBytes = 100;

// The name by which the printer knows a font that is left to it: the font's own, without the
// tag of a subset when embedded fonts are never downloaded, since the printer holds the face.
String PrinterFontName(PDFont font, const PDPrintSettings& s) {
  char name[kFontNameBytes] = {};
  const int32_t length = PDFontGetName(font, name, sizeof name);
  std::string_view text(name, static_cast<size_t>(std::clamp(length, 0, kFontNameBytes - 1)));
  if (s.embeddedFontMode == kPDFontDownloadStandard && PDFontIsSubset(font)) {
    text = WithoutSubsetTag(text);
  }
  return String(text);
}

bool FontIsStandard(PDFont font) {
  char name[kFontNameBytes] = {};
  const int32_t length = PDFontGetName(font, name, sizeof name);
  return length > 0 && IsStandardFontName({name, static_cast<size_t>(std::min(length, 99))});
}

// What the job's procedures write reaches the session's output where the walk stands.
int32_t WriteCaller(char* data, int32_t count, void* client) {
  if (count <= 0) return count;
  auto& out = *static_cast<vexel::PrintStream*>(client);
  out.Write({reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(count)});
  return count;
}

class Walk {
 public:
  Walk(PrintInterface& iface, Controller& controller, int16_t phase)
      : iface_(iface),
        controller_(controller),
        params_(*controller.params),
        settings_(*controller.settings) {
    controller_.resource_phase = phase;
    if (params_.resourceBegin || params_.resourceEnd || params_.fontBegin || params_.fontEnd) {
      stream_ = KSProcStmWrOpen(WriteCaller, nullptr, &iface.session().CallerOutput());
      Require(stream_, kErrNoMemory);
    }
  }
  ~Walk() {
    if (stream_) KSStmClose(stream_);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  bool Emit(ResNode& node) {
    const int32_t level = settings_.psLevel;
    if (node.KeepInline(level)) return true;
    if (node.kind == ResKind::kFont) {
      EmitFont(node);
      return true;
    }
    if (node.kind == ResKind::kProcSet || !Due(node)) return true;
    const KSAtom category = node.Category();
    if (params_.resourceBegin)
      params_.resourceBegin(stream_, category, kCosNullObj, node.object, &params_);
    // A resource that cannot be read fails the run.
    RegisterResource(iface_, controller_, node, Scope());
    if (params_.resourceEnd)
      params_.resourceEnd(stream_, category, kCosNullObj, node.object, &params_);
    Flush();
    return true;
  }

 private:
  // Whether the resource mode emits the node in this phase.
  bool Due(const ResNode& node) const {
    const int16_t phase = controller_.resource_phase;
    switch (settings_.resourceMode) {
      case 0:
        return phase == kPhaseAllOfPage ? node.page_local : !node.page_local;
      case 1:
        return phase == kPhaseAllOfPage;
      case 2:
        return false;
      case 4:
        return phase == kPhaseFirstUse    ? !node.page_local
               : phase == kPhaseAllOfPage ? node.page_local
                                          : false;
      default:
        return true;
    }
  }

  int16_t Scope() const {
    return controller_.resource_phase == kPhaseDocument ? kScopeOncePerDoc : kScopeByRange;
  }

  void EmitFont(ResNode& node) {
    PDFont font = nullptr;
    uint16_t mode = 0;
    if (Try([&] {
          font = PDFontFromCosObj(node.object);
          if (font) mode = FontDownloadMode(font, &node, settings_);
        }) != kNoError ||
        !font) {
      return;
    }
    const auto found = controller_.fonts.find(font);
    if (mode == kPDFontDownloadStandard && controller_.resource_phase == kPhaseDocument &&
        PDFontGetSubtype(font) != atoms::Type3) {
      // The printer's own font of that name shows it; nothing is downloaded.
      Ref<const vexel::GlyphSource> source;
      Try([&] { source = PDFontGetBinding(font)->glyph_source(); });
      if (source) {
        RegisterFont(iface_, std::move(source), kScopeNever, 0, 0,
                     PrinterFontName(font, settings_));
      }
      return;
    }
    if (mode != static_cast<uint16_t>(controller_.resource_phase) ||
        found == controller_.fonts.end() || found->second == 0) {
      return;
    }
    if (params_.fontBegin) params_.fontBegin(stream_, font, &params_);
    // Type 3 glyphs are procedures of the page's content, which draws them.
    if (PDFontGetSubtype(font) != atoms::Type3) {
      const bool refused = params_.fontFilter && !params_.fontFilter(font, &params_);
      Ref<const vexel::GlyphSource> source;
      Try([&] { source = PDFontGetBinding(font)->glyph_source(); });
      if (source) {
        RegisterFont(iface_, std::move(source), refused ? int16_t{kScopeNever} : Scope(),
                     node.first_page + 1, node.last_page + 1, PrinterFontName(font, settings_));
      }
    }
    if (params_.fontEnd) params_.fontEnd(stream_, font, &params_);
    Flush();
  }

  void Flush() {
    if (stream_) KSStmFlush(stream_);
  }

  PrintInterface& iface_;
  Controller& controller_;
  PDPrintParams& params_;
  const PDPrintSettings& settings_;
  KSStm stream_ = nullptr;
};

}  // namespace

bool IsStandardFontName(std::string_view name) {
  for (size_t i = 0; i < kPrintStandardNames; ++i) {
    if (kStandardNames[i] == name) return true;
  }
  return false;
}

uint16_t FontDownloadMode(PDFont font, const ResNode* node, const PDPrintSettings& s) {
  const bool page_local = node && node->page_local;
  const KSAtom subtype = PDFontGetSubtype(font);
  uint16_t mode = 0;
  if (PDFontIsEmbedded(font)) {
    mode = s.embeddedFontMode;
  } else if (FontIsStandard(font)) {
    mode = s.standardFontMode;
  } else if (subtype == atoms::Type1 || subtype == atoms::MMType1) {
    mode = s.type1FontMode;
  } else if (subtype == atoms::Type3) {
    return 1;
  } else if (subtype == atoms::TrueType) {
    mode = s.trueTypeFontMode;
  } else if (subtype == atoms::Type0 || subtype == atoms::CIDFontType0 ||
             subtype == atoms::CIDFontType2) {
    mode = s.cidFontMode;
  }
  if (mode != 0) return mode == 3 && s.psLevel < 2 ? 1 : mode;
  return page_local ? 1 : 0;
}

namespace {

// The process-colour bit of a name, or 0.
uint32_t ProcessBitOf(std::string_view name) {
  if (name == "Cyan") return kProcessCyan;
  if (name == "Magenta") return kProcessMagenta;
  if (name == "Yellow") return kProcessYellow;
  if (name == "Black") return kProcessBlack;
  return 0;
}

// An image's or form's OPI dictionary; null for other XObjects.
CosDict XObjectOpi(CosObj xobject) {
  const CosDict dict(xobject);
  if (!dict) return {};
  const std::optional<KSAtom> subtype = dict.FindName(atoms::Subtype2)
                                            ? dict.FindName(atoms::Subtype2)
                                            : dict.FindName(atoms::Subtype);
  if (subtype != atoms::Image && subtype != atoms::Form) return {};
  return dict.FindDict(atoms::OPI);
}

}  // namespace

bool SkipInk(KSAtom name, const Controller& controller) {
  return name == atoms::Cyan || name == atoms::Magenta || name == atoms::Yellow ||
         name == atoms::Black || name == atoms::All || name == atoms::None ||
         controller.inks.contains(name);
}

bool AddInk(KSAtom name, const float* cmyk, Controller& controller) {
  if (SkipInk(name, controller)) return false;
  Controller::Ink ink;
  if (cmyk) {
    ink.components = 4;
    std::copy(cmyk, cmyk + 4, ink.color);
  }
  controller.inks.emplace(name, ink);
  ++controller.ink_count;
  return true;
}

void ScanOpiInks(CosDict opi, Controller& controller) {
  OPIRecord* record = nullptr;
  if (Try([&] { record = OPIParseDict(opi); }) != kNoError || !record) return;
  if (record->version == 0) {
    const auto& v13 = *static_cast<const OPI13Record*>(record->record);
    if (v13.colorName && v13.colorType == kOPIColorSpot) {
      AddInk(KSAtomFromString(v13.colorName), v13.color, controller);
    } else if (v13.colorName && v13.colorType == kOPIColorProcess) {
      controller.process_colors |= ProcessBitOf(v13.colorName);
    }
  } else {
    const auto& v20 = *static_cast<const OPI20Record*>(record->record);
    if (v20.inksKind == kOPIInksMonochrome) {
      for (const OPIInk* ink = v20.inks; ink; ink = ink->next) {
        if (!ink->name) continue;
        if (const uint32_t bit = ProcessBitOf(ink->name)) {
          controller.process_colors |= bit;
        } else {
          AddInk(KSAtomFromString(ink->name), nullptr, controller);
        }
      }
    }
  }
  OPIRecordFree(record, true);
}

Ref<const vexel::ColorSpace> DeviceNColorantSpace(const vexel::ColorSpace& space, int index,
                                                  const SpotColors& spots) {
  const String& name = space.colorants()[static_cast<size_t>(index)];
  for (const auto& own : space.attributes().colorants) {
    if (own && own->family() == vexel::ColorFamily::kSeparation && own->colorants()[0] == name) {
      return own;
    }
  }
  if (const vexel::ColorSpace* defined = spots.Find(name)) {
    return Ref<const vexel::ColorSpace>(defined);
  }
  return space.ColorantSpace(index);
}

void ScanResources(PrintInterface& iface, Controller& controller,
                   const PDSeparationSpec* separations) {
  ResourceTree& tree = *controller.tree;
  const auto paints_meshes = [&] { SetContentInfo(iface.job(), 1, 1, -1); };
  tree.EnumKind(ResKind::kColorSpace, [&](ResNode& node) {
    Ref<const vexel::ColorSpace> space;
    Try([&] { space = gro::MakeVexelColorSpaceFromCos(node.object); });
    if (!space) return true;
    if (space->family() == vexel::ColorFamily::kSeparation) {
      AddSpotInk(iface.job(), space, separations);
    } else if (space->family() == vexel::ColorFamily::kDeviceN) {
      for (int i = 0; i < space->components(); ++i) {
        AddSpotInk(iface.job(), DeviceNColorantSpace(*space, i, controller.spots), separations);
      }
    }
    return true;
  });
  for (const ResKind kind : {ResKind::kImage, ResKind::kForm}) {
    tree.EnumKind(kind, [&](ResNode& node) {
      if (const CosDict opi = XObjectOpi(node.object)) ScanOpiInks(opi, controller);
      return true;
    });
  }
  tree.EnumKind(ResKind::kShading, [&](ResNode& node) {
    if (CosDict(node.object).FindInt(atoms::ShadingType).value_or(0) > 3) paints_meshes();
    return true;
  });
  tree.EnumKind(ResKind::kFont, [&](ResNode& node) {
    // A font that cannot be read is reported where a page shows it.
    Try([&] {
      const PDFont font = PDFontFromCosObj(node.object);
      if (!font || controller.fonts.contains(font)) return;
      uint16_t flag = FontDownloadMode(font, &node, *controller.settings) != 2;
      if (PDFontGetSubtype(font) == atoms::Type3) {
        flag = 1;
        paints_meshes();
      } else {
        if (PDFontGetRealizedFlags(font) & kPDFontUsesFallback) {
          // A font drawn by another one has nothing of its own to download.
          flag = 0;
        }
        // What earlier showings of the font left unreported is not the job's to report.
        PDFontGetBinding(font)->DiscardWarnings();
      }
      controller.fonts.emplace(font, flag);
    });
    return true;
  });
}

void EmitDocResources(PrintInterface& iface, Controller& controller) {
  Walk walk(iface, controller, kPhaseDocument);
  controller.tree->EnumAll([&](ResNode& node) { return walk.Emit(node); });
}

void EmitPageResources(PrintInterface& iface, Controller& controller, int32_t page) {
  {
    Walk walk(iface, controller, kPhaseFirstUse);
    const auto emit = [&](ResNode& node) { return walk.Emit(node); };
    if (controller.settings->reverse) {
      controller.tree->EnumLastUse(page, emit);
    } else {
      controller.tree->EnumFirstUse(page, emit);
    }
  }
  Walk walk(iface, controller, kPhaseAllOfPage);
  controller.tree->EnumPage(page, [&](ResNode& node) { return walk.Emit(node); });
}

int32_t PDStreamDecodedLength(DecodedLengthRecord& record) {
  if (record.computed) return record.length;
  const StmPtr in = CosStreamOpenInternal(record.stream, kCosOpenFiltered);
  Bytes buffer(16384);
  int64_t length = 0;
  for (size_t count = 1; count > 0;) {
    count = in->Read(buffer);
    length = std::min<int64_t>(length + static_cast<int64_t>(count), INT32_MAX);
  }
  in->RaiseIfFailed();
  record.length = static_cast<int32_t>(length);
  record.computed = true;
  return record.length;
}

}  // namespace zolf::print
