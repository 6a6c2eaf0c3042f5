#include "graphics/flatten/flattening_port.h"

#include <cmath>
#include <unordered_map>

#include "graphics/area/area_path.h"
#include "graphics/flatten/flat_tree.h"
#include "graphics/flatten/region_raster.h"
#include "graphics/flatten/spot_plates.h"
#include "graphics/ports/recording_port.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

// Transparent graphics of one group whose areas overlap: they are flattened together, where the
// last of them stands, so that each pixel is composited once.
struct Cluster {
  Rect area;
  Vector<const FlatNode*> members;
};

using ClusterMap = std::unordered_map<const FlatNode*, Vector<Cluster>>;

bool Overlaps(const Rect& a, const Rect& b) { return !a.Intersect(b).IsNothing(); }

// Merges each transparent child into the clusters that it overlaps, until none overlap.
Vector<Cluster> ClustersOf(const FlatNode& parent) {
  Vector<Cluster> clusters;
  for (const FlatNode& child : parent.children) {
    if (!child.needs_flattening || child.bounds.IsNothing()) continue;
    Cluster merged{child.bounds, {}};
    Vector<Cluster> kept;
    for (Cluster& cluster : clusters) {
      if (Overlaps(cluster.area, merged.area)) {
        merged.area = merged.area.Union(cluster.area);
        merged.members.insert(merged.members.end(), cluster.members.begin(), cluster.members.end());
      } else {
        kept.push_back(std::move(cluster));
      }
    }
    merged.members.push_back(&child);
    // A union may now reach clusters that the child alone did not.
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t i = 0; i < kept.size(); ++i) {
        if (!Overlaps(kept[i].area, merged.area)) continue;
        merged.area = merged.area.Union(kept[i].area);
        merged.members.insert(merged.members.end(), kept[i].members.begin(), kept[i].members.end());
        kept.erase(kept.begin() + static_cast<ptrdiff_t>(i));
        grew = true;
        break;
      }
    }
    kept.push_back(std::move(merged));
    clusters = std::move(kept);
  }
  // Members in drawing order, so that the last one says where the cluster goes out.
  for (Cluster& cluster : clusters) {
    std::sort(cluster.members.begin(), cluster.members.end());
  }
  return clusters;
}

void CollectClusters(const FlatNode& node, ClusterMap& map, size_t& count) {
  if (!node.holds_flattening || !node.group()) return;
  Vector<Cluster> clusters = ClustersOf(node);
  count += clusters.size();
  Require(count <= limits::kFlattenedAreas, kErrLimitExceeded);
  for (const FlatNode& child : node.children) {
    if (!child.needs_flattening) CollectClusters(child, map, count);
  }
  if (!clusters.empty()) map.emplace(&node, std::move(clusters));
}

// What lies under a transparent leaf, when it is one opaque colour all over the leaf's area.
class UniformBackdrop {
 public:
  UniformBackdrop(const Rect& area, const FlatNode& until) : area_(area), until_(until) {}

  // False when something under the area is not one opaque colour over all of it.
  bool Find(const FlatNode& node, Ref<const Paint>& paint) {
    Walk(node, paint);
    return uniform_;
  }

 private:
  // The area, in the space of a shape, as a box that holds it.
  std::optional<Rect> InShapeSpace(const Matrix& shape_to_port) const {
    const std::optional<Matrix> inverse = shape_to_port.Inverse();
    if (!inverse) return std::nullopt;
    return inverse->MapRect(area_);
  }

  bool Covers(const Shape& shape, const Matrix& shape_to_port) const {
    if (shape.kind() == ShapeKind::kEverything) return true;
    if (shape.kind() != ShapeKind::kPath || shape.stroke()) return false;
    const std::optional<Rect> box = InShapeSpace(shape_to_port);
    return box && shape.Classify(*box) == Overlap::kInside;
  }

  // True once `until_` is reached.
  bool Walk(const FlatNode& node, Ref<const Paint>& paint) {
    if (!uniform_ || &node == &until_) return true;
    if (node.bounds.IsNothing() || !Overlaps(node.bounds, area_)) return false;
    if (const Leaf* leaf = node.leaf()) {
      const bool constant = leaf->paint && leaf->paint->As<ConstantPaint>();
      if (node.needs_flattening || !constant ||
          !Covers(*leaf->shape, leaf->matrix * node.enclosing_to_port)) {
        uniform_ = false;
      } else {
        paint = leaf->paint;
      }
      return false;
    }
    const GroupAttributes* attributes = node.group();
    if (!attributes) return false;
    // A group that composites, or a clip that cuts the area, makes what is under it uneven.
    if (node.needs_flattening ||
        (attributes->clip &&
         !Covers(*attributes->clip, attributes->clip_matrix * node.enclosing_to_port))) {
      uniform_ = false;
      return false;
    }
    for (const FlatNode& child : node.children) {
      if (Walk(child, paint)) return true;
    }
    return false;
  }

