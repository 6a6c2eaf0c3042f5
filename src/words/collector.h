// Turns the strings that a page shows into runs for the assembly, with /ActualText in the place of
// what it stands for (ISO 32000-1, 14.9.4).
#pragma once

#include "words/assembly/assembly.h"
#include "words/finder.h"
#include "words/runs/page_runs.h"

namespace zolf::words {

class RunCollector : public PageTextSink {
 public:
  RunCollector(_t_PDWordFinder& finder, WordAssembly& assembly);
  virtual ~RunCollector() = default;

  // Walks the page. False when the progress procedure stopped it.
  bool Collect(PDPage page);
  // Asks the progress procedure, if it is time.
  bool MayGoOn();

  bool OnText(const ShownString& text) override;
  void OnBeginMarkedContent(std::string_view tag, CosDict properties, bool has_properties) override;
  void OnEndMarkedContent() override;
  void OnBeginAnnot(CosDict annot) override;

 protected:
  // What the open marked-content sequences say about their text.
  struct Marks {
    uint32_t run_flags = 0;
    KSAtom structure_type = KSAtomNull;
    bool spacing_is_width = false;
    bool is_replaced = false;
  };

  // Amends the marks of a sequence that begins.
  virtual void Interpret(std::string_view tag, CosDict properties, bool has_properties,
                         Marks& marks);
  // Adds what a run gets beyond its sequence's marks.
  virtual void Annotate(Run& /*run*/) {}
  // Whether the walk goes on when the progress procedure asks to stop; the run is dropped either
  // way.
  virtual bool ReadsOnPastStop() { return false; }
  // Lets a text string stand for the sequence, unless one stands for an enclosing sequence.
  void Replace(std::string_view text_string, Marks& marks);

  _t_PDWordFinder& finder_;

 private:
  void ExtendReplaced(const Run& run);
  void FlushReplaced();

  WordAssembly& assembly_;
  const uint32_t start_time_;
  uint32_t next_progress_time_;
  KSAtom annot_subtype_ = KSAtomNull;
  Vector<Marks> marks_;
  RunDraft draft_;
  RunDraft replaced_;  // the first run under the replacement, if it has glyphs
  U16String replacement_;
};

}  // namespace zolf::words
