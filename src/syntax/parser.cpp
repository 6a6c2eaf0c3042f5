/*
 * Turns tokens into the flat node and text buffers of a ParsedTree, and finds where the raw data
 * of streams ends. ObjectParser descends recursively, appending each container before its contents
 * and filling in its extent once it closes; the free functions around it fix where references are
 * allowed. CosParseIndirectObject adds the label and trailer, and for a stream hands over from
 * tokens to bytes by recording data_start. The measuring functions then work on a ByteCursor
 * alone, each seeking freely, so the position that one leaves behind matters to the next, as in
 * SkipStreamObject.
 */
#include "syntax/parser.h"

#include <limits>

#include "runtime/error.h"
#include "runtime/limits.h"
#include "syntax/char_class.h"

namespace zolf {

// A recursive descent parser that writes straight into the buffers of the tree it is given.
// `nested` governs references inside containers, while the argument of Parse or Append governs the
// outermost value.
class ObjectParser {
 public:
  enum class References { kAllowed, kRefused };

  ObjectParser(CosTokenSource& source, ParsedTree& tree, References nested,
               StrayWords stray_words = StrayWords::kRaise)
      : source_(source),
        nodes_(tree.nodes_),
        text_(tree.text_),
        nested_(nested),
        stray_words_(stray_words) {}

  void Parse(References top = References::kRefused) {
    nodes_.clear();
    text_.clear();
    // Containers that were never closed must not be seen.
    ScopeExit discard([this] { nodes_.clear(); });
    ParseValue(top, 0);
    discard.Dismiss();
  }

  // Parses after what the tree holds, and returns where the new root is.
  size_t Append(References top) {
    // Both sizes are noted so that a failure cuts off just the new nodes and text. Earlier objects
    // stay intact on success too, since text offsets count from the start of text_ and descendants
    // are relative to their own container.
    const size_t root = nodes_.size();
    const size_t text = text_.size();
    ScopeExit discard([&] {
      nodes_.resize(root);
      text_.resize(text);
    });
    ParseValue(top, 0);
    discard.Dismiss();
    return root;
  }

 private:
  using Node = ParsedTree::Node;

  Node& Add(ParsedType type) {
    Node& node = nodes_.emplace_back();
    node.type = type;
    return node;
  }

  void AddText(ParsedType type, std::string_view text) {
    // Keeps the later cast to uint32_t from losing bits.
    Require(text.size() <= size_t{std::numeric_limits<int32_t>::max()}, kErrNumberOutOfRange);
    Node& node = Add(type);
    node.size = static_cast<uint32_t>(text.size());
    node.text_offset = text_.size();
    text_.append(text);
  }

  void ParseValue(References references, int depth) {
    // Bounds the recursion, so that deeply nested input raises instead of exhausting the stack.
    // The outermost value has depth 0.
    Require(depth <= limits::kObjectNesting, kErrCosTooComplex);
    const Token& token = source_.Next();
    switch (token.kind) {
      case TokenKind::kEnd:
        Raise(kErrUnexpectedEndOfFile);
      case TokenKind::kInteger:
        return ParseIntegerOrReference(token.integer, references);
      case TokenKind::kReal: {
        Node& node = Add(ParsedType::kReal);
        node.real = token.real;
        node.digits = token.digits;
        return;
      }
      case TokenKind::kString:
        AddText(ParsedType::kString, token.text);
        nodes_.back().hex = token.is_hex;
        return;
      case TokenKind::kText:
        return ParseText(token, depth);
    }
  }

  // Adds an integer first and turns it into a reference if the next two tokens complete one. In an
  // array, "12 0 R" becomes one node with number 12 and generation 0, while "12 0 7" stays three
  // integers, because tokens that are only peeked at remain to be parsed.
  void ParseIntegerOrReference(int64_t value, References references) {
    Node& node = Add(ParsedType::kInteger);
    node.integer = value;
    // The order matters: where references are refused, the test stops before any Peek, so nothing
    // after a lone integer is read.
    if (references == References::kAllowed && value >= 0 && value <= kMaxObjectNumber &&
        source_.Peek().IsIntegerIn(0, kMaxGeneration) && source_.Peek(1).Is("R")) {
      node.type = ParsedType::kReference;
      node.generation = static_cast<uint16_t>(source_.Next().integer);
      source_.Next();
    }
  }

