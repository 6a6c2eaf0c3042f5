// The writers of an index page: they own the page's html and head elements, know HTML's tag
// names, collect the style rules, and stream the page into its file while it is translated,
// straight on the calling thread or through a streaming writer that a reader follows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dynamic_view/html/dom_node.h"
#include "io/files/streaming.h"
#include "zolf/file.h"

namespace zolf::dynamic_view {

// The 121 element names of HTML that a page may use, in alphabetical order.
class HTMLTagManager {
 public:
  bool Has(std::string_view name) const;
  static size_t Count();
};

// A selector's properties, each name once.
using StyleProperties = std::map<std::string, std::string>;

class HTMLWriter {
 public:
  HTMLWriter(std::string title, KSFile file);
  virtual ~HTMLWriter() = default;
  HTMLWriter(const HTMLWriter&) = delete;
  HTMLWriter& operator=(const HTMLWriter&) = delete;

  // Ends the page: the html end tag unless `aborted`. The style rules are dropped either way.
  virtual void Finish(bool aborted);
  virtual void Write(std::string_view bytes) = 0;

  // Makes the head and writes the page's first bytes; the last step of construction.
  void WriteHead(const std::string& language);
  dom::NodePtr AddBody();
  void AddStyleSheetLink();
  const dom::NodePtr& html() const { return html_; }
  const dom::NodePtr& head() const { return head_; }

  // Lowers a name that, lowered, is one of HTML's tags.
  void NormalizeTagName(const dom::NodePtr& node) const;
  void WriteStartTag(const dom::NodePtr& node);
  void WriteText(const dom::NodePtr& node) { WriteIfAny(node->TextString()); }
  void WriteElement(const dom::NodePtr& node) { WriteIfAny(node->ElementString()); }
  void WriteEndTag(const dom::NodePtr& node) { WriteIfAny(node->EndTagString()); }

  // Merges a rule (selector = name, properties = attributes) into the rules of its selector.
  void AddStyleRule(const dom::Node& rule);
  // The sheet; selectors "@font-face..." are written "@font-face", those without properties not.
  // When `path` is given it is set to the sheet's place in the package.
  std::string StyleSheetText(std::string* path = nullptr) const;
  uint64_t position() const { return position_; }

 protected:
  KSFile file() const { return file_; }
  uint64_t position_ = 0;

 private:
  void WriteIfAny(const std::string& text) {
    if (!text.empty()) Write(text);
  }

  std::string title_;
  dom::NodePtr html_;
  dom::NodePtr head_;
  std::map<std::string, std::shared_ptr<StyleProperties>> styles_;
  KSFile file_;
};

// Writes on the calling thread; without a file every write is dropped. The page's many small
// pieces are gathered and reach the file in large writes, the last of them when the page ends:
// nothing reads the page before that.
class HTMLWriterSync final : public HTMLWriter {
 public:
  HTMLWriterSync(std::string title, const std::string& language, KSFile file);
  ~HTMLWriterSync() override;
  void Finish(bool aborted) override;
  void Write(std::string_view bytes) override;

 private:
  static constexpr size_t kGathered = 64 * 1024;
  // Writes what was gathered; raises kErrFileWrite when the file takes less.
  void Flush();

  std::string gathered_;
};

// Writes through the file's streaming writer, which a reader on another thread follows. Raises
// kErrFileIO without a file and kErrUserStop once the reader has gone.
class HTMLWriterAsync final : public HTMLWriter {
 public:
  HTMLWriterAsync(std::string title, const std::string& language, KSFile file);
  ~HTMLWriterAsync() override;
  void Finish(bool aborted) override;
  // Each write reaches the reader at once, and raises at once when the reader has gone.
  void Write(std::string_view bytes) override;

 private:
  std::optional<KSFileStreamingWriter> streaming_;
  bool ended_ = false;
};

}  // namespace zolf::dynamic_view
