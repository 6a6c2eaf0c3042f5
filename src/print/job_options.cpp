/*
 * Translates print settings and caller choices into the entries of the job dictionary that the
 * print session reads. PostScriptOptionsOf and FontOptionsOf first reduce the settings to option
 * structs, which SetPostScriptOptions and SetFontOptions then write; most other setters write
 * straight into the job or one of its sub-dictionaries. PagePlacement works the other way: it
 * reads back the "Coords" entries of SetPageScaling and makes a matrix of them, so the two must
 * agree on key names, defaults and the percent unit. CountRangePages and the atom functions are
 * helpers that touch no job.
 */
#include "print/job_options.h"

#include <algorithm>
#include <cstdlib>

#include "fonts/font_table.h"
#include "graphics/print/print_values.h"
#include "metadata/document_xmp.h"
#include "print/marks_font.h"
#include "print/print_interface.h"
#include "runtime/error.h"
#include "values/encoding/unicode.h"
#include "values/text/text_ptr.h"
#include "zolf/font.h"
#include "zolf/host_text.h"

namespace zolf::print {

using namespace vexel;

namespace {

// The fonts that a job leaves to the printer are named, subset tag included, up to this length.
constexpr int32_t kFontNameBytes = 256;

String FontName(PDFont font) {
  char name[kFontNameBytes] = {};
  const int32_t length = PDFontGetName(font, name, sizeof name);
  // The reported length is held to 0..255, so a negative one gives an empty name and one of 300
  // does not read past the buffer.
  return String(name, static_cast<size_t>(std::clamp(length, 0, kFontNameBytes - 1)));
}

}  // namespace

void SetPostScriptOptions(ValueDict& job, const PostScriptOptions& o) {
  ValueDict& ps = *PrintGetDict(job, "PostScript");
  PrintPutNumber(ps, "EmitCRDs", o.emit_crds);
  PrintPutNumber(ps, "BinaryOutput", o.binary_output);
  PrintPutNumber(ps, "Negative", o.negative);
  PrintPutNumber(ps, "HonorSetHalftone", o.halftone);
  PrintPutNumber(ps, "HonorSetTransfer", o.transfer);
  PrintPutNumber(ps, "HonorSetFlat", o.flatness);
  PrintPutNumber(ps, "HonorUCRandBG", o.ucr_bg);
  PrintPutNumber(ps, "CompatibleTextFills", o.compatible_text_fills);
  if (o.smooth_shading) {
    Ref<ValueDict> smooth = NewPrintDict();
    PrintPutNumber(*smooth, "Resolution", o.smooth_shade_resolution);
    PrintPutSwitch(*smooth, "Level2Only", true);
    PrintPutDict(ps, "SmoothShade", std::move(smooth));
  }
  // Without a limit the key is left out altogether, rather than written as 0.
  if (!o.no_jpeg2000_limit) PrintPutNumber(ps, "JPEG2000MaxDPI", o.jpeg2000_max_dpi);
  if (o.level >= 3) PrintPutString(ps, "ImageCompression", "CompressionFlate");
  // Written after the Flate choice to the same key, so that asking for no compression wins at
  // level 3 and above.
  if (o.no_compression) PrintPutString(ps, "ImageCompression", "CompressionNone");
}

void SetFontOptions(ValueDict& job, const FontOptions& o) {
  Ref<ValueDict> font = NewPrintDict();
  // "DownloadMode" has two shapes: the string "None", or a dictionary of switches. With "None" the
  // Asian font, substitution and do-not-download entries are not written at all.
  if (o.download_none) {
    PrintPutString(*font, "DownloadMode", "None");
  } else {
    Ref<ValueDict> mode = NewPrintDict();
    PrintPutSwitch(*mode, "OptimizeForSpeed", o.optimize_for_speed);
    PrintPutSwitch(*mode, "SaveVM", o.save_vm);
    PrintPutSwitch(*mode, "CIDTrueTypeAsCIDType2", o.cid_truetype_as_type2);
    PrintPutSwitch(*mode, "TrueTypeAsType42", o.truetype_as_type42);
    if (o.save_vm) PrintPutNumber(*mode, "VMThreshold", o.vm_threshold);
    PrintPutDict(*font, "DownloadMode", std::move(mode));
    PrintPutSwitch(*font, "DownloadAsianFonts", o.asian_fonts_mode != 1);
    PrintPutString(*font, "SubstitutionPolicy", "UseSubstitute");
    if (o.skip_fauxed_of) {
      Ref<ValueArray> names = NewPrintArray();
      // Lists the document's fonts flagged as fauxed under "DoNotDownload"; a font without a name
      // is passed over, since there is nothing to list it by.
      for (const auto& record : PDDocGetFontResources(o.skip_fauxed_of).fonts) {
        if (!record->Has(kFontFauxed)) continue;
        String name = FontName(record.get());
        if (!name.empty()) names->items.emplace_back(std::move(name));
      }
      PrintPutArray(*font, "DoNotDownload", std::move(names));
    }
  }
  if (o.include_printer_resident) PrintPutSwitch(*font, "IncludePrinterResident", true);
  PrintPutDict(job, "Font", std::move(font));
}

FontOptions FontOptionsOf(const PDPrintSettings& s) {
  FontOptions o;
  o.save_vm = s.saveVM != 0;
  o.optimize_for_speed = s.optimizeForSpeed != 0;
  o.vm_threshold = s.vmThreshold;
  o.cid_truetype_as_type2 = s.cidTrueTypeAsType2 != 0;
  o.truetype_as_type42 = s.trueTypeAsType42 != 0;
  o.asian_fonts_mode = s.asianFontMode;
  // Nothing is downloaded when every class of font is left to the printer: mode 2, under which
  // the resource walks download no font (mode 0 downloads a font where it is used).
  constexpr uint16_t kLeftToPrinter = 2;
  // All five classes must be at mode 2; a single class at another mode keeps the dictionary form,
  // in which the download switches count.
  o.download_none = s.standardFontMode == kLeftToPrinter && s.embeddedFontMode == kLeftToPrinter &&
                    s.type1FontMode == kLeftToPrinter && s.trueTypeFontMode == kLeftToPrinter &&
                    s.cidFontMode == kLeftToPrinter;
  return o;
}

PostScriptOptions PostScriptOptionsOf(const PDPrintSettings& s) {
  PostScriptOptions o;
  o.binary_output = s.binaryOutput != 0;
  o.halftone = s.halftone != 0;
  o.transfer = s.transfer != 0;
  o.flatness = s.flatness != 0;
  // Two settings feed one option: either of them turns it on.
  o.ucr_bg = s.ucrBG1 != 0 || s.ucrBG2 != 0;
  o.level = s.psLevel;
  // Below level 3, or in high quality, the JPEG2000 limit is dropped, so the value computed next
  // is then not written.
  o.no_jpeg2000_limit = s.highQuality != 0 || s.psLevel < 3;
  // A setting of 0 means not given, and 72 is used here and 150 for the gradients below.
  o.jpeg2000_max_dpi = s.lineArtDPI ? static_cast<int32_t>(s.lineArtDPI) : 72;
  o.smooth_shade_resolution = s.gradientDPI ? static_cast<int32_t>(s.gradientDPI) : 150;
  o.no_compression = false;
  return o;
}

void SetCopyCount(ValueDict& job, uint32_t copies) {
  // SetMediaControl writes the same key, so the later of the two calls decides the count.
  PrintPutNumber(*PrintGetDict(job, "MediaControl"), "CopyCount", copies);
}

void SetPrintAsBitmap(ValueDict& job, bool as_bitmap, int32_t max_dpi) {
  constexpr int32_t kDefaultBitmapDpi = 150;
  PrintPutNumber(job, "PrintAsBitmap", as_bitmap ? 1 : 0);
  // The resolution is written even when printing as a bitmap is off; 0 selects the default of 150.
  PrintPutNumber(job, "PrintAsBitmapMaxDPI", max_dpi != 0 ? max_dpi : kDefaultBitmapDpi);
}

void SetLogicalPages(PrintInterface& iface, int32_t page_count) {
  ValueDict& pages = *PrintGetDict(iface.job(), "LogicalPages");
  PrintPutNumber(pages, "PageCount", page_count);
  // Both flags are taken from the interface as they stand now, so they must be settled before this
  // call.
  PrintPutNumber(pages, "PagesAreContiguous", iface.pages_contiguous);
  PrintPutNumber(pages, "PagesAreUniformSize", iface.pages_uniform_size);
}

// Adds up the ranges one by one: a page named by two ranges counts twice. The sum is kept in 64
// bits and capped at INT32_MAX at the end.
int32_t CountRangePages(std::span<const PDPrintPageRange> ranges) {
  int64_t total = 0;
  for (const PDPrintPageRange& r : ranges) {
    // A reversed range of every other page counts the pages it walks down over.
    const bool parity = r.kind == kPDPrintOddIndices || r.kind == kPDPrintEvenIndices;
    const int64_t first = parity ? std::min(r.firstPage, r.lastPage) : r.firstPage;
    const int64_t last = parity ? std::max(r.firstPage, r.lastPage) : r.lastPage;
    int64_t count;
    if (r.kind == kPDPrintOddIndices) {
      // Half the length counts the whole pairs; one more page is due when both ends have the
      // wanted parity. Odd indices in 1 to 5 give 5 / 2 + 1 = 3, and in 0 to 4 they give 5 / 2 + 0
      // = 2.
      count = (last - first + 1) / 2 + (first % 2 == 1 && last % 2 == 1);
    } else if (r.kind == kPDPrintEvenIndices) {
      count = (last - first + 1) / 2 + (first % 2 == 0 && last % 2 == 0);
    } else {
      // The direction does not matter for a plain range: 5 to 2 counts 4 pages, and 3 to 3 counts
      // 1.
      count = std::llabs(last - first) + 1;
    }
    if (count > 0) total += count;
  }
  return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

void SetPageMarks(ValueDict& job, uint32_t marks, int32_t style, float line_width,
                  std::string_view custom_file, std::u16string_view info_text) {
  static constexpr std::string_view kStyles[] = {"Tessaline", "TessalineJ1", "TessalineJ2",
                                                 "Corvatch",  "CorvatchJ",   "Mendrel"};
  Ref<ValueDict> page_marks = NewPrintDict();
  // A style from 0 to 5 wins over the custom file, so a caller with its own marks file must pass a
  // style outside that range. With neither, the first style is used.
  if (style >= 0 && style < 6) {
    PrintPutString(*page_marks, "MarksStyle", kStyles[style]);
  } else if (!custom_file.empty()) {
    PrintPutString(*page_marks, "CustomMarksFileName", custom_file);
  } else {
    PrintPutString(*page_marks, "MarksStyle", kStyles[0]);
  }
  PrintPutNumber(*page_marks, "PrinterMarkLineWidth", line_width);
  const struct {
    const char* key;
    uint32_t bit;
  } kMarks[] = {{"Crop", kPDMarkCrop},
                {"Bleed", kPDMarkBleed},
                {"PageInfo", kPDMarkPageInfo},
                {"Registration", kPDMarkRegistration},
                {"ColorBars", kPDMarkColorBars}};
  // Every mark gets its dictionary, with "Enabled" at 0 when its bit is clear, so no mark is left
  // unstated.
  for (const auto& mark : kMarks) {
    Ref<ValueDict> enabled = NewPrintDict();
    PrintPutNumber(*enabled, "Enabled", (marks & mark.bit) != 0);
    PrintPutDict(*page_marks, mark.key, std::move(enabled));
  }
  // The font of the page information, in the script of its text.
  Ref<GXFontDict> font =
      FindMarksFont(info_text, FindMarksFamilyFont(kPrintMarksFontName, kWritingScriptRoman));
  // The reference passes from the Ref to the dictionary entry, whose release procedure gives it
  // up. When no font was found, the entry is a null pointer with no release procedure.
  GXFontDict* const held = font.Leak();
  PrintPutPointer(*page_marks, "MarksFont", held, held ? ReleaseMarksFont : nullptr);
  PrintPutDict(job, "PageMarks", std::move(page_marks));
}

void SetDocMetadata(PrintInterface& iface, PDDoc doc) {
  // Metadata is read only for PostScript output or an export; other jobs return before the
  // document is touched.
  if (!iface.postscript() && !iface.exporting()) return;
  // A document whose metadata cannot be read prints without it, as it draws without it; a
  // packet that the toolkit cannot write out fails the job with the toolkit's error.
  const xmp::XmpMeta* meta = nullptr;
  if (Try([&] { meta = &PDDocGetXMPMeta(doc); }) != kNoError) return;
  const String packet = XMPSerializeForClient(*meta);
  if (packet.empty()) return;
  PrintPutUnicode(*PrintGetDict(iface.job(), "DocInfo"), "Metadata", Utf8ToUtf16(packet));
}

void SetContentInfo(ValueDict& job, int8_t image_paint, int8_t gradient_mesh,
                    int8_t gradient_paint) {
  ValueDict& info = *PrintGetDict(job, "ContentInfo");
  // A negative argument leaves its key out, which keeps "not stated" apart from a stated 0.
  if (image_paint >= 0) PrintPutNumber(info, "UsesImagePaint", image_paint);
  if (gradient_mesh >= 0) PrintPutNumber(info, "UsesGradientMesh", gradient_mesh);
  if (gradient_paint >= 0) PrintPutNumber(info, "UsesGradientPaint", gradient_paint);
}

void SetPageScaling(ValueDict& job, bool centre, float scale, bool shrink, bool expand,
                    bool fixed_resolution) {
  ValueDict& coords = *PrintGetDict(job, "Coords");
  ValueDict& centering = *PrintGetDict(coords, "Centering");
  PrintPutSwitch(centering, "UseImageArea", false);
  PrintPutString(centering, "Position", centre ? "Center" : "UpperLeft");
  ValueDict& scaling = *PrintGetDict(coords, "Scaling");
  Ref<ValueArray> factors = NewPrintArray();
  // The factors are percentages, the same one for both axes, and are stored as doubles because
  // PagePlacement accepts no other number type.
  factors->items = {static_cast<double>(scale), static_cast<double>(scale)};
  PrintPutArray(scaling, "ScaleFactors", std::move(factors));
  std::string_view fit = "None";
  // Fitting applies only at exactly 100 percent. At 50, say, the mode stays "None" even with
  // shrink and expand set, so the fit cannot override the chosen scale.
  if (scale == 100.0f) {
    if (shrink && expand) {
      fit = "All";
    } else if (shrink) {
      fit = "ShrinkToFit";
    } else if (expand) {
      fit = "ExpandToFit";
    }
  }
  PrintPutString(scaling, "ScaleToFitMode", fit);
  if (fixed_resolution) PrintPutNumber(coords, "DeviceResolution", 300);
}

Matrix PagePlacement(const ValueDict& job, double page_width, double page_height,
                     double sheet_width, double sheet_height) {
  const ValueDict* coords = PrintGetDict(job, "Coords", true);
  // Written as !(x > 0) so that a NaN size is turned away along with zero and negative ones,
  // before the divisions below.
  if (!coords || !(page_width > 0) || !(page_height > 0)) return {};
  double sx = 1, sy = 1;
  std::string_view fit = "None";
  if (const ValueDict* scaling = PrintGetDict(*coords, "Scaling", true)) {
    if (const ValueArray* factors = PrintGetArray(*scaling, "ScaleFactors", true)) {
      const auto factor = [&](size_t i, double otherwise) {
        const auto* number =
            i < factors->items.size() ? std::get_if<double>(&factors->items[i]) : nullptr;
        // Percent becomes a plain factor, 50 giving 0.5. An entry that is missing, not a double,
        // not positive or above 100000 falls back: the first factor to 1, the second to the first.
        return number && *number > 0 && *number <= 100000 ? *number / 100 : otherwise;
      };
      sx = factor(0, 1);
      sy = factor(1, sx);
    }
    fit = PrintGetString(*scaling, "ScaleToFitMode", true).value_or("None");
  }
  // The largest factor at which the whole page fits the sheet. A 1224 by 792 page on a 612 by 792
  // sheet gives min(0.5, 1) = 0.5: "ShrinkToFit" and "All" take it, while "ExpandToFit" keeps the
  // factors read above.
  const double whole = std::min(sheet_width / page_width, sheet_height / page_height);
  if (whole > 0 && ((fit == "ShrinkToFit" && whole < 1) || (fit == "ExpandToFit" && whole > 1) ||
                    fit == "All")) {
    sx = sy = whole;
  }
  bool centre = true;
  if (const ValueDict* centering = PrintGetDict(*coords, "Centering", true)) {
    // A missing position counts as centred; only "UpperLeft" moves the page to the corner.
    centre = PrintGetString(*centering, "Position", true).value_or("Center") != "UpperLeft";
  }
  const double w = page_width * sx, h = page_height * sy;
  const double x = centre ? (sheet_width - w) / 2 : 0;
  // The y axis runs upwards, so the upper left corner needs an offset of its own. For the page
  // above at 0.5, h is 396: centred it gets y = 198, and at the upper left y = 396, which puts its
  // top edge on the sheet's.
  const double y = centre ? (sheet_height - h) / 2 : sheet_height - h;
  // The offsets are in sheet units and were worked out from the scaled size, so the translation
  // must come after the scaling and not be scaled itself.
  return Matrix::Scale(sx, sy) * Matrix::Translation(x, y);
}

void SetDocumentName(ValueDict& job, std::optional<std::u16string_view> name) {
  // An absent name is written as an empty string, so the key is there either way.
  PrintPutUnicode(*PrintGetDict(job, "DocInfo"), "Name", name.value_or(u""));
}

void SetMediaControl(ValueDict& job, bool reverse, bool collate, int32_t copies,
                     bool prefer_device_collation) {
  ValueDict& media = *PrintGetDict(job, "MediaControl");
  PrintPutSwitch(media, "ReverseOrder", reverse);
  PrintPutSwitch(media, "Collate", collate);
  PrintPutSwitch(media, "PreferDeviceCollation", prefer_device_collation);
  PrintPutNumber(media, "CopyCount", copies);
  PrintPutNumber(media, "InsertBlankPagesWhenCollating", 1);
}

void SetDirectDrawing(ValueDict& job, bool on) {
  PrintPutNumber(job, "SupportDirectDrawingToPlatform", on ? 1 : 0);
}

void SetProgress(ValueDict& job, RefCounted* client) {
  if (!client) return;
  // The entry owns a reference of its own, taken here and given back by its release procedure; the
  // caller keeps the one it has. A null client adds no entry.
  client->AddRef();
  PrintPutPointer(job, "Progress", client,
                  [](void* held) { static_cast<RefCounted*>(held)->ReleaseRef(); });
}

void SetPDFPrint(ValueDict& job, Ref<ValueDict> pdf_print) {
  PrintPutDict(job, "PDFPrint", std::move(pdf_print));
}

void SetAppName(ValueDict& pdf_print) { PrintPutString(pdf_print, "AppName", "Kestova"); }

void SetPDFPath(ValueDict& pdf_print, std::string_view path) {
  PrintPutString(pdf_print, "PDFPath", path);
}

void SetPageOptions(ValueDict& pdf_print, Ref<ValueDict> options) {
  PrintPutDict(pdf_print, "PageOptions", std::move(options));
}

void SetPrintWhat(ValueDict& pdf_print, uint16_t what) {
  // Any value not matched below is written as the document with its comments.
  std::string_view name = "DocumentAndComments";
  if (what == kPDPrintDocument) name = "Document";
  if (what == kPDPrintDocumentAndStamps) name = "DocumentAndStamps";
  if (what == kPDPrintFormFieldsOnly) name = "FormFieldsOnly";
  PrintPutString(pdf_print, "PrintWhat", name);
}

// Reads the atom's bytes as UTF-8 if all of them decode as such, and otherwise as host-encoded
// text. A null atom gives an empty text, while a null text raises.
void SetTextFromAtom(KSText text, KSAtom atom) {
  Require(text, kErrBadParameter);
  const char* bytes = atom != KSAtomNull ? KSAtomGetString(atom) : nullptr;
  if (!bytes) bytes = "";
  for (std::string_view rest(bytes); !rest.empty();) {
    if (!TakeCharacter(rest)) {
      // One undecodable character sends the whole string to the host encoding. The conversion
      // starts again from bytes, because rest has already moved past the characters that did
      // decode.
      KSTextSetEncoded(text, bytes, PDGetHostEncoding());
      return;
    }
  }
  KSTextSetUnicode(text, bytes, kKSUTF8);
}

U16String AtomUnicode(KSAtom atom) {
  const TextPtr text(KSTextNew());
  SetTextFromAtom(text.get(), atom);
  return U16String(Utf16Of(text.get()));
}

}  // namespace zolf::print
