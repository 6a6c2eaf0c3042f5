#include "fonts/font_program.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "cos/streams/stream_access.h"
#include "fonts/problems.h"
#include "fonts/server/queries.h"
#include "io/files/file_entries.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

constexpr size_t kSegmentPieceSize = 2046;
constexpr size_t kWholePieceSize = 4096;
// An end of line and "endstream" follow the data.
constexpr uint64_t kEndstreamRoom = 10;

// What ends every Type 1 program, and what a PDF file may leave out (ISO 32000-1, 9.9): eight
// lines of 64 zeros, then cleartomark.
constexpr size_t kTrailerLines = 8, kTrailerLine = 64;
constexpr std::string_view kTrailerEnd = "cleartomark\r";
constexpr auto kType1Trailer = [] {
  std::array<uint8_t, kTrailerLines*(kTrailerLine + 1) + kTrailerEnd.size()> trailer{};
  size_t at = 0;
  for (size_t line = 0; line < kTrailerLines; ++line) {
    for (size_t i = 0; i < kTrailerLine; ++i) trailer[at++] = '0';
    trailer[at++] = '\r';
  }
  for (const char c : kTrailerEnd) trailer[at++] = static_cast<uint8_t>(c);
  return trailer;
}();
static_assert(kType1Trailer.size() == 532);

struct ProgramLengths {
  int32_t first = 0;
  int32_t second = 0;
  int32_t third = 0;
};

bool IsType1(KSAtom kind) { return kind == atoms::Type1 || kind == atoms::MMType1; }
bool IsTrueType(KSAtom kind) { return kind == atoms::TrueType || kind == atoms::CIDFontType2; }

class SegmentWriter {
 public:
  SegmentWriter(ByteSpan data, const PDFontProgramProcs& procs, void* client_data)
      : rest_(data), procs_(procs), client_(client_data) {}

  void WriteType1(ProgramLengths lengths) {
    WriteSegment(kSegmentText, lengths.first);
    WriteSegment(kSegmentBinary, lengths.second);
    if (lengths.third != 0) {
      constexpr uint8_t kZero[] = {0};
      WriteSegment(kSegmentText, lengths.third);
      Pass(kSegmentText, kZero);
    } else {
      Announce(kSegmentText, kType1Trailer.size());
      Pass(kSegmentText, kType1Trailer);
    }
    Announce(kSegmentEnd, 0);
  }

  // The client sees four segments, as of a Type 1 program.
  void WriteTrueType(int32_t length) {
    WriteSegment(kSegmentText, length);
    for (int i = 0; i < 3; ++i) Announce(kSegmentEnd, 0);
  }

  void WriteWhole() {
    if (!procs_.write) return;
    while (!rest_.empty()) {
      const ByteSpan piece = Take(std::min(rest_.size(), kWholePieceSize));
      Announce(kSegmentBinary, piece.size());
      Pass(kSegmentBinary, piece);
    }
  }

