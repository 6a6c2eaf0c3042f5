/*
 * Keeps one loaded scene with the host's settings for it, and answers the host's calls on both.
 * LoadModel replaces the scene, and Index then rebuilds the handles and tree tables through which
 * the host names nodes. The setters mostly write into settings_ and camera_, which Render draws
 * with the scene into frame_, and ReadPixels copies that frame out. SetupRenderSurface must come
 * before Render, and Render before ReadPixels. A node pointer from the host is looked up among the
 * handles before it is used.
 */
#include "instance.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace dovra {
namespace {

// Measurement kinds as the host hands them.
constexpr uint32_t kMeasureRadial = 2;
constexpr uint32_t kMeasureComment = 4;
// Where labels' typefaces are looked for, and the most outline points a label keeps.
constexpr char kSystemFontFolder[] = "/usr/share/fonts";
constexpr uint32_t kMaxOutlinePoints = 1u << 20;

// Node attribute 22 writes a node's name into a buffer of this many bytes.
constexpr uint32_t kXyvoNodeNameAttribute = 22;
constexpr size_t kNodeNameBytes = 256;

// Copies the bytes out, so the host's pointer needs no particular alignment. T must be trivially
// copyable, and the caller must have ruled out null.
template <typename T>
T Get(const void* value) {
  T out;
  std::memcpy(&out, value, sizeof out);
  return out;
}
// Writes exactly sizeof(T) bytes, so the argument's type decides how much of the host's memory is
// filled. This is why flags are turned into int32_t before they are given.
template <typename T>
void Put(void* value, const T& what) {
  std::memcpy(value, &what, sizeof what);
}

// Gives a property's value, with the status of a query that succeeded.
template <class T>
int32_t Answer(void* value, const T& what) {
  Put(value, what);
  return 0;
}

// U+0041 gives one byte, U+00E9 the two bytes c3 a9, and U+20AC the three bytes e2 82 ac. A null
// text gives an empty string.
std::string Utf8(const XyvoString& text) {
  std::string out;
  const char16_t* p = text.Text();
  for (; p && *p; ++p) {
    const char32_t c = *p;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

// A filled cross section's plane: its normal starts along the axis whose angle is null, turns
// by the two angles given about the others, x before y before z, and passes through the centre.
// What lies on the normal's side is cut away; a flip cuts the other side.
std::optional<std::array<double, 4>> SectionPlane(const XyvoCrossSection& section) {
  // With no plane given back, the caller's clip plane is emptied, so a section that is not filled
  // turns clipping off.
  if (!section.filled || section.null_element < 0 || section.null_element > 2) return {};
  constexpr double kDegree = 3.14159265358979323846 / 180;
  double angles[3] = {};
  // The two angles given are in axis order with the null axis left out. With null_element 1,
  // orientation[0] turns about x, orientation[1] about z, and y keeps 0.
  for (int axis = 0, given = 0; axis < 3; ++axis) {
    if (axis != section.null_element) angles[axis] = section.orientation[given++] * kDegree;
  }
  Vec3 n = {0, 0, 0};
  n[section.null_element] = 1;
  // Turns n about one axis in the plane of the other two, taken in cyclic order. About z (axis 2),
  // a is x and b is y, so 90 degrees takes (1, 0, 0) to (0, 1, 0). Both new values are worked out
  // before either is stored, as each needs both old ones.
  const auto turn = [&](int axis, double angle) {
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    const double c = std::cos(angle), s = std::sin(angle);
    const double na = n[a] * c - n[b] * s, nb = n[a] * s + n[b] * c;
    n[a] = na;
    n[b] = nb;
  };
  for (int axis = 0; axis < 3; ++axis) turn(axis, angles[axis]);
  if (section.flip) n = {-n[0], -n[1], -n[2]};
  // Chosen so that n·p + d is 0 at the centre. With normal (1, 0, 0) and centre (5, 0, 0), d is
  // -5, and a point at x = 7 gives 2, on the side cut away. It is computed after the flip, so a
  // flipped plane still passes through the centre.
  const double d =
      -(n[0] * section.center[0] + n[1] * section.center[1] + n[2] * section.center[2]);
  return std::array<double, 4>{n[0], n[1], n[2], d};
}

// The stream's bytes from its start, `length` of them or as many as it gives.
std::vector<uint8_t> ReadWhole(XyvoRuntimeStream* stream, uint64_t length) {
  // The whole length is allocated before a byte is read, so callers hold it to kMaxModelBytes
  // first.
  std::vector<uint8_t> bytes(length);
  stream->Seek(0, 0);
  uint64_t got = 0;
  while (got < length) {
    const uint64_t read = stream->Read(bytes.data() + got, length - got);
    // A read may give fewer bytes than asked, hence the loop. Zero ends it, and so does a count
    // above what was asked, which would carry got past length and make the next subtraction wrap.
    if (read == 0 || read > length - got) break;
    got += read;
  }
  // Cut to what arrived, so that a parser never takes the zero filling of a short stream for data.
  bytes.resize(got);
  return bytes;
}

}  // namespace

bool Instance3D::Initialize(int32_t) { return true; }

// The client pointer is handed back with each call of proc. Until a proc is set, LoadAsset gives
// null.
void Instance3D::SetResolveReferenceProc(XyvoResolveReferenceProc proc, void* client) {
  resolve_ = proc;
  resolve_client_ = client;
}

// Without an outline callback, measurements are still drawn, but as lines with no label.
void Instance3D::SetTextOutlineProc(XyvoTextOutlineProc proc, void* client) {
  outline_ = proc;
  outline_client_ = client;
}

// Turns the records of the measurements now shown into lines and label outlines. Render calls it
// for each frame, so a change in what is shown takes effect at the next one.
std::vector<MeasurementDrawing> Instance3D::MeasurementDrawings() const {
  std::vector<MeasurementDrawing> out;
  for (const auto& [m, shown] : measurements_) {
    if (!shown) continue;
    MeasurementDrawing& d = out.emplace_back();
    const auto point = [](const double* p) { return Vec3{p[0], p[1], p[2]}; };
    // The low byte holds the first component: 0x0080ff gives 1, about 0.5 and 0.
    d.colour = {(m.color & 0xff) / 255.0, ((m.color >> 8) & 0xff) / 255.0,
                ((m.color >> 16) & 0xff) / 255.0};
    d.label_at = point(m.text_position);
    d.label_size = m.text_size;
    switch (m.kind) {
      case kMeasureComment:  // a leader from the point commented on to the note
        d.lines.push_back({point(m.first_point), d.label_at});
        break;
      case kMeasureRadial:
        d.lines.push_back({point(m.first_point), point(m.slot_f)});
        break;
      default:
        d.lines.push_back({point(m.first_point), point(m.slot_e)});
        break;
    }
    // The user's text, else a dimension's value to its precision with its units.
    std::u16string text(m.user_text, std::find(m.user_text, std::end(m.user_text), u'\0'));
    // A comment has no value to print, so without a user's text it stays a bare leader line.
    if (text.empty() && m.kind != kMeasureComment) {
      // With a point whatever the host's locale; "%.9f" of the largest double takes 319 bytes.
      char digits[400];
      // Precision is held to 9 digits, which the buffer's size counts on. A value of 12.5 with
      // precision 2 and units "mm" makes the label "12.50 mm".
      char* const end =
          std::to_chars(digits, digits + sizeof digits, m.value, std::chars_format::fixed,
                        static_cast<int>(std::min(m.precision, 9u)))
              .ptr;
      text.assign(std::begin(digits), end);
      const std::u16string units(m.units, std::find(m.units, std::end(m.units), u'\0'));
      if (!units.empty()) text += u' ' + units;
    }
    // Leaving here drops the label only: d is already in out, with its line.
    if (text.empty() || !outline_) continue;
    double* points = nullptr;
    uint16_t* codes = nullptr;
    // The callback sets both pointers and returns the number of points, not of doubles. What it
    // hands over is copied into d before the next measurement calls it again.
    const uint32_t count = outline_(text.c_str(), const_cast<char*>(kSystemFontFolder), &points,
                                    &codes, outline_client_);
    if (count == 0 || !points || !codes) continue;
    const uint32_t kept = std::min(count, kMaxOutlinePoints);
    d.outline.resize(kept);
    // Points are x, y pairs, so point i stands at 2i and 2i + 1, while codes has one entry a
    // point.
    for (uint32_t i = 0; i < kept; ++i) d.outline[i] = {points[2 * i], points[2 * i + 1]};
    d.codes.assign(codes, codes + kept);
  }
  return out;
}

// Reads a header of big-endian 16-bit fields, then 8-bit samples stored plane by plane with the
// bottom row first, into RGBA with the top row first. Gives null when the header is not as
// expected or the samples are too few; bytes past them are ignored.
std::shared_ptr<const Image> ParsePixelImage(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kImageHeaderBytes) return nullptr;
  const auto u16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]); };
  const uint32_t channels = u16(4), width = u16(6), height = u16(8);
  if (u16(0) != kImageMagic || bytes[3] != 8 || channels < 1 || channels > 4 || width == 0 ||
      height == 0) {
    return nullptr;
  }
  const size_t plane = size_t{width} * height;
  // The subtraction cannot wrap, since the size was checked against the header above. The product
  // stays far inside 64 bits, as width and height come from 16-bit fields and channels is at most
  // 4.
  if (bytes.size() - kImageHeaderBytes < plane * channels) return nullptr;
  auto image = std::make_shared<Image>();
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->rgba.resize(plane * 4);
  const uint8_t* samples = bytes.data() + kImageHeaderBytes;
  // Two channels are grey with alpha and four are colour with alpha, so colours ends up as 1 or 3,
  // or as 2 never.
  const bool alpha = channels == 2 || channels == 4;
  const uint32_t colours = alpha ? channels - 1 : channels;
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      // Turns the rows over: with a height of 3, output row 0 is read from stored row 2.
      const size_t from = (height - 1 - y) * width + x;
      uint8_t* to = &image->rgba[(y * width + x) * 4];
      // A grey image has its one plane read for red, green and blue alike. In a 2 by 2 image with
      // four channels a plane is 4 samples, so the first output pixel has from = 2 and its alpha
      // at 3 * 4 + 2 = 14.
      for (int k = 0; k < 3; ++k) to[k] = samples[(colours == 3 ? k : 0) * plane + from];
      to[3] = alpha ? samples[(channels - 1) * plane + from] : 255;
    }
  }
  return image;
}

