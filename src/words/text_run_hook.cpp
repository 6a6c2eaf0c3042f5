/*
 * Asks the thread's hook for extra text of a page and feeds each run that it hands back to the
 * word assembly. CollectHookRuns calls the hook first to ask, then again with AddHookRun as the
 * callback. AddHookRun turns a record into a RunDraft, Place gives the draft its geometry, and the
 * thread's slot ties the callback to the collection under way.
 */
#include "words/text_run_hook.h"

#include "runtime/error.h"
#include "runtime/slots.h"
#include "words/collector.h"

namespace zolf {
namespace words {
namespace {

static_assert(sizeof(WXEHookRun) == 128);

struct HookCall {
  RunCollector& progress;
  WordAssembly& assembly;
  bool was_stopped = false;
};

struct HookSlot {
  static constexpr Layer kLayer = Layer::kWords;

  WXETextRunHook hook = nullptr;
  HookCall* call = nullptr;
};

// Maps a space in which the text runs along x from the corner of its box, and is 1 high.
vexel::Matrix LineMatrix(const WXEHookRun& source, float& length) {
  const int32_t turns = source.quarter_turns;
  const Quad quad =
      Quad::Of(FromFixed(source.box), turns == 1 || turns == 3, turns == 2 || turns == 3);
  length = (quad.br - quad.bl).Length();
  // Only the x axis is a unit vector, so positions keep their scale while y spans the box: in an
  // unturned box 200 wide and 12 high, (50, 1) lies 50 along the top edge. A box without length
  // would divide by zero and takes the x axis instead.
  const Point along = length > 0 ? (quad.br - quad.bl) * (1 / length) : Point{1, 0};
  const Point up = quad.tl - quad.bl;
  const KSFixedMatrix& m = source.matrix;
  return vexel::Matrix{along.x, along.y, up.x, up.y, quad.bl.x, quad.bl.y} *
         vexel::Matrix{FromFixed(m.a), FromFixed(m.b), FromFixed(m.c),
                       FromFixed(m.d), FromFixed(m.h), FromFixed(m.v)};
}

// `units` must not be 0, for the average advance divides by it.
void Place(const WXEHookRun& source, size_t units, RunDraft& draft) {
  Run& run = draft.run;
  float length;
  const vexel::Matrix matrix = LineMatrix(source, length);
  const double scale = vexel::Point{matrix.a, matrix.b}.Length();
  run.flags &= ~kNoGeometry;
  RunBuilder::Orient(matrix, false, 1, 0, run);
  run.end = run.start + run.along * Bounded(length * scale);
  run.average_advance = Bounded(length * scale / static_cast<double>(units));
  for (Glyph& glyph : draft.glyphs) {
    // Offsets count bytes, two to a unit: with first_offset 10, a glyph at offset 14 is unit 2.
    const size_t unit = (glyph.offset - source.first_offset) / sizeof(char16_t);
    glyph.origin = run.start + run.along * Bounded(FromFixed(source.positions[unit]) * scale);
    glyph.advance = std::abs(Bounded(FromFixed(source.advances[unit]) * scale));
  }
}

KSBool AddHookRun(PDWordFinder finder, const WXEHookRun* source) {
  HookCall* call = ThreadSlot<HookSlot>().call;
  Require(call && finder && source);
  // A stop lasts: a host that goes on calling after it adds nothing more.
  call->was_stopped = call->was_stopped || !call->progress.MayGoOn();
  if (call->was_stopped) return false;
  if (source->length <= 0) return true;
  Require(source->text && source->positions && source->advances);

  // Units past 32767 are dropped.
  const auto units = static_cast<size_t>(std::min<int32_t>(source->length, INT16_MAX));
  RunDraft draft;
  finder->builder.FromText({source->text, units}, source->first_offset, draft);
  Place(*source, units, draft);
  Style style{.font_size = source->font_size,
              .color_space = static_cast<uint32_t>(source->color.space),
              .font = source->font ? source->font->index : Style::kNoFont};
  std::ranges::copy(source->color.value, style.color.begin());
  draft.run.style = finder->builder.IndexOf(style);
  draft.run.layer_node = source->layer_node;
  draft.run.annot_subtype = source->annot_subtype;
  finder->shown_bytes = std::max(finder->shown_bytes, draft.run.end_offset);
  call->assembly.Add(draft);
  return true;
}

}  // namespace

bool CollectHookRuns(PDPage page, PDWordFinder finder, RunCollector& progress,
                     WordAssembly& assembly) {
  HookSlot* slot = FindThreadSlot<HookSlot>();
  const WXETextRunHook hook = slot ? slot->hook : nullptr;
  if (!hook || !hook(page, nullptr, nullptr, 0)) return true;
  HookCall call{progress, assembly};
  // `call` lives on this stack, and AddHookRun, which gets no client data, can find it only
  // through the slot.
  const ScopedValue current(slot->call, &call);
  hook(page, finder, Guarded<AddHookRun>, 0);
  return !call.was_stopped;
}

}  // namespace words

void* PDWordFinderSetTextRunHook(WXETextRunHook hook) {
  words::HookSlot& slot = ThreadSlot<words::HookSlot>();
  slot.hook = hook;
  return &slot;
}

}  // namespace zolf