  void ParseText(const Token& token, int depth) {
    if (token.IsName()) {
      AddText(ParsedType::kName, token.Name());
    } else if (token.Is("<<")) {
      ParseDict(depth);
    } else if (token.Is("[")) {
      ParseArray(depth);
    } else if (token.Is("true") || token.Is("false")) {
      // The boolean lives in the integer member, as 1 or 0.
      Add(ParsedType::kBoolean).integer = token.Is("true");
    } else {
      Require(token.Is("null"), kErrUnknownObjectName);
      Add(ParsedType::kNull);
    }
  }

  void ParseArray(int depth) {
    // An index, not a reference to the node: adding the contents may move the buffer.
    const size_t array = nodes_.size();
    Add(ParsedType::kArray);
    uint32_t count = 0;
    // Input that ends before the "]" does not loop forever, as ParseValue raises at the end token.
    for (; !source_.Peek().Is("]"); ++count) ParseValue(nested_, depth + 1);
    Close(array, count);
  }

  void ParseDict(int depth) {
    const size_t dict = nodes_.size();
    Add(ParsedType::kDict);
    uint32_t count = 0;
    while (!source_.Peek().Is(">>")) {
      const Token& key = source_.Next();
      Require(key.IsName(), kErrBadDictKey);
      // The key will stand at `entry` and the root of its value at `entry + 1`. Cutting the nodes
      // back to `entry` therefore drops the pair, whatever the value contains; the text of a
      // dropped entry merely stays unused in text_.
      const size_t entry = nodes_.size();
      // A key ends at a NUL that an escape put in it.
      const std::string_view name = key.Name();
      AddText(ParsedType::kName, name.substr(0, name.find('\0')));
      // With kDrop, "/W 1e3 /H 5" loses /W together with its word and goes on at /H. With kRaise
      // the word reaches ParseValue, which raises kErrUnknownObjectName.
      if (stray_words_ == StrayWords::kDrop && IsStrayWord(source_.Peek())) {
        source_.Next();
        nodes_.resize(entry);
        continue;
      }
      ParseValue(nested_, depth + 1);
      if (nodes_[entry + 1].type == ParsedType::kNull) {
        nodes_.resize(entry);
      } else {
        // Only entries that are kept count, so the size agrees with the nodes. Repeated keys each
        // count.
        ++count;
      }
    }
    Close(dict, count);
  }

  // A keyword that begins no object, such as "1e3", which is no number in PDF (ISO 32000-1, 7.3.3).
  static bool IsStrayWord(const Token& token) {
    // Delimiters are excluded because "<<" and "[" begin a value. A ">>" in place of a value is no
    // stray word either, so it still raises when entries are being dropped.
    return token.kind == TokenKind::kText && !token.IsName() &&
           !HasClass(static_cast<uint8_t>(token.text.front()), kDelimiter) && !token.Is("true") &&
           !token.Is("false") && !token.Is("null");
  }

  // Takes the closing delimiter.
  void Close(size_t container, uint32_t count) {
    source_.Next();
    nodes_[container].size = count;
    // Counts nodes at every depth below the container, which lets NextSibling step over it at
    // once. For "[1 [2 3]]" the nodes are 0 to 4: the inner array at 2 gets 5 - 2 - 1 = 2, the
    // outer one 4, though its size is 2.
    nodes_[container].descendants = nodes_.size() - container - 1;
  }