// Asks the host's resolver for the prefixed name and makes an asset of the stream it returns. Null
// stands for each kind of failure: no resolver, an empty name, no stream, a stream that is no
// image, or no memory.
XyvoAsset* Instance3D::LoadAsset(const XyvoString& name, const XyvoString*, int32_t, int32_t) {
  if (!resolve_ || name.IsEmpty()) return nullptr;
  std::u16string reference = kReferencePrefix;
  reference += name.Text();
  XyvoRuntimeStream* stream = resolve_(reference.c_str(), resolve_client_);
  if (!stream) return nullptr;
  std::vector<uint8_t> bytes;
  const char16_t* kind = stream->GetName();
  const uint64_t length = stream->GetLength();
  // A stream of another name or beyond the limit leaves bytes empty. ParsePixelImage then gives
  // null, and the stream is still released on the way.
  if (kind && std::u16string_view(kind) == kImageStreamName && length <= kMaxModelBytes) {
    bytes = ReadWhole(stream, length);
  }
  stream->Release();
  std::shared_ptr<const Image> image = ParsePixelImage(bytes);
  return image ? new (std::nothrow) ImageAsset(std::move(image)) : nullptr;
}

// Each attaching call gives back the asset it attached, which stays the host's to release.
XyvoAsset* Instance3D::AttachAsset(const XyvoString&, XyvoAsset* asset) {
  // The cast gives null both for a null asset and for one of another class, so a single test
  // refuses the two.
  const auto* image = dynamic_cast<const ImageAsset*>(asset);
  if (!image) return nullptr;
  settings_.backdrop = image->image();
  return asset;
}

XyvoAsset* Instance3D::AttachForegroundAsset(const XyvoString&, XyvoAsset* asset, int32_t,
                                             int32_t) {
  const auto* image = dynamic_cast<const ImageAsset*>(asset);
  if (!image) return nullptr;
  settings_.foreground = image->image();
  return asset;
}

// The image becomes the texture of every face drawn in that material, the file's or one made.
XyvoAsset* Instance3D::BindMaterialAsset(const XyvoString& material, int32_t, XyvoAsset* asset,
                                         int32_t) {
  const auto* image = dynamic_cast<const ImageAsset*>(asset);
  if (!image || material.IsEmpty()) return nullptr;
  // Keyed by the UTF-8 name, as in SetImage, so whichever of the two calls comes last decides the
  // material's texture.
  settings_.textures[Utf8(material)] = image->image();
  return asset;
}

