/*
 * Lays out in memory everything that surrounds the already written objects of a linearized file.
 * An attempt starts from guessed sizes for the parameter dictionary and the first-page
 * cross-reference section. From these follow the positions of the hint stream and the body, the
 * body's records move there, and the texts are made with those positions. A text that outgrows its
 * guess enlarges it and the whole layout is tried again, so each step must bear repeating. The
 * back part comes before the parameters, which need its length and first entry.
 */
#include "cos/writing/linearized/frame.h"

#include <algorithm>

#include "cos/writing/linearized/hint_tables.h"
#include "cos/writing/xref_writer.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "syntax/spelling.h"

namespace zolf {
namespace {

// The parameters and the first-page section name positions that depend on their own lengths, so
// each is given room beforehand.
class Placeholder {
 public:
  explicit Placeholder(uint32_t size) : size_(size) {}
  uint32_t size() const { return size_; }

  // Pads the text to the size. If it is too long, grows for another attempt and returns false.
  bool Fit(String& text) {
    constexpr size_t kLeastGrowth = 10;
    if (text.size() > size_) {
      // Leaves about 2 percent to spare and at least 10 bytes, since positions may gain digits in
      // the next attempt. A text of 1000 bytes gets 1020, one of 300 gets 310.
      size_ = CheckedLinPosition(text.size() + std::max((text.size() + 25) / 50, kLeastGrowth));
      return false;
    }
    // A gap of one byte cannot take the whole line end, so its first character is left out. With a
    // two-byte line end, 90 bytes in a room of 100 get 8 spaces before it.
    const std::string_view line_end = kLineEnd.substr(text.size() + 1 == size_ ? 1 : 0);
    if (text.size() < size_) text.append(size_ - text.size() - line_end.size(), ' ') += line_end;
    return true;
  }

 private:
  uint32_t size_;
};

class FrameBuilder {
 public:
  FrameBuilder(SaveContext& context, LinC& plan, const LinNumbers& numbers, uint32_t body_length)
      : context_(context),
        plan_(plan),
        numbers_(numbers),
        body_length_(body_length),
        header_end_(context.output.Tell()),
        xref_room_(EstimateFirstXrefSize()) {}

  LinFrame Build() {
    // A failed attempt has enlarged one of the rooms, and they never shrink.
    for (;;) {
      if (std::optional<LinFrame> frame = TryLayout()) return std::move(*frame);
    }
  }

 private:
  static constexpr uint32_t kParametersRoom = 100;

  bool has_xref_streams() const { return numbers_.main_xref_stream != 0; }

  // A stream lists the first-page objects, the hint stream aside; a table has 20-byte entries.
  uint32_t EstimateFirstXrefSize() const {
    // The numbers must all have been given out by now. With parameters 41 and highest number 60,
    // the span is 19: a table gets 580 bytes, 400 for its 20 entries and 180 for the rest, and a
    // stream gets 310.
    const uint64_t span = context_.objects.highest() - numbers_.parameters;
    return CheckedLinPosition(has_xref_streams() ? 3 * (span - 1) + 256 : 20 * (span + 10));
  }

  // What `write` sends to the context's output, which it finds at `position`.
  String Capture(uint64_t position, FunctionRef<void()> write) {
    // The substitute has no file and starts at `position`, so that Tell() gives final positions.
    // The real output comes back on every way out, also after an exception.
    SaveOutput real = std::exchange(context_.output, SaveOutput(nullptr, 0, position));
    ScopeExit restore([&] { context_.output = std::move(real); });
    write();
    return std::move(context_.output.text());
  }

  std::optional<LinFrame> TryLayout() {
    context_.last_section.reset();
    xref_start_ = header_end_ + parameters_room_.size();
    hint_start_ = xref_start_ + xref_room_.size();

    // The hint tables need the start of the body without the hint stream, so the hybrid stream is
    // made here for its length alone. It is made again below at its real position, and must be as
    // long both times.
    const size_t hybrid_length = Capture(0, [&] { WriteHybridStream(); }).size();
    String hints = Capture(hint_start_, [&] { WriteHintStream(hint_start_ + hybrid_length); });
    hint_end_ = hint_start_ + hints.size();
    hints += Capture(hint_end_, [&] { WriteHybridStream(); });
    body_start_ = hint_start_ + hints.size();
    // Both cross-reference sections list object positions, so the records move before either is
    // written.
    MoveBody();

    String back = Capture(body_start_ + body_length_, [&] { WriteMainSection(); });
    const uint32_t file_length = CheckedLinPosition(body_start_ + body_length_ + back.size());
    String front = Capture(header_end_, [&] { WriteParameters(file_length); });
    // The section is measured only once the dictionary before it fits, so that it grows for the
    // positions it will list.
    if (!parameters_room_.Fit(front)) return std::nullopt;
    String xref = Capture(xref_start_, [&] { WriteFirstPageSection(); });
    if (!xref_room_.Fit(xref)) return std::nullopt;
    return LinFrame{front + xref + hints, std::move(back)};
  }

  void MoveBody() {
    for (const Vector<LinCollection*>& section : {plan_.FirstPageSection(), plan_.RestSection()}) {
      for (const LinCollection* collection : section) {
        for (const LinUnit& unit : collection->units) {
          const uint64_t start = body_start_ + unit.start;
          // The unit keeps its start relative to the body, so another attempt replaces these
          // positions instead of adding to them.
          context_.RecordWritten(unit.number, start, start + unit.length);
        }
      }
    }
  }

  bool is_hybrid() const { return numbers_.first_xref_stream != 0 && !has_xref_streams(); }

