// The port that writes PostScript: leaves and groups of the display tree become paths, colours,
// clips, images and text in a DSC-conforming document, with fonts and images downloaded as the
// level and the options allow.
#pragma once

#include "graphics/print/print_port.h"
#include "graphics/print/print_values.h"

namespace zolf::vexel {
// Called for each OPI dictionary of an image or group; true when the procedure wrote the proxy and
// the port is to leave the image out.
using PrintOpiProc = bool (*)(const ValueDict& opi, PrintStream* output, void* client_data);
}  // namespace zolf::vexel

namespace zolf::vexel {

struct PostScriptOptions {
  PrintOpiProc opi_proc = nullptr;  // asked for each OPI dictionary
  void* opi_client = nullptr;
  int level = 3;               // 2 or 3
  bool binary = false;         // else ASCII85
  bool compress = true;        // Flate at level 3, else run length where it pays
  bool download_fonts = true;  // false: fonts by name, as the printer has them
  bool truetype_as_type42 = true;
  bool cid_truetype_as_type2 = true;  // CID-keyed TrueType as CIDFontType 2, at level 3
  double gradient_resolution = 150;   // pixels per inch for what the level cannot say
  double jpx_max_dpi = 0;             // 0: no bound
  // Separation colours go out as Separation colour spaces, so that the printer can put each ink
  // on a plate of its own, except for the inks named here, which go out as their alternates.
  bool keep_spots = true;
  Vector<String> process_inks;
  // Spot inks that print on another spot's plate: each ink with the colorant it prints as.
  Vector<std::pair<String, String>> spot_aliases;
  // Colours of ICC-based and Lab spaces go out CIE-based, for the printer to manage, and the
  // CIE-based spaces are there for device colours that a sheet's policy tags.
  bool cie_based = false;
  // The printer takes CIEBasedDEFG spaces (LanguageLevel 3, or "Level2WithDEFG"): CIE-based CMYK
  // colours go out in a table of their profile instead of as sRGB's.
  bool cie_cmyk = false;
};

class PrintColorOptions;

// The document that the port writes, one page at a time. The session writes the comments and the
// page set-up around the pages; the port writes the procset, the resources it downloads and the
// page content.
class PostScriptPort : public PrintPort {
 public:
  static Ref<PostScriptPort> New(Ref<PrintStream> output, PostScriptOptions options);

  PortType type() const final { return PortType::kOther; }
  bool WantsText() const final { return true; }

  // Bytes of the session's own, written where the output stands.
  virtual void WriteRaw(std::string_view text) = 0;
  // The procset and the job's set-up resources; once, before the first page.
  virtual void WriteProlog() = 0;
  // Starts a page's content, whose user space is the sheet's (points, y up), clipped to `sheet`.
  virtual void BeginPageContent(const vexel::Rect& sheet) = 0;
  virtual void EndPageContent() = 0;
  // The fonts and font resources downloaded so far, each with its DSC type ("font NAME"), for
  // %%DocumentSuppliedResources.
  virtual Vector<String> SuppliedFonts() const = 0;
  // Downloads a Separation space that the rest of the job finds by its definition, where the
  // output stands, outside any page's save; false when the space goes out as its alternate.
  virtual bool DefineColorSpace(const ColorSpace& space) = 0;
  // The colour conversion of the coming pages: device colours are kept, tagged or converted to
  // `destination` as `options` say (null options keep every colour).
  virtual void SetColorConversion(Ref<const PrintColorOptions> options,
                                  Ref<const ColorSpace> destination) = 0;
  // The glyphs of `source` are shown by the printer's font of that name (of the program's own
  // name when empty), never downloaded.
  virtual void LeaveFontToPrinter(const GlyphSource& source, std::string_view name) = 0;
  // Holds back what is written from here until `Release` writes `head` before it. What is held
  // when the port goes is dropped: without its head it is no document.
  virtual void Hold() = 0;
  virtual void Release(std::string_view head) = 0;
  // Passes what is buffered to the output stream, unless it is held.
  virtual void FlushOutput() = 0;
  // The same at the end of the output, through whatever the output stream holds back.
  virtual void FinishOutput() = 0;
  // Bytes written so far, and whether a write failed.
  virtual int64_t written() const = 0;
  virtual bool failed() const = 0;
};

// What EPS clients and insertion procedures write: it reaches the port's output where that
// stands. It reads nothing and can neither rewind nor seek.
class PortOutputStream final : public PrintStream {
 public:
  explicit PortOutputStream(PostScriptPort& port) : port_(port) {}
  PrintStreamStatus Read(MutableByteSpan, size_t& count) override;
  PrintStreamStatus Write(ByteSpan bytes) override;
  PrintStreamStatus Rewind() override;
  PrintStreamStatus Seek(int64_t, int32_t) override;
  PrintStreamStatus Mark(int64_t& position) override;
  bool IsValid() const override { return true; }
  bool HasFailed() const override { return port_.failed(); }

 private:
  PostScriptPort& port_;
};

}  // namespace zolf::vexel
