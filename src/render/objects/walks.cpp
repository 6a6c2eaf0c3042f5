/*
 * Runs the drawing of a page, a form or a glyph for the objects met on the way, while the port it
 * draws to throws the marks away. The drawing code reports to a Walk as its observer; the Walk
 * wraps what it hears in a short-lived _t_PDGraphic and passes it to the caller's monitor. A
 * callback that answers false clears one shared flag, which both the observer's answers and the
 * canceller give back to the drawing. Hit testing is such a walk with a port that also follows the
 * clips of open groups. Listing a font's glyphs draws nothing, but hands out graphics that can be
 * walked in turn.
 */
#include "render/objects/walks.h"

#include <algorithm>
#include <cstring>

#include "document/document.h"
#include "fonts/font.h"
#include "render/interpreter/drawing.h"
#include "render/interpreter/run_context.h"
#include "render/objects/graphic.h"
#include "render/page/conversions.h"
#include "render/page/page_drawing.h"

using namespace zolf;

namespace zolf {
namespace {

// Field 1 hears of elements, field 10 of marks and field 12 of XObject uses.
static_assert(sizeof(PDGraphicEnumMonitor) == 104);

// Takes in every group and ignores what is drawn, so that content inside groups is still run and
// observed.
class DiscardingPort : public vexel::Port {
 public:
  vexel::PortType type() const override { return vexel::PortType::kOther; }

 private:
  bool OnBeginGroup(const vexel::GroupAttributes&) override { return true; }
  void OnEndGroup() override {}
  void OnDraw(const vexel::Leaf&) override {}
};

// Knows whether what is drawn now lies in a group whose clip, in the port's space, misses a point.
class PointPort final : public DiscardingPort {
 public:
  explicit PointPort(vexel::Point point) : point_(point) {}

  bool misses() const { return !groups_.empty() && groups_.back().misses; }

 private:
  struct Open {
    vexel::Matrix matrix;  // of the group's content to the port's space
    bool misses;
  };

  bool OnBeginGroup(const vexel::GroupAttributes& attributes) override {
    const vexel::Matrix outer = groups_.empty() ? vexel::Matrix() : groups_.back().matrix;
    // A miss is inherited: an inner group cannot show what an outer clip cuts away.
    bool misses = this->misses();
    if (attributes.clip) {
      // The clip's matrix applies first, then the outer groups'. A clip from 0 to 10, moved by 100
      // and then doubled, spans 200 to 220 in the port. Its bounds are what is tested, so a point
      // in a corner outside a round clip does not count as missed.
      const vexel::Matrix to_port = attributes.clip_matrix * outer;
      misses = misses || !to_port.MapRect(attributes.clip->Bounds()).Contains(point_);
    }
    // Pushed on a miss too, because OnEndGroup pops one entry for each group begun.
    groups_.push_back({attributes.matrix * outer, misses});
    return true;
  }

  void OnEndGroup() override { groups_.pop_back(); }

  const vexel::Point point_;
  Vector<Open> groups_;
};

KSAtom AtomOf(std::string_view text) { return KSAtomFromString(String(text).c_str()); }

// Tells a monitor of the objects.
class Walk final : public ContentObserver {
 public:
  Walk(const PDGraphicEnumMonitor* monitor, void* client_data,
       Ref<vexel::Port> port = MakeRef<DiscardingPort>())
      : port_(std::move(port)), data_(client_data) {
    Require(monitor);
    // monitor_ starts zeroed, so callbacks beyond the size of a caller's shorter record stay null,
    // and Tell skips them.
    std::memcpy(&monitor_, monitor, std::min(monitor->size, sizeof monitor_));
  }

  void OverPage(PDPage page, PDPageDrawFlags flags, PDOCContext layers = nullptr) {
    PDPageDrawToPortWithFlags(page, flags, *this, *port_, layers, Stopper());
  }

  void OverStream(const _t_PDGraphic& owner, PDPageDrawFlags flags, PDOCContext layers) {
    const DrawRequest request = Request(flags, layers);
    DrawContent(MakeContentParams(FindDocument(owner.dict), owner.dict, request, owner.resources),
                *port_);
  }

