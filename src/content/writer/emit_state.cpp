/*
 * Mirrors on a stack of levels what a reader of the stream would hold after each q, Q, BT and ET,
 * so that the writers can leave out operators that change nothing. Each operator goes out together
 * with the matching change to the stack or text flag. q and Q belong outside a text object.
 */
#include "content/writer/emit_state.h"

#include "content/model/graphic_element.h"
#include "content/model/resource_names.h"
#include "runtime/error.h"

namespace zolf {

EmitState::EmitState(_t_PDEContent& content, uint32_t flags, const PDEContentAttrs& attrs,
                     CosDoc doc, CosDict resources)
    : out_(PEStmCreate(102400, 51200)),
      attrs_(attrs),
      resources_(resources),
      doc_(doc),
      current_(&content),
      top_(&content),
      flags_(flags) {
  EmitLevel fresh;
  fresh.gs = PDEDefaultGStateRecord();
  // The level's known masks stay 0, so a text parameter that a run sets is still written when it
  // equals these defaults.
  fresh.ts = {0, 0, 0, 0, 0x10000, 100 << 16, 0};
  levels_.push_back(fresh);
  explicit_state_ = (flags & kPDEWriteExplicitState) != 0;
}

EmitState::~EmitState() = default;

void EmitState::PushQ() {
  if (in_text_) KSAssertFailed(__FILE_NAME__, __LINE__, "!mInText");
  Op("q");
  levels_.push_back(levels_.back());
}

void EmitState::PopQ() {
  if (in_text_) KSAssertFailed(__FILE_NAME__, __LINE__, "!mInText");
  // Every Q matches a q of the writer: the outermost level stays.
  if (levels_.size() < 2) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "a q level to pop");
    return;
  }
  Op("Q");
  levels_.pop_back();
}

void EmitState::BeginText() {
  Op("BT");
  in_text_ = true;
  EmitLevel& l = level();
  // BT resets the text matrix but not the font or text state, so those stay known.
  std::copy(std::begin(kIdentity), std::end(kIdentity), l.tm);
  l.line = {};
  l.pen = {};
}

void EmitState::EndText() {
  if (!in_text_) return;
  // Pending strings and an open TJ array must be finished before ET.
  FlushText();
  Op("ET");
  in_text_ = false;
}

KSAtom EmitState::ResourceName(_t_PDEObject& object) {
  return PDEContentResourceName(*top_, object, doc_, resources_);
}

KSAtom EmitState::LookupName(const _t_PDEObject& object) const {
  return PDEContentLookupResourceName(*top_, object);
}

bool MatrixEqual(const double a[6], const double b[6]) {
  for (int i = 0; i < 6; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

void MatrixConcat(const double a[6], const double b[6], double out[6]) {
  // Built apart from out, which may therefore be a or b.
  const double r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                       a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                       a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  std::copy(r, r + 6, out);
}

bool MatrixInvert(const double m[6], double out[6]) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (det == 0) return false;
  // For example, {2, 0, 0, 4, 10, 20} has det 8 and gives {0.5, 0, 0, 0.25, -5, -5}.
  const double r[6] = {m[3] / det,
                       -m[1] / det,
                       -m[2] / det,
                       m[0] / det,
                       (m[2] * m[5] - m[3] * m[4]) / det,
                       (m[1] * m[4] - m[0] * m[5]) / det};
  std::copy(r, r + 6, out);
  return true;
}

}  // namespace zolf