  Rect area_;
  const FlatNode& until_;
  bool uniform_ = true;
};

// The atomic regions under a transparent leaf: its area cut by the opaque fills before it into
// pieces, each over one colour (null: the paper). Path booleans make them.
class AtomicRegions {
 public:
  struct Piece {
    AreaPath area;
    Ref<const Paint> paint;
  };

  AtomicRegions(AreaPath area, const FlatNode& until, size_t limit)
      : until_(until), box_(until.bounds), limit_(limit) {
    pieces_.push_back({std::move(area), nullptr});
  }

  // False when something under the leaf is not an opaque fill of one colour, or the pieces
  // would pass the limit.
  bool Find(const FlatNode& root) {
    Walk(root, std::nullopt);
    return possible_;
  }
  Vector<Piece>& pieces() { return pieces_; }

  // The area a path shape paints, in the port's space; none for other shapes.
  static std::optional<AreaPath> AreaOf(const Shape& shape, const Matrix& shape_to_port) {
    if (shape.kind() != ShapeKind::kPath) return std::nullopt;
    const AreaPath path = AreaPath::FromPath(shape.path(), shape.fill_rule());
    return (shape.stroke() ? path.Stroke(*shape.stroke()) : path).Transform(shape_to_port);
  }

 private:
  // True once `until_` is reached.
  bool Walk(const FlatNode& node, const std::optional<AreaPath>& clip) {
    if (!possible_ || &node == &until_) return true;
    if (node.bounds.IsNothing() || !Overlaps(node.bounds, box_)) return false;
    if (const Leaf* leaf = node.leaf()) {
      const bool constant = leaf->paint && leaf->paint->As<ConstantPaint>();
      std::optional<AreaPath> area;
      if (constant && !node.needs_flattening) {
        if (leaf->shape->kind() == ShapeKind::kEverything) {
          area = clip ? *clip : AreaPath::FromRect(box_);
        } else {
          area = AreaOf(*leaf->shape, leaf->matrix * node.enclosing_to_port);
          if (area && clip) area = area->Intersect(*clip);
        }
      }
      if (!area) {
        possible_ = false;
        return true;
      }
      Cut(*area, leaf->paint);
      return !possible_;
    }
    const GroupAttributes* attributes = node.group();
    if (!attributes) return false;
    if (node.needs_flattening) {
      possible_ = false;
      return true;
    }
    std::optional<AreaPath> inner = clip;
    if (attributes->clip && attributes->clip->kind() != ShapeKind::kEverything) {
      const std::optional<AreaPath> cut =
          AreaOf(*attributes->clip, attributes->clip_matrix * node.enclosing_to_port);
      if (!cut) {
        possible_ = false;
        return true;
      }
      inner = inner ? inner->Intersect(*cut) : *cut;
    }
    for (const FlatNode& child : node.children) {
      if (Walk(child, inner)) return true;
    }
    return false;
  }

  void Cut(const AreaPath& area, const Ref<const Paint>& paint) {
    Vector<Piece> cut;
    for (Piece& piece : pieces_) {
      AreaPath inside = piece.area.Intersect(area);
      AreaPath outside = piece.area.Subtract(area);
      if (!outside.empty()) cut.push_back({std::move(outside), piece.paint});
      if (!inside.empty()) cut.push_back({std::move(inside), paint});
      if (cut.size() > limit_) {
        possible_ = false;
        return;
      }
    }
    pieces_ = std::move(cut);
  }

  const FlatNode& until_;
  Rect box_;
  size_t limit_;
  Vector<Piece> pieces_;
  bool possible_ = true;
};

class Flattener {
 public:
  Flattener(const FlatSettings& settings, const ColorSpace& space,
            const Ref<const ColorSpace>& plates, const FlatNode& root, Port& target,
            const FlatProgress& progress, const FlatAccepts& accepts)
      : settings_(settings),
        space_(space),
        plates_(plates),
        root_(root),
        target_(target),
        progress_(progress),
        accepts_(accepts) {
    size_t count = 0;
    CollectClusters(root, clusters_, count);
    total_ = std::max<size_t>(count, 1);
    for (const auto& [node, clusters] : clusters_) {
      for (const Cluster& cluster : clusters) areas_.push_back(cluster.area);
    }
  }

