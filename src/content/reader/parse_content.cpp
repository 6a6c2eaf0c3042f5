// The reader's entry, its state's construction and the token loop.

#include "content/reader/parse_content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/model/document_record.h"
#include "content/reader/reader_state.h"
#include "content/reader/type3_repair.h"
#include "cos/reading/document_file.h"
#include "cos/streams/stream_access.h"
#include "document/document.h"
#include "document/error_log.h"
#include "document/pages/page_errors.h"
#include "document/pages/page_tree.h"
#include "io/streams/memory_streams.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "values/geometry/double_geometry.h"
#include "values/geometry/fixed.h"
#include "values/numbers/checked.h"

namespace zolf {

using reader::_t_PDEState;

Ref<_t_PDEContent> PDEParseContent(CosObj contents, const CosObj* resources, _t_PDEObject* font,
                                   const PDETextState& text_state, double leading,
                                   std::span<const CosObj> outer_resources) {
  // Lists being read are new: what they gain is no edit of a content anyone has indexed.
  const ReadingContent reading;
  CosValue source(contents);
  const CosType type = source.Type();
  Require(type == kCosNull || type == kCosDict || type == kCosArray || type == kCosStream);
  Ref<_t_PDEContent> content = MakeRef<_t_PDEContent>();
  content->read_line_advance = leading;
  CosValue given = resources ? CosValue(*resources) : CosValue();
  if (const CosDoc doc = PDECosObjGetDocNoRaise(source); doc && !given.IsNull()) {
    Require(PDECosObjGetDocNoRaise(given) == doc);
  }
  if (type == kCosNull) return content;
  if (type == kCosDict) {
    const CosDict dict(source);
    if (given.IsNull()) given = PDGetInheritedAttr(dict, atoms::Resources);
    source = dict.Get(atoms::Contents);
  }
  _t_PDEState state(source, given, content, font, text_state, leading, outer_resources);
  state.ReadTokens();
  state.FlushText();
  return content;
}

}  // namespace zolf