 private:
  // A callback's answer stops the walk.
  Canceller Stopper() {
    const auto has_stopped = [](void* self) -> KSBool {
      return !static_cast<Walk*>(self)->goes_on_;
    };
    // The canceller holds a bare pointer to this walk, which must therefore outlive the drawing.
    return {has_stopped, this};
  }

  DrawRequest Request(PDPageDrawFlags flags, PDOCContext layers) {
    return {.options = DrawOptions::FromFlags(flags | kPDDrawNoRetainedTree),
            .cancel = Stopper(),
            .layers = layers,
            .observer = this};
  }

  template <class Proc, class... Args>
  bool Tell(Proc* proc, Args... args) {
    // Once one callback has answered false, no later one is called; a null callback counts as
    // consent.
    goes_on_ = goes_on_ && (!proc || proc(args..., data_));
    return goes_on_;
  }

  bool OnShape(const vexel::Shape& shape, const IEGStateRec& state) override {
    const _t_PDGraphic graphic{.kind = GraphicKind::kShape, .state = state, .shape = &shape};
    const bool is_element =
        shape.kind() == vexel::ShapeKind::kText || shape.kind() == vexel::ShapeKind::kPath;
    return !is_element || Tell(monitor_.Element, &graphic);
  }

  bool OnInlineImage(const vexel::Image& image, CosDict dict, const IEGStateRec& state) override {
    const _t_PDGraphic graphic{
        .kind = GraphicKind::kInlineImage, .state = state, .dict = dict, .image = &image};
    return Tell(monitor_.Element, &graphic);
  }

  bool OnXObject(std::string_view name, CosStream xobject, CosDict resources,
                 const IEGStateRec& state) override {
    const _t_PDGraphic graphic{GraphicKind::kXObject, state, xobject, resources};
    const KSFixedMatrix matrix = ToFixedMatrix(state.ctm);
    // The use is told before the element, and a refusal here keeps the element from being told.
    if (monitor_.XObjectUse &&
        !Tell(monitor_.XObjectUse, AtomOf(name), xobject.handle(), &matrix, nullptr)) {
      return false;
    }
    // A form is no element of its own: what it draws is.
    return !xobject.HasName(atoms::Subtype, atoms::Image) || Tell(monitor_.Element, &graphic);
  }

  bool OnMark(Mark mark, std::string_view tag, CosDict properties) override {
    if (!monitor_.Mark) return true;
    if (mark == Mark::kEnd) return Tell(monitor_.Mark, kPDMarkEnd, KSAtomNull, kCosNullObj);
    const PDMarkEvent begin = properties ? kPDMarkBeginWithProperties : kPDMarkBegin;
    const PDMarkEvent point = properties ? kPDMarkPointWithProperties : kPDMarkPoint;
    return Tell(monitor_.Mark, mark == Mark::kBegin ? begin : point, AtomOf(tag),
                properties.handle());
  }

  const vexel::Port& port() const override { return *port_; }

  const Ref<vexel::Port> port_;
  PDGraphicEnumMonitor monitor_{};
  void* const data_;
  bool goes_on_ = true;
};

void WalkStream(PDGraphic owner, GraphicKind kind, const PDGraphicEnumParams* params) {
  // The temporary Walk lives to the end of the full statement, and so through the whole drawing. A
  // handle of another kind, such as a glyph where a form is due, raises kErrInternal.
  Require(params);
  Walk(params->monitor, params->clientData)
      .OverStream(Checked(owner, kind), params->flags, params->ocContext);
}

// Each hit overwrites the one before, so the image drawn last, the topmost, remains. Consider
// therefore answers true even after a hit.
struct HitTest {
  static KSBool Consider(PDGraphic xobject, void* data) {
    auto& test = *static_cast<HitTest*>(data);
    // Meaningful because the walk draws to this same port: its innermost open group is the one
    // that holds the object.
    if (xobject->kind != GraphicKind::kXObject || test.port->misses()) return true;
    // An image fills the unit square of its space. Scaled to 200 by 100 and moved to (50, 50) it
    // spans 50 to 250 across, and a tolerance of 5 still accepts 47. For a rotated image this is
    // the upright box around it.
    const vexel::Rect box = xobject->state.ctm.MapRect(vexel::Rect::Unit());
    if (xobject->dict.HasName(atoms::Subtype, atoms::Image) &&
        box.Inflate(test.tolerance).Contains(test.point)) {
      test.image = xobject->dict;
      test.matrix = xobject->state.ctm;
    }
    return true;
  }

