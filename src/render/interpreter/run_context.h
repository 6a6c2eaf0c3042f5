// What the parsers of one drawing or text capture share: a page's, and those of the forms, pattern
// cells and soft masks inside it.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "fonts/server/bound_font.h"
#include "render/images/live_images.h"
#include "render/interpreter/content_params.h"
#include "render/interpreter/text_sink.h"
#include "render/page/state_snapshot.h"

namespace zolf {

// A font as Tf selects it. The widths and the binding are fetched when text is first shown.
struct ContentFont {
  // The text of a one-byte code, as it was first found, for ports that want the glyphs' text.
  struct CodeText {
    int8_t units = -1;  // -1 until found
    std::array<char16_t, 16> text;
  };

  // The font that the font server last gave a printer in place of the binding's.
  struct SystemFont {
    Ref<const vexel::GlyphSource> source;
    GXFontInstance instance;
  };

  PDFont font = nullptr;
  Ref<FontWidths> widths;
  Ref<GXBoundFont> binding;
  std::unique_ptr<std::array<CodeText, 256>> code_texts;
  std::optional<SystemFont> system_font;
  bool system_font_failed = false;  // Then the binding's font prints all its text.
  // Its ToUnicode map could not be read: that was logged, and its glyphs carry no text.
  bool to_unicode_failed = false;
  // The dictionary is no font that can be built; the stand-in for missing fonts draws its text.
  bool unusable = false;
};

// The decoded bytes of a content. Of a content whose data is damaged, they are what came before
// the damage.
struct ContentBytes : RefCounted {
  Bytes data;
  bool damaged = false;
};

class RunContext : public KSAlloc {
 public:
  // What was recorded for a resource. The reference keeps the resource's address from being reused.
  template <class Resource, class Graphic>
  using Recordings = HashMap<const Resource*, std::pair<Ref<const Resource>, Ref<const Graphic>>>;

  explicit RunContext(ContentParams content_params, TextSink* text_sink = nullptr);
  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // A null dictionary gives the font that stands in for missing ones.
  ContentFont& Font(CosValue dict);
  // As Font, but null for a dictionary that is no font that can be built (the records of a
  // damaged font dictionary); other failures, such as of reading, raise.
  ContentFont* UsableFont(CosValue dict);
  // Of a page dictionary or a stream. Forms that are drawn again and again are decoded once.
  Ref<const ContentBytes> Decode(CosDict content);

  // Whether content that depends on the group or membership dictionary is drawn.
  bool IsVisible(CosDict membership);

  // Asks the host, and remembers a yes, also one given while an image was read. A cancelled run
  // stops the images that are still being read.
  void PollCancel();
  // Remembers a cancel that the host gave while an image was read.
  void NoteCancelledImages();
  bool stopped() const { return summary.cancelled; }

  // An error that is raised meanwhile is the sink's, and no fault of the content.
  template <class Call>
  void CallSink(Call call) {
    if (stopped()) return;
    sink_is_running_ = true;
    call(*sink);
    sink_is_running_ = false;
  }
  // Whether an error ends the whole run, and not just the resource that it came from.
  bool IsFatal(KSErrorCode error) const;

  const ContentParams params;
  TextSink* const sink;  // null when drawing
  RunSummary summary;
  // The images of the run that are being read, which ask the host too.
  const Ref<LiveImages> images;
  int batch_tokens = 0;
  // Whether the first error of a failed operator goes to the parameters' error procedure, which
  // then hears of it where it happens, among the content's other problems.
  bool reports_operator_errors = false;
  uint32_t shown_bytes = 0;
  DrawingGlyphColorer glyph_colorer;  // when the parameters name none
  size_t nested_runs = 0;
  // A tiling cell's drawing depends on the state in which its content began.
  struct KeptPatternCell {
    Ref<const PatternResource> pattern;  // keeps the resource's address from being reused
    GStateSnapshot state;
    Ref<const vexel::Group> cell;
  };
  HashMap<const PatternResource*, Vector<KeptPatternCell>> pattern_cells;
  // A soft mask's drawing depends on the state in which it was set.
  struct KeptSoftMask {
    Ref<const SoftMaskResource> mask;  // keeps the resource's address from being reused
    GStateSnapshot state;
    Ref<const vexel::SoftMask> made;
  };
  HashMap<const SoftMaskResource*, Vector<KeptSoftMask>> soft_masks;
  // The drawings of forms, for ContentParams::retains_forms.
  struct RetainedDrawing {
    const ColorSetupObject* colors;
    GStateSnapshot state;
    Ref<const vexel::Group> drawing;
  };
  struct RetainedForm {
    CosDict resources;  // of where the metadata was made: a form without any takes those
    Ref<const vexel::ValueDict> metadata;
    Vector<RetainedDrawing> drawings;
  };
  CosObjMap<RetainedForm> retained_forms;

 private:
  CosObjMap<ContentFont> fonts_;
  CosObjMap<Ref<const ContentBytes>> contents_;
  size_t kept_content_bytes_ = 0;
  bool sink_is_running_ = false;
  bool shows_all_layers_ = false;
};

// The resources of a page, which may inherit them, or of a stream; null if there are none.
CosDict FindResources(CosDict content);

}  // namespace zolf
