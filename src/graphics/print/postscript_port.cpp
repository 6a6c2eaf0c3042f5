/*
 * Buffers PostScript in two writers and passes it to the output stream in large blocks. Page
 * content collects in its own writer, because the fonts and colour spaces it needs are known only
 * once it is drawn; ending the page puts those first and the content after them. Outside a page,
 * text goes straight to the writer that is flushed next. Groups and leaves reach the emitter,
 * which is rebuilt at each page boundary to write to the other buffer. BeginPageContent and
 * EndPageContent must pair up, and Hold is refused inside a page.
 */
#include "graphics/print/postscript_port.h"

#include <optional>

#include "graphics/print/ps_emitter.h"
#include "graphics/print/ps_procset.h"
#include "runtime/error.h"

namespace zolf::vexel {
namespace {

// Wraps PostScript found in the content as an EPS client, so that OnMark can send it through
// PaintEps like any other insertion.
class ContentPostScript final : public EpsClient {
 public:
  explicit ContentPostScript(String text) : text_(std::move(text)) {}
  void WriteEpsData(PrintStream& output) const override {
    output.Write({reinterpret_cast<const uint8_t*>(text_.data()), text_.size()});
  }

 private:
  String text_;
};

// Output is passed on in blocks of about this size.
constexpr size_t kFlushBytes = 1 << 20;

class PostScriptPortImpl final : public PostScriptPort {
 public:
  PostScriptPortImpl(Ref<PrintStream> output, PostScriptOptions options)
      : output_(std::move(output)), document_{options, {}} {
    // Both TrueType forms also need downloading to be on, since they are ways of embedding a font.
    document_.fonts.AllowType42(options.download_fonts && options.truetype_as_type42,
                                options.download_fonts && options.cid_truetype_as_type2);
    document_.fonts.SetDownload(options.download_fonts);
    document_.fonts.SetLevel(options.level);
    document_.fonts.SetBinary(options.binary);
    emitter_.emplace(document_, &direct_);
  }
  ~PostScriptPortImpl() override {
    // Try keeps an error of the last write from leaving the destructor. Output that is still held
    // stays unwritten, as FlushOutput returns early for it.
    Try([this] { FlushOutput(); });
  }

  void WriteRaw(std::string_view text) override {
    Current() << text;
    // Inside a page the text went to the page buffer, so the outgoing buffer has not grown and
    // there is nothing to check.
    if (!in_page_) MaybeFlush();
  }

  void WriteProlog() override {
    direct_ << "%%BeginResource: procset " << kPsProcsetName << '\n' << kPsProcset;
    if (document_.options.binary) direct_ << "ZolfDict /ZBinary true put\n";
    if (document_.options.cie_based) direct_ << kPsCieRgbSpace;
    direct_ << "%%EndResource\n";
  }

  void BeginPageContent(const vexel::Rect& sheet) override {
    Require(!in_page_, kErrBadParameter);
    in_page_ = true;
    page_.clear();
    document_.sheet = sheet;
    document_.fonts.BeginPage();
    // These two tables last for one page, while defined_spots is kept for the whole job.
    document_.spot_spaces.clear();
    document_.devicen_spaces.clear();
    // A page that never ended still defines the spaces it named: its glyphs may show them later.
    direct_ << document_.pending_spaces;
    // Cleared so that EndPageContent writes only the spaces that this page adds.
    document_.pending_spaces.clear();
    document_.in_page = true;
    // From here the emitter writes into the page buffer, and it starts afresh with nothing left
    // from the earlier target.
    emitter_.emplace(document_, &page_);
    page_ << "ZolfDict begin\n";
  }

  void EndPageContent() override {
    Require(in_page_, kErrBadParameter);
    // The port's own groups close first, then what the emitter still has open. Both must happen
    // before the closing "end" and while the emitter still points at the page buffer.
    EndGroupsDownTo(0);
    emitter_->EndGroupsDownTo(0);
    page_ << "end\n";
    // Fonts and spaces go out ahead of the page text that uses them; drawing the page has
    // determined which ones are pending.
    document_.fonts.WritePending(direct_);
    direct_ << document_.pending_spaces << page_.text();
    document_.pending_spaces.clear();
    document_.in_page = false;
    page_.clear();
    in_page_ = false;
    emitter_.emplace(document_, &direct_);
    MaybeFlush();
  }

  bool DefineColorSpace(const ColorSpace& space) override {
    Require(!in_page_, kErrBadParameter);
    std::optional<String> array = SeparationArray(&space, document_.options);
    if (!array) return false;
    // The array's text is the key, so a second space with the same definition writes nothing and
    // still counts as defined.
    if (document_.defined_spots.contains(*array)) return true;
    char name[24];
    // The number of spaces defined so far makes the name unique: the first is ZG0, the next ZG1.
    std::snprintf(name, sizeof name, "ZG%zu", document_.defined_spots.size());
    direct_ << "ZolfDict /ZolfLocal get ";
    direct_.NameLiteral(name) << *array << " put\n";
    document_.defined_spots.emplace(std::move(*array), String(name));
    return true;
  }

  void SetColorConversion(Ref<const PrintColorOptions> options,
                          Ref<const ColorSpace> destination) override {
    document_.conversion = std::move(options);
    document_.destination = std::move(destination);
  }

  void LeaveFontToPrinter(const GlyphSource& source, std::string_view name) override {
    document_.fonts.LeaveToPrinter(source, name);
  }

  Vector<String> SuppliedFonts() const override { return document_.fonts.Resources(); }

