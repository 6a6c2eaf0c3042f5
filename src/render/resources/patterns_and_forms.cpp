// The dictionaries of patterns (ISO 32000-1, 8.7) and of form XObjects (8.10).

#include "render/resources/entries.h"
#include "render/resources/resource_cache.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf {
namespace {

enum PatternType : int32_t { kTiling = 1, kShading = 2 };
enum PaintType : int32_t { kColored = 1, kUncolored = 2 };

// A missing PaintType reads as 0, which is neither kind, so it raises just as a wrong one does.
// The corners are read only to prove that all four are numbers; ReadRect then makes the box.
TilingPattern ReadTiling(CosStream stream) {
  constexpr int kLastTilingType = 3;
  const int paint_type = stream.FindInt(atoms::PaintType).value_or(0);
  const CosArray box = stream.FindArray(atoms::BBox);
  double corners[4];
  // Without Resources the cell takes those of the content that paints it (ISO 32000-1, 7.8.3).
  Require(stream && box.size() == 4 && box.ReadNumbers(corners) &&
              (paint_type == kColored || paint_type == kUncolored),
          kErrBadPattern);
  // Absent steps and an absent TilingType become 0 here, so that the check below rejects them
  // together with bad values. A negative step passes, since only 0 is refused.
  const TilingPattern tiling{.content = stream,
                             .bbox = ReadRect(box),
                             .x_step = stream.FindNumber(atoms::XStep).value_or(0),
                             .y_step = stream.FindNumber(atoms::YStep).value_or(0),
                             .tiling_type = stream.FindInt(atoms::TilingType).value_or(0),
                             .is_colored = paint_type == kColored};
  Require(tiling.x_step != 0 && tiling.y_step != 0 && tiling.tiling_type >= 1 &&
              tiling.tiling_type <= kLastTilingType,
          kErrBadPattern);
  return tiling;
}

// The cell of a tiling pattern stays an unread stream, while a shading is read at once through the
// cache, nested in this pattern's own build.
Ref<const PatternResource> ReadPattern(const ResourceScope& scope, CosDict dict) {
  CheckType(dict, atoms::Pattern, kErrWrongOperandType);
  const auto pattern = MakeRef<PatternResource>();
  const std::optional<int32_t> type = dict.FindInt(atoms::PatternType);
  if (type == kTiling) {
    pattern->matrix = ReadMatrix(dict, kErrBadPattern);
    pattern->tiling = ReadTiling(dict);
  } else {
    // An absent PatternType equals neither number and so ends here too.
    Require(type == kShading, kErrBadPattern);
    pattern->shading = AcquireShading(scope, dict.Get(atoms::Shading));
    pattern->matrix = ReadMatrix(dict, kErrWrongOperandType);
    if (const CosValue state = dict.Get(atoms::ExtGState)) {
      pattern->ext_gstate = AcquireExtGState(scope, state);
    }
  }
  return pattern;
}

// An absent FormType counts as 1. Without a transparency group the flags stay false and the
// group's colour space stays null.
Ref<const FormResource> ReadForm(CosDict dict) {
  Require(dict.FindInt(atoms::FormType).value_or(1) == 1, kErrUnsupportedFormType);
  const auto form = MakeRef<FormResource>();
  form->bbox = ReadRect(dict.Get(atoms::BBox));
  form->matrix = ReadMatrix(dict, kErrValueOutOfRange);
  const CosDict group = dict.FindDict(atoms::Group);
  if (group.HasName(atoms::S, atoms::Transparency)) {
    form->is_transparency_group = true;
    // An absent flag compares unequal to true and so reads as false.
    form->isolated = group.FindBool(atoms::I) == true;
    form->knockout = group.FindBool(atoms::K) == true;
    form->group_color_space = group.Get(atoms::CS);
  }
  return form;
}

}  // namespace

// The page's device spaces are part of the key, because a shading inside may name one: the same
// object used under two sets of spaces gets two entries.
Ref<const PatternResource> AcquirePattern(const ResourceScope& scope, CosValue object) {
  return ResCache::Acquire<PatternResource>(scope, ResourceKind::kPattern, object,
                                            [&] { return ReadPattern(scope, object); });
}

Ref<const PostScriptResource> AcquirePostScript(PDDoc doc, CosStream stream) {
  return ResCache::Acquire<PostScriptResource>(doc, ResourceKind::kPostScript, stream, [&] {
    Require(stream.FindInt(atoms::FormType).value_or(1) == 1, kErrUnsupportedFormType);
    const auto resource = MakeRef<PostScriptResource>();
    resource->data = String(AsChars(stream.ReadAll()));
    return resource;
  });
}

// The key needs no device spaces, since the group's colour space is kept as the bare object and
// not resolved here.
Ref<const FormResource> AcquireForm(PDDoc doc, CosValue object) {
  return ResCache::Acquire<FormResource>(doc, ResourceKind::kForm, object,
                                         [&] { return ReadForm(object); });
}

}  // namespace zolf
