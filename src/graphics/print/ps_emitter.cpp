/*
 * Turns groups and leaves of a drawing into PostScript operators, and decides for each constant
 * colour which colour space it goes out in. OnBeginGroup and OnEndGroup keep states_ in step with
 * the q and Q they write, and OnDraw picks a leaf's paint and hands it on by the kind of shape.
 * SetColor tries a spot space first, then a CIE-based one, then conversion to the destination,
 * then a plain device operator, and writes the result only when it differs from the current
 * colour. Named spaces are cached in the document and shared between colours, so a definition has
 * to reach the printer before the first operator that names it.
 */
#include "graphics/print/ps_emitter.h"

#include "graphics/model/color_converter.h"
#include "runtime/error.h"

namespace zolf::vexel {
namespace {

// A colour as PostScript's device spaces take it: gray, RGB or CMYK components.
struct DeviceColor {
  ColorFamily family = ColorFamily::kGray;
  float values[4] = {0, 0, 0, 0};
  // False for a separation whose only colorant is kNoColorant. SetColor then returns false and the
  // shape is left out.
  bool paints = true;
};

// Follows the space down through its bases, converting the components at each step, until it meets
// gray, RGB, CMYK or Lab. An indexed space over a separation over CMYK takes three passes: two
// ToBase calls, then the clamped inks. A null space, a missing base or a chain of more than eight
// spaces gives the default, gray 0, which is black.
DeviceColor ToDevice(const ColorSpace* space, const float* color) {
  DeviceColor result;
  float base[kMaxComponents] = {};
  for (int depth = 0; space && depth < 8; ++depth) {
    switch (space->family()) {
      case ColorFamily::kGray:
      case ColorFamily::kRgb:
      case ColorFamily::kCmyk: {
        result.family = space->family();
        // Calibrated gray and RGB go out as what they look like; CMYK keeps its inks.
        if (space->profile() && space->family() != ColorFamily::kCmyk) {
          const Ref<const ColorSpace> device = ColorSpace::Device(space->family());
          ConvertOneColor(Ref<const ColorSpace>(space), color, device, result.values);
          return result;
        }
        for (int i = 0; i < space->components(); ++i) {
          result.values[i] = std::clamp(color[i], 0.0f, 1.0f);
        }
        return result;
      }
      case ColorFamily::kSeparation:
        if (space->colorants().size() == 1 && space->colorants()[0] == kNoColorant) {
          result.paints = false;
          return result;
        }
        [[fallthrough]];
      case ColorFamily::kDeviceN:
      case ColorFamily::kIndexed: {
        if (!space->base()) return result;
        // From the second pass on `color` points into `base`, so the result goes to a separate
        // array first; writing straight to `base` would overwrite the input while it is read.
        float next[kMaxComponents] = {};
        space->ToBase(color, next);
        std::copy(next, next + kMaxComponents, base);
        color = base;
        space = space->base().get();
        break;
      }
      case ColorFamily::kLab: {
        float rgb[3] = {};
        // Lab has no device space to go out in, so it becomes RGB here. Callers that want it
        // CIE-based start from this RGB too.
        ConvertOneColor(Ref<const ColorSpace>(space), color, ColorSpace::DeviceRgb(), rgb);
        result.family = ColorFamily::kRgb;
        std::copy(rgb, rgb + 3, result.values);
        return result;
      }
    }
  }
  return result;
}

String ColorOperator(const DeviceColor& color) {
  PsWriter w;
  switch (color.family) {
    case ColorFamily::kRgb:
      // An RGB gray stays RGB: a printer puts a gray level on black ink alone, which only the
      // job's gray-to-black setting asks for.
      w.Number(color.values[0]).Number(color.values[1]).Number(color.values[2]) << "rg";
      break;
    case ColorFamily::kCmyk:
      w.Number(color.values[0]).Number(color.values[1]).Number(color.values[2]);
      w.Number(color.values[3]) << "k";
      break;
    default:
      w.Number(color.values[0]) << "g";
  }
  return std::move(w.text());
}

}  // namespace

// Gives the family and components a colour has once the document's conversion is applied, or its
// plain device form when ConversionTarget finds nothing to do. `components` needs room for four
// floats, since the second way copies four whatever the family; the family returned tells how many
// of them count.
ColorFamily DeviceFamilyOf(const ConstantPaint& paint, float* components,
                           const PsDocument& document) {
  if (const ColorSpace* target = ConversionTarget(paint.color_space.get(), document)) {
    ConvertOneColor(paint.color_space, paint.color.data(), Ref<const ColorSpace>(target),
                    components, document.conversion->dict);
    return target->family();
  }
  const DeviceColor color = ToDevice(paint.color_space.get(), paint.color.data());
  std::copy(color.values, color.values + 4, components);
  return color.family;
}

// A DeviceN colour keeps its colorants from LanguageLevel 3 (which has DeviceN spaces), unless one
// of them goes to process. Each colour has a space of its own whose tint transform gives the
// colour's alternate, as the document's transform computes it: exact wherever the printer needs
// the alternate, whatever the transform is.
std::optional<String> PsEmitter::DeviceNColorOperator(const ConstantPaint& paint) {
  const ColorSpace* space = paint.color_space.get();
  const PostScriptOptions& options = document_.options;
  // There must be one tint for each colorant, because the array names the inks while its procedure
  // pops one operand for each component.
  if (options.level < 3 || !space->base() || space->colorants().empty() ||
      static_cast<int>(space->colorants().size()) != space->components()) {
    return std::nullopt;
  }
  for (const String& ink : space->colorants()) {
    if (std::ranges::find(options.process_inks, ink) != options.process_inks.end()) {
      return std::nullopt;
    }
  }
  // The alternate is worked out once for this exact colour and becomes the constant result of the
  // tint transform below.
  const DeviceColor alternate = ToDevice(space, paint.color.data());
  if (!alternate.paints) return std::nullopt;
  const int components = space->components();
  PsWriter tints;
  for (int i = 0; i < components; ++i) tints.Number(std::clamp(paint.color[i], 0.0f, 1.0f), 4);
  PsWriter key;
  // The tints belong to the key because the space holds the alternate of one colour only: tints
  // 0.5 0.2 and 0.5 0.3 in the same DeviceN space need two definitions.
  key.Int(static_cast<int64_t>(reinterpret_cast<uintptr_t>(space))) << tints.text();
  PsWriter op;
  if (const auto found = document_.devicen_spaces.find(key.text());
      found != document_.devicen_spaces.end()) {
    op << "ZolfLocal ";
    op.NameLiteral(found->second.second) << "get setcolorspace " << tints.text() << "setcolor";
    return std::move(op.text());
  }
  PsWriter array;
  array << "[/DeviceN [";
  for (const String& ink : space->colorants()) array.StringLiteral(ink) << "cvn ";
  array << "] ";
  const int outputs = alternate.family == ColorFamily::kCmyk  ? 4
                      : alternate.family == ColorFamily::kRgb ? 3
                                                              : 1;
  array << (alternate.family == ColorFamily::kCmyk  ? "/DeviceCMYK {"
            : alternate.family == ColorFamily::kRgb ? "/DeviceRGB {"
                                                    : "/DeviceGray {");
  // The procedure drops its operands and pushes constants. For two inks with a CMYK alternate it
  // has two pops and then the four ink values.
  for (int i = 0; i < components; ++i) array << "pop ";
  for (int c = 0; c < outputs; ++c) array.Number(alternate.values[c], 4);
  array << "}]";
  // A space first met inside a procedure is written into it whole and is not cached, so the
  // procedure does not depend on a definition made on this page.
  if (in_procedure_) {
    op << array.text() << " setcolorspace ";
  } else {
    char name[24];
    // ZN and ZS names take their numbers from one counter, so each definition gets a number of its
    // own.
    std::snprintf(name, sizeof name, "ZN%u", document_.spot_serial++);
    *out_ << "ZolfLocal ";
    out_->NameLiteral(name) << array.text() << " put\n";
    // The entry holds the space as well as the name: the key contains the space's address, which
    // must not pass to another space while the entry exists.
    document_.devicen_spaces.emplace(std::move(key.text()),
                                     std::pair(paint.color_space, String(name)));
    op << "ZolfLocal ";
    op.NameLiteral(name) << "get setcolorspace ";
  }
  op << tints.text() << "setcolor";
  return std::move(op.text());
}

// Builds the text of a Separation space for a single spot ink. Nothing comes back when spots are
// not kept, when the space is not a separation of one ink with a base, or when the ink is absent
// or goes to process; SetColor then goes on to a process colour.
std::optional<String> SeparationArray(const ColorSpace* space, const PostScriptOptions& options) {
  if (!options.keep_spots || !space || space->family() != ColorFamily::kSeparation ||
      space->colorants().size() != 1 || !space->base()) {
    return std::nullopt;
  }
  const String& ink = space->colorants()[0];
  if (ink == kNoColorant ||
      std::ranges::find(options.process_inks, ink) != options.process_inks.end()) {
    return std::nullopt;
  }
  // The tint transform, sampled in the device space of the alternate: a table of 256 tints.
  DeviceColor first;
  Bytes table;
  for (int i = 0; i < 256; ++i) {
    const float tint = static_cast<float>(i) / 255;
    float base[kMaxComponents] = {};
    space->ToBase(&tint, base);
    const DeviceColor color = ToDevice(space->base().get(), base);
    if (i == 0) first = color;
    // One table serves one alternate space, so a transform whose results change family between
    // tints cannot be written this way.
    if (color.family != first.family) return std::nullopt;
    const int components = color.family == ColorFamily::kCmyk  ? 4
                           : color.family == ColorFamily::kRgb ? 3
                                                               : 1;
    for (int c = 0; c < components; ++c) {
      table.push_back(static_cast<uint8_t>(std::lround(color.values[c] * 255)));
    }
  }
  // Each of the 256 tints added the same number of bytes, so 1024 bytes mean four components and
  // 256 mean one.
  const int components = static_cast<int>(table.size() / 256);
  // An ink that prints on another's plate is painted as that plate's colorant.
  std::string_view colorant = ink;
  // The search does not stop at a match, so the last alias listed for an ink wins.
  for (const auto& [aliased, alias] : options.spot_aliases) {
    if (aliased == ink) colorant = alias;
  }
  PsWriter array;
  array << "[/Separation ";
  array.StringLiteral(colorant) << "cvn "
                                << (first.family == ColorFamily::kCmyk  ? "/DeviceCMYK"
                                    : first.family == ColorFamily::kRgb ? "/DeviceRGB"
                                                                        : "/DeviceGray");
  // Turns the tint into a byte offset in the table. For CMYK, tint 0.5 gives 127.5, which rounds
  // to 128, and 128 * 4 = 512 is where its four bytes begin.
  array << " {0 max 1 min 255 mul round cvi ";
  array.Int(components) << "mul ";
  array.HexString(table) << "exch";
  // Each round reads one byte, scales it to 0..1 and rolls it beneath the string and offset, which
  // stay on top for the next round. The two pops at the end remove them and leave just the
  // components, in order.
  for (int c = 0; c < components; ++c) {
    array << " 2 copy get 255 div 3 1 roll" << (c + 1 < components ? " 1 add" : "");
  }
  array << " pop pop} bind]";
  return std::move(array.text());
}

// Returns the operator that sets a spot colour, or nothing when the colour has to go out another
// way. A new definition is written to the output here, before the caller writes the operator that
// names it.
std::optional<String> PsEmitter::SpotColorOperator(const ConstantPaint& paint) {
  const ColorSpace* space = paint.color_space.get();
  const PostScriptOptions& options = document_.options;
  if (options.keep_spots && space && space->family() == ColorFamily::kDeviceN) {
    return DeviceNColorOperator(paint);
  }
  PsWriter op;
  // Looking the space up by address first avoids sampling its 256 tints for each colour. Only a
  // space not met before is turned into text, which can then match a job-wide definition made from
  // an equal space at another address.
  const auto found = document_.spot_spaces.find(space);
  if (found != document_.spot_spaces.end()) {
    op << "ZolfLocal ";
    op.NameLiteral(found->second.second) << "get setcolorspace ";
  } else {
    std::optional<String> array = SeparationArray(space, options);
    if (!array) return std::nullopt;
    const auto defined = document_.defined_spots.find(*array);
    if (defined != document_.defined_spots.end()) {
      // Downloaded for the whole job.
      document_.spot_spaces.emplace(space, std::pair(paint.color_space, defined->second));
      op << "ZolfLocal ";
      op.NameLiteral(defined->second) << "get setcolorspace ";
    } else if (in_procedure_) {
      // A procedure may run on any page: it carries the space itself.
      op << *array << " setcolorspace ";
    } else {
      char name[24];
      std::snprintf(name, sizeof name, "ZS%u", document_.spot_serial++);
      *out_ << "ZolfLocal ";
      out_->NameLiteral(name) << *array << " put\n";
      document_.spot_spaces.emplace(space, std::pair(paint.color_space, String(name)));
      op << "ZolfLocal ";
      op.NameLiteral(name) << "get setcolorspace ";
    }
  }
  op.Number(std::clamp(paint.color[0], 0.0f, 1.0f), 4) << "setcolor";
  return std::move(op.text());
}

// An indexed space is judged by its base. Lab counts with or without a profile, but a process
// space needs one; plain device gray and RGB are left to TagsDeviceFamily.
bool GoesOutCieBased(const ColorSpace* space, const PostScriptOptions& options) {
  if (!options.cie_based || !space) return false;
  if (space->family() == ColorFamily::kIndexed && space->base()) space = space->base().get();
  return space->family() == ColorFamily::kLab || (space->IsProcess() && space->profile());
}

// sRGB (IEC 61966-2-1) as a CIE-based space, which a printer's colour rendering dictionary turns
// into its inks; ICC-based colours are given in it.
const std::string_view kPsCieRgbSpace =
    "ZolfDict /ZRGB [/CIEBasedABC << /DecodeLMN [{dup 0.04045 le {12.92 div} {0.055 add 1.055 div"
    " 2.4 exp} ifelse} bind dup dup]\n"
    " /MatrixLMN [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505]\n"
    " /WhitePoint [0.9505 1 1.089] >>] put\n"
    "ZolfDict /ZGray [/CIEBasedA << /DecodeA {dup 0.04045 le {12.92 div} {0.055 add 1.055 div"
    " 2.4 exp} ifelse} bind\n"
    " /MatrixA [0.9505 1 1.089] /WhitePoint [0.9505 1 1.089] >>] put\n";

String CmykCieSpace(const ColorSpace& space) {
  constexpr int kGrid = 9;
  // The table holds RGB values still in their sRGB encoding; DecodeLMN and MatrixLMN then take
  // them to XYZ exactly as ZRGB does, so the two definitions have to change together.
  ColorConverter converter(Ref<const ColorSpace>(&space), ColorSpace::DeviceRgb());
  PsWriter w;
  w << "[/CIEBasedDEFG << /DecodeLMN [{dup 0.04045 le {12.92 div} {0.055 add 1.055 div 2.4 exp}"
       " ifelse} bind dup dup]\n"
       " /MatrixLMN [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505]\n"
       " /WhitePoint [0.9505 1 1.089] /Table [";
  for (int i = 0; i < 4; ++i) w.Int(kGrid);
  w << "[\n";
  // An array for each step of cyan, of a string for each step of magenta, of the yellow and
  // black steps' colours (PLRM 4.8.4).
  Bytes plane(kGrid * kGrid * 3);
  // Black runs fastest, then yellow. A string holds 9 * 9 * 3 = 243 bytes, and nine arrays of nine
  // strings cover all 6561 combinations. Changing the nesting would assign colours to the wrong
  // inks.
  for (int c = 0; c < kGrid; ++c) {
    w << '[';
    for (int m = 0; m < kGrid; ++m) {
      size_t at = 0;
      for (int y = 0; y < kGrid; ++y) {
        for (int k = 0; k < kGrid; ++k) {
          const float cmyk[4] = {c / float(kGrid - 1), m / float(kGrid - 1), y / float(kGrid - 1),
                                 k / float(kGrid - 1)};
          float rgb[3] = {};
          converter.Convert(cmyk, rgb);
          for (const float v : rgb) {
            // Adding 0.5 before the cast rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
            plane[at++] = static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
          }
        }
      }
      w.HexString(plane) << '\n';
    }
    w << "]\n";
  }
  w << "]] >>]";
  return std::move(w.text());
}

// Any family but gray gets the RGB space, so CMYK values must be converted to RGB before this name
// is used for them.
std::string_view CieSpaceName(ColorFamily family) {
  return family == ColorFamily::kGray ? "ZolfDict /ZGray get" : "ZolfDict /ZRGB get";
}

// True when the policy says that untagged gray or RGB stands for sRGB. CMYK is left out because
// CieCmykSpace makes its own test of the policy.
bool TagsDeviceFamily(ColorFamily family, const PsDocument& document) {
  return document.options.cie_based &&
         (family == ColorFamily::kGray || family == ColorFamily::kRgb) &&
         DevicePolicyOf(document.conversion ? &document.conversion->dict : nullptr, family) ==
             DeviceColorPolicy::kTag;
}

std::string_view PlainSpaceName(ColorFamily family) {
  return family == ColorFamily::kRgb    ? "/DeviceRGB"
         : family == ColorFamily::kCmyk ? "/DeviceCMYK"
                                        : "/DeviceGray";
}

std::string_view DeviceSpaceName(ColorFamily family, const PsDocument& document) {
  return TagsDeviceFamily(family, document) ? CieSpaceName(family) : PlainSpaceName(family);
}

// Returns the destination space when the document converts this colour, and null when the colour
// goes out as it is. The pointer is borrowed from `document.destination`, so it is good only while
// the document holds that space.
const ColorSpace* ConversionTarget(const ColorSpace* space, const PsDocument& document) {
  const ColorSpace* target = document.destination.get();
  if (!target || !document.conversion || !space) return nullptr;
  if (target->family() != ColorFamily::kGray && target->family() != ColorFamily::kRgb &&
      target->family() != ColorFamily::kCmyk) {
    return nullptr;
  }
  if (space->family() == ColorFamily::kIndexed && space->base()) space = space->base().get();
  // This depends on the order of ColorFamily's enumerators: families after kLab are not converted
  // here, and moving one would change which colours are.
  if (static_cast<int>(space->family()) > static_cast<int>(ColorFamily::kLab)) return nullptr;
  // Colours that go out CIE-based are the printer's to convert.
  if (GoesOutCieBased(space, document.options)) return nullptr;
  if (DevicePolicyOf(&document.conversion->dict, space->family()) != DeviceColorPolicy::kConvert) {
    return nullptr;
  }
  return target;
}

Ref<const ColorSpace> PsEmitter::CieCmykSpace(const ColorSpace* space) {
  const PostScriptOptions& options = document_.options;
  // A procedure may run on any page: it names a space only where the page's definitions go out
  // before it, for the whole job.
  if (!options.cie_cmyk || (in_procedure_ && !document_.in_page) || !space) return nullptr;
  if (space->family() == ColorFamily::kIndexed && space->base()) space = space->base().get();
  if (space->family() != ColorFamily::kCmyk) return nullptr;
  // A profile of the space's own comes before the policy; only CMYK without one needs the tag
  // policy, which gives it the job's default CMYK profile.
  if (space->profile()) return Ref<const ColorSpace>(space);
  const ConversionOptionsDict* conversion =
      document_.conversion ? &document_.conversion->dict : nullptr;
  if (DevicePolicyOf(conversion, ColorFamily::kCmyk) != DeviceColorPolicy::kTag) return nullptr;
  return conversion->GetSpace(ConversionKey::kDefaultCmykProfile);
}

// Returns the operand that fetches the CIE-based space of a CMYK profile, and defines that space
// on first use. The cache goes by profile rather than by space, so several spaces with one profile
// share one large table.
String PsEmitter::CmykSpaceOperand(const ColorSpace& cmyk) {
  const auto found = document_.cmyk_spaces.find(cmyk.profile().get());
  String name;
  if (found != document_.cmyk_spaces.end()) {
    name = found->second;
  } else {
    char made[24];
    // The number is the count of spaces defined so far: ZC0, then ZC1. Names stay distinct as long
    // as no entry leaves the map.
    std::snprintf(made, sizeof made, "ZC%zu", document_.cmyk_spaces.size());
    name = made;
    PsWriter definition;
    // The old allocation mode waits on the stack beneath the definition until the last setglobal
    // restores it. The array is made in global VM, which a restore does not undo, so later pages
    // can still use it.
    definition << "currentglobal true setglobal ZolfSpaces ";
    definition.NameLiteral(name) << CmykCieSpace(cmyk) << " put setglobal\n";
    // Inside a page the definition is set aside rather than written in the middle of the content.
    // Its text has to go out ahead of the page, since the operand returned here names the space at
    // once.
    if (document_.in_page) {
      document_.pending_spaces += definition.text();
    } else {
      *out_ << definition.text();
    }
    document_.cmyk_spaces.emplace(cmyk.profile().get(), name);
  }
  PsWriter op;
  op << "ZolfSpaces ";
  op.NameLiteral(name) << "get";
  return std::move(op.text());
}

// Makes `paint` the current colour. False means that the colour leaves no mark and the caller must
// not paint; true does not mean that something was written.
bool PsEmitter::SetColor(const ConstantPaint& paint) {
  // The text's own paint, recognised by its address, writes nothing inside a glyph procedure, so
  // the glyph takes the colour that is current when it is shown.
  if (in_glyph_ && &paint == document_.text_color->As<ConstantPaint>()) {
    // The text's colour is lost once the procedure has set one of its own.
    if (!CurrentColor().empty()) needs_inline_data_ = true;
    return true;
  }
  const DeviceColor color = ToDevice(paint.color_space.get(), paint.color.data());
  if (!color.paints) return false;
  std::optional<String> spot = SpotColorOperator(paint);
  DeviceColor given = color;
  if (!spot) {
    // An ICC-based colour that the printer manages is given in sRGB's CIE-based space, and the
    // device gray and RGB that its policy tags stand for sRGB's; device CMYK keeps its inks.
    const bool cie = GoesOutCieBased(paint.color_space.get(), document_.options);
    // CMYK that the document converts to its destination stays out of this: the table is for
    // profiled colours that go out CIE-based and for CMYK that has no conversion target.
    const Ref<const ColorSpace> cie_cmyk =
        given.family == ColorFamily::kCmyk &&
                (cie || !ConversionTarget(paint.color_space.get(), document_))
            ? CieCmykSpace(paint.color_space.get())
            : nullptr;
    if (cie_cmyk) {
      // CMYK stays CMYK, in its profile's CIE-based space.
      PsWriter tagged;
      tagged << CmykSpaceOperand(*cie_cmyk) << " setcolorspace ";
      for (int c = 0; c < 4; ++c) tagged.Number(given.values[c], 4);
      tagged << "setcolor";
      spot = std::move(tagged.text());
    } else if (cie && given.family == ColorFamily::kCmyk) {
      // With no CIE-based CMYK space to hold the inks, the colour becomes RGB, and the test that
      // follows gives it in ZRGB.
      ConvertOneColor(paint.color_space, paint.color.data(), ColorSpace::DeviceRgb(), given.values);
      given.family = ColorFamily::kRgb;
    }
    // When the CMYK branch above has set `spot`, neither arm here replaces it: the family is still
    // CMYK, and either `cie` is true or there is no conversion target.
    if (given.family != ColorFamily::kCmyk && (cie || TagsDeviceFamily(given.family, document_))) {
      PsWriter tagged;
      tagged << CieSpaceName(given.family) << " setcolorspace ";
      for (int c = 0; c < (given.family == ColorFamily::kRgb ? 3 : 1); ++c) {
        tagged.Number(given.values[c], 4);
      }
      tagged << "setcolor";
      spot = std::move(tagged.text());
    } else if (!cie && ConversionTarget(paint.color_space.get(), document_)) {
      given.family = DeviceFamilyOf(paint, given.values, document_);
    }
  }
  String op = spot ? std::move(*spot) : ColorOperator(given);
  String& current = CurrentColor();
  // Comparing the operator's text lets equal colours from different paints go out once. This works
  // only while CurrentColor matches what the printer has, so code that writes a colour by another
  // way must update it too.
  if (op != current) {
    *out_ << op << '\n';
    current = std::move(op);
  }
  return true;
}

// Opens a group with its matrix and clip. A false return has written no q and pushed no state, so
// nothing needs undoing.
bool PsEmitter::OnBeginGroup(const GroupAttributes& attributes) {
  if (suppressed()) return false;
  if (attributes.metadata && HandledByOpi(attributes.metadata.get())) return false;
  const Matrix enclosing = Ctm();
  // The new state starts with the enclosing colour, overprint and clip. Popping it in OnEndGroup
  // brings back the values tracked before the group, in step with the Q written there.
  State state{attributes.matrix * enclosing, CurrentColor(), CurrentOverprint(), ClipBounds()};
  *out_ << "q\n";
  if (attributes.clip) {
    // The clip is placed by its own matrix, not by the group's, though both are relative to the
    // enclosing one.
    const Matrix to_sheet = attributes.clip_matrix * enclosing;
    WriteClip(*attributes.clip, to_sheet);
    // Only a bounding rectangle is tracked, so it may be larger than the clip that was written.
    state.clip = state.clip.Intersect(to_sheet.MapRect(attributes.clip->Bounds()));
  }
  states_.push_back(std::move(state));
  return true;
}

void PsEmitter::OnEndGroup() {
  // An end without an open group writes no Q, which would otherwise undo a level that this class
  // did not open.
  if (states_.empty()) return;
  states_.pop_back();
  *out_ << "Q\n";
}

void PsEmitter::OnDraw(const Leaf& given) {
  if (suppressed()) return;
  const Leaf leaf = MapPaints(given);
  // An override wins over the leaf's own paint, and the default is used only when there is
  // neither. A leaf left without a paint draws nothing.
  Ref<const Paint> paint = override_paint_ ? override_paint_ : leaf.paint;
  if (!paint) paint = default_paint_;
  if (!paint) return;
  const Matrix to_sheet = leaf.matrix * Ctm();
  const Shape& shape = *leaf.shape;
  // Overprinting matters where inks are separated (PLRM 4.8.5).
  if (bool& overprint = CurrentOverprint(); overprint != leaf.rendering.overprint) {
    overprint = leaf.rendering.overprint;
    *out_ << (overprint ? "true" : "false") << " setoverprint\n";
  }
  switch (shape.kind()) {
    case ShapeKind::kPath:
      return DrawPath(leaf, *paint, to_sheet);
    case ShapeKind::kText:
      return DrawText(leaf, *paint, to_sheet);
    case ShapeKind::kImageArea:
      return DrawImageArea(leaf, *paint, to_sheet);
    case ShapeKind::kEverything:
      // The page's clip means nothing in glyph space.
      if (in_glyph_) {
        needs_inline_data_ = true;
        return;
      }
      if (const auto* constant = paint->As<ConstantPaint>()) {
        if (!SetColor(*constant)) return;
        // The clip's bounds become the rectangle to fill, cut to 100000 units either way so that a
        // very large or unbounded clip still gives usable numbers.
        const vexel::Rect area = ClipBounds().Intersect(vexel::Rect{-1e5, -1e5, 1e5, 1e5});
        out_->Point({area.x0, area.y0}, 2).Point({area.x1 - area.x0, area.y1 - area.y0}, 2);
        *out_ << "re f\n";
        return;
      }
      return FillWithPaint(leaf, *paint, to_sheet);
  }
}

// Writes the path's segments and no painting or clipping operator, which the caller adds.
// Coordinates go out untransformed, so they must already suit the matrix in force on the printer.
void PsEmitter::WritePathRaw(const Path& path, int decimals) {
  int curve_points = 0;
  for (const Path::Node& node : path.nodes()) {
    switch (node.kind) {
      case PointKind::kMove:
        out_->Point(node.point, decimals) << "m ";
        break;
      case PointKind::kLine:
        out_->Point(node.point, decimals) << "l ";
        break;
      case PointKind::kCurve:
        // A curve's three points are nodes of their own; the operator follows the last.
        out_->Point(node.point, decimals);
        // The count goes on from node to node, so curve nodes have to come in threes: six in a row
        // make two curves.
        if (++curve_points == 3) {
          *out_ << "c ";
          curve_points = 0;
        }
        break;
      case PointKind::kClose:
        *out_ << "h ";
        break;
    }
  }
  *out_ << '\n';
}

// Maps the points here instead of changing the printer's matrix, so there is nothing to restore
// before the clip or fill operator that follows.
void PsEmitter::WritePath(const Path& path, const Matrix& to_sheet) {
  if (to_sheet.IsIdentity()) return WritePathRaw(path, 2);
  Path mapped;
  mapped.Append(path, to_sheet);
  WritePathRaw(mapped, 2);
}

void PsEmitter::WriteClip(const Shape& shape, const Matrix& to_sheet) {
  switch (shape.kind()) {
    case ShapeKind::kPath: {
      const Path outline = shape.stroke() ? shape.Outline() : Path();
      // A stroked path clips to the outline of its stroke. That outline uses the nonzero rule even
      // if the shape says even-odd, since the shape's rule is about its interior.
      const Path& path = shape.stroke() ? outline : shape.path();
      // An empty clip still has to be written. Returning without one would leave the enclosing
      // clip in force and show what should be hidden.
      if (path.empty()) {
        *out_ << "n W n\n";
        return;
      }
      WritePath(path, to_sheet);
      *out_ << (shape.fill_rule() == FillRule::kEvenOdd && !shape.stroke() ? "W* n\n" : "W n\n");
      return;
    }
    case ShapeKind::kText: {
      const Path path = shape.Contours();
      if (path.empty()) {
        *out_ << "n W n\n";
        return;
      }
      WritePath(path, to_sheet);
      *out_ << "W n\n";
      return;
    }
    case ShapeKind::kImageArea:
      // A soft mask's area: PostScript has no soft clip, so its square bounds it.
      out_->Point(to_sheet.Apply({0, 0}), 2) << "m ";
      out_->Point(to_sheet.Apply({1, 0}), 2) << "l ";
      out_->Point(to_sheet.Apply({1, 1}), 2) << "l ";
      out_->Point(to_sheet.Apply({0, 1}), 2) << "l h W n\n";
      return;
    // A clip to everything removes nothing, so the enclosing clip stays as it is.
    case ShapeKind::kEverything:
      return;
  }
}

void PsEmitter::WriteStrokeStyle(const StrokeStyle& style) {
  out_->Number(style.width, 4) << "w ";
  // Cap and join go out as the numbers of their enumerators, so renumbering either enum changes
  // what the printer draws.
  out_->Int(static_cast<int>(style.cap)) << "J ";
  out_->Int(static_cast<int>(style.join)) << "j ";
  // PostScript accepts no miter limit below 1, so 0.5 goes out as 1. A style without dashes gives
  // an empty array, which is a solid line.
  out_->Number(std::max(style.miter_limit, 1.0), 2) << "M [";
  for (const float dash : style.dashes) out_->Number(dash, 4);
  *out_ << "] ";
  out_->Number(style.dash_phase, 4) << "d\n";
}

void PsEmitter::DrawPath(const Leaf& leaf, const Paint& paint, const Matrix& to_sheet) {
  const Shape& shape = *leaf.shape;
  const auto* constant = paint.As<ConstantPaint>();
  if (!constant) return FillWithPaint(leaf, paint, to_sheet);
  // The colour is set before the q and Q pair below. Set inside it, the printer would lose the
  // colour at Q while CurrentColor still held it, and the next shape of that colour would be
  // painted wrongly.
  if (!SetColor(*constant)) return;
  if (shape.stroke()) {
    *out_ << "q ";
    // A stroke is drawn under the shape's matrix, unlike a fill, because the pen has to be
    // transformed with the path: a matrix that doubles only x makes upright lines twice as thick
    // as level ones.
    out_->MatrixArray(to_sheet) << "cm\n";
    WriteStrokeStyle(*shape.stroke());
    // The points are still in the shape's own units, which the matrix may enlarge, so they get
    // more decimals than the 2 used for sheet coordinates.
    WritePathRaw(shape.path(), 4);
    *out_ << "S Q\n";
    return;
  }
  if (shape.path().empty()) return;
  WritePath(shape.path(), to_sheet);
  *out_ << (shape.fill_rule() == FillRule::kEvenOdd ? "f*\n" : "f\n");
}

}  // namespace zolf::vexel
