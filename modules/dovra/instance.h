// The run-time instance the library drives through its interface: one loaded scene, its camera,
// the user's changes to nodes and views, and the frame it draws.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render.h"
#include "scene.h"
#include "threed/runtime_interface.h"

namespace dovra {

// The most pixels a frame may take, whatever size the host asks for.
inline constexpr int64_t kMaxFramePixels = int64_t{1} << 26;
// The most bytes a model stream may hand over.
inline constexpr uint64_t kMaxModelBytes = uint64_t{1} << 31;
// Statuses: 0 success, else why not.
inline constexpr int32_t kStatusUnsupported = 1;
inline constexpr int32_t kStatusBadArgument = 2;
inline constexpr int32_t kStatusTooLarge = 3;
// The name a resolved stream carries when it holds a pixel image, and that image's header.
inline constexpr char16_t kImageStreamName[] = u"image.rgba";
inline constexpr char16_t kReferencePrefix[] = u"pdf://";
inline constexpr size_t kImageHeaderBytes = 512;
inline constexpr uint16_t kImageMagic = 474;
// The kind of image SetImage takes: the texture of a material.
inline constexpr int32_t kMaterialTexture = 3;
// The longest side of a texture.
inline constexpr int32_t kMaxTextureSide = 16384;

// Node attributes beyond a node's own parameters.
inline constexpr uint32_t kNodeViewSecondNode = 38;  // a model view's second node: none
inline constexpr uint32_t kNodeGeoInfo = 51;         // the root's geo-information document
inline constexpr uint32_t kNodeGeo = 54;             // a node's Geo element
inline constexpr uint32_t kNodeTextCapacity = 55;    // the bytes a text attribute holds
inline constexpr uint32_t kNodeViewSection = 56;     // a model view's cross section: none
inline constexpr uint32_t kNodeViewFirstSet = 58;    // the first node a model view sets: none
inline constexpr uint32_t kNodeViewNextSet = 59;     // the next one: none
inline constexpr uint32_t kNodeViewState = 60;       // a view state value left on a node
inline constexpr uint32_t kNodeNotCollected = 61;    // whether a node's parameters are kept out
inline constexpr uint32_t kNodeTextBytes = 65536;

// A text attribute's value: the buffer's size in bytes and the buffer, zero-terminated.
struct NodeText {
  uint32_t length;
  char* text;
};

// An image that LoadAsset made, or its attachment: each the host's to release once.
class ImageAsset : public XyvoAsset {
 public:
  explicit ImageAsset(std::shared_ptr<const Image> image) : image_(std::move(image)) {}
  void SetState(int32_t state) override { state_ = state; }
  void Release() override { delete this; }
  const std::shared_ptr<const Image>& image() const { return image_; }
  int32_t state() const { return state_; }

