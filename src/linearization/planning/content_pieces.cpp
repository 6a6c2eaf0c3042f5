#include "linearization/planning/content_pieces.h"

#include "cos/reading/damage.h"
#include "cos/writing/linearized/plan.h"
#include "linearization/planning/content_tokens.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

constexpr size_t kShortestCutContent = 8192;
constexpr size_t kPieces = kHintDenominator;

bool UsesLZW(CosDict stream) {
  const CosValue lzw = CosValue::Name(atoms::LZWDecode);
  return stream.HasName(atoms::Filter, atoms::LZWDecode) ||
         stream.FindArray(atoms::Filter).IndexOf(lzw);
}

// Where each piece ends: never inside a token or an inline image. The last piece is read too, to
// the end, so that content which cannot be read token by token is found wherever it lies.
Vector<size_t> FindCuts(CosDoc doc, CosDict resources, ByteSpan content) {
  Vector<size_t> cuts;
  const size_t target = content.size() / kPieces;
  ByteCursor input(content);
  CosToken token;
  size_t limit = target;
  while (ReadContentToken(doc, resources, input, token)) {
    const size_t position = input.Tell();
    if (cuts.size() + 1 == kPieces || token.kind != TokenKind::kText || position < limit ||
        position == content.size()) {
      continue;
    }
    cuts.push_back(position);
    limit = position + target;
  }
  cuts.push_back(content.size());
  return cuts;
}

}  // namespace

void SplitContents(CosDict page, bool may_use_lzw) {
  const CosDoc doc = page.Doc();
  const std::optional<Bytes> content = ReadWholePageContent(page);
  // Content whose data are damaged is left as it is, for the pieces would hold less than it does.
  if (!content || content->size() < kShortestCutContent) return;
  // So is content that cannot be read token by token: where it would be cut is unknown, and the
  // page draws as well whole.
  Vector<size_t> cuts;
  if (TryDamaged([&] { cuts = FindCuts(doc, page.FindDict(atoms::Resources), *content); })) return;

  const bool lzw = may_use_lzw && UsesLZW(ContentStreamsOf(page).front());
  const CosValue filter = CosValue::Name(lzw ? atoms::LZWDecode : atoms::FlateDecode);
  const CosArray pieces = CosArray::New(doc);
  size_t start = 0;
  for (const size_t end : cuts) {
    // The space keeps the last token apart from the next piece's first.
    String piece(AsChars(*content).substr(start, end - start));
    piece += ' ';
    pieces.Append(
        CosStream::New(doc, AsBytes(piece), CosDict::New(doc, {{atoms::Filter, filter}})));
    start = end;
  }
  page.Put(atoms::Contents, pieces);
}

}  // namespace zolf
