// The alternate text of the figure under a point: for each page asked about, the images that are
// drawn inside structure elements with Alt, with their boxes and texts, kept for the ten pages
// that the thread asked about last.
#pragma once

#include <deque>
#include <memory>

#include "runtime/containers.h"
#include "runtime/slots.h"
#include "values/text/text_ptr.h"
#include "words/alt_text/page_structure.h"

namespace zolf::words {

// The images of one page that stand in an element with Alt, in content order.
class WXEPointToTextTable : public KSAlloc {
 public:
  struct Entry {
    KSFixedRect box;                      // in page space
    std::shared_ptr<const TextPtr> text;  // shared by the images of one element
  };

  // Walks the page's structure tree.
  static std::unique_ptr<WXEPointToTextTable> Build(WXEStructNode* root);

  // The text of the first image whose box holds the point, edges included; null when none.
  KSText Lookup(KSFixedPoint point) const;
  const Vector<Entry>& entries() const { return entries_; }

 private:
  using Text = std::shared_ptr<const TextPtr>;
  void WalkNode(WXEStructNode& node, const Text& text, int depth);
  void WalkContent(_t_PDEContent& content, const Text& text, int depth);

  Vector<Entry> entries_;
};

// A thread's tables, newest first, over all its documents. A closing document takes its tables
// with it.
class WXEAltTextMap : public KSAlloc {
 public:
  static constexpr Layer kLayer = Layer::kWords;
  static constexpr size_t kPages = 10;

  WXEAltTextMap();
  ~WXEAltTextMap();
  WXEAltTextMap(const WXEAltTextMap&) = delete;
  WXEAltTextMap& operator=(const WXEAltTextMap&) = delete;

  // The page's table, built when the page is not among the last asked.
  const WXEPointToTextTable& Get(PDPage page);
  // Destroys the tables of the document's pages.
  void DropDocument(PDDoc doc);

 private:
  struct Pair {
    CosObj page;
    PDDoc doc;  // with its serial, so that a table never outlives its document unseen
    uint32_t serial;
    std::unique_ptr<WXEPointToTextTable> table;
  };
  std::deque<Pair> tables_;
};

// A new text, which the caller destroys, or null: untagged documents and points over no image
// with alternate text give null.
KSText WXEGetAltTextAtPoint(PDPage page, KSFixedPoint point);

}  // namespace zolf::words
