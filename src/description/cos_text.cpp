#include "description/cos_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstring>

#include "cos/objects/object_services.h"
#include "cos/objects/views.h"
#include "description/error_records.h"
#include "description/formatting.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/geometry/fixed.h"

namespace zolf::description {

struct CosTextScratch::Parts {
  struct KeyText {
    uint32_t word;
    bool left_out;
    uint8_t size;
    char text[30];
  };

  std::array<KeyText, 256> keys;
  std::bitset<256> filled;
  std::string long_key;  // the text of the key last made, which may not fit a slot
  Vector<CosObj> open;
  Vector<CosEntry> entries;
  Vector<CosValue> elements;
};

CosTextScratch::CosTextScratch() : parts_(std::make_unique<Parts>()) {}

CosTextScratch::~CosTextScratch() = default;

namespace {

// What each byte is to the text form: a delimiter, or a byte that a name writes as #XX.
enum : uint8_t { kDelimiter = 1, kEscapedInName = 2 };
constexpr std::array<uint8_t, 256> kByteKinds = [] {
  std::array<uint8_t, 256> kinds{};
  for (int byte = 0; byte < 256; ++byte) {
    if (byte < 33 || byte > 126 || byte == '#') kinds[byte] = kEscapedInName;
  }
  for (const char c : std::string_view("()[]<>{}/%")) {
    kinds[static_cast<uint8_t>(c)] = kDelimiter | kEscapedInName;
  }
  return kinds;
}();

bool IsDelimiter(char c) { return kByteKinds[static_cast<uint8_t>(c)] & kDelimiter; }

// Whether a string's bytes in parentheses read back as they are. A reader of the form ends a
// string in an entry at a `)` followed by ` /` or by `>>` (tabs between), and reads one that
// opens with `) ` as the empty string; it keeps a backslash and the byte after it as a pair, and
// reads a backslash and three octal digits as a byte's escape. Other parentheses are written as
// they are, balanced or not.
bool ReadsBackPlain(std::string_view bytes) {
  if (bytes.starts_with(") ")) return false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\\') {
      if (i + 1 == bytes.size() || IsByteEscape(bytes, i)) return false;
      ++i;
    } else if (bytes[i] == ')') {
      const std::string_view rest = bytes.substr(i + 1);
      if (rest.starts_with(" /")) return false;
      if (rest.substr(std::min(rest.find_first_not_of('\t'), rest.size())).starts_with(">>"))
        return false;
    }
  }
  return true;
}

// Names compare by their text, which the caller fetched once for the key.
bool IsLeftOut(std::string_view key) {
  return key == "Parent" || key == "P" || key == "error_manager";
}

// Whether a value of this type always begins its text with a character that is no delimiter.
bool StartsPlain(int32_t type) {
  return type == kCosNull || type == kCosInteger || type == kCosReal || type == kCosBoolean;
}

void AppendInteger(std::string& text, int64_t value) {
  char buffer[24];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, static_cast<size_t>(done.ptr - buffer));
}

// A real as 16.16 would show it when it fits; one beyond that from its own value, with as many
// fraction digits and, like the 16.16 text, no trailing zeros.
void AppendReal(std::string& text, double value, uint16_t digits) {
  const int precision = std::min<int>(digits, 9);
  if (value >= -32768.0 && value < 32768.0) {
    const double scaled = std::nearbyint(value * 65536.0);
    const auto fixed = static_cast<KSFixed>(std::clamp(scaled, -2147483648.0, 2147483647.0));
    char buffer[kFixedTextBytes];
    const char* end = FixedToChars(fixed, buffer, static_cast<int16_t>(precision));
    text.append(buffer, static_cast<size_t>(end - buffer));
    return;
  }
  char buffer[400];
  const auto done =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  if (done.ec != std::errc()) {
    text.append("0");
    return;
  }
  std::string_view written(buffer, static_cast<size_t>(done.ptr - buffer));
  if (written.find('.') != std::string_view::npos) {
    while (written.back() == '0') written.remove_suffix(1);
    if (written.back() == '.') written.remove_suffix(1);
  }
  text.append(written);
}