// Gives a texture from pixels in the host's memory, which are copied before it returns. Unlike
// BindMaterialAsset it takes only a material already made by CreateMaterial.
int32_t Instance3D::SetImage(const XyvoString& material, int32_t kind,
                             const XyvoImageRecord& image) {
  if (kind != kMaterialTexture) return kStatusUnsupported;
  const std::string name = Utf8(material);
  // The row length is divided by 4 rather than the width multiplied, which could overflow. A width
  // of 100 needs 400 bytes a row: 399 / 4 is 99 and is refused.
  if (!materials_.contains(name) || !image.pixels || image.components != 4 || image.width <= 0 ||
      image.height <= 0 || image.bytes_per_row / 4 < image.width) {
    return kStatusBadArgument;
  }
  // Both sides are bounded before the buffer is sized from them.
  if (image.width > kMaxTextureSide || image.height > kMaxTextureSide) return kStatusTooLarge;
  auto texture = std::make_shared<Image>();
  texture->width = image.width;
  texture->height = image.height;
  const size_t row = size_t{4} * image.width;
  texture->rgba.resize(row * image.height);
  // Rows are copied one at a time because the host's may be padded: at a width of 100 with 512
  // bytes a row, 400 are taken and 112 skipped.
  for (int32_t y = 0; y < image.height; ++y) {
    std::memcpy(texture->rgba.data() + row * y,
                image.pixels + static_cast<size_t>(image.bytes_per_row) * y, row);
  }
  settings_.textures[name] = std::move(texture);
  return 0;
}

// One call serves both directions. Mode 0 hands the kept state to the host; another mode takes the
// host's entries in. Those are merged: a key not given keeps its old text, and an entry with null
// text is passed over.
void Instance3D::ExchangeState(XyvoStateInfo& state) {
  if (state.GetMode() == 0) {
    for (const auto& [key, text] : state_) state.SetString(key, XyvoString(text.c_str()));
    return;
  }
  std::vector<XyvoStateInfo::Entry> entries;
  for (const auto& [key, text] : state.GetEntries(entries)) {
    if (text.Text()) state_[key] = text.Text();
  }
}

// Reads and parses into a local scene, which replaces the current one only once LoadScene
// succeeds. A failed load therefore leaves the former model, its handles and its camera as they
// were.
bool Instance3D::LoadModel(XyvoRuntimeStream* stream, int32_t, XyvoLoadRecord* record) {
  if (!stream) return false;
  const uint64_t length = stream->GetLength();
  if (length > kMaxModelBytes) return false;
  const std::vector<uint8_t> bytes = ReadWhole(stream, length);
  Scene scene;
  if (!LoadScene(bytes, scene)) return false;
  scene_ = std::move(scene);
  // Both maps are keyed by node index, and an index from the old scene would name some unrelated
  // node in the new one.
  node_texts_.clear();
  view_states_.clear();
  // The record's size field is checked first, so that a host whose record is smaller than this one
  // is not written past its end.
  if (record && record->size >= sizeof(XyvoLoadRecord) && (scene_.flags & Scene::kDamaged)) {
    record->result_flags |= kXyvoLoadPartial;
  }
  // Has to follow the change of scene_, since the tables it builds hold indices into scene_.nodes.
  Index();
  // A model opens on its first view node's camera, else on the front of its bounds.
  const std::vector<size_t> views = ViewNodes();
  camera_ = views.empty() ? StandardCamera(StandardView::kFront, SceneBounds(scene_, {}), 0.5236)
                          : ViewNodeCamera(WorldOf(views.front()));
  FillCamera(camera_, camera_info_);
  return true;
}

// Rebuilds the tree from the parent names in the scene's nodes, so it must run whenever nodes are
// added or replaced. children_ has one slot a node and a last one for the root; parent_of_ holds
// SIZE_MAX where no node is the parent. For A under the root and B under A, children_ is {[1], [],
// [0]} and parent_of_ is {SIZE_MAX, 0}.
void Instance3D::Index() {
  handles_.clear();
  settings_.overrides.clear();
  const size_t count = scene_.nodes.size();
  for (size_t i = 0; i < count; ++i) handles_.push_back({i});
  children_.assign(count + 1, {});
  parent_of_.assign(count, SIZE_MAX);
  std::map<std::string, size_t> by_name;
  // emplace does not overwrite, so a name used twice stands for the first node that has it.
  for (size_t i = 0; i < count; ++i) by_name.emplace(scene_.nodes[i].name, i);
  for (size_t i = 0; i < count; ++i) {
    const auto& parents = scene_.nodes[i].parents;
    size_t parent = count;  // the root
    // The first parent alone places a node in this tree; a missing or unnamed one puts it under
    // the root.
    if (!parents.empty() && !parents.front().name.empty()) {
      const auto found = by_name.find(parents.front().name);
      // A node whose parent is not found, or is itself, goes in no child list. Walking from the
      // root does not reach it, but it keeps its handle, so lookups by index or name still do.
      if (found == by_name.end() || found->second == i) continue;
      parent = found->second;
    }
    children_[parent].push_back(i);
    if (parent < count) parent_of_[i] = parent;
  }
}

int32_t Instance3D::SetupRenderSurface(int32_t pixel_width, int32_t pixel_height, double width,
                                       double height, int32_t, int32_t) {
  if (pixel_width <= 0 || pixel_height <= 0) return kStatusBadArgument;
  // Multiplied in 64 bits: 65536 by 65536 is 2^32, which would wrap to 0 in 32 bits and pass the
  // test.
  if (int64_t{pixel_width} * pixel_height > kMaxFramePixels) return kStatusTooLarge;
  pixel_width_ = pixel_width;
  pixel_height_ = pixel_height;
  width_ = width;
  height_ = height;
  // An emptied frame makes ReadPixels refuse until the next Render, instead of reading pixels laid
  // out for the old size.
  frame_.clear();
  return 0;
}

