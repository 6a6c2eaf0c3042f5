#include "cos/reading/repair.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cos/objects/body_access.h"
#include "cos/reading/damage.h"
#include "cos/reading/trailer.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

using Record = InfoForObjInFile;
using State = Record::State;

// Between objects anything may stand, so the scan does not use the lexer there: a stray "(" would
// swallow what follows, and a raise for each piece of junk would be slow.
struct Word {
  static Word Read(ByteCursor& input) {
    SkipWhiteSpaceAndComments(input);
    Word word{.start = input.Tell()};
    if (HasClass(input.Peek(), kEndsToken)) {
      word.at_end = input.Get() == kEndOfInput;
    } else if (IsDecimalDigit(input.Peek())) {
      word.ReadNumber(input);
    } else {
      word.ReadKeyword(input);
    }
    return word;
  }

  void ReadNumber(ByteCursor& input) {
    constexpr uint64_t kHuge = uint64_t{1} << 48;
    uint64_t value = 0;
    while (IsDecimalDigit(input.Peek())) value = std::min(value * 10 + input.Get() - '0', kHuge);
    number = value;
  }

  // A digit ends it, because the line end between "endobj" and the next object is often lost.
  void ReadKeyword(ByteCursor& input) {
    for (int c = input.Peek(); !HasClass(c, kEndsToken) && !IsDecimalDigit(c); c = input.Peek()) {
      if (size < letters.size()) letters[size++] = static_cast<char>(c);
      input.Advance(1);
    }
  }

  bool Is(std::string_view keyword) const {
    return std::string_view(letters.data(), size) == keyword;
  }
  bool IsNumberUpTo(uint64_t highest) const { return number && *number <= highest; }

  uint64_t start = 0;
  bool at_end = false;
  std::optional<uint64_t> number = {};
  std::array<char, 12> letters = {};  // longer than any keyword
  size_t size = 0;
};

class RepairScan {
 public:
  RepairScan(CosFileContext& context, RepairOption option)
      : context_(context), input_(context.Input()), objects_(context.Objects()), option_(option) {}

  void Scan();
  void ChooseTrailer();

 private:
  void ScanObject(uint64_t start);
  bool ScanDamagedXrefStream(uint64_t start);
  bool SkipStream(IndirectObject& stream);
  void Register(const IndirectObject& object);
  void ScanTrailer();
  void ScanTable();
  void TakeTableEntry(uint32_t number, uint16_t generation, bool in_use);
  template <typename Read>
  bool Attempt(Read read);

  Vector<uint32_t> CurrentObjectStreams() const;
  CosObj FindCatalog();

  CosFileContext& context_;
  FileCursor& input_;
  ObjectTable& objects_;
  const RepairOption option_;

  ParsedTree tree_;
  Vector<ParsedTree> trailers_;  // in file order, those of cross-reference streams included
  Vector<IndirectObject> object_streams_;
  FileObjNumAndGen catalog_;
  // Every definition that the scan found, by where it starts.
  uint64_t wasted_bytes_ = 0;
  bool no_more_endstream_ = false;
  bool no_more_endobj_line_ = false;
};

void RepairScan::Scan() {
  input_.Seek(0);
  // Each of many unclosed strings would be read up to the end of the file.
  const uint64_t waste_limit = limits::kRepairPasses * (input_.size() + limits::kTailWindow);
  Word number;
  Word generation;
  while (wasted_bytes_ < waste_limit) {
    const Word word = Word::Read(input_);
    if (word.at_end) break;
    if (word.Is("obj") && number.number && generation.number) {
      ScanObject(number.start);
    } else if (word.Is("trailer")) {
      ScanTrailer();
    } else if (word.Is("xref")) {
      ScanTable();
    } else if (word.Is("stream") && !no_more_endstream_) {
      // The data of a stream whose dictionary is damaged may hold a whole other PDF file.
      no_more_endstream_ = !Attempt([&] { return MeasureStreamData(input_, input_.Tell()); });
    }
    number = std::exchange(generation, word);
  }
}