  // Lists the compressed objects of a file that has classic tables.
  void WriteHybridStream() {
    if (!is_hybrid()) return;
    FileObjNumSet compressed;
    context_.objects.ForEach([&](uint32_t number, const InfoForObjInFile& record) {
      if (record.state == InfoForObjInFile::State::kCompressed) compressed.push_back(number);
    });
    WriteXrefStream(context_, context_.output, numbers_.first_xref_stream, compressed,
                    XrefStreamRole::kHybrid);
  }

  void WriteHintStream(uint64_t origin) {
    const FileObjNumAndGen id = {numbers_.hint_stream, 0};
    const HintTables tables = CosBuildHintTables(plan_, CheckedLinPosition(origin));
    Bytes data;
    context_.Compressor().Deflate(tables.data, data);
    // Encryption follows compression but precedes the dictionary, whose Length counts the
    // encrypted bytes. The offsets of the tables still count uncompressed ones.
    if (context_.crypt.cipher) {
      const CosDict no_entries = CosDict::New(context_.doc);
      ScopeExit discard([&] { CosObjDestroy(no_entries); });
      data = EncryptStreamData(*context_.crypt.cipher, id, no_entries, data);
    }

    ObjectWriter writer(context_, context_.output);
    writer.BeginDefinition(id);
    writer.Delimiter("<<");
    for (const HintTables::Entry& entry : tables.entries) {
      writer.IntegerEntry(entry.key, static_cast<int64_t>(entry.offset));
    }
    writer.NameEntry("Filter", "FlateDecode");
    writer.IntegerEntry("Length", std::ssize(data));
    writer.Delimiter(">>");
    writer.StreamData(data);
    writer.EndDefinition();
    context_.RecordWritten(id.number, hint_start_, context_.output.Tell());
  }

  void WriteMainSection() {
    const FileObjNumSet numbers = NumbersBetween(0, numbers_.parameters - 1);
    if (has_xref_streams()) {
      main_first_entry_ = WriteXrefStream(context_, context_.output, numbers_.main_xref_stream,
                                          numbers, XrefStreamRole::kTrailer);
    } else {
      const WrittenTable table = WriteXrefTable(context_, numbers);
      main_first_entry_ = table.first_entry;
      CosWriteTrailer(context_, &table, TrailerKeys::kMinimal);
    }
    // The end of the file points to the first-page section, whose trailer has all the keys, so the
    // one above can be minimal.
    CosWriteStartXrefAt(context_, xref_start_);
  }

  void WriteFirstPageSection() {
    const FileObjNumSet numbers = NumbersBetween(numbers_.parameters, context_.objects.highest());
    if (has_xref_streams()) {
      WriteXrefStream(context_, context_.output, numbers_.first_xref_stream, numbers,
                      XrefStreamRole::kTrailer);
    } else {
      WrittenTable table = WriteXrefTable(context_, numbers);
      if (is_hybrid()) table.hybrid_stream = hint_end_;
      CosWriteTrailer(context_, &table, TrailerKeys::kAll);
    }
    CosWriteStartXrefAt(context_, 0);
  }

  // Table F.1.
  void WriteParameters(uint32_t file_length) {
    // With the body at 2000, a document start of 500 bytes and a first page of 1500, the result is
    // 4000.
    int64_t first_page_end = static_cast<int64_t>(body_start_);
    for (const LinCollection* collection : plan_.FirstPageSection()) {
      first_page_end += collection->Length();
    }
    ObjectWriter writer(context_, context_.output);
    writer.BeginDefinition({numbers_.parameters, 0});
    writer.Delimiter("<<");
    writer.IntegerEntry("Linearized", 1);
    writer.IntegerEntry("L", file_length);
    writer.IntegerEntry("O", plan_.pages.front().FirstNumber());
    writer.IntegerEntry("E", first_page_end);
    writer.IntegerEntry("N", std::ssize(plan_.pages));
    writer.IntegerEntry("T", static_cast<int64_t>(main_first_entry_) - 1);
    writer.Delimiter("/H [ ");
    writer.Integer(static_cast<int64_t>(hint_start_));
    // A hybrid stream begins at hint_end_ and is not counted.
    writer.Integer(static_cast<int64_t>(hint_end_ - hint_start_));
    writer.Delimiter("]>>");
    writer.EndDefinition();
    // The first-page section lists this object too, so the record must exist before that section
    // is written.
    context_.RecordWritten(numbers_.parameters, header_end_, context_.output.Tell());
  }

  SaveContext& context_;
  LinC& plan_;
  const LinNumbers numbers_;
  const uint32_t body_length_;
  const uint64_t header_end_;
  Placeholder parameters_room_{kParametersRoom};
  // Its initial size is computed from the context and the numbers, so it has to be declared after
  // them.
  Placeholder xref_room_;

  // Of the layout being tried.
  uint64_t xref_start_ = 0;
  uint64_t hint_start_ = 0;
  uint64_t hint_end_ = 0;
  uint64_t body_start_ = 0;
  uint64_t main_first_entry_ = 0;
};

}  // namespace

uint32_t CheckedLinPosition(uint64_t position) {
  // The limit is that of a signed 32-bit number, 2147483647, although the result is unsigned.
  Require(position <= INT32_MAX, kErrFileTooBig);
  return static_cast<uint32_t>(position);
}

LinFrame BuildLinFrame(SaveContext& context, LinC& plan, const LinNumbers& numbers,
                       uint32_t body_length) {
  return FrameBuilder(context, plan, numbers, body_length).Build();
}

}  // namespace zolf