void AppendReference(std::string& text, CosObj obj) {
  // One look-up gives both numbers. Where it raises, each is asked for on its own, so that what
  // failed is reported as it would be for that one.
  FileObjNumAndGen id;
  const bool found = CosValue(obj).Doc() != nullptr &&
                     Try([&] { id = CosObjGetIDAndGeneration(obj); }) == kNoError;
  const uint32_t number = found ? id.number : CosObjGetIDReported(obj);
  const uint32_t generation = found ? id.generation : CosObjGetGenerationReported(obj);
  // " N G R ", put together first and appended at once.
  char buffer[32];
  char* end = buffer;
  *end++ = ' ';
  end = std::to_chars(end, buffer + sizeof buffer, number).ptr;
  *end++ = ' ';
  end = std::to_chars(end, buffer + sizeof buffer, generation).ptr;
  for (const char c : {' ', 'R', ' '}) *end++ = c;
  text.append(buffer, static_cast<size_t>(end - buffer));
}

void AppendStringText(std::string& text, std::string_view bytes) {
  if (bytes.empty()) {
    text += "()";
  } else if (IsHexStringText(bytes)) {
    text += bytes;
  } else if (!ReadsBackPlain(bytes)) {
    // Parentheses, backslashes and `>` as byte escapes, so that the text holds none of its own
    // and no end of a dictionary.
    // The bytes between escapes go in as runs.
    text += '(';
    size_t plain = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c != '(' && c != ')' && c != '\\' && c != '>') continue;
      const auto byte = static_cast<uint8_t>(c);
      const char escape[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                             static_cast<char>('0' + ((byte >> 3) & 7)),
                             static_cast<char>('0' + (byte & 7))};
      text.append(bytes.substr(plain, i - plain));
      text.append(escape, sizeof escape);
      plain = i + 1;
    }
    text.append(bytes.substr(plain));
    text += ')';
  } else {
    text += '(';
    text += bytes;
    text += ')';
  }
}

void AppendFixed(std::string& text, KSFixed value, uint16_t digits) {
  char buffer[kFixedTextBytes];
  const char* end = FixedToChars(value, buffer, static_cast<int16_t>(std::min<int>(digits, 9)));
  text.append(buffer, static_cast<size_t>(end - buffer));
}