  CosTokenSource& source_;
  Vector<Node>& nodes_;
  String& text_;
  const References nested_;
  const StrayWords stray_words_;
};

namespace {

constexpr std::string_view kEndstream = "endstream";

// The standard asks for CR LF or LF (ISO 32000-1, 7.3.8.1); blanks and a lone CR occur too.
void TakeLineEndAfterStream(ByteCursor& input) {
  while (input.Accept(' ') || input.Accept('\t')) {
  }
  const bool has_return = input.Accept('\r');
  // The line feed is tried first even after a CR; otherwise the LF of a CR LF pair would be
  // counted as the first byte of data.
  Require(input.Accept('\n') || has_return, kErrNoLineEndAfterStream);
}

// The data itself may mention the keyword. The real one stands on a line of its own, blanks
// after it allowed, or else before "endobj" (a repair for files that run the two together). A
// file cut off right after the keyword keeps its data.
bool ClosesStream(ByteCursor& input, uint64_t data_start, uint64_t keyword) {
  // Empty data has its keyword right at data_start. The line end after "stream" has already been
  // taken, so this counts as a line start without looking at the byte before.
  bool starts_line = keyword == data_start;
  if (!starts_line) {
    input.Seek(keyword - 1);
    starts_line = input.Accept('\r') || input.Accept('\n');
  }
  input.Seek(keyword + kEndstream.size());
  while (input.Accept(' ') || input.Accept('\t')) {
  }
  const int next = input.Peek();
  if (starts_line && (next == '\r' || next == '\n' || next == kEndOfInput)) return true;
  input.SkipWhiteSpace();
  return input.Accept("endobj");
}

}  // namespace

Obj CosParseObject(CosTokenSource& source, ParsedTree& tree, StrayWords stray_words) {
  // The outermost value refuses references: from "5 0 R" this takes the integer 5 and leaves "0 R"
  // unread.
  ObjectParser(source, tree, ObjectParser::References::kAllowed, stray_words).Parse();
  return tree.Root();
}

Obj CosParseObjectOrReference(CosTokenSource& source, ParsedTree& tree) {
  ObjectParser(source, tree, ObjectParser::References::kAllowed)
      .Parse(ObjectParser::References::kAllowed);
  return tree.Root();
}

size_t CosAppendObjectOrReference(CosTokenSource& source, ParsedTree& tree) {
  return ObjectParser(source, tree, ObjectParser::References::kAllowed)
      .Append(ObjectParser::References::kAllowed);
}

void CosSkipObject(CosTokenSource& source) {
  ParsedTree discarded;
  // References are refused inside containers too, so "[1 0 R]" raises at the "R".
  ObjectParser(source, discarded, ObjectParser::References::kRefused).Parse();
}

IndirectObject CosParseIndirectObject(CosTokenSource& source, ParsedTree& tree,
                                      StrayWords stray_words) {
  // The whole label is checked by peeking, before any of it is taken. Object number 0 is refused.
  Require(source.Peek().IsIntegerIn(1, kMaxObjectNumber) &&
              source.Peek(1).IsIntegerIn(0, kMaxGeneration) && source.Peek(2).Is("obj"),
          kErrBadObjectLabel);
  IndirectObject object;
  object.start = source.Tell();
  object.id.number = static_cast<uint32_t>(source.Next().integer);
  object.id.generation = static_cast<uint16_t>(source.Next().integer);
  source.Next();
  // A lone reference is not one here: its object number is taken for the value, and the rest is
  // then no "endobj".
  object.value = CosParseObject(source, tree, stray_words);

  // Just one token is peeked at here. After "stream" come raw bytes, which must not be read as
  // tokens.
  const Token& following = source.Peek();
  if (following.Is("endobj")) {
    object.end = source.Next().end;
    return object;
  }
  Require(object.value.Is(ParsedType::kDict), kErrBadObjectLabel);
  if (following.Is("stream")) {
    source.Next();
    TakeLineEndAfterStream(source.input());
    object.data_start = source.Tell();
  } else {
    // With neither keyword there, the object ends where the next token starts, and that token is
    // left for the caller.
    object.end = following.start;
  }
  return object;
}

std::optional<uint64_t> DirectLength(Obj dict) {
  const Obj length = dict.Find("Length");
  // An absent key gives the null object and an indirect length a reference; both fail the type
  // test.
  if (!length.Is(ParsedType::kInteger) || length.GetInt64() < 0) return std::nullopt;
  return length.GetUns64();
}

bool EndstreamFollows(ByteCursor& input, uint64_t offset) {
  input.Seek(offset);
  // Comments between the data and the keyword are white space, as anywhere between tokens.
  for (input.SkipWhiteSpace(); input.Peek() == '%' && CosSkipLine(input);) input.SkipWhiteSpace();
  const uint64_t keyword = input.Tell();
  if (input.Accept(kEndstream)) return true;
  input.Seek(keyword);
  const bool object_ends = input.Accept("endobj");
  // The "endobj" is left unread, unlike "endstream", so that SkipStreamObject can take it in
  // either case.
  input.Seek(keyword);
  return object_ends;
}

std::optional<uint64_t> MeasureStreamData(ByteCursor& input, uint64_t data_start) {
  input.Seek(data_start);
  while (const std::optional<uint64_t> keyword = SkipPastKeyword(input, kEndstream)) {
    const bool closes = ClosesStream(input, data_start, *keyword);
    // ClosesStream moves the input, so it is set just past the keyword again, both to resume the
    // search and to keep the promised final position.
    input.Seek(*keyword + kEndstream.size());
    if (closes) return *keyword - data_start;
  }
  return std::nullopt;
}

std::optional<uint64_t> FindEndobjLine(ByteCursor& input, uint64_t from, uint64_t limit) {
  constexpr std::string_view kEndobj = "endobj";
  input.Seek(from);
  while (const std::optional<uint64_t> keyword = SkipPastKeyword(input, kEndobj)) {
    if (*keyword >= limit) break;
    // Read before the look back at the preceding byte moves the input. Unlike in ClosesStream,
    // neither blanks nor the end of the input may follow the keyword.
    const int next = input.Peek();
    bool starts_line = *keyword == from;
    if (!starts_line) {
      input.Seek(*keyword - 1);
      starts_line = input.Accept('\r') || input.Accept('\n');
    }
    if (starts_line && (next == '\r' || next == '\n')) return *keyword;
    input.Seek(*keyword + kEndobj.size());
  }
  return std::nullopt;
}

bool OpensStreamBetween(ByteCursor& input, uint64_t from, uint64_t to) {
  constexpr std::string_view kStream = "stream";
  constexpr std::string_view kEnd = "end";
  input.Seek(from);
  while (const std::optional<uint64_t> keyword = SkipPastKeyword(input, kStream)) {
    if (*keyword >= to) break;
    const uint64_t after = *keyword + kStream.size();
    bool ends_stream = false;
    // Looks back only within the range, which also keeps the subtraction from wrapping. An
    // "endstream" at 240 is found as "stream" at 243; the "end" at 240 then rules it out.
    if (*keyword >= from + kEnd.size()) {
      input.Seek(*keyword - kEnd.size());
      ends_stream = input.Accept(kEnd);
    }
    input.Seek(after);
    const int next = input.Peek();
    if (!ends_stream && (next == '\r' || next == '\n')) return true;
  }
  return false;
}

std::optional<uint64_t> StreamEndInDamagedFile(ByteCursor& input, uint64_t data_start,
                                               std::optional<uint64_t> measured) {
  const uint64_t limit = measured ? data_start + *measured : std::numeric_limits<uint64_t>::max();
  const std::optional<uint64_t> line = FindEndobjLine(input, data_start, limit);
  // With data at 1000 and "endstream" 500 bytes on, the limit is 1500. An "endobj" line at 1200
  // ends the data there if another stream opens between 1200 and 1500; if none does, the line is
  // taken for data.
  if (line && (!measured || OpensStreamBetween(input, *line, limit))) return line;
  return std::nullopt;
}

std::optional<uint64_t> MeasureDamagedStreamData(ByteCursor& input, uint64_t data_start) {
  const std::optional<uint64_t> measured = MeasureStreamData(input, data_start);
  if (const std::optional<uint64_t> line = StreamEndInDamagedFile(input, data_start, measured)) {
    return *line - data_start;
  }
  return measured;
}

std::optional<uint64_t> FindStreamLength(ByteCursor& input, const IndirectObject& stream) {
  const std::optional<uint64_t> stated = DirectLength(stream.value);
  // The stated length is believed only if a closing keyword follows it. The object must be a
  // stream, as data_start is dereferenced unchecked.
  if (stated && EndstreamFollows(input, *stream.data_start + *stated)) return stated;
  return MeasureStreamData(input, *stream.data_start);
}

std::optional<uint64_t> SkipStreamObject(ByteCursor& input, const IndirectObject& stream) {
  if (!FindStreamLength(input, stream)) return std::nullopt;
  // Relies on FindStreamLength leaving the input after "endstream", or before an "endobj" that
  // stands in its place.
  input.SkipWhiteSpace();
  const uint64_t next_token = input.Tell();
  if (!input.Accept("endobj")) {
    input.Seek(next_token);
  } else if (HasClass(input.Peek(), kWhiteSpace)) {
    // Takes a single white-space byte after "endobj", so a CR LF is left at its LF.
    input.Advance(1);
  }
  return input.Tell();
}

}  // namespace zolf