// Runs `read`, and goes back to where it began if it raises or gives false.
template <typename Read>
bool RepairScan::Attempt(Read read) {
  const uint64_t resume = input_.Tell();
  bool succeeded = false;
  TryDamaged([&] { succeeded = static_cast<bool>(read()); });
  if (!succeeded) {
    wasted_bytes_ += std::clamp(input_.Tell(), resume, std::max(resume, input_.size())) - resume;
    input_.Seek(resume);
  }
  return succeeded;
}

void RepairScan::ScanObject(uint64_t start) {
  bool has_stray_word = false;
  Attempt([&] {
    CosTokenSource source(input_);
    source.Seek(start);
    // A lone reference, which defines nothing, raises: an earlier definition may be sound.
    IndirectObject object;
    const KSErrorCode code = TryDamaged([&] { object = CosParseIndirectObject(source, tree_); });
    has_stray_word = code == kErrUnknownObjectName;
    if (code != kNoError) return false;
    if (object.data_start && !SkipStream(object)) return false;
    input_.Seek(object.end);
    Register(object);
    return true;
  });
  if (has_stray_word) Attempt([&] { return ScanDamagedXrefStream(start); });
}

// A cross-reference stream is the trailer of its revision, which one spoilt entry must not lose.
// Its body still does not read, so it defines no object.
bool RepairScan::ScanDamagedXrefStream(uint64_t start) {
  CosTokenSource source(input_);
  source.Seek(start);
  IndirectObject stream = CosParseIndirectObject(source, tree_, StrayWords::kDrop);
  if (!stream.data_start || !stream.value.Find("Type").IsName("XRef") || !SkipStream(stream)) {
    return false;
  }
  input_.Seek(stream.end);
  trailers_.push_back(tree_);
  return true;
}

bool RepairScan::SkipStream(IndirectObject& stream) {
  const uint64_t data_start = *stream.data_start;
  const std::optional<uint64_t> stated = DirectLength(stream.value);
  if (stated && EndstreamFollows(input_, data_start + *stated)) {
    stream.end = SkipStreamObject(input_, stream).value_or(0);
    return stream.end != 0;
  }
  if (stated && option_ == RepairOption::kFindCatalogStrictly) {
    input_.Seek(data_start);
    return false;
  }
  // The data ends at its "endstream", or else at a line that ends its object: a stream that lost
  // its keyword must not take in the objects after it, nor an embedded file's objects count.
  std::optional<uint64_t> measured;
  if (!no_more_endstream_) {
    measured = MeasureStreamData(input_, data_start);
    no_more_endstream_ = !measured;
  }
  std::optional<uint64_t> line;
  if (!no_more_endobj_line_) {
    line = StreamEndInDamagedFile(input_, data_start, measured);
    no_more_endobj_line_ = !line && !measured;
  }
  if (line) {
    stream.end = *line + std::string_view("endobj").size();
    return true;
  }
  if (!measured) return false;
  const std::optional<uint64_t> end = SkipStreamObject(input_, stream);
  stream.end = end.value_or(0);
  return end.has_value();
}

void RepairScan::Register(const IndirectObject& object) {
  // Of two definitions of one generation, the later is an update.
  Record& record = objects_.At(object.id.number);
  if (record.generation <= object.id.generation) {
    record = {.offset = object.start,
              .end = object.end,
              .generation = object.id.generation,
              .state = State::kAtOffset};
  }

  if (!object.value.Is(ParsedType::kDict)) return;
  const Obj type = object.value.Find("Type");
  if (!object.data_start) {
    if (type.IsName("Catalog")) catalog_ = object.id;
  } else if (type.IsName("ObjStm")) {
    object_streams_.push_back({.id = object.id, .start = object.start});
  } else if (type.IsName("XRef")) {
    trailers_.push_back(tree_);
  }
}

void RepairScan::ScanTrailer() {
  const bool parsed = Attempt([&] {
    CosTokenSource source(input_);
    // A trailer that only one of its entries spoils still names the catalog.
    return CosParseObject(source, tree_, StrayWords::kDrop).Is(ParsedType::kDict);
  });
  if (parsed) trailers_.push_back(tree_);
}

