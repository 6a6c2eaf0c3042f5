#include "marking/redaction/saved_states.h"

#include "cos/objects/views.h"
#include "document/error_log.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "syntax/char_class.h"
#include "syntax/lexer.h"
#include "zolf/errors.h"

namespace zolf::redaction {
namespace {

bool EndsToken(int c) { return HasClass(c, kEndsToken); }

// Steps over an inline image's data up to its EI, which white space precedes (ISO 32000-1, 8.9.7).
void SkipImageData(ByteSpan content, ByteCursor& input) {
  size_t at = static_cast<size_t>(input.Tell());
  for (; at + 2 <= content.size(); ++at) {
    if (content[at] == 'E' && content[at + 1] == 'I' && at > 0 &&
        HasClass(content[at - 1], kWhiteSpace) &&
        EndsToken(at + 2 < content.size() ? content[at + 2] : kEndOfInput)) {
      break;
    }
  }
  input.Seek(std::min(at + 2, content.size()));
}

}  // namespace

std::optional<Bytes> BalanceSavedStates(ByteSpan content) {
  Vector<size_t> unmatched;
  size_t open = 0;
  const KSErrorCode error = Try([&] {
    ByteCursor input(content);
    CosToken token;
    for (;;) {
      const uint64_t before = input.Tell();
      const size_t skipped = CosReadToken(input, token);
      if (token.IsEnd()) break;
      if (token.Is("q")) {
        ++open;
      } else if (token.Is("Q")) {
        if (open == 0) {
          unmatched.push_back(static_cast<size_t>(before + skipped));
        } else {
          --open;
        }
      } else if (token.Is("ID")) {
        SkipImageData(content, input);
      }
    }
  });
  if (error != kNoError || (unmatched.empty() && open == 0)) return std::nullopt;
  Bytes balanced(content.begin(), content.end());
  for (const size_t at : unmatched) balanced[at] = ' ';
  for (; open > 0; --open) {
    balanced.push_back('\n');
    balanced.push_back('Q');
  }
  return balanced;
}

bool BalancePageSavedStates(PDDoc doc, PDPage page) {
  const CosValue contents = CosDict(PDPageGetCosObj(page)).Get(atoms::Contents);
  Bytes all;
  const auto add = [&](CosValue part) {
    const Bytes data = CosStream(part).ReadAll();
    all.insert(all.end(), data.begin(), data.end());
    all.push_back('\n');  // parts of the contents break between tokens (ISO 32000-1, 7.8.2)
  };
  if (contents.IsArray()) {
    for (const CosValue part : contents.AsArray()) add(part);
  } else if (contents.IsStream()) {
    add(contents);
  }
  const std::optional<Bytes> balanced = BalanceSavedStates(all);
  if (!balanced) return false;
  const CosDoc cos = PDDocGetCosDoc(doc);
  const CosDict entries = CosDict::New(cos);
  entries.PutName(atoms::Filter, CosName(atoms::FlateDecode));
  PDPageAddCosContents(page,
                       CosStream::New(cos, ByteSpan(balanced->data(), balanced->size()), entries));
  PDPageNotifyContentsDidChange(page);
  PDDocErrLogAdd(doc, kErrInvalidRestore,
                 "A page restored more graphics states than it saved; the extra restores were "
                 "removed so that it could be redacted.");
  return true;
}

}  // namespace zolf::redaction