namespace zolf::reader {

KSFixed ContentFixed(double value) { return KSDoubleToFixed(value); }

void ScaleTextLineWidth(FullStateRec& state) {
  ReaderGState& g = state.gstate;
  if (!state.width_as_set) {
    if (KSDoubleMatrixIsIdentity(state.ctm)) return;
    state.width_as_set = g.line_width;
  }
  g.line_width =
      ContentFixed(KSFixedToDouble(*state.width_as_set) * std::abs(state.ctm.a + state.ctm.c));
  g.Changed();
}

namespace {

Ref<_t_PDEFont> AsFont(_t_PDEObject* font) {
  if (!font) return {};
  Require(font->GetType() == kPDEFont, kErrPDEWrongType);
  return Ref(static_cast<_t_PDEFont*>(font));
}

}  // namespace

_t_PDEState::_t_PDEState(CosObj contents, CosObj resources, Ref<_t_PDEContent> content,
                         _t_PDEObject* font, const PDETextState& text_state, double leading,
                         std::span<const CosObj> outer_resources)
    : contents_(contents), resources_(CosValue(resources).AsDict()) {
  doc_ = PDECosObjGetDocNoRaise(contents);
  if (!doc_) doc_ = PDECosObjGetDocNoRaise(resources);
  for (const CosObj outer : outer_resources) {
    if (outer_.size() == limits::kOuterResourceScopes) break;
    if (CosValue(outer).IsDict() && outer != resources_.handle()) outer_.push_back(outer);
  }
  repaired_ = doc_ && CosDocWasRebuilt(doc_);
  PDERepairType3Resources(resources_);

  auto initial = std::make_unique<FullStateRec>();
  initial->clip = MakeRef<_t_PDEClip>();
  // What the content starts with is the drawing content's setting, not its own: its runs show it
  // but do not set it, so a form written back leaves it to each content that draws it. Only the
  // font size stays marked, as it sizes the text.
  initial->text_state = text_state;
  initial->text_state.flags &= kTextFontSize;
  initial->leading_offset = leading;
  initial->font = AsFont(font);
  initial->font_inherited = initial->font != nullptr;
  states_.push_back(std::move(initial));
  PushLevel(std::move(content), nullptr);

  for (const KSAtom key : {atoms::DefaultGray, atoms::DefaultRGB, atoms::DefaultCMYK}) {
    const CosValue space = resources_.FindDict(atoms::ColorSpace).Get(key);
    if (space.IsNull()) continue;
    if (const Ref<_t_PDEColorSpace> made = PDEColorSpaceFromCosObj(space)) {
      levels_.front().content->SetDefaultColorSpace(key, made.get());
    }
  }

  const CosValue source(contents);
  stream_count_ = source.IsStream() ? -1 : source.IsArray() ? CosArray(source).size() : 0;
}

CosValue _t_PDEState::FindResource(KSAtom category, CosKey name) const {
  if (CosValue found = resources_.FindDict(category).Get(name)) return found;
  for (const CosObj outer : outer_) {
    if (CosValue found = CosValue(outer).AsDict().FindDict(category).Get(name)) return found;
  }
  return {};
}

Vector<CosObj> _t_PDEState::ScopesWithin() const {
  Vector<CosObj> scopes;
  if (resources_) scopes.push_back(resources_.handle());
  for (const CosObj outer : outer_) {
    if (scopes.size() == limits::kOuterResourceScopes) break;
    scopes.push_back(outer);
  }
  return scopes;
}

_t_PDEState::~_t_PDEState() {
  cursor_.reset();
  stream_ = {};
}

bool _t_PDEState::OpenNextStream() {
  cursor_.reset();
  stream_ = {};
  if (streams_opened_ > 0) return false;
  if (stream_count_ == -1) {
    stream_ = CosStreamOpenInternal(contents_, kCosOpenFiltered);
  } else {
    // As drawing reads them, the parts of an array are one sequence with a line end between each
    // two: a token ends where a part does, but a string may go on into the next part. A null part
    // is no part, and a part that is no stream is left out with a note in the log.
    for (const CosValue part : CosArray(contents_)) {
      if (part.IsNull()) continue;
      if (!part.IsStream()) {
        NoteProblem(kErrBadContents, "a part that is no stream");
        continue;
      }
      bool damaged = false;
      const Bytes piece = CosStream(part).ReadAll(kCosOpenFiltered, &damaged);
      if (damaged) NoteProblem(kErrFileIO, "data");
      Require(joined_.size() + piece.size() < limits::kWholeStreamBytes, kErrTooComplex);
      if (!joined_.empty()) joined_.push_back('\n');
      joined_.Append(piece);
      part_ends_.push_back(joined_.size());
    }
    stream_ = OpenMemoryReader(joined_);
  }
  ++streams_opened_;
  cursor_ = std::make_unique<StreamCursor>(*stream_.get());
  return true;
}

void _t_PDEState::SeekBack(uint64_t position) {
  // The parts of an array are read from memory; a decoded stream cannot always go back, and is
  // read again from its start.
  if (stream_count_ != -1) return cursor_->Seek(position);
  cursor_.reset();
  stream_ = CosStreamOpenInternal(contents_, kCosOpenFiltered);
  cursor_ = std::make_unique<StreamCursor>(*stream_.get());
  while (cursor_->Tell() < position && cursor_->Peek() != kEndOfInput) {
    cursor_->Advance(static_cast<size_t>(
        std::min<uint64_t>(cursor_->Window().size(), position - cursor_->Tell())));
  }
}

std::optional<uint64_t> _t_PDEState::PartEnd(uint64_t position) const {
  if (stream_count_ == -1) return std::nullopt;
  const auto end = std::lower_bound(part_ends_.begin(), part_ends_.end(), position);
  return end == part_ends_.end() ? joined_.size() : *end;
}

bool _t_PDEState::NextToken(CosToken& token) {
  while (!unreadable_) {
    if (cursor_) {
      lexing_ = true;
      CosReadToken(*cursor_, token, Comments::kSkip, OtherHexBytes::kSkip);
      lexing_ = false;
      // As drawing reads it: the digits of a hex string are kept, other bytes in it left out.
      if (token.skipped_bytes) {
        NoteProblem(kErrBadHexString, {},
                    "content: bytes other than digits left out of a hex string");
      }
      if (!token.IsEnd()) return true;
      // What could be decoded is read; the rest of damaged data is noted as left out.
      if (stream_ && stream_->failed()) NoteProblem(stream_->error(), "data");
    }
    opening_ = true;
    const bool opened = OpenNextStream();
    opening_ = false;
    if (!opened) break;
  }
  token.kind = TokenKind::kEnd;
  return false;
}

void _t_PDEState::ReadTokens() {
  if (stream_count_ == 0) return;
  CosToken token;
  // One handler for the whole loop, entered again after each failure.
  for (bool done = false; !done;) {
    const KSErrorCode error = Try([&] {
      while (NextToken(token)) TakeToken(token);
      done = true;
    });
    if (!error) continue;
    // Contents that cannot be opened refuse the content, as in drawing.
    if (IsPassingError(error) || std::exchange(opening_, false)) Raise(error);
    if (std::exchange(lexing_, false)) {
      // A drawing ends at bytes that no token reads too: what comes after them is not read.
      NoteProblem(error, "token");
      unreadable_ = true;
    } else if (operator_size_ > 0) {
      NoteProblem(error, {operator_.data(), operator_size_});
    } else {
      NoteProblem(error, token.kind == TokenKind::kText ? token.text : std::string_view("operand"));
    }
    operator_size_ = 0;
    ops_.Clear();
  }
  cursor_.reset();
  stream_ = {};
  for (auto state = states_.rbegin(); state != states_.rend(); ++state) {
    KeepUnheldClipText(**state);
  }
  CloseOpenMarkedContent();
}

void _t_PDEState::TakeToken(CosToken& token) {
  // Operands that no operator takes are let go past as many as drawing keeps waiting.
  Require(ops_.size() < limits::kWaitingOperands, kErrTooComplex);
  switch (token.kind) {
    case TokenKind::kInteger:
      ops_.PushToken(kCosInteger, token);
      break;
    case TokenKind::kReal:
      ops_.PushToken(kCosReal, token);
      break;
    case TokenKind::kString:
      ops_.PushToken(kCosString, token);
      break;
    case TokenKind::kText:
      if (token.IsName()) {
        ops_.PushToken(kCosName, token);
      } else if (token.text == "[") {
        ReadArray(token);
      } else if (token.text == "<<") {
        Operand operand;
        ReadOperand(token, 0, operand);
        ops_.PushObject(operand.kind, operand.object);
      } else {
        operator_size_ = std::min(token.text.size(), operator_.size());
        std::copy_n(token.text.data(), operator_size_, operator_.data());
        Dispatch(token.text);
        operator_size_ = 0;
      }
      break;
    case TokenKind::kEnd:
      break;
  }
}

void _t_PDEState::CloseOpenMarkedContent() {
  while (unkept_levels_ > 0 || levels_.back().container) {
    const KSErrorCode error = Try([&] { Dispatch("EMC"); });
    if (!error) continue;
    if (IsPassingError(error)) Raise(error);
    NoteProblem(error, "EMC");
    if (unkept_levels_ > 0) {
      --unkept_levels_;
    } else if (levels_.size() > 1) {
      PopLevel();
    }
  }
}

void _t_PDEState::NoteProblem(KSErrorCode error, std::string_view what, std::string_view detail) {
  if (problems_noted_ >= limits::kReaderLoggedProblems) return;
  ++problems_noted_;
  const PDDoc doc = FindDocument(doc_);
  if (!doc) {
    // Contents of a Cos document that no document holds have no log to keep the problem.
    LogHandledError(error, __FILE_NAME__, __LINE__);
    return;
  }
  // The entry carries the code; its text is the message's detail, or says what was left out.
  if (!detail.empty()) {
    PDDocErrLogAdd(doc, error, std::string(detail).c_str());
    return;
  }
  char text[80];
  std::snprintf(text, sizeof text, "content: '%.*s' left out",
                static_cast<int>(std::min<size_t>(what.size(), 40)), what.data());
  PDDocErrLogAdd(doc, error, text);
}

void _t_PDEState::ReadArray(CosToken& token) {
  const size_t first = ops_.PoolSize();
  for (;;) {
    // Most elements are strings and numbers: they are read straight into their slot of the pool,
    // which keeps its storage from array to array, so that their bytes are not copied again.
    Operand& element = ops_.AddElement();
    CosToken& read = element.token;
    if (!NextToken(read)) {
      token.kind = TokenKind::kEnd;
      Raise(kErrSyntaxExpectedContainer);
    }
    if (read.IsNumber()) {
      element.kind = read.IsInteger() ? kCosInteger : kCosReal;
      read.text = {};  // as SetNumberToken leaves it
      continue;
    }
    if (read.kind == TokenKind::kString || read.IsName()) {
      element.kind = read.kind == TokenKind::kString ? kCosString : kCosName;
      read.KeepText();
      continue;
    }
    // The end, and the rare elements of other kinds, go through the caller's token, which then
    // names what failed.
    token = read;
    if (token.Is("]")) {
      ops_.RemoveLastElement();
      break;
    }
    ReadOperand(token, 1, element);
  }
  ops_.PushArray(first);
}

void _t_PDEState::ReadOperand(CosToken& token, int depth, Operand& operand) {
  switch (token.kind) {
    case TokenKind::kEnd:
      Raise(kErrSyntaxExpectedContainer);
    case TokenKind::kInteger:
      operand.kind = kCosInteger;
      SetNumberToken(operand.token, token);
      return;
    case TokenKind::kReal:
      operand.kind = kCosReal;
      SetNumberToken(operand.token, token);
      return;
    case TokenKind::kString:
      operand.kind = kCosString;
      operand.token = token;
      return;
    case TokenKind::kText:
      break;
  }
  if (token.text == "true" || token.text == "false") {
    operand.kind = kCosBoolean;
    operand.token = token;
    return;
  }
  if (token.text == "null") return;
  if (token.IsName()) {
    operand.kind = kCosName;
    operand.token = token;
    return;
  }
  if (token.text == "[") {
    Require(depth < limits::kObjectNesting, kErrCosTooComplex);
    PoppedObject array(CosArray::New(doc_));
    int32_t index = 0;
    for (;;) {
      if (!NextToken(token)) Raise(kErrSyntaxExpectedContainer);
      if (token.Is("]")) break;
      Operand element;
      ReadOperand(token, depth + 1, element);
      CosArray(array.get()).Put(index++, OperandToCosObj(doc_, element));
    }
    operand.kind = kCosArray;
    operand.object = array.Keep();
    return;
  }
  if (token.text == "<<") {
    Require(depth < limits::kObjectNesting, kErrCosTooComplex);
    PoppedObject dict(CosDict::New(doc_));
    for (;;) {
      if (!NextToken(token)) Raise(kErrSyntaxExpectedContainer);
      if (token.Is(">>")) break;
      Require(token.IsName(), kErrBadDictKey);
      const String key(token.Name());
      if (!NextToken(token)) Raise(kErrSyntaxExpectedContainer);
      Operand value;
      ReadOperand(token, depth + 1, value);
      CosDict(dict.get()).Put(CosKey(key), OperandToCosObj(doc_, value));
    }
    operand.kind = kCosDict;
    operand.object = dict.Keep();
    return;
  }
  Raise(kErrSyntaxExpectedName);
}

}  // namespace zolf::reader