  FlatResult Run() {
    for (const FlatNode& child : root_.children) {
      if (result_.cancelled) break;
      Emit(child, root_);
    }
    return result_;
  }

 private:
  void EmitChildren(const FlatNode& node) {
    for (const FlatNode& child : node.children) {
      if (result_.cancelled) return;
      Emit(child, node);
    }
  }

  void Emit(const FlatNode& node, const FlatNode& parent) {
    if (node.needs_flattening) {
      if (const Cluster* cluster = LastOf(node, parent)) Flatten(*cluster);
      return;
    }
    if (const Leaf* leaf = node.leaf()) return EmitLeaf(node, *leaf);
    if (const Marker* marker = node.marker()) return target_.Mark(*marker);
    if (!node.mentions_flattening && !(outlines_ && Touched(node.bounds))) {
      return target_.Draw(node.source);
    }
    if (target_.BeginGroup(*node.group())) {
      const ScopeExit end([&] { target_.EndGroup(); });
      EmitChildren(node);
    }
  }

  // The cluster that `node` closes, if it is the last of one.
  const Cluster* LastOf(const FlatNode& node, const FlatNode& parent) const {
    const auto found = clusters_.find(&parent);
    if (found == clusters_.end()) return nullptr;
    for (const Cluster& cluster : found->second) {
      if (cluster.members.back() == &node) return &cluster;
    }
    return nullptr;
  }

  bool Touched(const Rect& bounds) const {
    return std::any_of(areas_.begin(), areas_.end(),
                       [&](const Rect& area) { return Overlaps(area, bounds); });
  }

  // Text and strokes that meet a flattened area become outlines when asked, so that what is left
  // of them outside the area matches what the pixels show of them inside.
  void EmitLeaf(const FlatNode& node, const Leaf& leaf) {
    const Shape* shape = leaf.shape.get();
    const bool text = shape && shape->kind() == ShapeKind::kText;
    const bool stroke = shape && shape->kind() == ShapeKind::kPath && shape->stroke();
    if (((text && settings_.Has(kFlatTextToOutlines)) ||
         (stroke && settings_.Has(kFlatStrokesToOutlines))) &&
        Touched(node.bounds)) {
      Leaf outlined = leaf;
      outlined.shape = Shape::Fill(shape->Outline(), FillRule::kNonZero);
      return target_.Draw(outlined);
    }
    target_.Draw(leaf);
  }

  void Flatten(const Cluster& cluster) {
    const FlatNode& last = *cluster.members.back();
    ++result_.areas;
    if (!FlattenAsVector(cluster)) FlattenAsPixels(cluster, last);
    ++done_;
    if (progress_ && progress_(100.0f * done_ / total_)) result_.cancelled = true;
  }

  // One leaf of one colour over one opaque colour is one atomic region: the leaf's own shape in
  // the composited colour.
  bool FlattenAsVector(const Cluster& cluster) {
    if (settings_.use_complex_regions() && settings_.complexity_level() < 1) return false;
    if (cluster.members.size() != 1) return false;
    const FlatNode& node = *cluster.members.front();
    const Leaf* leaf = node.leaf();
    if (!leaf || !leaf->paint || !leaf->paint->As<ConstantPaint>() || leaf->compositing.soft_mask ||
        leaf->rendering.overprint) {
      return false;
    }
    Ref<const Paint> backdrop;
    if (!UniformBackdrop(node.bounds, node).Find(root_, backdrop)) return FlattenAsRegions(node);
    Leaf opaque = *leaf;
    opaque.paint = Composite(backdrop, *leaf);
    opaque.compositing = {};
    opaque.rendering.overprint = false;
    if (accepts_ && !accepts_(opaque)) return false;
    target_.Draw(opaque);
    ++result_.vector_areas;
    return true;
  }

  // A path leaf over several opaque fills: each atomic region in its composited colour, while
  // their number stays within the settings' level.
  bool FlattenAsRegions(const FlatNode& node) {
    const Leaf& leaf = *node.leaf();
    const std::optional<Matrix> to_enclosing = node.enclosing_to_port.Inverse();
    if (!to_enclosing) return false;
    const size_t limit = std::min<size_t>(
        settings_.use_complex_regions() ? settings_.complexity_level() : 65535, kMostRegions);
    std::optional<AreaPath> area =
        AtomicRegions::AreaOf(*leaf.shape, leaf.matrix * node.enclosing_to_port);
    if (!area || area->empty()) return false;
    AtomicRegions regions(std::move(*area), node, limit);
    if (!regions.Find(root_)) return false;
    Vector<Leaf> pieces;
    for (AtomicRegions::Piece& piece : regions.pieces()) {
      Leaf opaque = leaf;
      opaque.shape = Shape::Fill(piece.area.path(), piece.area.fill_rule());
      opaque.matrix = *to_enclosing;
      opaque.paint = Composite(piece.paint, leaf);
      opaque.compositing = {};
      opaque.rendering.overprint = false;
      if (accepts_ && !accepts_(opaque)) return false;
      pieces.push_back(std::move(opaque));
    }
    for (const Leaf& piece : pieces) target_.Draw(piece);
    ++result_.vector_areas;
    return true;
  }

