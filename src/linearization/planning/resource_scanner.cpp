#include "linearization/planning/resource_scanner.h"

#include "linearization/planning/content_tokens.h"
#include "syntax/parser.h"

namespace zolf {
namespace {

KSAtom KindUsedBy(std::string_view keyword) {
  for (const ResourceKind& kind : kResourceKinds) {
    if (keyword == kind.operators[0] || keyword == kind.operators[1]) return kind.key;
  }
  return KSAtomNull;
}

}  // namespace

void CosScanContentResources(CosDoc doc, CosDict resources, ByteSpan content,
                             PendingResources& pending,
                             FunctionRef<void(KSAtom, CosValue, size_t)> found) {
  ByteCursor input(content);
  CosToken token;
  // The last name, while only numbers have followed it.
  String name;
  std::optional<size_t> name_position;
  int numbers = 0;
  size_t start = 0;
  while (!pending.empty() && ReadContentToken(doc, resources, input, token, &start)) {
    if (token.Is("[") || token.Is("<<")) {
      // Names inside are values, not operands: the whole object is stepped over, and one that is
      // malformed ends the scan.
      input.Seek(start);
      CosTokenSource source(input, NulInNames::kRefuse);
      CosSkipObject(source);
      name_position.reset();
    } else if (token.IsName()) {
      name = token.Name();
      name_position = start;
      numbers = 0;
    } else if (token.IsNumber()) {
      ++numbers;
    } else if (const auto position = std::exchange(name_position, std::nullopt);
               position && token.kind == TokenKind::kText) {
      const KSAtom kind = KindUsedBy(token.text);
      if (numbers != (kind == atoms::Font ? 1 : 0)) continue;
      if (const auto used = pending.extract({kind, name})) found(kind, used.mapped(), *position);
    }
  }
}

}  // namespace zolf