int32_t Instance3D::Render() {
  if (pixel_width_ <= 0) return kStatusBadArgument;
  // With rendering off the frame is opaque white, without a border, and ReadPixels works on it as
  // on a drawn one.
  if (render_off_) {
    frame_.assign(size_t{4} * pixel_width_ * pixel_height_, 255);
    return 0;
  }
  // Works on a copy: scaling camera_ itself would multiply the scale again with every frame.
  Camera camera = camera_;
  if (camera.binding == Camera::kAbsolute && PixelsPerPoint() > 0) {
    // Absolute units are points: scale by the frame's pixels a point.
    camera.ortho_scale *= PixelsPerPoint();
  }
  settings_.measurements = MeasurementDrawings();
  dovra::Render(scene_, camera, settings_, pixel_width_, pixel_height_, frame_);
  DrawBorder();
  settings_.measurements.clear();
  return 0;
}

// Compares the longer sides: 800 by 600 pixels for 400 by 300 points gives 2. Without a size in
// points it gives 0, which callers must test for before they scale by it.
double Instance3D::PixelsPerPoint() const {
  const double points = std::max(width_, height_);
  return points > 0 ? std::max(pixel_width_, pixel_height_) / points : 0;
}

// The annotation's border, its width in points, in black along the frame's edges.
void Instance3D::DrawBorder() {
  const double per_point = PixelsPerPoint();
  if (border_width_ <= 0 || per_point <= 0) return;
  // The width is rounded to whole pixels and held to the frame's smaller side, so the rows and
  // columns below stay inside the frame. One point at 2 pixels a point gives 2.
  const int32_t side = static_cast<int32_t>(std::min<double>(
      std::lround(border_width_ * per_point), std::min(pixel_width_, pixel_height_)));
  for (int32_t y = 0; y < pixel_height_; ++y) {
    const bool whole_row = y < side || y >= pixel_height_ - side;
    for (int32_t x = 0; x < pixel_width_; ++x) {
      if (!whole_row && x >= side && x < pixel_width_ - side) {
        // Jumps over the inside of the row. With a width of 100 and side 2, x goes from 2 to 97,
        // and the loop's own step brings it to 98, the first pixel of the right edge.
        x = pixel_width_ - side - 1;
        continue;
      }
      uint8_t* p = &frame_[(static_cast<size_t>(y) * pixel_width_ + x) * 4];
      p[0] = p[1] = p[2] = 0;
      p[3] = 255;
    }
  }
}

// Copies the last frame into the host's buffer. The record must give the surface's exact size, as
// nothing is scaled or cropped here.
int32_t Instance3D::ReadPixels(const XyvoPixelRecord& record) {
  if (!record.pixels || record.width != pixel_width_ || record.height != pixel_height_ ||
      record.bytes_per_row < record.width * 4) {
    return kStatusBadArgument;
  }
  // Catches a surface that was set up but not yet rendered, whose frame is empty.
  if (frame_.size() != size_t{4} * pixel_width_ * pixel_height_) return kStatusBadArgument;
  auto* out = static_cast<uint8_t*>(record.pixels);
  for (int32_t y = 0; y < pixel_height_; ++y) {
    // The host's rows may be longer than the pixels in them, while the frame's rows follow one
    // another with no gap.
    std::memcpy(out + static_cast<size_t>(y) * record.bytes_per_row,
                frame_.data() + static_cast<size_t>(y) * pixel_width_ * 4,
                static_cast<size_t>(pixel_width_) * 4);
  }
  return 0;
}

// Turns the host's camera record into the renderer's camera; FillCamera goes the other way. The
// matrix's fourth column is not read, and the near distance counts only when the record says
// clipping is given.
Camera Instance3D::CameraOf(const XyvoCameraInfo& info) const {
  Camera camera;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) camera.c2w[row][column] = info.matrix[row][column];
  }
  camera.orthographic = info.projection != 0;
  camera.field_of_view = info.field_of_view;
  camera.ortho_scale = info.ortho_scale;
  // A scale mode above the known ones is taken as kAbsolute, so binding never leaves the range
  // Render tests.
  camera.binding = std::min<uint32_t>(info.scale_mode, Camera::kAbsolute);
  camera.near_distance = info.clipping_given ? info.near_distance : 0;
  return camera;
}

// Fills the fields named here and leaves the record's others alone, so a caller's node or
// standard_view survives the call.
void Instance3D::FillCamera(const Camera& camera, XyvoCameraInfo& info) const {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) info.matrix[row][column] = camera.c2w[row][column];
    // Completes the matrix with a fourth column of 0, 0, 0, 1, which the three-column camera does
    // not store.
    info.matrix[row][3] = row == 3 ? 1 : 0;
  }
  info.projection = camera.orthographic ? 1 : 0;
  info.field_of_view = camera.field_of_view;
  info.ortho_scale = camera.ortho_scale;
  info.scale_mode = camera.binding;
  // A perspective bound to a side of the view area has no scale of its own; an absolute one
  // spans one unit.
  info.projection_scale = camera.binding == Camera::kAbsolute ? 1.0 : -1.0;
}

// The first instance counts when a node is placed several times, and a node with no instance gets
// the identity. The search is linear in the number of instances.
Matrix Instance3D::WorldOf(size_t node) const {
  for (const Instance& instance : scene_.instances) {
    if (instance.node == node) return instance.world;
  }
  return kIdentity;
}

// Indices come in scene order. The model view properties count through this same order, so
// model_view_ is a position in this list and not a node index.
std::vector<size_t> Instance3D::ViewNodes() const {
  std::vector<size_t> out;
  for (size_t i = 0; i < scene_.nodes.size(); ++i) {
    if (scene_.nodes[i].kind == kViewNodeBlock) out.push_back(i);
  }
  return out;
}

