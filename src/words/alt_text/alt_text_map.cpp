/*
 * Finds the alternate text of the image under a point on a page. WXEGetAltTextAtPoint asks the
 * thread's map for the page's table; on a miss, Get builds the structure tree and Build walks it,
 * carrying the Alt text down to the images drawn inside each element. The tables hold boxes and
 * shared texts of their own, so the tree and its builder can be freed once a table is built.
 */
#include "words/alt_text/alt_text_map.h"

#include "content/model/element.h"
#include "document/catalog.h"
#include "document/document.h"
#include "document/pages/page.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "runtime/notifications.h"

namespace zolf::words {

std::unique_ptr<WXEPointToTextTable> WXEPointToTextTable::Build(WXEStructNode* root) {
  auto table = std::make_unique<WXEPointToTextTable>();
  if (root) table->WalkNode(*root, nullptr, 0);
  return table;
}

void WXEPointToTextTable::WalkNode(WXEStructNode& node, const Text& text, int depth) {
  if (depth >= limits::kWordStructureDepth) return;
  switch (node.kind) {
    case StructKind::kRoot:
      for (WXEStructNode* kid : node.kids) WalkNode(*kid, text, depth + 1);
      break;
    case StructKind::kElement: {
      // A copy, so the element's Alt reaches its own kids but not its siblings. An absent or empty
      // Alt leaves the inherited text, so the nearest ancestor with one wins.
      Text own = text;
      const auto alt = CosValue(node.cos).AsDict().FindString(atoms::Alt);
      if (alt && !alt->empty()) own = std::make_shared<const TextPtr>(TextFromPdfString(*alt));
      for (WXEStructNode* kid : node.kids) WalkNode(*kid, own, depth + 1);
      break;
    }
    case StructKind::kMarkedContent:
      if (node.container) {
        if (const Ref<_t_PDEContent> content = node.container->GetContent()) {
          WalkContent(*content, text, depth + 1);
        }
      }
      break;
    case StructKind::kObjectRef:
      break;
  }
}

void WXEPointToTextTable::WalkContent(_t_PDEContent& content, const Text& text, int depth) {
  if (depth >= limits::kContentNesting) return;
  for (int32_t i = 0; i < content.size(); ++i) {
    _t_PDEElement& element = *content.Get(i);
    switch (element.GetType()) {
      case kPDEImage:
        // Images without text are left out, so Lookup can dereference the text of each entry it
        // meets.
        if (text) {
          KSFixedRect box = kEmptyBox;
          WXEPDEObjectAddBBox(element, box);
          entries_.push_back({box, text});
        }
        break;
      case kPDEForm:
      case kPDEContainer: {
        // A form's content is the one the structure walk tagged on it, whose elements know
        // their form.
        Ref<_t_PDEContent> inner;
        // The tag is a bare pointer; the Ref holds the content during the walk. A form without the
        // tag is skipped.
        if (auto* tagged = static_cast<_t_PDEContent*>(element.FindTag(nullptr, atoms::Contents))) {
          inner = Ref(tagged);
        } else if (element.GetType() == kPDEContainer) {
          inner = element.GetContent();
        }
        if (inner) WalkContent(*inner, text, depth + 1);
        break;
      }
      default:
        break;
    }
  }
}

KSText WXEPointToTextTable::Lookup(KSFixedPoint point) const {
  for (const Entry& entry : entries_) {
    const KSFixedRect& r = entry.box;
    if (r.left <= point.h && point.h <= r.right && r.bottom <= point.v && point.v <= r.top) {
      return KSTextDup(entry.text->get());
    }
  }
  return nullptr;
}

namespace {

void OnWillClose(PDDoc doc, WXEAltTextMap* map) {
  // Clients hear every thread's documents; each map looks after its own thread.
  if (map && map == FindThreadSlot<WXEAltTextMap>()) Try([&] { map->DropDocument(doc); });
}

}  // namespace

WXEAltTextMap::WXEAltTextMap() { Subscribe(kPDDocWillClose, OnWillClose, this); }

WXEAltTextMap::~WXEAltTextMap() { Unsubscribe(kPDDocWillClose, OnWillClose, this); }

const WXEPointToTextTable& WXEAltTextMap::Get(PDPage page) {
  const PDDoc doc = Checked(page).doc;
  const CosObj dict = page->dict.handle();
  // A hit does not move its pair, so tables leave in the order they were built. The serial tells a
  // document from an earlier one at the same address.
  for (const Pair& pair : tables_) {
    if (pair.page == dict && pair.doc == doc && pair.serial == doc->serial) return *pair.table;
  }
  WXEStructBuilder builder(doc);
  tables_.push_front({dict, doc, doc->serial, WXEPointToTextTable::Build(builder.Build(page))});
  // The eleventh table pushes out the oldest, which ends references to it that Get returned.
  if (tables_.size() > kPages) tables_.pop_back();
  return *tables_.front().table;
}

void WXEAltTextMap::DropDocument(PDDoc doc) {
  std::erase_if(tables_, [doc](const Pair& pair) { return pair.doc == doc; });
}

KSText WXEGetAltTextAtPoint(PDPage page, KSFixedPoint point) {
  const PDDoc doc = Checked(page).doc;
  if (!PDDocIsTagged(doc)) return nullptr;
  return ThreadSlot<WXEAltTextMap>().Get(page).Lookup(point);
}

}  // namespace zolf::words