 private:
  void WriteSegment(FontSegmentKind kind, int32_t length) {
    Require(length >= 0, kErrCannotExtractFont);
    Announce(kind, length);
    for (size_t left = length; left > 0; left -= std::min(left, kSegmentPieceSize)) {
      Pass(kind, Take(std::min(left, kSegmentPieceSize)));
    }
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

  ByteSpan rest_;
  const PDFontProgramProcs& procs_;
  void* client_;
};

void StreamBytes(ByteSpan data, KSAtom kind, uint32_t flags, ProgramLengths lengths,
                 const PDFontProgramProcs& procs, void* client_data) {
  const KSErrorCode error = Try([&] {
    Require(!procs.begin || procs.begin(client_data), kErrCannotExtractFont);
    SegmentWriter writer(data, procs, client_data);
    const bool bare_cff = kind == atoms::Type1C || kind == atoms::CIDFontType0;
    if (IsType1(kind) || IsTrueType(kind)) {
      Require(lengths.first >= 1, kErrCannotExtractFont);
      IsType1(kind) ? writer.WriteType1(lengths) : writer.WriteTrueType(lengths.first);
    } else {
      Require(kind == atoms::Type0 || kind == atoms::OpenType ||
                  (bare_cff && (flags & kExtractBareCFF)),
              kErrCannotExtractFont);
      writer.WriteWhole();
    }
  });
  if (procs.end) procs.end(error == 0, client_data);
  if (error != 0) Raise(error);
}

ProgramLengths LengthsOf(CosStream program, KSAtom kind) {
  const auto length = [&](KSAtom key) { return program.FindInt(key).value_or(0); };
  if (IsType1(kind))
    return {length(atoms::Length1), length(atoms::Length2), length(atoms::Length3)};
  if (IsTrueType(kind)) return {length(atoms::Length1)};
  return {};
}

// The clear text of a Type 1 program ends with the end of line after its "eexec".
size_t ClearTextLength(ByteSpan data) {
  constexpr std::string_view kEexec = "eexec";
  const std::string_view text = AsChars(data);
  size_t end = text.find(kEexec);
  if (end == std::string_view::npos) return data.size();
  end += kEexec.size();
  if (text.substr(end, 2) == "\r\n") return end + 2;
  if (end < text.size() && std::string_view(" \t\r\n").find(text[end]) != std::string_view::npos) {
    return end + 1;
  }
  return end;
}

// Producers often write lengths that do not fit the program, and every reader that draws such a
// font reads the program as its bytes are. A TrueType program is its whole stream; a Type 1 one is
// split after its clear text and given the standard trailer, unless its lengths cover the stream
// exactly and its clear text holds the "eexec" that ends it.
ProgramLengths RepairedLengths(KSAtom kind, ByteSpan data, ProgramLengths given) {
  if (data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return given;
  const auto size = static_cast<int32_t>(data.size());
  if (IsTrueType(kind)) return {size};
  if (!IsType1(kind)) return given;
  const bool fits = given.first >= 1 && given.second >= 0 && given.third >= 0 &&
                    int64_t{given.first} + given.second + given.third == size &&
                    AsChars(data.first(given.first)).find("eexec") != std::string_view::npos;
  if (fits) return given;
  const auto clear = static_cast<int32_t>(ClearTextLength(data));
  return {clear, size - clear, 0};
}

// A file that is fetched in pieces is asked for the whole program at once, and for the
// "endstream" after it that the reading checks, rather than piece by piece as the reading needs
// them. The request only hurries the bytes, so a file that cannot take it is read all the same.
void RequestProgramBytes(CosStream program) {
  TryFontData([&] {
    const std::optional<CosStreamExtent> extent = CosStreamDeclaredExtent(program);
    if (!extent || !(KSFileGetFlags(extent->file) & (kKSFileSlowTransfer | kKSFileSlowConnect))) {
      return;
    }
    const uint64_t end = extent->position + extent->length + kEndstreamRoom;
    if (end > static_cast<uint64_t>(INT32_MAX)) return;
    KSFileMReadRequestRange(extent->file, static_cast<int32_t>(extent->position),
                            static_cast<int32_t>(end - extent->position));
  });
}

void ExtractProgram(PDFont font, uint32_t flags, const PDFontProgramProcs& procs,
                    void* client_data) {
  const CosStream program = PDFontGetProgram(font);
  Require(program.IsStream(), kErrCannotExtractNamedFont);
  RequestProgramBytes(program);
  KSAtom kind = program.FindName(atoms::Subtype).value_or(0);
  if (kind != atoms::Type1C && kind != atoms::OpenType) kind = font->subtype;

  const Bytes data = program.ReadAll();
  ProgramLengths lengths = LengthsOf(program, kind);
  if (flags & kExtractRepairLengths) lengths = RepairedLengths(kind, data, lengths);
  StreamBytes(data, kind, flags, lengths, procs, client_data);
}

}  // namespace

void PDFontExtractProgram(PDFont font, uint32_t flags, const PDFontProgramProcs* procs,
                          void* client_data) {
  PDFontValidate(font);
  const KSErrorCode error = TryFontData(
      [&] { ExtractProgram(font, flags, procs ? *procs : PDFontProgramProcs(), client_data); });
  font->Set(error == 0 ? kFontExtracted : kFontExtractionFailed);
  if (error == 0) return;
  PDFontReportProblem(font, kErrCannotExtractNamedFont);
  Raise(error);
}

void PDFontStreamProgram(CosStream stream, KSAtom kind, uint32_t flags, int32_t length1,
                         int32_t length2, int32_t length3, const PDFontProgramProcs* procs,
                         void* client_data) {
  StreamBytes(stream.ReadAll(), kind, flags, {length1, length2, length3},
              procs ? *procs : PDFontProgramProcs(), client_data);
}

void PDFontStreamWhole(CosStream stream, const PDFontProgramProcs* procs, void* client_data) {
  if (!procs || !procs->write) return;
  SegmentWriter(stream.ReadAll(), *procs, client_data).WriteWhole();
}

bool PDFontCanMakeEmbeddedInstance(PDFont font) {
  return PDFontIsEmbedded(font) && GXFntSvrGetFontOfPDFont(font) != nullptr;
}

}  // namespace zolf