// The id decides what type value must point to, and no size comes with it to check against. Some
// ids also read the record before they fill it, so the host must set those fields first.
int32_t Instance3D::GetProperty(uint32_t id, void* value) {
  if (!value) return kStatusBadArgument;
  const std::vector<size_t> views = ViewNodes();
  switch (id) {
    case kXyvoBackground:
      std::memcpy(value, settings_.background.data(), sizeof(double) * 3);
      return 0;
    case kXyvoLightCount: {
      int32_t lights = 0;
      // The comparison adds 1 for a light node and 0 for another.
      for (const Node& node : scene_.nodes) lights += node.kind == kLightNodeBlock;
      return Answer(value, lights);
    }
    case kXyvoLighting:
      return Answer(value, settings_.lighting);
    case kXyvoViewApplied:
      return Answer(value, view_applied_);
    case kXyvoCrossSectionProp:
      return Answer(value, cross_section_);
    case kXyvoCamera:
    case kXyvoCameraAlternative:
      FillCamera(camera_, *static_cast<XyvoCameraInfo*>(value));
      return 0;
    case kXyvoNamedViewCamera: {
      auto& info = *static_cast<XyvoCameraInfo*>(value);
      const Node* node = NodeOf(info.node);
      if (!node || node->kind != kViewNodeBlock) return kStatusBadArgument;
      // NodeOf has just found this pointer among the handles, which is what makes the cast to
      // Handle sound.
      Camera camera = ViewNodeCamera(WorldOf(static_cast<Handle*>(info.node)->index));
      // The view node's own projection setting decides here, in place of what ViewNodeCamera
      // chose.
      camera.orthographic =
          (node->view.attributes & ViewSettings::kProjectionMask) == ViewSettings::kOrthographic;
      FillCamera(camera, info);
      return 0;
    }
    // The record is both question and answer: standard_view, field_of_view and projection are read
    // from it before FillCamera writes the camera back.
    case kXyvoStandardCamera: {
      auto& info = *static_cast<XyvoCameraInfo*>(value);
      if (info.standard_view < 0 || info.standard_view >= kStandardViews) {
        return kStatusBadArgument;
      }
      const Bounds bounds = SceneBounds(scene_, settings_);
      Camera camera =
          StandardCamera(static_cast<StandardView>(info.standard_view), bounds, info.field_of_view);
      // Fitted to the smaller side of the view area: the perspective by its distance, the
      // orthographic view by a scale that takes in the bounds' sphere with the same margin.
      camera.binding = Camera::kMin;
      camera.orthographic = info.projection != 0;
      // The sphere's diameter with a margin of 5 percent fills one unit of scale: a fitted radius
      // of 10 gives 1 / 21, about 0.048.
      if (camera.orthographic) camera.ortho_scale = 1 / (2 * 1.05 * FittedRadius(bounds));
      FillCamera(camera, info);
      return 0;
    }
    case kXyvoMeshScale:
      return Answer(value, mesh_scale_);
    case kXyvoAnimation:
      return Answer(value, animation_);
    case kXyvoRenderMode:
      return Answer(value, render_mode_);
    case kXyvoLegacyCreator:
      return Answer(value, int32_t{0});
    case kXyvoResolution:
      return Answer(value, resolution_);
    case kXyvoRenderOff:
      return Answer(value, render_off_);
    case kXyvoBorderWidth:
      return Answer(value, border_width_);
    case kXyvoTransparent:
      return Answer(value, int32_t{settings_.transparent});
    case kXyvoModelViewCount:
      return Answer(value, static_cast<int32_t>(views.size()));
    // Starts the walk over the views again, and kXyvoModelViewEnd carries it on. With three views,
    // this gives the first, and the next three calls of the other give the second, the third and
    // null.
    case kXyvoModelViewFirst:
      model_view_ = 0;
      // The void* type is spelled out so that a null and a handle's address are both stored as one
      // plain pointer.
      return Answer<void*>(value, views.empty() ? nullptr : &handles_[views.front()]);
    case kXyvoModelViewEnd:
      // Moves to the next model view and gives it.
      if (model_view_ < views.size()) ++model_view_;
      return Answer<void*>(value,
                           model_view_ < views.size() ? &handles_[views[model_view_]] : nullptr);
    default:
      return kStatusUnsupported;
  }
}