// A table's offsets are not trusted, but it tells which objects an update deleted or replaced.
void RepairScan::ScanTable() {
  std::optional<uint64_t> number;
  for (bool first_entry = false;;) {
    const Word first = Word::Read(input_);
    const Word second = Word::Read(input_);
    if (!first.number || !second.number) return input_.Seek(first.start);
    const Word third = Word::Read(input_);
    if (third.number) {  // a subsection's header, and the start of its first entry
      number = first.number;
      first_entry = true;
      input_.Seek(third.start);
      continue;
    }
    if (!number || *number > kMaxObjectNumber || !second.IsNumberUpTo(kMaxGeneration) ||
        !(third.Is("n") || third.Is("f"))) {
      return input_.Seek(first.start);
    }
    // The head of the free list is object 0, whatever the header says.
    if (std::exchange(first_entry, false) && *number == 1 && third.Is("f") &&
        *second.number == kMaxGeneration) {
      number = 0;
    }
    if (*number != 0) {
      TakeTableEntry(static_cast<uint32_t>(*number), static_cast<uint16_t>(*second.number),
                     third.Is("n"));
    }
    ++*number;
  }
}

void RepairScan::TakeTableEntry(uint32_t number, uint16_t generation, bool in_use) {
  Record& record = objects_.At(number);
  if (record.IsInUse() && record.generation >= generation) return;
  record = {.generation = generation, .state = in_use ? State::kOmitted : State::kFree};
}

Vector<uint32_t> RepairScan::CurrentObjectStreams() const {
  Vector<uint32_t> numbers;
  for (const IndirectObject& stream : object_streams_) {
    if (objects_.At(stream.id.number).offset == stream.start) numbers.push_back(stream.id.number);
  }
  return numbers;
}

CosObj RepairScan::FindCatalog() {
  CosObj catalog = context_.ObjectFor(catalog_);
  if (catalog != kCosNullObj) return catalog;
  objects_.ForEach([&](uint32_t number, const Record& record) {
    if (record.state != State::kCompressed) return;
    const CosDict candidate = context_.ObjectNumbered(number);
    TryDamaged([&] {
      if (candidate.HasName(atoms::Type, atoms::Catalog)) catalog = candidate;
    });
  });
  return catalog;
}

void RepairScan::ChooseTrailer() {
  // The main trailer of a linearized file names no catalog, and a torn update's may be missing.
  auto has_root = [](const ParsedTree& tree) { return tree.Root().Find("Root").IsValid(); };
  const auto with_root = std::find_if(trailers_.rbegin(), trailers_.rend(), has_root);
  Require(!trailers_.empty() || option_ != RepairOption::kNone, kErrRepairFailed);
  const auto chosen = with_root != trailers_.rend() ? with_root : trailers_.rbegin();

  if (chosen != trailers_.rend()) TakeEncryption(context_, chosen->Root());
  context_.IndexObjectStreamsLater(CurrentObjectStreams());
  if (chosen != trailers_.rend()) {
    TakeRoots(context_, chosen->Root());
    TakeIdentifiers(context_, chosen->Root());
  }

  CosDoc doc = context_.doc();
  if (context_.HasUnindexedStreams()) return;
  auto is_usable = [](CosDict root) {
    bool usable = false;
    TryDamaged([&] { usable = root.IsDict(); });
    return usable;
  };
  for (auto older = chosen; older != trailers_.rend() && !is_usable(doc->root); ++older) {
    if (const Obj root = older->Root().Find("Root"); root.Is(ParsedType::kReference)) {
      doc->root = context_.ObjectFor(root.GetReference());
    }
  }
  if (option_ != RepairOption::kNone && !is_usable(doc->root)) {
    doc->root = FindCatalog();
    context_.layout.repaired = true;
  }
}

}  // namespace

void CosRepairScanFile(CosFileContext& context, RepairOption option) {
  context.layout.rebuilt = true;
  RepairScan scan(context, option);
  scan.Scan();
  scan.ChooseTrailer();
}

}  // namespace zolf
