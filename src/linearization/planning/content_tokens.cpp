#include "linearization/planning/content_tokens.h"

#include "cos/reading/damage.h"
#include "cos/streams/content_tokens.h"
#include "render/images/image_resource.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "syntax/lexer.h"

namespace zolf {

Vector<CosValue> ContentStreamsOf(CosDict page) {
  const CosValue contents = page.Get(atoms::Contents);
  if (const CosArray array = contents) return {array.begin(), array.end()};
  return contents ? Vector<CosValue>{contents} : Vector<CosValue>();
}

// Read as the interpreter reads the page, one space after each piece but the last, so that the
// positions and the length that numerators come from count what a viewer's reader counts, and a
// cut page draws as the page did: a comment at the end of one piece runs on into the next.
std::optional<Bytes> ReadWholePageContent(CosDict page) {
  const Vector<CosValue> pieces = ContentStreamsOf(page);
  Bytes content;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // A piece that is missing or no stream is left out, with no space after it.
    const CosStream stream = pieces[i];
    if (!stream) continue;
    Bytes part;
    bool damaged = false;
    if (TryDamaged([&] { part = stream.ReadAll(kCosOpenFiltered, &damaged); }) || damaged ||
        content.size() + part.size() > limits::kWholeStreamBytes) {
      return std::nullopt;
    }
    content.insert(content.end(), part.begin(), part.end());
    if (i + 1 < pieces.size()) content.push_back(' ');
  }
  return content;
}

bool ReadContentToken(CosDoc doc, CosDict resources, ByteCursor& input, CosToken& token,
                      size_t* start) {
  const size_t before = input.Tell();
  const size_t skipped = CosReadToken(input, token);
  if (start) *start = before + skipped;
  if (token.Is("BI")) {
    const CosDict dict = CosReadInlineImage(doc, input);
    ScopeExit discard([&] { CosObjDestroy(dict); });
    ReadPastInlineImage(resources, dict, input);
  }
  return !token.IsEnd();
}

}  // namespace zolf