  vexel::Point point;
  double tolerance;
  // Built from point, which must stay declared above it, as members are initialized in that order.
  Ref<PointPort> port = MakeRef<PointPort>(point);
  CosDict image;
  vexel::Matrix matrix;
};

}  // namespace

CosObj PDPageHitTestObject(PDPage page, const KSFixedPoint* point, KSFixed tolerance,
                           KSFixedRect* box, KSFixedMatrix* matrix) {
  Require(point);
  HitTest test{{KSFixedToDouble(point->h), KSFixedToDouble(point->v)}, KSFixedToDouble(tolerance)};
  const PDGraphicEnumMonitor monitor{.size = sizeof monitor, .Element = HitTest::Consider};
  Walk(&monitor, &test, test.port).OverPage(page, kPDDrawAnnots);
  // The box is the image's own, without the tolerance. With no hit both outputs are left
  // untouched.
  if (test.image && box) *box = ToFixedRect(test.matrix.MapRect(vexel::Rect::Unit()));
  if (test.image && matrix) *matrix = ToFixedMatrix(test.matrix);
  return test.image;
}

}  // namespace zolf

int32_t PDPageEnumContents(PDPage page, const PDGraphicEnumMonitor* monitor, void* client_data) {
  Guard([&] { Walk(monitor, client_data).OverPage(page, kPDDrawAnnots); });
  // 0 also when a callback stopped the walk early.
  return 0;
}

void zolf::PDPageEnumContentsWithFlags(PDPage page, PDPageDrawFlags flags, PDOCContext layers,
                                       const PDGraphicEnumMonitor* monitor, void* client_data) {
  Walk(monitor, client_data).OverPage(page, flags, layers);
}

void PDFormEnumPaintProc(PDForm form, const PDGraphicEnumMonitor* monitor, void* client_data) {
  const PDGraphicEnumParams params{.monitor = monitor, .clientData = client_data};
  PDFormEnumPaintProcWithParams(form, &params);
}

void PDFormEnumPaintProcWithParams(PDForm form, const PDGraphicEnumParams* params) {
  Guard([&] { WalkStream(form, GraphicKind::kXObject, params); });
}

void PDCharProcEnum(PDCharProc glyph, const PDGraphicEnumMonitor* monitor, void* client_data) {
  const PDGraphicEnumParams params{.monitor = monitor, .clientData = client_data};
  PDCharProcEnumWithParams(glyph, &params);
}

void PDCharProcEnumWithParams(PDCharProc glyph, const PDGraphicEnumParams* params) {
  Guard([&] { WalkStream(glyph, GraphicKind::kCharProc, params); });
}

void PDFontEnumCharProcs(PDFont font, PDCharProcEnumProc proc, void* client_data) {
  Guard([&] {
    Require(font && proc);
    // No drawing is under way, so the glyphs share one initial state; they refer to it, so it has
    // to outlive the loop.
    const IEGStateRec state = IEGStateRec::Initial({});
    const CosDict resources = FindResources(font->dict);
    for (const CosEntry& entry : font->dict.FindDict(atoms::CharProcs).Entries()) {
      const _t_PDGraphic glyph{GraphicKind::kCharProc, state, entry.value, resources};
      // Entries that are not streams are passed over. A false answer leaves the lambda and so ends
      // the listing.
      if (entry.value.IsStream() && !proc(entry.key.Text().data(), &glyph, client_data)) return;
    }
  });
}
