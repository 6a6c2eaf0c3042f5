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

namespace {

enum class Missing { kRefused, kPassedOver };

std::optional<Bytes> JoinPageContent(CosDict page, Missing missing) {
  Bytes content;
  for (const CosStream stream : ContentStreamsOf(page)) {
    if (!stream && missing == Missing::kPassedOver) continue;
    Bytes part;
    bool damaged = false;
    if (!stream || TryDamaged([&] { part = stream.ReadAll(kCosOpenFiltered, &damaged); }) ||
        damaged || content.size() + part.size() > limits::kWholeStreamBytes) {
      return std::nullopt;
    }
    if (content.empty()) {
      content = std::move(part);
    } else {
      content.push_back('\n');  // it also ends a comment
      content.insert(content.end(), part.begin(), part.end());
    }
  }
  return content;
}

}  // namespace

std::optional<Bytes> ReadPageContent(CosDict page) {
  return JoinPageContent(page, Missing::kRefused);
}

std::optional<Bytes> ReadWholePageContent(CosDict page) {
  return JoinPageContent(page, Missing::kPassedOver);
}

bool ReadContentToken(CosDoc doc, ByteCursor& input, CosToken& token, size_t* start) {
  const size_t before = input.Tell();
  const size_t skipped = CosReadToken(input, token);
  if (start) *start = before + skipped;
  if (token.Is("BI")) {
    const CosDict dict = CosReadInlineImage(doc, input);
    ScopeExit discard([&] { CosObjDestroy(dict); });
    SkipInlineImage(dict, input);
  }
  return !token.IsEnd();
}

}  // namespace zolf