// Changes one property of the model or its drawing. A few ids carry their value in the pointer
// itself and must be dealt with before the null test; for the others value is the address of a
// type fixed by the id.
int32_t Instance3D::SetProperty(uint32_t id, const void* value) {
  // The host passes this one's value in place of its address.
  if (id == kXyvoRenderOff) {
    render_off_ = static_cast<int32_t>(reinterpret_cast<intptr_t>(value));
    return 0;
  }
  // A view applied hides every measurement, then shows again those it gave before by their ids,
  // each passed in place of an address.
  if (id == kXyvoClearMeasurements) {
    for (Measurement& m : measurements_) m.shown = false;
    return 0;
  }
  // Shows one measurement and leaves the rest as they are, so the host calls this once for each id
  // it wants back.
  if (id == kXyvoMeasurementId) {
    const auto wanted = static_cast<int32_t>(reinterpret_cast<intptr_t>(value));
    for (Measurement& m : measurements_) {
      if (m.record.id == wanted) {
        m.shown = true;
        return 0;
      }
    }
    return kStatusBadArgument;
  }
  // From here on value is an address. Testing earlier would refuse a measurement id of 0 or a
  // render-off of 0, both of which arrive as null.
  if (!value) return kStatusBadArgument;
  switch (id) {
    case kXyvoBackground:
      std::memcpy(settings_.background.data(), value, sizeof(double) * 3);
      return 0;
    case kXyvoLighting: {
      // Schemes 1 to 10 (White, Day, Hard, Primary, Night, Blue, Red, Cube, CAD, Headlamp)
      // light from the eye in their colour.
      static constexpr double kSchemeColours[10][3] = {
          {1, 1, 1},       {1, 1, 0.95},    {1, 1, 1}, {1, 1, 1}, {0.55, 0.55, 0.75},
          {0.35, 0.35, 1}, {1, 0.35, 0.35}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
      const int32_t code = Get<int32_t>(value);
      // Checked before anything is stored, so a refused code leaves the former lighting in place.
      if (code != kLightsFromFile && code != kLightsOff && (code < 1 || code > 10)) {
        return kStatusBadArgument;
      }
      settings_.lighting = code;
      if (code >= 1) {
        for (int k = 0; k < 3; ++k) settings_.headlamp[k] = kSchemeColours[code - 1][k];
      }
      return 0;
    }
    case kXyvoViewApplied:
      view_applied_ = Get<int32_t>(value);
      return 0;
    case kXyvoCrossSectionProp:
      // The record is kept as given, for GetProperty to return, and the plane drawn with is
      // derived from it anew each time.
      cross_section_ = Get<XyvoCrossSection>(value);
      settings_.clip_plane = SectionPlane(cross_section_);
      return 0;
    case kXyvoCamera:
    case kXyvoCameraAlternative:
      camera_info_ = Get<XyvoCameraInfo>(value);
      camera_ = CameraOf(camera_info_);
      return 0;
    case kXyvoMeshScale:
      mesh_scale_ = Get<double>(value);
      return 0;
    case kXyvoAnimation:
      animation_ = Get<XyvoAnimationRecord>(value);
      return 0;
    case kXyvoRenderMode: {
      render_mode_ = Get<XyvoRenderModeRecord>(value);
      // An unknown mode is drawn as kSolid, yet GetProperty still gives back the record as the
      // host set it.
      settings_.render_mode =
          render_mode_.mode >= 1 && render_mode_.mode <= 15 ? render_mode_.mode : kSolid;
      for (int k = 0; k < 3; ++k) settings_.aux_colour[k] = render_mode_.aux_color[k];
      settings_.mode_opacity = std::clamp(render_mode_.opacity, 0.0, 1.0);
      return 0;
    }
    case kXyvoResolution:
      resolution_ = Get<int32_t>(value);
      return 0;
    case kXyvoBorderWidth:
      // A negative width becomes 0, which DrawBorder takes as no border.
      border_width_ = std::max(Get<int32_t>(value), 0);
      return 0;
    case kXyvoTransparent:
      settings_.transparent = Get<int32_t>(value) != 0;
      return 0;
    case kXyvoModelViewState: {
      // Saves the camera and which model view is current, for 64 to go back to; 66 goes back
      // to the first view.
      saved_camera_ = camera_;
      // Although this is a setter, it writes the current view's position back through value, so
      // the host must pass memory that can be written.
      Put(const_cast<void*>(value), static_cast<uint32_t>(model_view_));
      return 0;
    }
    case kXyvoModelViewSaved:
      model_view_ = Get<uint32_t>(value);
      // When no camera was saved before, only the position in the views moves.
      if (saved_camera_) {
        camera_ = *saved_camera_;
        FillCamera(camera_, camera_info_);
      }
      return 0;
    case kXyvoModelViewReset:
      model_view_ = 0;
      return 0;
    case kXyvoModelViewSelect:
    case kXyvoModelViewNext: {
      // The view node given becomes the current camera.
      void* node = Get<void*>(value);
      // Here value is the address of a node pointer, not the node itself. The pointer is looked up
      // first, so one that is no view node leaves the camera unchanged.
      const Node* view = NodeOf(node);
      if (!view || view->kind != kViewNodeBlock) return kStatusBadArgument;
      camera_ = ViewNodeCamera(WorldOf(static_cast<Handle*>(node)->index));
      FillCamera(camera_, camera_info_);
      return 0;
    }
    default:
      return kStatusUnsupported;
  }
}

// Compares addresses without following the host's pointer, so one that matches no handle, null
// included, gives null. Callers must go through here before they read a Handle.
Instance3D::Handle* Instance3D::HandleOf(void* node) {
  if (node == &root_) return &root_;
  for (Handle& handle : handles_) {
    if (&handle == node) return &handle;
  }
  return nullptr;
}

// Gives null for an unknown pointer and also for a handle whose index is outside the scene's
// nodes, so callers need one test for both.
const Node* Instance3D::NodeOf(void* node) {
  const Handle* handle = HandleOf(node);
  return handle && handle->index < scene_.nodes.size() ? &scene_.nodes[handle->index] : nullptr;
}

void* Instance3D::GetFirstChild(void* node) {
  const Handle* handle = HandleOf(node);
  if (!handle) return nullptr;
  // The root's children stand in the last slot of children_, one past the nodes' own.
  const size_t at = handle == &root_ ? scene_.nodes.size() : handle->index;
  if (at >= children_.size() || children_[at].empty()) return nullptr;
  return &handles_[children_[at].front()];
}

void* Instance3D::GetNextSibling(void* node) {
  const Handle* handle = HandleOf(node);
  if (!handle || handle == &root_) return nullptr;
  // SIZE_MAX means that no node is the parent, so the root's list is searched. A node that Index
  // put in no list is not found there and gives null.
  const size_t parent = parent_of_[handle->index];
  const std::vector<size_t>& siblings =
      children_[parent == SIZE_MAX ? scene_.nodes.size() : parent];
  const auto it = std::find(siblings.begin(), siblings.end(), handle->index);
  if (it == siblings.end() || it + 1 == siblings.end()) return nullptr;
  return &handles_[*(it + 1)];
}

void* Instance3D::FindNodeByName(const XyvoString& name) {
  return FindNodeByUtf8Name(Utf8(name).c_str());
}

void* Instance3D::FindNodeByUtf8Name(const char* name) {
  if (!name) return nullptr;
  // An index outside the handles is taken as a name not found.
  const size_t at = scene_.FindNode(name);
  return at < handles_.size() ? &handles_[at] : nullptr;
}

// View nodes are the one kind told apart here; a question about another kind gets false for any
// node.
bool Instance3D::NodeHasKind(void* node, uint32_t kind) {
  const Node* n = NodeOf(node);
  return n && kind == kXyvoViewNode && n->kind == kViewNodeBlock;
}

// Handles stand in scene order, so the index is the node's place in the file, with nodes made
// later after those. Negative values are refused before the cast would make them huge.
void* Instance3D::GetNodeByIndex(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= handles_.size()) return nullptr;
  return &handles_[static_cast<size_t>(index)];
}