// One top-level call's state: its depth, pretty flag and the objects open on the path.
class Writer {
 public:
  Writer(std::string& text, const CosTextOptions& options)
      : text_(text),
        pretty_(options.pretty),
        stream_data_(options.stream_data),
        stand_ins_(options.pretty || options.expand_refs || !options.stand_ins ||
                           options.stand_ins->Empty()
                       ? nullptr
                       : options.stand_ins),
        texts_(options.pretty || options.expand_refs ? nullptr : options.stand_ins),
        parts_(options.scratch ? options.scratch->parts() : own_parts_),
        shared_(options.scratch != nullptr) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() {
    open_.erase(open_.begin() + static_cast<ptrdiff_t>(open_size_), open_.end());
    entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(entries_size_), entries_.end());
    elements_.erase(elements_.begin() + static_cast<ptrdiff_t>(elements_size_), elements_.end());
  }

  // For a builder: `obj` as a value at `depth` of the tree, with no space after it.
  void WriteAt(CosValue obj, int depth, uint16_t digits) {
    depth_ = depth - 1;
    Write(obj, digits, false, false);
  }
  // `element` as an element of an array at `depth`, after the array's elements before it.
  void WriteElementAt(CosValue element, int depth, uint16_t digits) {
    depth_ = depth;
    WriteElement(element, digits, false);
  }
  // What a stand-in for `source` writes at `depth`; false without the table of texts.
  bool WriteStandInAt(CosObj source, int depth) {
    if (!texts_) return false;
    depth_ = depth;
    Require(depth_ <= kCosTextNesting, kErrCosTooComplex);
    WriteStandIn(source);
    return true;
  }

  void Write(CosValue obj, uint16_t digits, bool trailing, bool expand) {
    Write(obj, obj.Type(), digits, trailing, expand);
  }

  // `type` is the object's, asked once by the caller.
  void Write(CosValue obj, CosType type, uint16_t digits, bool trailing, bool expand) {
    ++depth_;
    Require(depth_ <= kCosTextNesting, kErrCosTooComplex);
    switch (type) {
      case kCosNull:
        text_ += "NULL";
        break;
      case kCosInteger:
        AppendInteger(text_, obj.AsInt64().value_or(0));
        break;
      case kCosReal:
        AppendReal(text_, obj.AsNumber().value_or(0), digits);
        break;
      case kCosBoolean:
        text_ += obj.AsBool().value_or(false) ? "true" : "false";
        break;
      case kCosName:
        AppendEscapedName(text_, obj.AsCosName()->Text());
        break;
      case kCosString:
        AppendStringText(text_, obj.AsString().value_or(std::string_view()));
        break;
      case kCosDict:
      case kCosArray:
      case kCosStream:
        WriteContainer(obj, type, digits, trailing, expand);
        break;
      default:
        break;
    }
    if (trailing) text_ += ' ';
    --depth_;
  }

 private:
  void WriteContainer(CosValue obj, CosType type, uint16_t digits, bool trailing, bool expand) {
    if (stand_ins_ && type == kCosDict) {
      const CosObj source = stand_ins_->SourceOf(obj.handle());
      if (source != kCosNullObj) return WriteStandIn(source);
    }
    const bool indirect = obj.IsIndirect();
    if (indirect && depth_ >= 2 && !expand) return AppendReference(text_, obj);
    if (indirect && expand) {
      // With references followed, a ring of objects would never end: an object already open on
      // the path is written as its reference.
      for (CosObj open : open_) {
        if (open == obj.handle()) return AppendReference(text_, obj);
      }
      open_.push_back(obj.handle());
    }
    switch (type) {
      case kCosDict:
        WriteDict(CosDict(obj), expand);
        break;
      case kCosArray:
        WriteArray(CosArray(obj), digits, expand);
        break;
      default:
        WriteStream(CosStream(obj), digits, trailing, expand);
        break;
    }
    if (indirect && expand) open_.pop_back();
  }

  // A direct dictionary's text depends only on its members and the depth it is written at.
  void WriteStandIn(CosObj source) {
    if (const std::string* kept = texts_->TextOf(source, depth_)) {
      text_ += *kept;
      return;
    }
    const size_t start = text_.size();
    WriteDict(CosDict(source), false);
    texts_->KeepText(source, depth_, text_.substr(start));
  }

  void WriteDict(CosDict dict, bool expand) {
    text_ += "<<";
    if (pretty_) text_ += '\r';
    // The entries of the dictionaries open on the path, innermost last.
    const size_t first = entries_.size();
    dict.AppendEntries(entries_);
    for (size_t i = first; i < entries_.size(); ++i) {
      const CosEntry entry = entries_[i];
      const CosType type = entry.value.Type();
      if (type == kCosNull) continue;
      const KeyView key = KeyTextOf(entry.key);
      if (key.left_out) continue;
      if (pretty_) text_.append(static_cast<size_t>(depth_), '\t');
      text_ += key.text;
      if (pretty_) text_ += '\t';
      Write(entry.value, type, 4, true, expand);
      if (pretty_) text_ += '\r';
    }
    entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(first), entries_.end());
    text_.append(static_cast<size_t>(depth_ - 1), '\t');
    text_ += ">>";
  }

  void WriteArray(CosArray array, uint16_t digits, bool expand) {
    text_ += '[';
    // Likewise the elements of the arrays open on the path.
    const size_t first = elements_.size();
    array.AppendElements(elements_);
    for (size_t i = first; i < elements_.size(); ++i) WriteElement(elements_[i], digits, expand);
    elements_.erase(elements_.begin() + static_cast<ptrdiff_t>(first), elements_.end());
    text_ += ']';
  }

  // `depth_` is the array's.
  void WriteElement(CosValue element, uint16_t digits, bool expand) {
    if (depth_ >= 2 && !expand && element.IsIndirect()) return AppendReference(text_, element);
    // A space goes between two values only when neither side is a delimiter. It is written
    // ahead where the value's type shows how its text begins, and put in after it otherwise.
    const size_t before = text_.size();
    const CosType type = element.Type();
    const bool ahead = before > 0 && !IsDelimiter(text_[before - 1]) && StartsPlain(type);
    if (ahead) text_ += ' ';
    const size_t start = text_.size();
    Write(element, type, digits, false, expand);
    const bool needed = before > 0 && start < text_.size() && !IsDelimiter(text_[before - 1]) &&
                        !IsDelimiter(text_[start]);
    if (ahead && !needed) {
      text_.erase(before, 1);
    } else if (!ahead && needed) {
      text_.insert(start, 1, ' ');
    }
  }

  void WriteStream(CosStream stream, uint16_t digits, bool trailing, bool expand) {
    text_ += "{{";
    if (stream_data_) {
      const Bytes data = stream.ReadAll(kCosOpenFiltered);
      text_.append(reinterpret_cast<const char*>(data.data()), data.size());
    } else {
      text_ += " STREAM DATA ";
    }
    text_ += "}}";
    Write(stream.Attributes(), digits, trailing, expand);
  }

  // A key's text as a nested name with its trailing space, and whether its entry is left out.
  struct KeyView {
    bool left_out;
    std::string_view text;
  };

  // Descriptions use a few keys over and over, so each key's text is kept by its name's word. The
  // slots are not cleared for each writer: `filled_` tells which hold one. The word of an extended
  // name may be given to another once the documents that use it close, so a caller's slots keep
  // only atoms, which stand for one text for as long as the process runs.
  KeyView KeyTextOf(CosName key) {
    const size_t slot = key.word() % keys_.size();
    KeyText& kept = keys_[slot];
    if (filled_[slot] && kept.word == key.word()) return {kept.left_out, {kept.text, kept.size}};
    const std::string_view name = key.Text();
    const bool left_out = IsLeftOut(name);
    long_key_.clear();
    AppendEscapedName(long_key_, name);
    long_key_ += ' ';
    if (long_key_.size() > sizeof kept.text ||
        (shared_ && cos_handle::IsExtendedWord(key.word()))) {
      filled_[slot] = false;
      return {left_out, long_key_};
    }
    kept.word = key.word();
    kept.left_out = left_out;
    kept.size = static_cast<uint8_t>(long_key_.size());
    std::memcpy(kept.text, long_key_.data(), long_key_.size());
    filled_[slot] = true;
    return {left_out, {kept.text, kept.size}};
  }

  using KeyText = CosTextScratch::Parts::KeyText;

  std::string& text_;
  const bool pretty_;
  const bool stream_data_;
  CosTextStandIns* const stand_ins_;
  // Where the texts of stand-ins are kept, stand-ins or not.
  CosTextStandIns* const texts_;
  int depth_ = 0;
  CosTextScratch::Parts own_parts_;
  CosTextScratch::Parts& parts_;
  const bool shared_;  // the parts are a caller's, kept for later writers
  std::array<KeyText, 256>& keys_ = parts_.keys;
  std::bitset<256>& filled_ = parts_.filled;
  std::string& long_key_ = parts_.long_key;
  Vector<CosObj>& open_ = parts_.open;
  Vector<CosEntry>& entries_ = parts_.entries;
  Vector<CosValue>& elements_ = parts_.elements;
  // What the caller's buffers held before: a write that raised leaves its items in them.
  const size_t open_size_ = open_.size();
  const size_t entries_size_ = entries_.size();
  const size_t elements_size_ = elements_.size();
};

