// The module as the library loads it: by its entry points, driven through the interface.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "models.h"
#include "render.h"
#include "threed/runtime_interface.h"

namespace dovra {
namespace {

using namespace testing;

class MemoryStream : public XyvoRuntimeStream {
 public:
  explicit MemoryStream(Bytes bytes) : bytes_(std::move(bytes)) {}
  int32_t AddRef() override { return count_++; }
  // The last release frees a stream made with new; streams on the stack are never released.
  int32_t Release() override {
    const int32_t before = count_--;
    if (before == 1) delete this;
    return before;
  }
  uint64_t Read(void* buffer, uint64_t size) override {
    const uint64_t n = std::min<uint64_t>(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  uint64_t Write(const void*, uint64_t) override { return 0; }
  int64_t Seek(int64_t offset, int32_t origin) override {
    const int64_t base = origin == 0   ? 0
                         : origin == 1 ? static_cast<int64_t>(at_)
                                       : static_cast<int64_t>(bytes_.size());
    at_ = static_cast<uint64_t>(std::clamp<int64_t>(base + offset, 0, bytes_.size()));
    return static_cast<int64_t>(at_);
  }
  int64_t Tell() override { return static_cast<int64_t>(at_); }
  uint64_t GetLength() override { return bytes_.size(); }

 private:
  Bytes bytes_;
  uint64_t at_ = 0;
  int32_t count_ = 1;
};

class Module : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(DOVRA_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    create_ = reinterpret_cast<XyvoCreateInstanceProc>(dlsym(handle_, kXyvoCreateInstanceEntry));
    retire_ = reinterpret_cast<XyvoRetireInstanceProc>(dlsym(handle_, kXyvoRetireInstanceEntry));
    ASSERT_TRUE(create_ && retire_);
    // Only the entry points are exported.
    EXPECT_EQ(dlsym(handle_, "_ZN5dovra9LoadSceneESt4spanIKhLm18446744073709551615EERNS_5SceneE"),
              nullptr);
    instance_ = create_();
    ASSERT_NE(instance_, nullptr);
    ASSERT_TRUE(instance_->Initialize(0));
  }
  void TearDown() override {
    if (instance_) retire_(instance_);
    if (handle_) dlclose(handle_);
  }

  bool Load(Bytes bytes, XyvoLoadRecord& record) {
    MemoryStream stream(std::move(bytes));
    return instance_->LoadModel(&stream, 0, &record);
  }
  std::vector<uint8_t> Draw(int width = kWidth, int height = kHeight) {
    EXPECT_EQ(instance_->Render(), 0);
    std::vector<uint8_t> pixels(width * height * 4);
    EXPECT_EQ(instance_->ReadPixels({width, height, width * 4, pixels.data()}), 0);
    return pixels;
  }

  static constexpr int kWidth = 64, kHeight = 48;
  void* handle_ = nullptr;
  XyvoCreateInstanceProc create_ = nullptr;
  XyvoRetireInstanceProc retire_ = nullptr;
  XyvoInstance* instance_ = nullptr;
};

Bytes PlateWithViews() {
  Bytes file = FileStart();
  Append(file, ModelNodeChain("Plate", "", kIdentity, "PlateMesh", "Red"));
  Append(file, ViewNodeChain("Above", Translation(1, 1, 6)));
  Append(file, ViewNodeChain("Far", Translation(1, 1, 60)));
  Append(file, ShaderChain("Red", {1, 0, 0}));
  Append(file, MeshBlocks("PlateMesh", LPlate()));
  return file;
}

// The module draws what the rasteriser draws through the first view node's camera, on the
// background the host sets, B, G, R, A.
TEST_F(Module, LoadsAndDrawsTheFirstView) {
  XyvoLoadRecord record;
  ASSERT_TRUE(Load(PlateWithViews(), record));
  EXPECT_EQ(record.result_flags, 0u);
  ASSERT_EQ(instance_->SetupRenderSurface(kWidth, kHeight, 64, 48, 0, 0), 0);
  const double blue[3] = {0, 0, 1};
  ASSERT_EQ(instance_->SetProperty(kXyvoBackground, blue), 0);
  const std::vector<uint8_t> pixels = Draw();

  Scene scene;
  ASSERT_TRUE(LoadScene(PlateWithViews(), scene));
  RenderSettings settings;
  settings.background = {0, 0, 1};
  std::vector<uint8_t> expected;
  dovra::Render(scene, ViewNodeCamera(Translation(1, 1, 6)), settings, kWidth, kHeight, expected);
  EXPECT_EQ(pixels, expected);
  EXPECT_EQ(pixels[0], 255);  // blue comes first
  EXPECT_EQ(pixels[2], 0);

  // Hidden through its node attribute, the plate leaves blue only; render off gives white.
  void* plate = instance_->FindNodeByUtf8Name("Plate");
  ASSERT_NE(plate, nullptr);
  const int32_t hidden = 0;
  ASSERT_EQ(instance_->SetNodeAttribute(plate, kXyvoNodeVisible, &hidden), 0);
  for (uint8_t b : Draw()) ASSERT_TRUE(b == 255 || b == 0);
  const std::vector<uint8_t> none = Draw();
  for (size_t i = 0; i < none.size(); i += 4) ASSERT_EQ(none[i], 255);
  const int32_t shown = 1;
  ASSERT_EQ(instance_->SetNodeAttribute(plate, kXyvoNodeVisible, &shown), 0);

  // A filled cross section through x = 1, its normal along x: only the part at x <= 1 stays,
  // which the camera over (1, 1) sees on the left half; flipped, the right half.
  XyvoCrossSection section;
  section.filled = 1;
  section.null_element = 0;
  section.center[0] = 1;
  for (uint8_t flip : {0, 1}) {
    section.flip = flip;
    ASSERT_EQ(instance_->SetProperty(kXyvoCrossSectionProp, &section), 0);
    const std::vector<uint8_t> cut = Draw();
    const auto red = [&](int x, int y) { return cut[(y * kWidth + x) * 4 + 2] > 100; };
    EXPECT_EQ(red(kWidth / 2 - 3, kHeight / 2 + 3), flip == 0);
    EXPECT_EQ(red(kWidth / 2 + 3, kHeight / 2 + 3), flip == 1);
  }
  section.filled = 0;
  ASSERT_EQ(instance_->SetProperty(kXyvoCrossSectionProp, &section), 0);
  EXPECT_EQ(Draw(), expected);

  // Lighting off draws the material's colour unlit; the Blue scheme's headlamp dims its red.
  const size_t foot = ((kHeight / 2 + 3) * kWidth + kWidth / 2 - 3) * 4;
  for (auto [code, red] : {std::pair{-1, 255}, {6, 89}}) {
    ASSERT_EQ(instance_->SetProperty(kXyvoLighting, &code), 0);
    EXPECT_EQ(Draw()[foot + 2], red) << code;
  }
  const int32_t unknown = 11;
  EXPECT_NE(instance_->SetProperty(kXyvoLighting, &unknown), 0);

  const int32_t off = 1;
  ASSERT_EQ(instance_->SetProperty(kXyvoRenderOff, &off), 0);
  for (uint8_t b : Draw()) ASSERT_EQ(b, 255);
}

// View nodes are model views in file order; their cameras come back through properties 12 and
// node attribute 10 (rows one and three negated), standard cameras through property 13.
TEST_F(Module, ModelViewsAndCameras) {
  XyvoLoadRecord record;
  ASSERT_TRUE(Load(PlateWithViews(), record));
  int32_t count = 0;
  int32_t has_views = 0;
  ASSERT_EQ(instance_->GetNodeAttribute(instance_->GetRootNode(), 48, &has_views), 0);
  EXPECT_EQ(has_views, 2);
  ASSERT_EQ(instance_->GetProperty(kXyvoModelViewCount, &count), 0);
  EXPECT_EQ(count, 2);
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(instance_->GetProperty(kXyvoModelViewFirst, &first), 0);
  ASSERT_EQ(instance_->GetProperty(kXyvoModelViewEnd, &second), 0);
  EXPECT_EQ(first, instance_->FindNodeByName(XyvoString(u"Above")));
  EXPECT_EQ(second, instance_->FindNodeByUtf8Name("Far"));
  EXPECT_TRUE(instance_->NodeHasKind(first, kXyvoViewNode));
  EXPECT_FALSE(instance_->NodeHasKind(instance_->FindNodeByUtf8Name("Plate"), kXyvoViewNode));
  int32_t usable = 0;
  EXPECT_EQ(instance_->GetNodeAttribute(first, kXyvoNodeViewUsable, &usable), 0);
  EXPECT_EQ(usable, 1);
  // View nodes of the format have no cross section of their own.
  XyvoCrossSection section;
  section.has_section = 1;
  ASSERT_EQ(instance_->GetNodeAttribute(first, 56, &section), 0);
  EXPECT_EQ(section.has_section, 0);
  EXPECT_NE(instance_->GetNodeAttribute(instance_->FindNodeByUtf8Name("Plate"), 56, &section), 0);
  // A node has a render mode of its own only once one is set.
  void* plate_node = instance_->FindNodeByUtf8Name("Plate");
  int32_t mode = 0;
  EXPECT_NE(instance_->GetNodeAttribute(plate_node, kXyvoNodeRenderMode, &mode), 0);
  const int32_t wireframe = 6;
  ASSERT_EQ(instance_->SetNodeAttribute(plate_node, kXyvoNodeRenderMode, &wireframe), 0);
  ASSERT_EQ(instance_->GetNodeAttribute(plate_node, kXyvoNodeRenderMode, &mode), 0);
  EXPECT_EQ(mode, wireframe);
  // Names come back as zero-terminated UTF-8 in 256 bytes, which is how model views get theirs.
  char name[256];
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(instance_->GetNodeAttribute(second, 22, name), 0);
  EXPECT_STREQ(name, "Far");
  ASSERT_EQ(instance_->GetNodeAttribute(instance_->FindNodeByUtf8Name("Plate"), 22, name), 0);
  EXPECT_STREQ(name, "Plate");

  // Selecting a view moves the camera to it; the saved state brings the first one back.
  uint32_t saved = 0;
  ASSERT_EQ(instance_->SetProperty(kXyvoModelViewState, &saved), 0);
  ASSERT_EQ(instance_->SetProperty(kXyvoModelViewSelect, &second), 0);
  XyvoCameraInfo current;
  ASSERT_EQ(instance_->GetProperty(kXyvoCamera, &current), 0);
  EXPECT_EQ(current.matrix[3][2], 60);
  ASSERT_EQ(instance_->SetProperty(kXyvoModelViewSaved, &saved), 0);
  ASSERT_EQ(instance_->GetProperty(kXyvoCamera, &current), 0);
  EXPECT_EQ(current.matrix[3][2], 6);
  void* plate = instance_->FindNodeByUtf8Name("Plate");
  EXPECT_NE(instance_->SetProperty(kXyvoModelViewSelect, &plate), 0);

  XyvoCameraInfo named;
  named.node = second;
  ASSERT_EQ(instance_->GetProperty(kXyvoNamedViewCamera, &named), 0);
  // A view node looking down -z with +y up: PDF y and z are its own negated.
  EXPECT_EQ(named.matrix[1][1], -1);
  EXPECT_EQ(named.matrix[2][2], -1);
  EXPECT_EQ(named.matrix[3][2], 60);
  XyvoCameraInfo attribute;
  ASSERT_EQ(instance_->GetNodeAttribute(second, kXyvoNodeViewCamera, &attribute), 0);
  EXPECT_EQ(attribute.matrix[0][0], -1);
  EXPECT_EQ(attribute.matrix[2][2], 1);
  EXPECT_EQ(attribute.matrix[1][1], -1);

  XyvoCameraInfo standard;
  standard.standard_view = 4;  // top
  ASSERT_EQ(instance_->GetProperty(kXyvoStandardCamera, &standard), 0);
  EXPECT_EQ(standard.matrix[2][2], -1);
  EXPECT_GT(standard.matrix[3][2], 2);
  // Fitted to the view area's smaller side, with no scale of its own for a perspective; an
  // orthographic one takes in the model at the same margin.
  EXPECT_EQ(standard.scale_mode, 0u);
  EXPECT_LT(standard.projection_scale, 0);
  XyvoCameraInfo flat;
  flat.standard_view = 0;
  flat.projection = 1;
  ASSERT_EQ(instance_->GetProperty(kXyvoStandardCamera, &flat), 0);
  EXPECT_EQ(flat.projection, 1u);
  EXPECT_GT(flat.ortho_scale, 0.01);
  EXPECT_LT(flat.ortho_scale, 1);
  standard.standard_view = 7;
  EXPECT_NE(instance_->GetProperty(kXyvoStandardCamera, &standard), 0);
  // A property it does not keep is not answered as a success.
  int32_t value = 0;
  EXPECT_NE(instance_->GetProperty(38, &value), 0);
}

std::u16string outlined;
const char* outline_folder = nullptr;
// A square of 1000 font units, whatever the text.
uint32_t SquareOutline(const char16_t* text, void* font_source, double** points, uint16_t** codes,
                       void*) {
  static double square[] = {0, 0, 1000, 0, 1000, 1000, 0, 1000};
  static uint16_t kinds[] = {kXyvoPathMove | kXyvoPathCharStart, kXyvoPathLine, kXyvoPathLine,
                             kXyvoPathLine | kXyvoPathClose};
  outlined = text;
  outline_folder = static_cast<const char*>(font_source);
  *points = square;
  *codes = kinds;
  return 4;
}

// A comment's label is its text's outline at its text position, in its colour, over the model;
// a dimension without text of its own is labelled with its value and units.
TEST_F(Module, LabelsDrawInTheirColourAtTheirPosition) {
  XyvoLoadRecord record;
  ASSERT_TRUE(Load(PlateWithViews(), record));
  ASSERT_EQ(instance_->SetupRenderSurface(kWidth, kHeight, 64, 48, 0, 0), 0);
  const auto green = [](const std::vector<uint8_t>& pixels, int x, int y) {
    const uint8_t* p = &pixels[(y * kWidth + x) * 4];
    return p[0] < 30 && p[1] > 200 && p[2] < 30;
  };
  XyvoMeasurement note;
  note.kind = 4;
  note.color = 0x00ff00;
  note.text_size = 0.5;  // about 10 pixels from the camera 6 units above
  note.text_position[0] = note.text_position[1] = 1;
  note.first_point[0] = note.first_point[1] = 1;
  std::memcpy(note.user_text, u"note", sizeof u"note");
  ASSERT_EQ(instance_->AddMeasurement(note), 0);
  EXPECT_FALSE(green(Draw(), 36, 20));  // nothing to outline it with yet
  instance_->SetTextOutlineProc(SquareOutline, nullptr);
  const std::vector<uint8_t> pixels = Draw();
  EXPECT_EQ(outlined, u"note");
  EXPECT_STREQ(outline_folder, "/usr/share/fonts");
  EXPECT_TRUE(green(pixels, 36, 20));
  EXPECT_TRUE(green(pixels, 41, 15));
  EXPECT_FALSE(green(pixels, 36, 26));  // the square stands above and right of its position
  EXPECT_FALSE(green(pixels, 28, 20));

  XyvoMeasurement length;
  length.value = 2.5;
  length.precision = 2;
  std::memcpy(length.units, u"mm", sizeof u"mm");
  ASSERT_EQ(instance_->AddMeasurement(length), 0);
  Draw();
  EXPECT_EQ(outlined, u"2.50 mm");

  // A view applied clears what is shown; one given before shows again by its id alone.
  ASSERT_EQ(instance_->SetProperty(kXyvoClearMeasurements, nullptr), 0);
  EXPECT_FALSE(green(Draw(), 36, 20));
  const auto by_id = [](int32_t id) { return reinterpret_cast<const void*>(intptr_t{id}); };
  ASSERT_EQ(instance_->SetProperty(kXyvoMeasurementId, by_id(note.id)), 0);
  EXPECT_TRUE(green(Draw(), 36, 20));
  EXPECT_NE(instance_->SetProperty(kXyvoMeasurementId, by_id(length.id + 1)), 0);
  XyvoMeasurement read;
  EXPECT_EQ(instance_->ReadMeasurement(read, length.id), 0);  // hidden, still known
}

// Damaged later blocks keep what came before and say so; a "PRC" file is a bare root; other
// bytes fail; frame sizes are bounded.
TEST_F(Module, LoadResultsAndLimits) {
  XyvoLoadRecord record;
  Bytes cut = PlateWithViews();
  cut.resize(cut.size() - 6);
  ASSERT_TRUE(Load(cut, record));
  EXPECT_EQ(record.result_flags, kXyvoLoadPartial);
  EXPECT_EQ(instance_->GetNodeCount(), 3);

  XyvoLoadRecord prc;
  ASSERT_TRUE(Load(Bytes{'P', 'R', 'C', 1, 2, 3}, prc));
  EXPECT_EQ(prc.result_flags, 0u);
  EXPECT_EQ(instance_->GetNodeCount(), 0);
  ASSERT_EQ(instance_->SetupRenderSurface(kWidth, kHeight, 64, 48, 0, 0), 0);
  instance_->EnableTransparency(true);
  for (uint8_t b : Draw()) ASSERT_EQ(b, 0);

  XyvoLoadRecord other;
  EXPECT_FALSE(Load(Bytes{'%', 'P', 'D', 'F', '-'}, other));
  EXPECT_FALSE(instance_->LoadModel(nullptr, 0, &other));
  EXPECT_NE(instance_->SetupRenderSurface(1 << 14, 1 << 14, 1, 1, 0, 0), 0);
  EXPECT_NE(instance_->SetupRenderSurface(0, 10, 1, 1, 0, 0), 0);
}

// An "image.rgba" stream the resolve callback gives for "pdf://NAME" becomes an image asset;
// attached, it is drawn behind the model. Other streams give no asset.
TEST_F(Module, ImageAssetsDrawBehindTheModel) {
  struct Resolver {
    std::u16string asked;
    const char16_t* kind;
  } resolver{u"", u"image.rgba"};
  // A 2 x 1 image in planes, bottom row first: green on the left, then a see-through pixel.
  Bytes image(512, 0);
  for (auto [at, v] : {std::pair{0, 0x01}, {1, 0xda}, {3, 8}, {5, 4}, {7, 2}, {9, 1}, {11, 4}}) {
    image[at] = static_cast<uint8_t>(v);
  }
  for (uint8_t v : {0, 0, 255, 0, 0, 0, 255, 0}) image.push_back(v);
  static Bytes served;
  served = image;
  instance_->SetResolveReferenceProc(
      [](const char16_t* reference, void* client) -> XyvoRuntimeStream* {
        auto* r = static_cast<Resolver*>(client);
        r->asked = reference;
        auto* stream = new MemoryStream(served);
        stream->SetName(r->kind);
        return stream;
      },
      &resolver);
  XyvoLoadRecord record;
  ASSERT_TRUE(Load(PlateWithViews(), record));
  XyvoAsset* asset = instance_->LoadAsset(XyvoString(u"Sky"), nullptr, 0, 0);
  EXPECT_EQ(resolver.asked, u"pdf://Sky");
  ASSERT_NE(asset, nullptr);
  // The attached asset is the one given, which the host releases once.
  ASSERT_EQ(instance_->AttachAsset(XyvoString(u"Sky"), asset), asset);
  asset->SetState(1);
  asset->Release();
  ASSERT_EQ(instance_->SetupRenderSurface(kWidth, kHeight, 64, 48, 0, 0), 0);
  const double blue[3] = {0, 0, 1};
  ASSERT_EQ(instance_->SetProperty(kXyvoBackground, blue), 0);
  const std::vector<uint8_t> pixels = Draw();
  EXPECT_EQ(pixels[1], 255);  // top left: the image's green
  EXPECT_EQ(pixels[0], 0);
  const size_t right = (kWidth - 1) * 4;
  EXPECT_EQ(pixels[right + 0], 255);  // top right: see-through, so the blue background
  EXPECT_EQ(pixels[right + 1], 0);
  EXPECT_GT(pixels[((kHeight / 2 + 3) * kWidth + kWidth / 2 - 3) * 4 + 2], 100);  // the model

  // Bound to a material, an image covers the faces drawn in it: one opaque red pixel over a
  // square behind the model that fills the frame.
  XyvoMaterialRecord material;
  std::strcpy(material.name, "Skin");
  ASSERT_EQ(instance_->CreateMaterial(material), 0);
  float positions[] = {-50, -50, -5, 50, -50, -5, 50, 50, -5, -50, 50, -5};
  float coordinates[] = {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0};
  uint32_t faces[] = {0, 1, 2, 0, 2, 3};
  char name[256] = "Skin";
  char* names[] = {name};
  XyvoMeshRecord mesh;
  mesh.vertex_count = mesh.texture_count = 4;
  mesh.face_count = 2;
  mesh.positions = positions;
  mesh.texture_coordinates = coordinates;
  mesh.material_names = names;
  mesh.face_positions = mesh.face_textures = faces;
  ASSERT_EQ(instance_->AttachMesh(instance_->GetRootNode(), mesh), 0);
  Bytes red(512, 0);
  for (auto [at, v] : {std::pair{0, 0x01}, {1, 0xda}, {3, 8}, {5, 3}, {7, 1}, {9, 1}}) {
    red[at] = static_cast<uint8_t>(v);
  }
  for (uint8_t v : {255, 0, 0}) red.push_back(v);
  served = red;
  asset = instance_->LoadAsset(XyvoString(u"Paint"), nullptr, 0, 0);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(instance_->BindMaterialAsset(XyvoString(u""), 1, asset, 1), nullptr);
  ASSERT_EQ(instance_->BindMaterialAsset(XyvoString(u"Skin"), 1, asset, 1), asset);
  asset->Release();
  const std::vector<uint8_t> skinned = Draw();
  EXPECT_EQ(skinned[right + 0], 0);  // top right: the square's red, no longer blue
  EXPECT_EQ(skinned[right + 2], 255);

  // In front, an image's opaque half covers the model; its see-through half leaves it.
  served = image;
  asset = instance_->LoadAsset(XyvoString(u"Sky"), nullptr, 0, 0);
  ASSERT_EQ(instance_->AttachForegroundAsset(XyvoString(u""), asset, 0, 1), asset);
  asset->SetState(1);
  asset->Release();
  EXPECT_EQ(instance_->AttachForegroundAsset(XyvoString(u""), nullptr, 0, 1), nullptr);
  const std::vector<uint8_t> covered = Draw();
  const size_t model = ((kHeight / 2 + 3) * kWidth + kWidth / 2 - 3) * 4;
  EXPECT_EQ(covered[model + 1], 255);
  EXPECT_EQ(covered[model + 2], 0);
  EXPECT_EQ(covered[right + 2], 255);

  resolver.kind = u"notes.txt";
  EXPECT_EQ(instance_->LoadAsset(XyvoString(u"Sky"), nullptr, 0, 0), nullptr);
  served.resize(519);  // shorter than its header promises
  resolver.kind = u"image.rgba";
  EXPECT_EQ(instance_->LoadAsset(XyvoString(u"Sky"), nullptr, 0, 0), nullptr);
}

// A scene built through the interface, as the geospatial conversion builds one: nodes under a
// root made without a parent, texts handed to nodes, a material whose texture the host sets.
TEST_F(Module, BuiltScenesTakeTextsAndTextures) {
  static const double kIdentityRows[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  void* earth = nullptr;
  ASSERT_EQ(instance_->CreateNode(nullptr, XyvoString(u"Earth"), kIdentityRows, &earth), 0);
  ASSERT_EQ(instance_->FindNodeByName(XyvoString(u"Earth")), earth);
  int32_t visible = 0;
  ASSERT_EQ(instance_->GetNodeAttribute(earth, kXyvoNodeVisible, &visible), 0);
  EXPECT_NE(visible, 0);

  // Text attributes hold 65,536 bytes; a text is read back cut to the reader's buffer.
  uint32_t capacity = 0;
  ASSERT_EQ(instance_->GetNodeAttribute(earth, 55, &capacity), 0);
  EXPECT_EQ(capacity, 65536u);
  std::string document(65536, '\0');
  const std::string info = "<VarnelGeoInfo Version = \"1.0\"><GCS></GCS></VarnelGeoInfo>";
  std::copy(info.begin(), info.end(), document.begin());
  struct Text {
    uint32_t length;
    char* text;
  };
  const Text given{65536, document.data()};
  ASSERT_EQ(instance_->SetNodeAttribute(earth, 51, &given), 0);
  char back[16] = {};
  Text reader{sizeof back, back};
  ASSERT_EQ(instance_->GetNodeAttribute(earth, 51, &reader), 0);
  EXPECT_EQ(std::string(back), info.substr(0, 15));
  ASSERT_EQ(instance_->GetNodeAttribute(earth, 54, &reader), 0);
  EXPECT_EQ(std::string(back), "");  // nothing given yet
  int32_t skipped = 1;
  ASSERT_EQ(instance_->GetNodeAttribute(earth, 61, &skipped), 0);
  EXPECT_EQ(skipped, 0);

  XyvoMaterialRecord material;
  std::strcpy(material.name, "Material0");
  ASSERT_EQ(instance_->CreateMaterial(material), 0);
  void* node = nullptr;
  ASSERT_EQ(instance_->CreateNode(earth, XyvoString(u"Node0.0"), kIdentityRows, &node), 0);
  float positions[] = {-1, -1, 4, 1, -1, 4, 1, 1, 4, -1, 1, 4};
  float coordinates[] = {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0};
  uint32_t faces[] = {0, 1, 2, 0, 2, 3};
  uint32_t zeros[] = {0, 0};
  char material_name[256] = "Material0";
  char* names[] = {material_name};
  XyvoMeshRecord mesh;
  mesh.vertex_count = mesh.texture_count = 4;
  mesh.face_count = 2;
  mesh.positions = positions;
  mesh.texture_coordinates = coordinates;
  mesh.material_names = names;
  mesh.face_positions = mesh.face_textures = faces;
  mesh.face_materials = zeros;
  ASSERT_EQ(instance_->AttachMesh(node, mesh), 0);

  // Left half red, right half green: R, G, B, A, rows top down.
  uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0};
  const XyvoImageRecord image{2, 1, 12, 4, pixels};
  EXPECT_NE(instance_->SetImage(XyvoString(u"Nowhere"), 3, image), 0);
  EXPECT_NE(instance_->SetImage(XyvoString(u"Material0"), 2, image), 0);
  EXPECT_NE(instance_->SetImage(XyvoString(u"Material0"), 3, {2, 1, 4, 4, pixels}), 0);
  ASSERT_EQ(instance_->SetImage(XyvoString(u"Material0"), 3, image), 0);

  XyvoCameraInfo camera;
  camera.projection = 1;
  camera.ortho_scale = 0.3;  // 19.2 pixels a unit across the frame's 64
  camera.scale_mode = 1;
  ASSERT_EQ(instance_->SetProperty(kXyvoCamera, &camera), 0);
  ASSERT_EQ(instance_->SetupRenderSurface(kWidth, kHeight, 64, 48, 0, 0), 0);
  const std::vector<uint8_t> frame = Draw();
  const auto at = [&](double x, double y) {
    return &frame[(static_cast<int>(kHeight / 2 + 19.2 * y) * kWidth +
                   static_cast<int>(kWidth / 2 + 19.2 * x)) *
                  4];
  };
  EXPECT_GT(at(-0.7, 0.5)[2], 240);  // red, at full brightness
  EXPECT_LT(at(-0.7, 0.5)[1], 15);
  EXPECT_GT(at(0.7, -0.5)[1], 240);
  EXPECT_LT(at(0.7, -0.5)[2], 15);
}

// The annotation's border, in points, is drawn in black along the frame's edges; a frame whose
// sides are exchanged against its size in points, as a still for a turned page is, keeps the
// border's width.
TEST_F(Module, BorderAlongTheEdges) {
  XyvoLoadRecord record;
  ASSERT_TRUE(Load(PlateWithViews(), record));
  const int32_t width = 2;
  ASSERT_EQ(instance_->SetProperty(kXyvoBorderWidth, &width), 0);
  int32_t read = 0;
  ASSERT_EQ(instance_->GetProperty(kXyvoBorderWidth, &read), 0);
  EXPECT_EQ(read, 2);
  const double blue[3] = {0, 0, 1};
  ASSERT_EQ(instance_->SetProperty(kXyvoBackground, blue), 0);
  for (const bool exchanged : {false, true}) {
    SCOPED_TRACE(exchanged);
    const int w = exchanged ? kHeight : kWidth, h = exchanged ? kWidth : kHeight;
    ASSERT_EQ(instance_->SetupRenderSurface(w, h, 32, 24, 0, 0), 0);  // 2 pixels a point
    const std::vector<uint8_t> frame = Draw(w, h);
    const auto pixel = [&](int x, int y) { return &frame[(y * w + x) * 4]; };
    for (const auto& [x, y] : {std::pair{0, 0}, {3, 20}, {w - 4, 30}, {30, h - 1}}) {
      EXPECT_EQ(pixel(x, y)[0], 0) << x << "," << y;
      EXPECT_EQ(pixel(x, y)[3], 255);
    }
    EXPECT_EQ(pixel(4, 4)[0], 255);  // inside it: the background
    EXPECT_EQ(pixel(w - 5, h - 5)[0], 255);
  }
}

// A model view names no second node, sets no nodes and says it has no cross section of its own.
TEST_F(Module, ModelViewsLinkNothing) {
  XyvoLoadRecord record;
  ASSERT_TRUE(Load(PlateWithViews(), record));
  void* view = instance_->FindNodeByUtf8Name("Above");
  void* linked = view;
  ASSERT_EQ(instance_->GetNodeAttribute(view, 38, &linked), 0);
  EXPECT_EQ(linked, nullptr);
  linked = view;
  ASSERT_EQ(instance_->GetNodeAttribute(view, 58, &linked), 0);
  EXPECT_EQ(linked, nullptr);
  EXPECT_NE(instance_->GetNodeAttribute(instance_->FindNodeByUtf8Name("Plate"), 38, &linked), 0);
  XyvoCrossSection section;
  section.has_section = 1;
  ASSERT_EQ(instance_->GetNodeAttribute(view, 56, &section), 0);
  EXPECT_EQ(section.has_section, 0);
  const uint32_t state = 7;
  ASSERT_EQ(instance_->SetNodeAttribute(view, 60, &state), 0);
  uint32_t read = 0;
  ASSERT_EQ(instance_->GetNodeAttribute(view, 60, &read), 0);
  EXPECT_EQ(read, 7u);
}

// Instances share nothing: two threads, each loading and drawing its own, draw the same frame.
TEST_F(Module, InstancesOnTwoThreads) {
  std::vector<uint8_t> frames[2];
  const auto work = [&](int which) {
    XyvoInstance* instance = create_();
    MemoryStream stream(PlateWithViews());
    XyvoLoadRecord record;
    if (instance && instance->LoadModel(&stream, 0, &record) &&
        instance->SetupRenderSurface(kWidth, kHeight, 64, 48, 0, 0) == 0 &&
        instance->Render() == 0) {
      frames[which].resize(kWidth * kHeight * 4);
      instance->ReadPixels({kWidth, kHeight, kWidth * 4, frames[which].data()});
    }
    retire_(instance);
  };
  std::thread first(work, 0), second(work, 1);
  first.join();
  second.join();
  ASSERT_FALSE(frames[0].empty());
  EXPECT_EQ(frames[0], frames[1]);
}

}  // namespace
}  // namespace dovra