  // Atomic regions that one leaf may take at most, whatever the level, as each costs booleans.
  static constexpr size_t kMostRegions = 256;

  // The colour of `leaf` over `backdrop` (null: paper), as the blending space has it; with spot
  // inks, in the space of their plates.
  Ref<const Paint> Composite(const Ref<const Paint>& backdrop, const Leaf& leaf) const {
    RegionRaster pixel({0, 0, 1, 1}, Ref<const ColorSpace>(&space_), 72, 0, plates_);
    const Ref<const Shape> square = Shape::Rectangle({0, 0, 1, 1});
    if (backdrop) pixel.port().Draw(Leaf{.shape = square, .paint = backdrop});
    pixel.port().Draw(Leaf{.shape = square,
                           .paint = leaf.paint,
                           .compositing = leaf.compositing,
                           .rendering = leaf.rendering});
    const Leaf image = pixel.TakeImageLeaf();
    const ImageInfo& info = image.paint->As<ImagePaint>()->image->info();
    Ref<ImageRows> rows = image.paint->As<ImagePaint>()->image->producer()->Open(
        {.region = {0, 0, 1, 1}, .width = 1, .height = 1});
    const uint8_t* samples = rows->Row(0);
    Components color{};
    for (int c = 0; c < info.ColorComponents(); ++c) color[c] = samples[c] / 255.0f;
    if (!plates_) return Paint::Make(ConstantPaint{Ref<const ColorSpace>(&space_), color});
    // Without spot ink the colour is a process one, which every target takes.
    const int process = space_.components();
    if (std::any_of(color.begin() + process, color.begin() + info.ColorComponents(),
                    [](float tint) { return tint > 0; })) {
      return Paint::Make(ConstantPaint{plates_, color});
    }
    const bool light = space_.family() != ColorFamily::kCmyk;
    Components own{};
    for (int c = 0; c < process; ++c) own[c] = light ? 1 - color[c] : color[c];
    return Paint::Make(ConstantPaint{Ref<const ColorSpace>(&space_), own});
  }

  void FlattenAsPixels(const Cluster& cluster, const FlatNode& last) {
    const bool smooth = std::all_of(cluster.members.begin(), cluster.members.end(),
                                    [](const FlatNode* member) { return member->smooth; });
    const float resolution = smooth ? settings_.in_resolution() : settings_.ex_resolution();
    RegionRaster raster(cluster.area, Ref<const ColorSpace>(&space_), resolution,
                        settings_.max_image_size(), plates_);
    DrawFlatTree(root_, raster.port(), raster.area(), &last);
    const std::optional<Matrix> to_enclosing = last.enclosing_to_port.Inverse();
    if (!to_enclosing) return;
    Leaf image = raster.TakeImageLeaf();
    image.matrix = image.paint_matrix = image.matrix * *to_enclosing;
    ++result_.rasters;
    // The pixels hold the area's box; the leaf's own outline keeps its edges sharp.
    const Leaf* leaf = cluster.members.size() == 1 ? last.leaf() : nullptr;
    if (settings_.clip_complex_regions() && leaf && leaf->shape->kind() == ShapeKind::kPath &&
        !leaf->shape->stroke()) {
      if (target_.BeginGroup(GroupAttributes::ForClip(leaf->shape, leaf->matrix))) {
        const ScopeExit end([&] { target_.EndGroup(); });
        target_.Draw(image);
      }
      return;
    }
    target_.Draw(image);
  }

  const FlatSettings& settings_;
  const ColorSpace& space_;
  const Ref<const ColorSpace>& plates_;
  const FlatNode& root_;
  Port& target_;
  const FlatProgress& progress_;
  const FlatAccepts& accepts_;
  ClusterMap clusters_;
  Vector<Rect> areas_;
  bool outlines_ = settings_.Has(kFlatTextToOutlines) || settings_.Has(kFlatStrokesToOutlines);
  size_t total_ = 1, done_ = 0;
  FlatResult result_;
};

