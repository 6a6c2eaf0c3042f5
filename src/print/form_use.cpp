#include "print/form_use.h"

#include <algorithm>
#include <optional>

#include "cos/streams/content_tokens.h"
#include "cos/streams/stream_access.h"
#include "document/pages/page.h"
#include "document/pages/page_tree.h"
#include "render/images/image_resource.h"
#include "render/page/annot_selection.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/layers.h"

namespace zolf::print {
namespace {

// Reads content streams as the interpreter does, looking only at the operators that draw forms
// (Do) and bracket optional content (BDC, BMC, EMC), and stepping over inline images' data.
class FormUseScan {
 public:
  FormUseScan(ResourceTree& tree, CosDoc doc, PDOCContext layers, int32_t page)
      : tree_(tree), doc_(doc), layers_(layers), page_(page) {}

  // `contents` is a stream or an array of streams, read as one sequence. Without a form among
  // its resources' XObjects no Do of it can draw one, and it is not read.
  void Run(CosValue contents, CosDict resources, int depth) {
    Require(depth <= limits::kNestedContents, kErrBadNestedContent);
    if (!HoldsForm(resources)) return;
    const int outside = open_blocks_;
    const ScopeExit close([&] {
      for (; open_blocks_ > outside; --open_blocks_) PDOCContextPopOCMD(layers_);
    });
    if (contents.IsStream()) return RunStream(contents.AsStream(), resources, depth);
    const CosArray parts = contents.AsArray();
    for (int32_t i = 0; i < parts.size(); ++i) {
      if (const CosStream part = parts[i].AsStream()) RunStream(part, resources, depth);
    }
  }

 private:
  // The two operands before an operator, as far as they matter here: names, with their slash.
  struct NameOperands {
    std::optional<String> last, before;

    void Push(std::string_view name) {
      before = std::move(last);
      last.emplace(name);
    }
    void Clear() { last.reset(), before.reset(); }
  };

  void RunStream(CosStream stream, CosDict resources, int depth) {
    // Read whole, as the interpreter reads it, so that an inline image is passed at its length;
    // what damaged data hold is read as far as it goes.
    bool damaged = false;
    const Bytes content = stream.ReadAll(kCosOpenFiltered, &damaged);
    ByteCursor cursor(content);
    NameOperands operands;
    CosToken token;
    for (;;) {
      CosReadToken(cursor, token, Comments::kSkip);
      if (token.IsEnd()) return;
      if (token.IsName()) {
        operands.Push(token.text);
        continue;
      }
      if (token.kind == TokenKind::kText) RunOperator(token, operands, cursor, resources, depth);
      operands.Clear();
    }
  }

  void RunOperator(const CosToken& token, const NameOperands& operands, ByteCursor& cursor,
                   CosDict resources, int depth) {
    if (token.Is("Do")) {
      if (operands.last) DrawForm(Key(*operands.last), resources, depth);
    } else if (token.Is("BDC")) {
      // A block is a layer's when it is tagged OC and names its properties in the resources.
      const bool named = operands.before == "/OC" && operands.last;
      Begin(named ? resources.FindDict(atoms::Properties).FindDict(Key(*operands.last))
                  : CosDict());
    } else if (token.Is("BMC")) {
      Begin(CosDict());
    } else if (token.Is("EMC")) {
      End();
    } else if (token.Is("BI")) {
      PassInlineImage(cursor, resources);
    }
  }

  // A name operand as a key of a resource dictionary.
  static std::string_view Key(const String& name) { return std::string_view(name).substr(1); }

  static bool IsForm(CosStream xobject) {
    return xobject.Find(atoms::Subtype2).value_or(xobject.Get(atoms::Subtype)).IsName(atoms::Form);
  }

  static bool HoldsForm(CosDict resources) {
    for (const CosEntry entry : resources.FindDict(atoms::XObject)) {
      if (const CosStream xobject = entry.value.AsStream(); xobject && IsForm(xobject)) return true;
    }
    return false;
  }

  // A visible form counts one drawing, and what it draws is read in turn.
  void DrawForm(std::string_view name, CosDict resources, int depth) {
    const CosStream xobject = resources.FindDict(atoms::XObject).FindStream(name);
    if (!xobject) return;
    if (!IsForm(xobject) || !PDOCContextContentIsVisible(layers_) ||
        !PDOCContextXObjectIsVisible(layers_, xobject.handle())) {
      return;
    }
    if (ResNode* node = tree_.Find(xobject.handle(), ResKind::kForm)) {
      ++node->draws;
      if (node->first_drawn < 0 || page_ < node->first_drawn) node->first_drawn = page_;
      node->last_drawn = std::max(node->last_drawn, page_);
    }
    // A form inside itself is drawn no further.
    for (const CosObj open : open_forms_) {
      if (CosObjEqual(open, xobject.handle())) return;
    }
    Require(++runs_ <= limits::kNestedContentRuns, kErrBadNestedContent);
    const CosDict own = xobject.FindDict(atoms::Resources);
    open_forms_.push_back(xobject.handle());
    const ScopeExit leave([&] { open_forms_.pop_back(); });
    Run(xobject, own ? own : resources, depth + 1);
  }

  void Begin(CosDict properties) {
    const bool is_layer =
        properties.HasName(atoms::Type, atoms::OCG) || properties.HasName(atoms::Type, atoms::OCMD);
    PDOCContextPushOCMD(layers_, is_layer ? PDOCMDGetFromCosObj(properties.handle()) : nullptr);
    ++open_blocks_;
  }

  void End() {
    if (open_blocks_ == 0) return;
    PDOCContextPopOCMD(layers_);
    --open_blocks_;
  }

  void PassInlineImage(ByteCursor& cursor, CosDict resources) {
    const CosDict dict = CosReadInlineImage(doc_, cursor);
    const ScopeExit destroy([&] { CosObjDestroy(dict); });
    zolf::PassInlineImage(resources, dict, cursor);
  }

  ResourceTree& tree_;
  const CosDoc doc_;
  const PDOCContext layers_;
  const int32_t page_;
  Vector<CosObj> open_forms_;
  int open_blocks_ = 0;
  size_t runs_ = 0;
};

}  // namespace

void CountPageFormUse(ResourceTree& tree, PDPage page, PDOCContext layers) {
  Require(layers, kErrBadParameter);
  PDOCContextResetOCMDStack(layers);
  const ScopeExit reset([&] { PDOCContextResetOCMDStack(layers); });
  const CosDict dict = PDPageGetCosObj(page);
  const CosDoc doc = CosObjGetDoc(dict.handle());
  const CosDict resources = PDGetInheritedAttr(dict, atoms::Resources).AsDict();
  FormUseScan scan(tree, doc, layers, PDPageGetNumber(page));
  // The page's content may be damaged: its annotations still draw.
  const KSErrorCode error = Try([&] { scan.Run(dict.Get(atoms::Contents), resources, 0); });
  const DrawOptions options =
      DrawOptions::FromFlags(kPDDrawForPostScript | kPDDrawForPrinting | kPDDrawAnnots);
  if (NeedsAnnotPass(page, options)) {
    for (const CosDict annot : PDPageCollectAnnotsToDraw(page, true)) {
      const CosStream appearance = AppearanceToDraw(annot, options, layers);
      if (!appearance) continue;
      const CosDict own = appearance.FindDict(atoms::Resources);
      Try([&] { scan.Run(appearance, own, 1); });
    }
  }
  RaiseIfError(error);
}

}  // namespace zolf::print
