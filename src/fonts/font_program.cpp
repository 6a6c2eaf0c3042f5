#include "fonts/font_program.h"

#include <algorithm>

#include "fonts/problems.h"
#include "fonts/server/queries.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

constexpr size_t kSegmentPieceSize = 2046;
constexpr size_t kWholePieceSize = 4096;

// What ends every Type 1 program, and what a PDF file may leave out (ISO 32000-1, 9.9).
Bytes Type1Trailer() {
  String text;
  for (int line = 0; line < 8; ++line) text.append(64, '0') += '\r';
  text += "cleartomark\r";
  return {text.begin(), text.end()};
}

class ProgramWriter {
 public:
  ProgramWriter(CosStream program, const PDFontProgramProcs& procs, void* client_data)
      : program_(program),
        data_(program.ReadAll()),
        rest_(data_),
        procs_(procs),
        client_(client_data) {}

  void Write(KSAtom kind, uint32_t flags) {
    Require(!procs_.begin || procs_.begin(client_), kErrCannotExtractFont);
    if (kind == atoms::Type1 || kind == atoms::MMType1) return WriteType1();
    if (kind == atoms::TrueType || kind == atoms::CIDFontType2) return WriteTrueType();
    const bool bare_cff = kind == atoms::Type1C || kind == atoms::CIDFontType0;
    const bool whole = kind == atoms::Type0 || kind == atoms::OpenType;
    Require(whole || (bare_cff && (flags & kExtractBareCFF)), kErrCannotExtractFont);
    while (!rest_.empty()) {
      const ByteSpan piece = Take(std::min(rest_.size(), kWholePieceSize));
      Announce(kSegmentBinary, piece.size());
      Pass(kSegmentBinary, piece);
    }
  }

 private:
  void WriteType1() {
    WriteFirstSegment();
    WriteSegment(kSegmentBinary, Length(atoms::Length2));
    if (const size_t length = Length(atoms::Length3)) {
      constexpr uint8_t kZero[] = {0};
      WriteSegment(kSegmentText, length);
      Pass(kSegmentText, kZero);
    } else {
      const Bytes trailer = Type1Trailer();
      Announce(kSegmentText, trailer.size());
      Pass(kSegmentText, trailer);
    }
    Announce(kSegmentEnd, 0);
  }

  // The client sees four segments, as of a Type 1 program.
  void WriteTrueType() {
    WriteFirstSegment();
    for (int i = 0; i < 3; ++i) Announce(kSegmentEnd, 0);
  }

  void WriteFirstSegment() {
    Require(Length(atoms::Length1) > 0, kErrCannotExtractFont);
    WriteSegment(kSegmentText, Length(atoms::Length1));
  }

  void WriteSegment(FontSegmentKind kind, size_t length) {
    Announce(kind, length);
    for (size_t left = length; left > 0; left -= std::min(left, kSegmentPieceSize)) {
      Pass(kind, Take(std::min(left, kSegmentPieceSize)));
    }
  }

  size_t Length(KSAtom key) const {
    const int32_t length = program_.FindInt(key).value_or(0);
    Require(length >= 0, kErrCannotExtractFont);
    return static_cast<size_t>(length);
  }

  ByteSpan Take(size_t count) {
    Require(count <= rest_.size(), kErrCannotExtractFont);
    return std::exchange(rest_, rest_.subspan(count)).first(count);
  }

  void Announce(FontSegmentKind kind, size_t length) { Call(kind, nullptr, length); }
  void Pass(FontSegmentKind kind, ByteSpan bytes) { Call(kind, bytes.data(), bytes.size()); }

  void Call(FontSegmentKind kind, const uint8_t* data, size_t length) {
    Require(!procs_.write || procs_.write(kind, data, static_cast<int32_t>(length), client_),
            kErrCannotExtractFont);
  }

  CosStream program_;
  Bytes data_;
  ByteSpan rest_;
  const PDFontProgramProcs& procs_;
  void* client_;
};

void StreamProgram(PDFont font, uint32_t flags, const PDFontProgramProcs& procs,
                   void* client_data) {
  const CosStream program = PDFontGetProgram(font);
  Require(program.IsStream(), kErrCannotExtractNamedFont);
  KSAtom kind = program.FindName(atoms::Subtype).value_or(0);
  if (kind != atoms::Type1C && kind != atoms::OpenType) kind = font->subtype;

  ProgramWriter writer(program, procs, client_data);
  const KSErrorCode error = Try([&] { writer.Write(kind, flags); });
  if (procs.end) procs.end(error == 0, client_data);
  if (error != 0) Raise(error);
}

}  // namespace

void PDFontExtractProgram(PDFont font, uint32_t flags, const PDFontProgramProcs* procs,
                          void* client_data) {
  PDFontValidate(font);
  const KSErrorCode error = TryFontData(
      [&] { StreamProgram(font, flags, procs ? *procs : PDFontProgramProcs(), client_data); });
  font->Set(error == 0 ? kFontExtracted : kFontExtractionFailed);
  if (error == 0) return;
  PDFontReportProblem(font, kErrCannotExtractNamedFont);
  Raise(error);
}

bool PDFontCanMakeEmbeddedInstance(PDFont font) {
  return PDFontIsEmbedded(font) && GXFntSvrGetFontOfPDFont(font) != nullptr;
}

}  // namespace zolf