 private:
  std::shared_ptr<const Image> image_;
  int32_t state_ = 0;
};

// A pixel image stream's bytes as an image: the header's magic, 8 bits a sample, 1 to 4
// channels (gray, gray and alpha, RGB, RGB and alpha), planes with the bottom row first. Null
// for anything else or for fewer bytes than the header promises.
std::shared_ptr<const Image> ParsePixelImage(const std::vector<uint8_t>& bytes);

class Instance3D : public XyvoInstance {
 public:
  bool Initialize(int32_t flags) override;
  void SetToolChangedProc(XyvoToolChangedProc, void*) override {}
  void SetToolSelectedProc(XyvoToolSelectedProc, void*) override {}
  void SetResolveReferenceProc(XyvoResolveReferenceProc proc, void* client) override;
  void SetCheckedItemProc(XyvoCheckedItemProc, void*) override {}
  void SetToolButtonProc(XyvoToolButtonProc, void*) override {}
  void SetEventProc(XyvoEventProc, void*) override {}
  void SetTextOutlineProc(XyvoTextOutlineProc proc, void* client) override;
  void ExchangeState(XyvoStateInfo& state) override;
  bool QueryTool(const XyvoString&) override { return false; }
  void SetTool(const XyvoString&, int32_t) override {}
  bool LoadModel(XyvoRuntimeStream* stream, int32_t reserved, XyvoLoadRecord* record) override;
  int32_t SetupRenderSurface(int32_t pixel_width, int32_t pixel_height, double width, double height,
                             int32_t, int32_t) override;
  int32_t ReadPixels(const XyvoPixelRecord& record) override;
  int32_t GetProperty(uint32_t id, void* value) override;
  int32_t SetProperty(uint32_t id, const void* value) override;
  void* GetFirstChild(void* node) override;
  void* GetNextSibling(void* node) override;
  void* FindNodeByName(const XyvoString& name) override;
  void* FindNodeByUtf8Name(const char* name) override;
  int32_t GetNodeAttribute(void* node, uint32_t selector, void* value) override;
  int32_t SetNodeAttribute(void* node, uint32_t selector, const void* value) override;
  void SetNodeParamChangedProc(XyvoNodeParamChangedProc, void*) override {}
  void SetHostQueryProc(XyvoHostQueryProc, void*) override {}
  void SetMeasurementChangedProc(XyvoMeasurementChangedProc, void*) override {}
  int32_t ReadMeasurement(XyvoMeasurement& record, int32_t id) override;
  int32_t AddMeasurement(XyvoMeasurement& record) override;
  void* GetRootNode() override { return &root_; }
  bool NodeHasKind(void* node, uint32_t kind) override;
  int32_t GetNodeCount() override { return static_cast<int32_t>(handles_.size()); }
  void* GetNodeByIndex(int32_t index) override;
  // Prepares the frame's alpha: a frame drawn already is drawn again over a clear background.
  void EnableTransparency(bool on) override {
    settings_.transparent = on;
    if (on && !frame_.empty()) Render();
  }
  int32_t Render() override;
  int32_t FinishFrame() override { return 0; }
  XyvoAsset* LoadAsset(const XyvoString& name, const XyvoString* variables, int32_t,
                       int32_t) override;
  XyvoAsset* AttachAsset(const XyvoString& name, XyvoAsset* asset) override;
  XyvoAsset* AttachForegroundAsset(const XyvoString& name, XyvoAsset* asset, int32_t,
                                   int32_t) override;
  XyvoAsset* BindMaterialAsset(const XyvoString& material, int32_t, XyvoAsset* asset,
                               int32_t) override;
  void SetViewQueryProc(XyvoViewQueryProc, void*) override {}
  int32_t AttachMesh(void* node, const XyvoMeshRecord& mesh) override;
  int32_t CreateNode(void* parent, const XyvoString& name, const double matrix[12],
                     void** made) override;
  int32_t SetImage(const XyvoString& material, int32_t kind, const XyvoImageRecord& image) override;
  int32_t CreateMaterial(const XyvoMaterialRecord& material) override;

 private:
  // A node as the host holds it: the scene's node of this index, or the root.
  struct Handle {
    size_t index = SIZE_MAX;
  };
  Handle* HandleOf(void* node);
  const Node* NodeOf(void* node);
  void Index();
  Camera CameraOf(const XyvoCameraInfo& info) const;
  void FillCamera(const Camera& camera, XyvoCameraInfo& info) const;
  Matrix WorldOf(size_t node) const;
  std::vector<size_t> ViewNodes() const;
  void DrawBorder();
  // The frame's pixels a point; 0 before a surface with a size in points. A surface may be set up
  // with its sides exchanged against its size in points, as a still for a turned page is.
  double PixelsPerPoint() const;
  // The attributes past a node's parameters, of the root when `node` is SIZE_MAX.
  int32_t GetMoreAttribute(size_t node, uint32_t selector, void* value);
  int32_t SetMoreAttribute(size_t node, uint32_t selector, const void* value);

  XyvoResolveReferenceProc resolve_ = nullptr;
  void* resolve_client_ = nullptr;
  XyvoTextOutlineProc outline_ = nullptr;
  void* outline_client_ = nullptr;
  // What each measurement draws, its label's outline asked of the host.
  std::vector<MeasurementDrawing> MeasurementDrawings() const;
  Scene scene_;
  Handle root_;
  std::deque<Handle> handles_;
  std::vector<std::vector<size_t>> children_;  // by node; the last entry is the root's
  std::vector<size_t> parent_of_;              // each node's first parent, or SIZE_MAX
  Camera camera_;
  XyvoCameraInfo camera_info_;
  RenderSettings settings_;
  XyvoRenderModeRecord render_mode_;
  int32_t view_applied_ = 0;
  int32_t resolution_ = 72;
  int32_t render_off_ = 0;
  int32_t border_width_ = 0;  // points
  double mesh_scale_ = 1;
  XyvoAnimationRecord animation_;
  XyvoCrossSection cross_section_;
  std::map<std::string, XyvoMaterialRecord> materials_;
  // Every measurement given, and whether the view applied last shows it.
  struct Measurement {
    XyvoMeasurement record;
    bool shown = true;
  };
  std::vector<Measurement> measurements_;
  std::map<int32_t, std::u16string> state_;
  size_t model_view_ = 0;  // the current one among ViewNodes()
  std::optional<Camera> saved_camera_;
  int32_t pixel_width_ = 0, pixel_height_ = 0;
  double width_ = 0, height_ = 0;
  std::vector<uint8_t> frame_;
  std::map<std::pair<size_t, uint32_t>, std::string> node_texts_;  // by node (root: SIZE_MAX)
  std::map<size_t, uint32_t> view_states_;
};

}  // namespace dovra
