// The setters that describe a job to the print session: PostScript emission, font downloads,
// copies, logical pages and printer marks, each in its sub-dictionary of the job dictionary.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "graphics/model/geometry.h"
#include "graphics/model/value.h"
#include "runtime/memory.h"
#include "runtime/no_copy.h"
#include "zolf/atom.h"
#include "zolf/print.h"
#include "zolf/text.h"

namespace zolf::print {

class PrintInterface;

struct PostScriptOptions {
  bool emit_crds = false;
  bool binary_output = false;
  bool negative = false;
  bool halftone = false;
  bool transfer = false;
  bool flatness = false;
  bool ucr_bg = false;
  bool compatible_text_fills = true;
  int32_t level = 2;
  bool no_jpeg2000_limit = false;
  int32_t jpeg2000_max_dpi = 72;
  bool smooth_shading = true;
  int32_t smooth_shade_resolution = 150;
  bool no_compression = false;
};
void SetPostScriptOptions(vexel::ValueDict& job, const PostScriptOptions& options);

struct FontOptions {
  bool save_vm = false;
  bool optimize_for_speed = false;
  uint32_t vm_threshold = 0;
  bool cid_truetype_as_type2 = false;
  bool truetype_as_type42 = false;
  uint16_t asian_fonts_mode = 0;
  bool download_none = false;
  // For a job that is not PostScript: the printer's resident fonts take part.
  bool include_printer_resident = false;
  // For Encapsulated output: the fonts of this document that were drawn with a substitute, named
  // in "DoNotDownload" as the printer's to supply.
  PDDoc skip_fauxed_of = nullptr;
};
void SetFontOptions(vexel::ValueDict& job, const FontOptions& options);

// The font options a job's settings ask for.
FontOptions FontOptionsOf(const PDPrintSettings& settings);
// The emission options a job's settings ask for.
PostScriptOptions PostScriptOptionsOf(const PDPrintSettings& settings);

void SetCopyCount(vexel::ValueDict& job, uint32_t copies);
// Whether pages print as bitmaps, and at most at what resolution (150 dpi for 0).
void SetPrintAsBitmap(vexel::ValueDict& job, bool as_bitmap, int32_t max_dpi);
// "LogicalPages": the page count and the two page flags of the interface.
void SetLogicalPages(PrintInterface& iface, int32_t page_count);
// The number of pages the ranges name.
int32_t CountRangePages(std::span<const PDPrintPageRange> ranges);
// "PageMarks": which printer marks, in which style (another style than the six names a custom
// marks file), with which line width, and the font for the page information `info_text` (the
// document's path), which the job's dictionary holds a reference of.
void SetPageMarks(vexel::ValueDict& job, uint32_t marks, int32_t style, float line_width,
                  std::string_view custom_file, std::u16string_view info_text);
// What the job's content uses: image paint, gradient meshes, gradient paint; a negative value
// leaves its entry as it is.
void SetContentInfo(vexel::ValueDict& job, int8_t image_paint, int8_t gradient_mesh,
                    int8_t gradient_paint);
// How each page is placed on its paper: centred or at the upper left, at `scale` percent, or
// shrunk or expanded to fit at 100 percent; `fixed_resolution` sets 300 dpi.
void SetPageScaling(vexel::ValueDict& job, bool centre, float scale, bool shrink, bool expand,
                    bool fixed_resolution);
// Where a page of `page_width` by `page_height` points stands on a sheet of `sheet_width` by
// `sheet_height`, as the job's "Coords" ask: the matrix from the page's place at the sheet's
// origin to its place on the sheet.
vexel::Matrix PagePlacement(const vexel::ValueDict& job, double page_width, double page_height,
                            double sheet_width, double sheet_height);
// "DocInfo" "Name": the document's name as the job shows it, the empty text for none.
void SetDocumentName(vexel::ValueDict& job, std::optional<std::u16string_view> name);
// "MediaControl": the order, collation and count of the copies, and whether the device collates
// them; the session inserts a blank page where collated copies of an odd count meet.
void SetMediaControl(vexel::ValueDict& job, bool reverse, bool collate, int32_t copies,
                     bool prefer_device_collation);
// Whether the pages may draw straight onto the platform's device
// ("SupportDirectDrawingToPlatform").
void SetDirectDrawing(vexel::ValueDict& job, bool on);
// "Progress": the job's progress client, which the dictionary holds a reference of while it holds
// the entry; nothing for none.
void SetProgress(vexel::ValueDict& job, RefCounted* client);
// Installs `client` as the job's progress client while it lives; the job forgets the client when
// it goes, as a client may answer for records that do not outlive the run.
class InstalledProgress : NoCopy {
 public:
  InstalledProgress(vexel::ValueDict& job, RefCounted* client) : job_(job) {
    SetProgress(job, client);
  }
  ~InstalledProgress() { job_.Remove("Progress"); }

 private:
  vexel::ValueDict& job_;
};

// The dictionary of a job for a printer that takes PDF itself ("PDFPrint"), and its entries.
void SetPDFPrint(vexel::ValueDict& job, Ref<vexel::ValueDict> pdf_print);
void SetAppName(vexel::ValueDict& pdf_print);
void SetPDFPath(vexel::ValueDict& pdf_print, std::string_view path);
void SetPageOptions(vexel::ValueDict& pdf_print, Ref<vexel::ValueDict> options);
// "PrintWhat": what of the document prints, by the settings' print mode (kPDPrint*); an unknown
// mode prints the document and its comments.
void SetPrintWhat(vexel::ValueDict& pdf_print, uint16_t what);

// `text` becomes the atom's string, read as UTF-8 when it is valid UTF-8, else in the host
// encoding (as names made from 8-bit file data are).
void SetTextFromAtom(KSText text, KSAtom atom);
// The same as UTF-16.
U16String AtomUnicode(KSAtom atom);

// The document's XMP metadata, for a PostScript job to carry; none when it cannot be had.
void SetDocMetadata(PrintInterface& iface, PDDoc doc);

}  // namespace zolf::print