class FlatteningPortImpl final : public FlatteningPort {
 public:
  FlatteningPortImpl(Ref<const FlatSettings> settings, Ref<const ColorSpace> space,
                     const vexel::Rect& tile)
      : settings_(std::move(settings)),
        space_(std::move(space)),
        tile_(tile),
        recorder_(MakeRef<RecordingPort>()) {}

  PortType type() const override { return PortType::kOther; }
  bool WantsMarkers() const override { return true; }
  bool WantsText() const override { return true; }

  void DefineSpotColorPlate(Ref<const ColorSpace> separation) override {
    Require(separation && separation->family() == ColorFamily::kSeparation, kErrBadParameter);
    const String& ink = separation->colorants()[0];
    // "All", "None" and the process inks are no spots, and an ink keeps one plate.
    const bool process = std::find(std::begin(kProcessInks), std::end(kProcessInks),
                                   std::string_view(ink)) != std::end(kProcessInks);
    if (process || ink == kAllColorants || ink == kNoColorant || spots_.size() == kMaxSpotPlates) {
      return;
    }
    if (std::any_of(spots_.begin(), spots_.end(),
                    [&](const auto& spot) { return spot->colorants()[0] == ink; })) {
      return;
    }
    spots_.push_back(std::move(separation));
    plates_ = nullptr;
  }

  FlatResult ShowPage(Port& target, const FlatProgress& progress,
                      const FlatAccepts& accepts) override {
    EndGroupsDownTo(0);
    const Ref<const Group> root = recorder_->Finish();
    recorder_ = MakeRef<RecordingPort>();
    const FlatNode tree =
        BuildFlatTree(root, tile_, settings_->Has(kFlatPreserveOverprint), accepts);
    if (settings_->Has(kFlatRasterizeAll)) return RasterizeAll(tree, target);
    if (!tree.mentions_flattening) {
      target.Draw(root);  // nothing to flatten: the tree goes out as it came
      return {};
    }
    return Flattener(*settings_, *space_, Plates(), tree, target, progress, accepts).Run();
  }

 private:
  // Made once for all the pages, so that their pixels share one space.
  const Ref<const ColorSpace>& Plates() {
    if (!plates_ && !spots_.empty()) plates_ = SpotPlateSpace(space_, spots_);
    return plates_;
  }

  FlatResult RasterizeAll(const FlatNode& tree, Port& target) {
    if (tree.bounds.IsNothing()) return {};
    RegionRaster raster(tree.bounds, space_, settings_->ex_resolution(),
                        settings_->max_image_size(), Plates());
    DrawFlatTree(tree, raster.port(), raster.area());
    target.Draw(raster.TakeImageLeaf());
    return {.areas = 1, .rasters = 1};
  }

  bool OnBeginGroup(const GroupAttributes& attributes) override {
    if (suppressed()) return false;
    recorder_->SetMatrix(matrix());
    return recorder_->BeginGroup(attributes);
  }
  void OnEndGroup() override { recorder_->EndGroup(); }
  void OnDraw(const Leaf& leaf) override {
    if (suppressed()) return;
    recorder_->SetMatrix(matrix());
    const Leaf mapped = MapPaints(leaf);
    if (pipeline() && pipeline()->Unroll(mapped, *recorder_)) return;
    recorder_->Draw(mapped);
  }
  void OnMark(const Marker& marker) override { recorder_->Mark(marker); }

  Ref<const FlatSettings> settings_;
  Ref<const ColorSpace> space_;
  vexel::Rect tile_;
  Ref<RecordingPort> recorder_;
  Vector<Ref<const ColorSpace>> spots_;
  Ref<const ColorSpace> plates_;
};

}  // namespace

void FlatteningPort::Comment(std::string_view line) {
  if (postscript_output_) postscript_output_->Comment(line);
}

void FlatteningPort::PaintEps(const EpsClient& client) {
  if (!postscript_output_) return PrintPort::PaintEps(client);
  PrintPort& output = *postscript_output_;
  const Matrix outer = output.matrix();
  output.SetMatrix(matrix() * outer);
  const ScopeExit restore([&] { output.SetMatrix(outer); });
  output.PaintEps(client);
}

Ref<FlatteningPort> FlatteningPort::New(Ref<const FlatSettings> settings,
                                        Ref<const ColorSpace> blending_space,
                                        const vexel::Rect& tile) {
  Require(settings);
  if (!blending_space || !blending_space->IsProcess() ||
      blending_space->family() == ColorFamily::kLab) {
    blending_space = ColorSpace::DeviceRgb();
  }
  return MakeRef<FlatteningPortImpl>(std::move(settings), std::move(blending_space), tile);
}

}  // namespace zolf::vexel