// Answers from what the host has set on the node, else from the scene. The root has no scene node,
// so it is dealt with first, and its other selectors go to GetMoreAttribute under SIZE_MAX.
int32_t Instance3D::GetNodeAttribute(void* node, uint32_t selector, void* value) {
  if (!value) return kStatusBadArgument;
  const Handle* handle = HandleOf(node);
  if (!handle) return kStatusBadArgument;
  if (handle == &root_) {
    if (selector != 48) return GetMoreAttribute(SIZE_MAX, selector, value);
    Put(value, static_cast<int32_t>(ViewNodes().size()));  // whether the model has views
    return 0;
  }
  const Node& n = scene_.nodes[handle->index];
  const auto found = settings_.overrides.find(handle->index);
  // Null when the host has changed nothing on this node. Each field of an override is optional
  // too, so every answer below tests both before it falls back: visible, opacity 1, or the scene's
  // own matrix.
  const NodeOverride* change = found == settings_.overrides.end() ? nullptr : &found->second;
  switch (selector) {
    case kXyvoNodeRenderMode:
      // Only a node's own mode: one that follows the view's has none to save and give back.
      if (!change || !change->render_mode) return kStatusUnsupported;
      return Answer(value, change->render_mode);
    case kXyvoNodeVisible:
      return Answer(value, int32_t{change && change->visible ? *change->visible : true});
    case kXyvoNodeOpacity:
      return Answer(value, change && change->opacity ? *change->opacity : 1.0f);
    case kXyvoNodeMatrix: {
      // Row by row of a matrix that applies to row vectors: our column-major elements in order.
      const Matrix m = change && change->matrix ? *change->matrix : WorldOf(handle->index);
      double out[16];
      for (int i = 0; i < 16; ++i) out[i] = m[i];
      std::memcpy(value, out, sizeof out);
      return 0;
    }
    case kXyvoNodeViewCamera: {
      if (n.kind != kViewNodeBlock) return kStatusBadArgument;
      auto& info = *static_cast<XyvoCameraInfo*>(value);
      FillCamera(ViewNodeCamera(WorldOf(handle->index)), info);
      // Negating the first and third axes is a half turn about the second; two sign changes keep
      // the matrix's handedness. The eye's row is left alone. kXyvoNamedViewCamera gives the same
      // camera without this turn.
      for (int column = 0; column < 3; ++column) {
        info.matrix[0][column] = -info.matrix[0][column];
        info.matrix[2][column] = -info.matrix[2][column];
      }
      return 0;
    }
    case kXyvoNodeNameAttribute: {
      // Zero-terminated UTF-8 in the caller's 256 bytes, cut before a character that would not fit.
      size_t length = std::min(n.name.size(), kNodeNameBytes - 1);
      // A byte of the form 10xxxxxx at the cut belongs to a character begun before it, so the cut
      // moves back to that character's first byte. With a two-byte character at 254 and 255,
      // length goes from 255 to 254 and the character is left out whole.
      while (length > 0 && length < n.name.size() &&
             (static_cast<unsigned char>(n.name[length]) & 0xc0) == 0x80) {
        --length;
      }
      auto* out = static_cast<char*>(value);
      std::memcpy(out, n.name.data(), length);
      out[length] = 0;
      return 0;
    }
    case kXyvoNodeViewUsable:
    case 21:  // whether a view node carries its own projection
      if (n.kind != kViewNodeBlock) return kStatusBadArgument;
      return Answer(value, int32_t{1});
    case 56: {  // a model view's own cross section: a view node of the format carries none
      if (n.kind != kViewNodeBlock) return kStatusBadArgument;
      Put(value, XyvoCrossSection{});
      return 0;
    }
    case 57:  // nodes a model view changes: none
      return Answer(value, int32_t{0});
    default:
      return GetMoreAttribute(handle->index, selector, value);
  }
}

// Serves nodes and the root alike, the root as SIZE_MAX. That value is never below the node count,
// so view is false for it and scene_.nodes is not indexed.
int32_t Instance3D::GetMoreAttribute(size_t node, uint32_t selector, void* value) {
  const bool view = node < scene_.nodes.size() && scene_.nodes[node].kind == kViewNodeBlock;
  switch (selector) {
    case kNodeTextCapacity:
      return Answer(value, kNodeTextBytes);
    case kNodeGeoInfo:
    case kNodeGeo: {
      // Here value is read as well: it holds a NodeText naming the host's buffer and that buffer's
      // length.
      const NodeText out = Get<NodeText>(value);
      if (!out.text || out.length == 0) return kStatusBadArgument;
      const auto found = node_texts_.find({node, selector});
      const std::string_view text =
          found == node_texts_.end() ? std::string_view("") : std::string_view(found->second);
      // One byte is kept for the terminator, and length 0 was refused above, so the subtraction
      // cannot wrap. "abcdef" into a buffer of 4 gives "abc".
      const size_t length = std::min<size_t>(text.size(), out.length - 1);
      std::memcpy(out.text, text.data(), length);
      out.text[length] = '\0';
      return 0;
    }
    case kNodeNotCollected:
      return node == SIZE_MAX ? kStatusBadArgument : Answer(value, int32_t{0});
    case kNodeViewState: {
      const auto found = view_states_.find(node);
      // A node whose state was never set reads as 0, with success.
      return Answer(value, found == view_states_.end() ? uint32_t{0} : found->second);
    }
    case kNodeViewSecondNode:
    case kNodeViewFirstSet:
    case kNodeViewNextSet:
      // A model view names no second node and sets no nodes.
      if (!view) return kStatusBadArgument;
      return Answer<void*>(value, nullptr);
    case kNodeViewSection:  // a model view has no cross section of its own
    default:
      return kStatusUnsupported;
  }
}

// Expects value not to be null, which SetNodeAttribute has checked. What is set here is read back
// by GetMoreAttribute under the same node and selector.
int32_t Instance3D::SetMoreAttribute(size_t node, uint32_t selector, const void* value) {
  switch (selector) {
    case kNodeGeoInfo:
    case kNodeGeo: {
      const NodeText in = Get<NodeText>(value);
      if (!in.text) return kStatusBadArgument;
      // Reading stops at the length given, at the capacity reported to the host less its
      // terminator, or at a zero byte, whichever comes first. The host's text therefore needs no
      // terminator when its length is right.
      const size_t limit = std::min(in.length, kNodeTextBytes - 1);
      node_texts_[{node, selector}] = std::string(in.text, strnlen(in.text, limit));
      return 0;
    }
    case kNodeViewState:
      view_states_[node] = Get<uint32_t>(value);
      return 0;
    default:
      return kStatusUnsupported;
  }
}

int32_t Instance3D::SetNodeAttribute(void* node, uint32_t selector, const void* value) {
  if (!value) return kStatusBadArgument;
  const Handle* handle = HandleOf(node);
  if (!handle) return kStatusBadArgument;
  if (handle == &root_) return SetMoreAttribute(SIZE_MAX, selector, value);
  // These selectors have maps of their own, so they are sent on before the line below makes an
  // override for the node.
  if (selector == kNodeGeoInfo || selector == kNodeGeo || selector == kNodeViewState) {
    return SetMoreAttribute(handle->index, selector, value);
  }
  // Makes the override on the first change. Fields not yet set in it stay unset, so the node keeps
  // its own values for those.
  NodeOverride& change = settings_.overrides[handle->index];
  switch (selector) {
    case kXyvoNodeRenderMode: {
      const int32_t mode = Get<int32_t>(value);
      // 0 stands for following the view's mode, and any mode outside 1 to 15 is turned into it.
      // GetNodeAttribute then answers that the node has none of its own.
      change.render_mode = mode >= 1 && mode <= 15 ? mode : 0;
      return 0;
    }
    case kXyvoNodeVisible:
      change.visible = Get<int32_t>(value) != 0;
      return 0;
    case kXyvoNodeOpacity:
      change.opacity = std::clamp(Get<float>(value), 0.0f, 1.0f);
      return 0;
    case kXyvoNodeMatrix: {
      double in[16];
      std::memcpy(in, value, sizeof in);
      Matrix m;
      // Elements keep the order in which GetNodeAttribute gives them, so a matrix read there can
      // be set back here. The host's doubles are narrowed to floats.
      for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(in[i]);
      change.matrix = m;
      return 0;
    }
    default:
      return kStatusUnsupported;
  }
}