  void Hold() override {
    Require(!in_page_ && !held_, kErrBadParameter);
    // Sends out what came before the hold, so that the buffer contains only held bytes and Release
    // can put the head directly before them.
    FlushOutput();
    held_ = true;
  }

  void Release(std::string_view head) override {
    Require(held_, kErrBadParameter);
    held_ = false;
    // The held text is taken out and the buffer emptied, so that the head can be written first and
    // the text added back behind it.
    String held = std::move(direct_.text());
    direct_.clear();
    direct_ << head << held;
    MaybeFlush();
  }

  void FlushOutput() override {
    if (held_ || direct_.size() == 0) return;
    output_->Write(AsBytes(direct_.text()));
    flushed_ += static_cast<int64_t>(direct_.size());
    direct_.clear();
  }

  void FinishOutput() override {
    FlushOutput();
    output_->Finish();
  }

  int64_t written() const override {
    // Counts buffered bytes too, so a flush does not change the result: 1000 flushed, 200 waiting
    // and 50 in the open page give 1250.
    return flushed_ + static_cast<int64_t>(direct_.size() + (in_page_ ? page_.size() : 0));
  }
  bool failed() const override { return output_->HasFailed(); }

  void PaintEps(const EpsClient& client) override {
    PsWriter& out = Current();
    out << "BeginEPSF\n";
    out.MatrixArray(matrix()) << "concat\n%%BeginDocument: ZolfInsertion\n";
    // The client's bytes come back through WriteRaw into the current buffer, and so land between
    // the BeginDocument and EndDocument comments.
    PortOutputStream stream(*this);
    client.WriteEpsData(stream);
    Current() << "\n%%EndDocument\nEndEPSF\n";
  }

  void Comment(std::string_view line) override { Current() << line << '\n'; }

 private:
  bool OnBeginGroup(const GroupAttributes& attributes) override {
    if (suppressed()) return false;
    // The emitter has a matrix of its own, so the port's is handed over before each group and each
    // leaf.
    emitter_->SetMatrix(matrix());
    return emitter_->BeginGroup(attributes);
  }
  void OnEndGroup() override { emitter_->EndGroup(); }
  // The content's own PostScript (a PostScript XObject's), placed where the content drew it.
  void OnMark(const Marker& marker) override {
    if (marker.key != "PS" || !marker.info || suppressed()) return;
    // get_if gives null for a null pointer as well as for another type, so one test covers an
    // absent entry and a wrong one.
    const auto* data = std::get_if<String>(marker.info->Find("StreamData"));
    if (!data) return;
    Matrix placed;
    if (const auto* numbers = std::get_if<Ref<const ValueArray>>(marker.info->Find("Matrix"));
        numbers && *numbers && (*numbers)->items.size() == 6) {
      double m[6];
      for (size_t i = 0; i < 6; ++i) {
        const auto* number = std::get_if<double>(&(*numbers)->items[i]);
        // One entry that is not a number drops the whole mark; an array of another length only
        // leaves the placement at its default.
        if (!number) return;
        m[i] = *number;
      }
      placed = {m[0], m[1], m[2], m[3], m[4], m[5]};
    }
    const Matrix was = matrix();
    SetMatrix(placed * was);
    // The error is caught so that the port's matrix is put back before it is raised again.
    const KSErrorCode error = Try([&] { PaintEps(*MakeRef<ContentPostScript>(*data)); });
    SetMatrix(was);
    RaiseIfError(error);
  }
  void OnDraw(const Leaf& leaf) override {
    if (suppressed()) return;
    emitter_->SetMatrix(matrix());
    emitter_->Draw(MapPaints(leaf));
  }

  PsWriter& Current() { return in_page_ ? page_ : direct_; }
  void MaybeFlush() {
    if (direct_.size() >= kFlushBytes) FlushOutput();
  }

  Ref<PrintStream> output_;
  PsDocument document_;
  PsWriter direct_;  // what goes out next
  PsWriter page_;    // a page's content, which follows the fonts it needs
  bool in_page_ = false;
  bool held_ = false;  // until the head goes before it
  int64_t flushed_ = 0;
  // Optional because it is built in the constructor body, after the font settings, and replaced at
  // page boundaries. It is declared last so that it is destroyed before the document and the
  // writers it was given.
  std::optional<PsEmitter> emitter_;
};

}  // namespace

Ref<PostScriptPort> PostScriptPort::New(Ref<PrintStream> output, PostScriptOptions options) {
  Require(output && output->IsValid(), kErrBadParameter);
  // Levels outside the range are moved to the nearest one: 1 becomes 2 and 4 becomes 3.
  options.level = std::clamp(options.level, 2, 3);
  return MakeRef<PostScriptPortImpl>(std::move(output), options);
}

PrintStreamStatus PortOutputStream::Read(MutableByteSpan, size_t& count) {
  // A read succeeds with zero bytes, which a caller sees as an empty stream.
  count = 0;
  return {};
}

PrintStreamStatus PortOutputStream::Write(ByteSpan bytes) {
  port_.WriteRaw(AsChars(bytes));
  return {};
}

PrintStreamStatus PortOutputStream::Rewind() { return {String("the output cannot rewind")}; }

PrintStreamStatus PortOutputStream::Seek(int64_t, int32_t) {
  return {String("the output cannot seek")};
}

PrintStreamStatus PortOutputStream::Mark(int64_t& position) {
  // The position includes bytes that are still buffered, so it advances with each write and not
  // just with a flush.
  position = port_.written();
  return {};
}

}  // namespace zolf::vexel