uint32_t ReportedLookup(CosObj obj, bool generation) {
  uint32_t value = 0;
  const KSErrorCode code =
      Try([&] { value = generation ? CosObjGetKnownGeneration(obj) : CosObjGetID(obj); });
  if (code == kNoError) return value;
  std::string message;
  FormatString(message,
               generation ? "Error ('%%s') getting object generation #%d"
                          : "Error ('%%s') getting object ID #%d",
               static_cast<int>(obj >> 32));
  ReportErrorForObject(obj, CPDFError(code, message, "", 0, 0, 1));
  return 0;
}

}  // namespace

bool IsPDFDelimiter(char c) { return IsDelimiter(c); }

bool IsByteEscape(std::string_view text, size_t at) {
  const auto is_octal = [](char c) { return c >= '0' && c <= '7'; };
  return text.size() - at >= 4 && text[at] == '\\' && is_octal(text[at + 1]) &&
         is_octal(text[at + 2]) && is_octal(text[at + 3]);
}

bool IsPDFWhiteSpace(char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

size_t CosTextStandIns::SlotOf(CosObj obj) const {
  const size_t mask = slots_.size() - 1;
  // Fibonacci hashing: the product's top bits depend on all of the handle's.
  const int shift = std::countl_zero(uint64_t{mask});
  size_t at = static_cast<size_t>((uint64_t{obj} * 0x9E3779B97F4A7C15u) >> shift);
  while (slots_[at].stand_in != kCosNullObj && slots_[at].stand_in != obj) at = (at + 1) & mask;
  return at;
}

void CosTextStandIns::Grow() {
  constexpr size_t kFirstSize = 1024;
  std::vector<Slot> old = std::exchange(slots_, {});
  slots_.resize(old.empty() ? kFirstSize : 2 * old.size());
  for (uint32_t& index : filled_) {
    const size_t at = SlotOf(old[index].stand_in);
    slots_[at] = old[index];
    index = static_cast<uint32_t>(at);
  }
}

void CosTextStandIns::Add(CosObj stand_in, CosObj source) {
  if (stand_in == kCosNullObj) return;
  if (2 * (filled_.size() + 1) > slots_.size()) Grow();
  const size_t at = SlotOf(stand_in);
  if (slots_[at].stand_in == kCosNullObj) filled_.push_back(static_cast<uint32_t>(at));
  slots_[at] = {stand_in, source};
}

CosObj CosTextStandIns::SourceOf(CosObj obj) const {
  if (filled_.empty() || obj == kCosNullObj) return kCosNullObj;
  return slots_[SlotOf(obj)].source;
}

void CosTextStandIns::ForgetStandIns() {
  for (const uint32_t index : filled_) slots_[index] = {};
  filled_.clear();
}

CosTextBuilder::CosTextBuilder(std::string& text, const CosTextOptions& options)
    : text_(text), options_(options) {
  options_.pretty = false;
  options_.expand_refs = false;
}

void CosTextBuilder::Fail(KSErrorCode code) {
  if (failure_ == kNoError && code != kNoError) failure_ = code;
}

void CosTextBuilder::Begin(bool plain) {
  if (Depth() > kCosTextNesting) Fail(kErrCosTooComplex);
  if (plain && !open_.empty() && open_.back().array && !text_.empty() &&
      !IsDelimiter(text_.back())) {
    text_ += ' ';
  }
}

void CosTextBuilder::End() {
  if (open_.empty() ? options_.trailing_space : !open_.back().array) text_ += ' ';
}

void CosTextBuilder::OpenDict() {
  Begin(false);
  text_ += "<<";
  open_.push_back({false, 4});
}

void CosTextBuilder::CloseDict() {
  text_.append(open_.size() - 1, '\t');
  text_ += ">>";
  open_.pop_back();
  End();
}

void CosTextBuilder::OpenArray() {
  Begin(false);
  const uint16_t digits = Digits();
  text_ += '[';
  open_.push_back({true, digits});
}

void CosTextBuilder::CloseArray() {
  text_ += ']';
  open_.pop_back();
  End();
}

bool CosTextBuilder::IsPlainName(std::string_view characters) {
  for (const char c : characters) {
    if (kByteKinds[static_cast<uint8_t>(c)] & kEscapedInName) return false;
  }
  return true;
}

void CosTextBuilder::Key(std::string_view name) {
  // A description's keys are short plain words, which go in whole.
  char buffer[64];
  if (name.size() + 2 <= sizeof buffer && IsPlainName(name)) {
    buffer[0] = '/';
    std::memcpy(buffer + 1, name.data(), name.size());
    buffer[name.size() + 1] = ' ';
    text_.append(buffer, name.size() + 2);
    return;
  }
  AppendEscapedName(text_, name);
  text_ += ' ';
}

void CosTextBuilder::Integer(int64_t value) {
  Begin(true);
  AppendInteger(text_, value);
  End();
}

void CosTextBuilder::Fixed(KSFixed value) {
  Begin(true);
  AppendFixed(text_, value, Digits());
  End();
}

void CosTextBuilder::Real(double value) {
  Begin(true);
  AppendReal(text_, value, Digits());
  End();
}

void CosTextBuilder::Boolean(bool value) {
  Begin(true);
  text_ += value ? "true" : "false";
  End();
}

void CosTextBuilder::Name(std::string_view characters) {
  Begin(false);
  AppendEscapedName(text_, characters);
  End();
}

void CosTextBuilder::String(std::string_view bytes) {
  Begin(false);
  AppendStringText(text_, bytes);
  End();
}

void CosTextBuilder::Numbers(std::initializer_list<KSFixed> values) {
  OpenArray();
  if (Depth() > kCosTextNesting) Fail(kErrCosTooComplex);
  // Numbers in an array are parted by one space, and go in at once.
  const auto digits = static_cast<int16_t>(std::min<int>(Digits(), 9));
  char buffer[6 * (kFixedTextBytes + 1)];
  char* end = buffer;
  for (const KSFixed value : values) {
    if (end != buffer) *end++ = ' ';
    end = FixedToChars(value, end, digits);
  }
  text_.append(buffer, static_cast<size_t>(end - buffer));
  CloseArray();
}

void CosTextBuilder::Rect(const KSFixedRect& rect) {
  Numbers({rect.left, rect.bottom, rect.right, rect.top});
}

void CosTextBuilder::Matrix(const KSFixedMatrix& matrix) {
  Numbers({matrix.a, matrix.b, matrix.c, matrix.d, matrix.h, matrix.v});
}

void CosTextBuilder::Object(CosObj obj) {
  const bool element = !open_.empty() && open_.back().array;
  Fail(Try([&] {
    Writer writer(text_, options_);
    if (element) {
      writer.WriteElementAt(obj, Depth() - 1, Digits());
    } else {
      writer.WriteAt(obj, Depth(), Digits());
    }
  }));
  if (!element) End();
}

void CosTextBuilder::Shared(CosObj source) {
  // Most sources are written many times at the same depth.
  if (CosTextStandIns* texts = options_.stand_ins) {
    if (const std::string* kept = texts->TextOf(source, Depth())) {
      Begin(false);
      text_ += *kept;
      End();
      return;
    }
  }
  Fail(Try([&] {
    Writer writer(text_, options_);
    if (!writer.WriteStandInAt(source, Depth())) writer.WriteAt(source, Depth(), Digits());
  }));
  End();
}

void CosObjToText(CosObj obj, std::string& text, const CosTextOptions& options) {
  const size_t start = text.size();
  try {
    Writer(text, options)
        .Write(obj, options.fraction_digits, options.trailing_space, options.expand_refs);
  } catch (...) {
    text.resize(start);
    throw;
  }
}

void CosObjToText(CosObj obj, std::string& text, uint16_t fraction_digits, bool pretty,
                  bool trailing_space, bool stream_data, bool expand_refs) {
  CosObjToText(obj, text,
               {fraction_digits, pretty, trailing_space, stream_data, expand_refs, nullptr});
}

void AppendEscapedName(std::string& text, std::string_view characters) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text += '/';
  // Runs of plain characters go in whole.
  size_t plain = 0;
  for (size_t i = 0; i < characters.size(); ++i) {
    const auto byte = static_cast<uint8_t>(characters[i]);
    if (!(kByteKinds[byte] & kEscapedInName)) continue;
    text.append(characters.substr(plain, i - plain));
    text += '#';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
    plain = i + 1;
  }
  text.append(characters.substr(plain));
}

std::string& CosNameEscapeText(KSAtom name, std::string& text) {
  text.clear();
  AppendEscapedName(text, AtomName(name));
  return text;
}

std::string CosNameText(CosObj obj) {
  std::string text;
  Try([&] {
    if (const auto name = CosValue(obj).AsCosName()) text = name->Text();
  });
  return text;
}

std::string& CosStringBytes(CosObj obj, std::string& bytes) {
  const auto value = CosValue(obj).AsString();
  Require(value && !value->empty(), kErrExpectedString);
  bytes.assign(*value);
  return bytes;
}

bool IsHexStringText(std::string_view text) {
  if (text.size() < 2 || text.front() != '<' || text.back() != '>') return false;
  if (text[1] == '>' || (text.size() > 2 && text[2] == '>')) return false;
  for (const char c : text.substr(1, text.size() - 2)) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '\r' && c != '\n') return false;
  }
  return true;
}

uint32_t CosObjGetGenerationReported(CosObj obj) { return ReportedLookup(obj, true); }

uint32_t CosObjGetIDReported(CosObj obj) { return ReportedLookup(obj, false); }

}  // namespace zolf::description
