/*
 * Pairs up the graphics state saves and restores of a page's content. One scan over the tokens
 * notes where unmatched restores stand and how many saves stay open, and a copy is edited only
 * once the whole scan has succeeded. The page function joins all parts first, because a save in
 * one part may be restored in a later one.
 */
#include "marking/redaction/saved_states.h"

#include "cos/objects/views.h"
#include "cos/streams/content_tokens.h"
#include "document/error_log.h"
#include "document/pages/page_tree.h"
#include "render/images/image_resource.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "syntax/lexer.h"
#include "zolf/errors.h"

namespace zolf::redaction {

std::optional<Bytes> BalanceSavedStates(CosDoc doc, CosDict resources, ByteSpan content) {
  Vector<size_t> unmatched;
  size_t open = 0;
  const KSErrorCode error = Try([&] {
    ByteCursor input(content);
    CosToken token;
    for (;;) {
      // Taken before the read: adding the bytes skipped ahead of the token gives the offset of the
      // Q itself.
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
      } else if (token.Is("BI")) {
        // An inline image's data are no content, however their bytes read.
        const CosDict dict = CosReadInlineImage(doc, input);
        const ScopeExit destroy([&] { CosObjDestroy(dict); });
        // Moves the cursor past the image data, where a stray q or Q would otherwise be counted.
        PassInlineImage(resources, dict, input);
      }
    }
  });
  if (error != kNoError || (unmatched.empty() && open == 0)) return std::nullopt;
  Bytes balanced(content.begin(), content.end());
  // A space keeps the length, so the other noted offsets stay valid: "q Q Q q" loses the Q at
  // offset 4 and gains a newline and Q at the end.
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
  const CosDict page_dict(PDPageGetCosObj(page));
  // Resources may come from a node above the page in the page tree, hence the inherited lookup.
  const std::optional<Bytes> balanced = BalanceSavedStates(
      page_dict.Doc(), PDGetInheritedAttr(page_dict, atoms::Resources).AsDict(), all);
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
