/*
 * Reads single tokens and inline image dictionaries from content streams. The token functions work
 * directly on a stream, while CosReadInlineImage parses each value into a tree and has MakeOperand
 * rebuild it as a value of the document.
 */
#include "cos/streams/content_tokens.h"

#include "cos/objects/loading.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "syntax/parser.h"
#include "syntax/stream_cursor.h"
#include "values/numbers/checked.h"

namespace zolf {
namespace {

// Unlike a file's objects, those of a content stream are never encrypted and refer to nothing
// (ISO 32000-1, 7.8.2). The parser has bounded their nesting.
CosValue MakeOperand(CosDoc doc, Obj parsed) {
  // Containers are rebuilt from the inside out by recursion. A type without a case here becomes an
  // empty CosValue.
  switch (parsed.GetType()) {
    case ParsedType::kInteger:
      return CosMakeInteger(doc, parsed.GetInt64());
    case ParsedType::kReal:
      return cos_handle::MakeReal(parsed.GetDouble(), parsed.SignificantDigits());
    case ParsedType::kBoolean:
      return CosValue::Bool(parsed.GetBool());
    case ParsedType::kName:
      return CosMakeName(doc, parsed.GetName());
    case ParsedType::kString:
      return CosMakeString(doc, parsed.GetString(), parsed.IsHexString());
    case ParsedType::kArray: {
      const CosArray array = CosArray::New(doc);
      for (const Obj element : parsed) array.Append(MakeOperand(doc, element));
      return array;
    }
    case ParsedType::kDict: {
      const CosDict dict = CosDict::New(doc);
      // Iteration yields keys and values in turn, so each round steps twice.
      for (auto member = parsed.begin(); member != parsed.end(); ++member) {
        const std::string_view key = (*member).GetName();
        dict.Put(key, MakeOperand(doc, *++member));
      }
      return dict;
    }
    default:
      return {};
  }
}

}  // namespace

// The atom is KSAtomNull for whatever is not a name, so it never keeps an earlier value.
size_t CosReadTokenAtom(KSStm stream, Comments comments, CosToken& token, KSAtom* atom) {
  const size_t skipped = CosReadToken(stream, token, comments);
  *atom = token.IsName() ? Intern(token.Name()) : KSAtomNull;
  return skipped;
}

// `kind` and `atom` are set on each successful call, but `integer` and `real` only for a token of
// their own kind: 42 leaves `real` as it was.
size_t CosReadOneToken(KSStm stream, TokenKind* kind, int32_t* integer, KSAtom* atom, float* real) {
  CosToken token;
  const size_t skipped = CosReadTokenAtom(stream, Comments::kSkip, token, atom);
  *kind = token.kind;
  if (token.IsInteger()) *integer = CheckedCast<int32_t>(token.integer);
  if (token.kind == TokenKind::kReal) *real = KSDoubleToFloatChecked(token.real);
  return skipped;
}

CosDict CosReadInlineImage(CosDoc doc, ByteCursor& input) {
  const CosDict dict = CosDict::New(doc);
  // Destroys the half-filled dictionary if a key or value raises. Once "ID" is reached, the
  // dismissal leaves it to the caller.
  ScopeExit discard([&] { CosObjDestroy(dict); });
  CosTokenSource tokens(input, NulInNames::kRefuse);
  ParsedTree value;
  while (true) {
    const Token& token = tokens.Next();
    if (token.Is("ID")) break;
    // Also ends the loop when the input runs out before "ID".
    Require(token.IsName(), kErrBadDictKey);
    // The key is made before CosParseObject draws more tokens from the same source, as `token` is
    // only a reference. Abbreviated keys stay as written.
    const CosName key = CosName::FromText(doc, token.Name());
    dict.Put(key, MakeOperand(doc, CosParseObject(tokens, value)));
  }
  discard.Dismiss();
  return dict;
}

CosDict CosReadInlineImage(CosDoc doc, KSStm stream) {
  Require(stream);
  StreamCursor input(*stream);
  return CosReadInlineImage(doc, input);
}

}  // namespace zolf
