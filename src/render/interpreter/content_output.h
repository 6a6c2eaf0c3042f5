// Where one parser's graphics go: a port, of which it only ever ends the groups that it began.
#pragma once

#include <optional>
#include <span>

#include "render/interpreter/content_params.h"

namespace zolf {

class ContentOutput {
 public:
  // Without a port nothing may be drawn.
  ContentOutput(vexel::Port* port, RunSummary& summary);
  ContentOutput(const ContentOutput&) = delete;
  ContentOutput& operator=(const ContentOutput&) = delete;
  ~ContentOutput() { Abandon(); }

  vexel::Port* port() const { return port_; }
  int open_groups() const { return port_ ? port_->open_groups() : 0; }

  void Draw(const vexel::Leaf& leaf);
  // A filled or stroked path. In a display tree, a plain fill may begin a run: the fills that
  // follow it under the same paint, rule and parameters join it as one leaf, as long as each
  // lies clear of the others, so that the joined path covers just what they would one by one.
  // Anything else drawn or begun ends the run, and so does EndPathRun.
  void DrawPath(vexel::Leaf leaf, bool may_begin_run);
  void EndPathRun();
  // One object of a fill and a stroke, which do not show through each other (ISO
  // 32000-1, 11.7.4.4). A transparency group around them takes the blending space of `colors`
  // (none when null).
  void DrawFillAndStroke(vexel::Leaf fill, vexel::Leaf stroke, ColorSetupObject* colors);
  // Keeps transparent text back, so that the strings of a text object can knock each other out
  // (ISO 32000-1, 9.3.8). Flush draws it, and so does every other call.
  void QueueKnockoutText(vexel::Leaf leaf) {
    EndPathRun();
    queued_text_.push_back(std::move(leaf));
  }
  // Draws what is kept back: a run of paths, or queued text.
  void Flush();

  // False when nothing in the group could show; it is then not open.
  [[nodiscard]] bool BeginGroup(const vexel::GroupAttributes& attributes);
  void EndGroupsDownTo(int depth);
  // Ends all its groups. Groups that others begin afterwards are left alone.
  void Close();
  // The same after an error: it raises nothing.
  void Abandon();

 private:
  struct PathRun {
    vexel::Leaf leaf;  // the first fill's, whose shape gives way to the joined one
    Vector<Ref<const vexel::Shape>> fills;
    vexel::Rect bounds;
  };

  void DrawNow(const vexel::Leaf& leaf);
  bool JoinsPathRun(const vexel::Leaf& leaf, const vexel::Rect& bounds) const;
  void DrawAsGroup(std::span<const vexel::Leaf> leaves, vexel::Transparency transparency);

  vexel::Port* const port_;
  RunSummary& summary_;
  int first_depth_;
  Vector<vexel::Leaf> queued_text_;
  std::optional<PathRun> path_run_;
};

}  // namespace zolf