// Finds a record by its id, whether or not the measurement is shown now.
int32_t Instance3D::ReadMeasurement(XyvoMeasurement& record, int32_t id) {
  for (const Measurement& m : measurements_) {
    if (m.record.id == id) {
      record = m.record;
      return 0;
    }
  }
  return kStatusBadArgument;
}

int32_t Instance3D::AddMeasurement(XyvoMeasurement& record) {
  // Ids start at 0 and go one above the last added, so they rise along the list and none repeats.
  // The number replaces whatever the host had in the record, where the host reads it back.
  record.id = measurements_.empty() ? 0 : measurements_.back().record.id + 1;
  measurements_.push_back({record});
  return 0;
}

int32_t Instance3D::CreateMaterial(const XyvoMaterialRecord& material) {
  XyvoMaterialRecord copy = material;
  // Ends the name before it serves as the key, in case the host filled the whole array. A material
  // made again under the same name replaces the first, but meshes already attached keep the
  // colours they copied.
  copy.name[sizeof copy.name - 1] = '\0';
  materials_[copy.name] = copy;
  return 0;
}

// Adds a group node to the scene just as one from the file would stand there: linked to its parent
// by name and placed by an instance. Index then works it into the tree.
int32_t Instance3D::CreateNode(void* parent, const XyvoString& name, const double matrix[12],
                               void** made) {
  // No parent hangs the node under the root.
  const Handle* handle = parent ? HandleOf(parent) : &root_;
  if (!handle || !matrix) return kStatusBadArgument;
  Node node;
  node.kind = kGroupNodeBlock;
  node.name = Utf8(name);
  NodeParent link;
  if (handle != &root_) link.name = scene_.nodes[handle->index].name;
  // Four rows of three: the axes then the translation.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Spreads 12 doubles over 16 floats: the translation, elements 9 to 11, goes to 12 to 14,
      // and the column between is filled with 0, 0, 0, 1.
      link.transform[row * 4 + column] = static_cast<float>(matrix[row * 3 + column]);
    }
    link.transform[row * 4 + 3] = row == 3 ? 1 : 0;
  }
  // Worked out before Index runs, because handle points into the table that Index clears and fills
  // again.
  const Matrix world =
      Multiply(handle == &root_ ? kIdentity : WorldOf(handle->index), link.transform);
  node.parents.push_back(std::move(link));
  scene_.nodes.push_back(std::move(node));
  const size_t index = scene_.nodes.size() - 1;
  // The instance is what gives the node its place: without it WorldOf would answer the identity
  // for the node, and for children made under it later.
  scene_.instances.push_back({index, world});
  Index();
  // Taken after Index, when the new node has a handle.
  if (made) *made = &handles_[index];
  return 0;
}

// Copies a triangle mesh from the host's arrays into settings_, to be drawn with the scene. The
// mesh is built aside and added at the very end, so a refused one leaves nothing behind.
int32_t Instance3D::AttachMesh(void* node, const XyvoMeshRecord& mesh) {
  const Handle* handle = HandleOf(node);
  if (!handle || mesh.vertices_per_face != 3 || !mesh.positions || !mesh.face_positions) {
    return kStatusBadArgument;
  }
  constexpr uint32_t kMaxAttached = 1u << 24;
  // Besides bounding memory, the limit of 2^24 keeps the index sums below in range: three times it
  // is 50,331,648, well within 32 bits.
  if (mesh.vertex_count > kMaxAttached || mesh.face_count > kMaxAttached) return kStatusTooLarge;
  ExtraMesh extra;
  // The root has no node index, so a mesh hung there is marked with SIZE_MAX.
  extra.node = handle == &root_ ? SIZE_MAX : handle->index;
  for (uint32_t i = 0; i < mesh.vertex_count; ++i) {
    extra.positions.push_back(
        {mesh.positions[i * 3], mesh.positions[i * 3 + 1], mesh.positions[i * 3 + 2]});
  }
  for (uint32_t f = 0; f < mesh.face_count; ++f) {
    extra.faces.push_back({mesh.face_positions[f * 3], mesh.face_positions[f * 3 + 1],
                           mesh.face_positions[f * 3 + 2]});
  }
  // Texture coordinates are optional and used only when the count and both arrays are given.
  // face_textures then runs parallel to faces, one triple a face.
  if (mesh.texture_count > 0 && mesh.texture_coordinates && mesh.face_textures) {
    if (mesh.texture_count > kMaxAttached) return kStatusTooLarge;
    for (uint32_t i = 0; i < mesh.texture_count; ++i) {
      // The host gives three numbers a coordinate; the third is stepped over.
      extra.texture_coordinates.push_back(
          {mesh.texture_coordinates[i * 3], mesh.texture_coordinates[i * 3 + 1]});
    }
    for (uint32_t f = 0; f < mesh.face_count; ++f) {
      extra.face_textures.push_back({mesh.face_textures[f * 3], mesh.face_textures[f * 3 + 1],
                                     mesh.face_textures[f * 3 + 2]});
    }
  }
  // The first material named is used for the whole mesh.
  if (mesh.material_count > 0 && mesh.material_names && mesh.material_names[0]) {
    // The name stands in a buffer of 256 bytes, zero-terminated within it.
    extra.material.assign(mesh.material_names[0], strnlen(mesh.material_names[0], 255));
    // Colours are copied at this moment, so CreateMaterial has to come before the mesh is
    // attached. With an unknown material the mesh keeps the name and its default colours.
    const auto found = materials_.find(extra.material);
    if (found != materials_.end()) {
      const XyvoMaterialRecord& m = found->second;
      for (int k = 0; k < 3; ++k) {
        extra.colour[k] = static_cast<float>(m.diffuse[k]);
        extra.ambient[k] = static_cast<float>(m.ambient[k]);
        extra.emissive[k] = static_cast<float>(m.emissive[k]);
      }
      extra.opacity = static_cast<float>(m.opacity);
    }
  }
  settings_.extra_meshes.push_back(std::move(extra));
  return 0;
}

}  // namespace dovra
