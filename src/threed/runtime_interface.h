// The boundary between the library and the 3D run time, libdovra.so: the instance's operations,
// the strings, streams and state records both sides pass, and the plain records they exchange.
//
// Both sides compile this header, and the run time links nothing of the library, so it includes
// only the standard library. Whatever one side allocates here the other may free: string bodies,
// stream names and state strings live on malloc and free, never on the library's memory
// procedures. The layouts are part of the contract: a record's size is checked where it is fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// ---- Strings

// The run time's counted wide string, passed by value. Copies share one body; the last owner
// frees it. Narrow text is the host code page, 1252.
class XyvoString {
 public:
  XyvoString() : body_(NewBody(nullptr)) {}
  explicit XyvoString(const char16_t* text) : body_(NewBody(text ? CopyOf(text) : nullptr)) {}
  explicit XyvoString(const char* narrow) : body_(NewBody(narrow ? Widen(narrow) : nullptr)) {}
  XyvoString(const XyvoString& other) : body_(other.body_) { Hold(); }
  XyvoString& operator=(const XyvoString& other) {
    other.Hold();  // first, so that assigning a string to itself keeps its body
    Drop();
    body_ = other.body_;
    return *this;
  }
  virtual ~XyvoString() { Drop(); }

  bool operator==(const XyvoString& other) const {
    const char16_t* a = Raw();
    const char16_t* b = other.Raw();
    if (a == b) return true;
    if (!a || !b) return false;
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
  }

  // Null when the string holds no text at all.
  const char16_t* Text() const { return Raw(); }
  uint32_t Length() const {
    uint32_t length = 0;
    if (const char16_t* text = Raw()) {
      while (text[length]) ++length;
    }
    return length;
  }
  bool IsEmpty() const { return Length() == 0; }

  // Index in units of the first occurrence of `text`; -1 when absent or when this is empty.
  int32_t Find(const char16_t* text) const {
    const uint32_t length = Length();
    if (length == 0 || !text) return -1;
    uint32_t wanted = 0;
    while (text[wanted]) ++wanted;
    if (wanted > length) return -1;
    for (uint32_t at = 0; at + wanted <= length; ++at) {
      if (std::memcmp(Raw() + at, text, wanted * sizeof(char16_t)) == 0) {
        return static_cast<int32_t>(at);
      }
    }
    return -1;
  }

  // The last `count` units: empty below 1, this very body at or past the length.
  XyvoString Right(int32_t count) const {
    const uint32_t length = Length();
    if (count < 1) return XyvoString(u"");
    if (static_cast<uint32_t>(count) >= length) return *this;
    return XyvoString(Raw() + (length - static_cast<uint32_t>(count)));
  }

  // The text in the host code page, in a new buffer that FreeNarrow releases; a unit that the
  // code page lacks becomes '?'. Null for a null string or when memory runs out.
  char* ToNarrow() const {
    const char16_t* text = Raw();
    if (!text) return nullptr;
    const uint32_t length = Length();
    char* narrow = static_cast<char*>(std::malloc(size_t{length} + 1));
    if (!narrow) return nullptr;
    for (uint32_t at = 0; at < length; ++at) narrow[at] = Narrow(text[at]);
    narrow[length] = '\0';
    return narrow;
  }
  static void FreeNarrow(char* narrow) { std::free(narrow); }

 private:
  struct Body {
    char16_t* text;
    uint32_t count;
  };

  // Code page 1252's 0x80-0x9F; the rest of the page is Latin-1. Zero marks an unused byte.
  // A table of static storage would keep the run time's module from ever being unloaded.
  struct High1252 {
    char16_t units[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  };
  static char16_t Wide(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0) return byte;
    const char16_t unit = High1252().units[byte - 0x80];
    return unit ? unit : byte;
  }
  static char Narrow(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100)) return static_cast<char>(unit);
    const High1252 table;
    for (int index = 0; index < 32; ++index) {
      if (table.units[index] == unit) return static_cast<char>(0x80 + index);
    }
    return '?';
  }

  // Neither copy may throw: a string is made inside callbacks of either side. Out of memory,
  // the text is null.
  static char16_t* CopyOf(const char16_t* text) {
    size_t length = 0;
    while (text[length]) ++length;
    auto* copy = static_cast<char16_t*>(std::calloc(length + 1, sizeof(char16_t)));
    if (copy) std::memcpy(copy, text, length * sizeof(char16_t));
    return copy;
  }
  static char16_t* Widen(const char* narrow) {
    const size_t length = std::strlen(narrow);
    auto* wide = static_cast<char16_t*>(std::calloc(length + 1, sizeof(char16_t)));
    if (!wide) return nullptr;
    for (size_t at = 0; at < length; ++at) wide[at] = Wide(static_cast<unsigned char>(narrow[at]));
    return wide;
  }
  // Out of memory, the string has no body and reads as null.
  static Body* NewBody(char16_t* text) {
    auto* body = static_cast<Body*>(std::malloc(sizeof(Body)));
    if (!body) {
      std::free(text);
      return nullptr;
    }
    *body = {text, 1};
    return body;
  }
  void Hold() const {
    if (body_) ++body_->count;
  }
  void Drop() {
    if (body_ && --body_->count == 0) {
      std::free(body_->text);
      std::free(body_);
    }
  }
  const char16_t* Raw() const { return body_ ? body_->text : nullptr; }

  Body* body_;
};

// ---- Streams

// The run time reads scene data (models, images) through this. Reference counted: Release
// gives the count as it was before, and the last release frees the stream.
class XyvoRuntimeStream {
 public:
  XyvoRuntimeStream() = default;
  XyvoRuntimeStream(const XyvoRuntimeStream&) = delete;
  XyvoRuntimeStream& operator=(const XyvoRuntimeStream&) = delete;
  virtual ~XyvoRuntimeStream() { std::free(base_name_); }

  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;
  // The base keeps a plain copy of the name.
  virtual void SetName(const char16_t* name) {
    std::free(base_name_);
    base_name_ = nullptr;
    if (!name || !*name) return;
    size_t length = 0;
    while (name[length]) ++length;
    base_name_ = static_cast<char16_t*>(std::calloc(length + 1, sizeof(char16_t)));
    if (base_name_) std::memcpy(base_name_, name, length * sizeof(char16_t));
  }
  virtual const char16_t* GetName() { return base_name_; }
  virtual uint64_t Read(void* buffer, uint64_t size) = 0;
  virtual uint64_t Write(const void* buffer, uint64_t size) = 0;
  // Origin 0 the start, 1 the current position, 2 the end. Gives the position afterwards.
  virtual int64_t Seek(int64_t offset, int32_t origin) = 0;
  virtual int64_t Tell() = 0;
  virtual uint64_t GetLength() = 0;

 private:
  char16_t* base_name_ = nullptr;
};

class XyvoInstance;

// A set of strings keyed by integer: the state of one run-time object, filled by it (mode 0) or
// applied to it (mode 1) through XyvoInstance::ExchangeState.
class XyvoStateInfo {
 public:
  using Entry = std::pair<int32_t, XyvoString>;
  virtual ~XyvoStateInfo() = default;

  // An empty value changes nothing.
  virtual void SetString(int32_t key, const XyvoString& value) = 0;
  // Null when the key has no entry.
  virtual const XyvoString* GetString(int32_t key) const = 0;
  virtual int32_t GetMode() const = 0;
  virtual uint32_t GetCount() const = 0;
  // Fills `out`, which must be empty, in ascending key order.
  virtual std::vector<Entry>& GetEntries(std::vector<Entry>& out) const = 0;
  virtual bool Capture(XyvoInstance* object) = 0;
  virtual bool Apply(XyvoInstance* object) = 0;
  virtual bool Equals(const XyvoStateInfo& other) const = 0;
  virtual bool NotEquals(const XyvoStateInfo& other) const = 0;
  virtual XyvoStateInfo& Assign(const XyvoStateInfo& other) = 0;
};

// ---- Records

// The cross section of a view. Colours are fractions 0 to 1.
struct XyvoCrossSection {
  double plane_color[3] = {0.75, 0.86, 1.0};
  double intersection_color[3] = {1.0, 0.0, 0.0};
  double center[3] = {0.0, 0.0, 0.0};
  double reserved[7] = {};
  double orientation[2] = {0.0, 0.0};  // degrees
  double plane_opacity = 0.351;
  int32_t null_element = 2;  // which of the three orientation elements is null
  uint8_t filled = 0;
  uint8_t flip = 0;
  uint8_t plane_visible = 1;
  uint8_t intersection_visible = 1;
  uint8_t reserved_byte = 0;
  uint8_t show_transparent = 0;
  uint8_t reserved_bytes[2] = {};
  int32_t has_section = 0;  // node attribute 56: whether a model view has a section of its own
  uint8_t more_reserved_bytes[8] = {};
  uint8_t section_capping = 0;
};
static_assert(sizeof(XyvoCrossSection) == 184);

// A camera: rows a b c 0, d e f 0, g h i 0, tx ty tz 1 of a PDF 3D C2W matrix.
struct XyvoCameraInfo {
  double matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  uint32_t projection = 0;  // 0 perspective, otherwise orthographic
  int32_t standard_view = -1;
  double field_of_view = 0.5236;  // radians
  double ortho_scale = 100.0;
  uint32_t scale_mode = 1;  // 0 Min, 1 Max, 2 width, 3 height, 4 a number or Absolute
  double projection_scale = 1.0;
  double near_distance = -1.0;
  double far_distance = -1.0;
  uint8_t clipping_given = 0;
  double center_of_orbit = 1.0;
  double view_width = 1.0;
  double view_height = 1.0;
  uint8_t flags = 0;
  void* node = nullptr;
  double second_angle = 0.5236;
  double aspect[2] = {1.0, 1.0};
  double reserved[4] = {};
  struct XyvoViewRecord* view = nullptr;
};

// One view as the run time asks for it (view queries) or hands it over.
// Property 29: a render mode, its auxiliary and face colours (fractions 0 to 1), its opacity, a
// value always 1 and the crease angle in degrees.
struct XyvoRenderModeRecord {
  int32_t mode = 0;
  double aux_color[3] = {};
  double face_color[3] = {};
  double opacity = 0.5;
  double one = 1.0;
  double crease = 45.0;
};

struct XyvoViewRecord {
  XyvoString name;
  void* node = nullptr;
  XyvoCameraInfo camera;
  double background[3] = {1.0, 1.0, 1.0};  // fractions 0 to 1
  uint8_t has_background = 0;
  uint8_t has_lighting = 0;
  uint8_t has_render_mode = 0;
  uint8_t has_projection = 0;
  int32_t lighting = 0;
  uint32_t reserved[2] = {};
  XyvoCrossSection cross_section;
};

// Handed to LoadModel: the run time answers in result_flags.
struct XyvoLoadRecord {
  uint32_t size = sizeof(XyvoLoadRecord);
  uint32_t host_flags = 0;
  uint32_t result_flags = 0;
  uint8_t reserved[260] = {};
};
static_assert(sizeof(XyvoLoadRecord) == 272);

enum XyvoLoadResult : uint32_t {
  kXyvoLoadWarningA = 4,   // status 256
  kXyvoLoadPartial = 8,    // status 257: later data was damaged, what came before was kept
  kXyvoLoadWarningB = 16,  // status 258
};

// A frame to read pixels into: 4 bytes a pixel, rows top down.
struct XyvoPixelRecord {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytes_per_row = 0;
  void* pixels = nullptr;
};

// Property 15: how the model's animation plays.
struct XyvoAnimationRecord {
  uint32_t mode = 0;  // 0 none, 1 linear, 2 oscillating
  uint32_t padding = 0;
  double speed = 1.0;
  int32_t play_count = -1;
  uint32_t padding_after = 0;
};
static_assert(sizeof(XyvoAnimationRecord) == 24);

// One 3D measurement or comment note, as the run time reads and adds them.
struct XyvoMeasurement {
  uint32_t kind = 0;  // 0 linear, 1 perpendicular, 2 radial, 3 angular, 4 comment note
  double anchor[3] = {0, 0, 1};
  double first_point[3] = {0, 0, 0};
  char first_node[256] = {};
  double slot_d[3] = {0, 0, 1};
  double slot_e[3] = {0, 0, 0};
  char second_node[256] = {};
  double slot_f[3] = {0, 0, 1};
  double text_x_axis[3] = {1, 0, 0};
  double text_y_axis[3] = {0, 1, 0};
  uint32_t color = 0xFFFFFF;  // R + 256 G + 65536 B
  double text_size = 0.28;
  double text_position[3] = {0, 0, 0};
  double value = 0;
  uint32_t precision = 3;
  char16_t user_text[512] = {};
  char16_t units[64] = {};
  uint8_t show_circle = 0;
  uint8_t show_diameter = 1;  // DR
  uint8_t show_radius = 1;    // R
  double extension_length = 36;
  uint8_t has_style = 0;
  int32_t id = -1;
};

// A mesh the host builds (geospatial scenes).
struct XyvoMeshRecord {
  char* name = nullptr;  // 256 bytes
  uint32_t one = 1;
  uint32_t vertices_per_face = 3;
  uint32_t vertex_count = 0;
  uint32_t normal_count = 0;
  uint32_t texture_count = 0;
  uint32_t zero = 0;
  uint32_t material_count = 1;
  uint32_t face_count = 0;
  float* positions = nullptr;  // three floats an element
  float* normals = nullptr;
  float* texture_coordinates = nullptr;  // u, v, 0
  void* reserved = nullptr;
  char** material_names = nullptr;
  uint32_t* face_positions = nullptr;  // three indices a face
  uint32_t* face_normals = nullptr;
  uint32_t* face_textures = nullptr;
  void* reserved_after = nullptr;
  uint32_t* face_materials = nullptr;
};

// An image the host hands over: rows top down, 4 bytes a pixel.
struct XyvoImageRecord {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytes_per_row = 0;
  int32_t components = 4;
  uint8_t* pixels = nullptr;
};

struct XyvoMaterialRecord {
  char name[256] = {};
  double ambient[3] = {0, 0, 0};
  double diffuse[3] = {1, 1, 1};
  double specular[3] = {0, 0, 0};
  double emissive[3] = {1, 1, 1};
  double opacity = 1.0;
  double reflectivity = 4.0;
  uint32_t flags = 0;
  uint32_t reserved[7] = {};
};

// ---- Identifiers

// Instance properties (GetProperty, SetProperty). A value is passed by address unless its
// caller says otherwise.
enum XyvoProperty : uint32_t {
  kXyvoBackground = 0,          // three doubles, fractions 0 to 1
  kXyvoLightCount = 1,          // above 0 when the model has lights
  kXyvoLighting = 2,            // run-time lighting code
  kXyvoViewApplied = 3,         // set to 1 after a view was applied
  kXyvoCrossSectionProp = 4,    // XyvoCrossSection
  kXyvoCamera = 10,             // XyvoCameraInfo
  kXyvoCameraAlternative = 11,  // XyvoCameraInfo
  kXyvoNamedViewCamera = 12,    // XyvoCameraInfo naming a view node
  kXyvoStandardCamera = 13,     // XyvoCameraInfo with a standard view number 0 to 6
  kXyvoMeshScale = 14,          // double
  kXyvoAnimation = 15,          // XyvoAnimationRecord
  kXyvoRenderMode = 29,
  kXyvoLegacyCreator = 31,  // 32-bit 1 for models of old writers
  kXyvoResolution = 32,     // 32-bit pixels per inch
  kXyvoClearMeasurements = 49,
  kXyvoMeasurementId = 50,
  kXyvoRenderOff = 59,  // set with its 32-bit value in place of the address
  kXyvoModelViewState = 63,
  kXyvoModelViewSaved = 64,
  kXyvoModelViewReset = 66,
  kXyvoModelViewCount = 67,
  kXyvoModelViewFirst = 68,
  kXyvoModelViewEnd = 69,
  kXyvoModelViewNext = 70,
  kXyvoModelViewSelect = 72,
  kXyvoMediaNavigation = 75,
  kXyvoAssetOption = 77,
  kXyvoTransparent = 78,
  kXyvoBorderWidth = 79,
  kXyvoMediaControls = 82,
  kXyvoReadingPixels = 85,
};

// Node attributes (GetNodeAttribute, SetNodeAttribute).
enum XyvoNodeAttribute : uint32_t {
  kXyvoNodeRenderMode = 0,  // codes 1 to 15
  kXyvoNodeVisible = 1,     // 32-bit
  kXyvoNodeOpacity = 2,     // float
  kXyvoNodeMatrix = 9,      // 4 x 4 doubles, row by row
  kXyvoNodeViewCamera = 10,
  kXyvoNodeViewUsable = 20,
};

// Node kinds (NodeHasKind).
enum XyvoNodeKind : uint32_t { kXyvoViewNode = 4 };

// ---- Callbacks the host installs, each with its client data last

using XyvoToolChangedProc = bool (*)(const char16_t* tool, void* client);
using XyvoToolSelectedProc = uint8_t (*)(uint8_t available, const char16_t* tool, void* client);
using XyvoResolveReferenceProc = XyvoRuntimeStream* (*)(const char16_t* reference, void* client);
using XyvoCheckedItemProc = uint8_t (*)(uint8_t add, void* unused, const char16_t* id,
                                        const char16_t* label, const char16_t* type,
                                        uint8_t checked, void* client);
using XyvoToolButtonProc = uint8_t (*)(uint8_t add, void* unused, const char16_t* id,
                                       const char16_t* label, const char16_t* type,
                                       void* unused_after, void* client);
using XyvoEventProc = void (*)(uint32_t code, void* client, uint32_t* data);
using XyvoTextOutlineProc = uint32_t (*)(const char16_t* text, void* font_source, double** points,
                                         uint16_t** codes, void* client);
using XyvoNodeParamChangedProc = bool (*)(void* node, uint32_t value, void* client);
using XyvoHostQueryProc = uint8_t (*)(void*, void*, void*, void*, void*, void* client);
using XyvoMeasurementChangedProc = void (*)(uint32_t id, void* client);
using XyvoViewQueryProc = uint8_t (*)(int32_t query, void* client, int32_t* position, void* record);

// The code of each point of a text outline (XyvoTextOutlineProc): each point of a cubic curve is
// a curve point; the last point of a contour also carries the close bit, and the first point of
// the text and of each further character the start bit.
enum XyvoPathCode : uint16_t {
  kXyvoPathMove = 0,
  kXyvoPathLine = 1,
  kXyvoPathCurve = 2,
  kXyvoPathClose = 0x10,
  kXyvoPathCharStart = 0x80,
};

// ---- The instance

// A run-time instance: one loaded scene. Operations stand in the interface's fixed order; a
// status of 0 is success.
class XyvoInstance {
 public:
  virtual ~XyvoInstance() = default;

  virtual bool Initialize(int32_t flags) = 0;
  virtual void SetToolChangedProc(XyvoToolChangedProc proc, void* client) = 0;
  virtual void SetToolSelectedProc(XyvoToolSelectedProc proc, void* client) = 0;
  virtual void SetResolveReferenceProc(XyvoResolveReferenceProc proc, void* client) = 0;
  virtual void SetCheckedItemProc(XyvoCheckedItemProc proc, void* client) = 0;
  virtual void SetToolButtonProc(XyvoToolButtonProc proc, void* client) = 0;
  virtual void SetEventProc(XyvoEventProc proc, void* client) = 0;
  virtual void SetTextOutlineProc(XyvoTextOutlineProc proc, void* client) = 0;
  virtual void ExchangeState(XyvoStateInfo& state) = 0;
  virtual bool QueryTool(const XyvoString& tool) = 0;
  virtual void SetTool(const XyvoString& tool, int32_t reserved) = 0;
  virtual bool LoadModel(XyvoRuntimeStream* stream, int32_t reserved, XyvoLoadRecord* record) = 0;
  virtual int32_t SetupRenderSurface(int32_t pixel_width, int32_t pixel_height, double width,
                                     double height, int32_t reserved, int32_t reserved_after) = 0;
  virtual int32_t ReadPixels(const XyvoPixelRecord& record) = 0;
  virtual int32_t GetProperty(uint32_t id, void* value) = 0;
  virtual int32_t SetProperty(uint32_t id, const void* value) = 0;
  virtual void* GetFirstChild(void* node) = 0;
  virtual void* GetNextSibling(void* node) = 0;
  virtual void* FindNodeByName(const XyvoString& name) = 0;
  virtual void* FindNodeByUtf8Name(const char* name) = 0;
  virtual int32_t GetNodeAttribute(void* node, uint32_t selector, void* value) = 0;
  virtual int32_t SetNodeAttribute(void* node, uint32_t selector, const void* value) = 0;
  virtual void SetNodeParamChangedProc(XyvoNodeParamChangedProc proc, void* client) = 0;
  virtual void SetHostQueryProc(XyvoHostQueryProc proc, void* client) = 0;
  virtual void SetMeasurementChangedProc(XyvoMeasurementChangedProc proc, void* client) = 0;
  virtual int32_t ReadMeasurement(XyvoMeasurement& record, int32_t id) = 0;
  virtual int32_t AddMeasurement(XyvoMeasurement& record) = 0;
  virtual void* GetRootNode() = 0;
  virtual bool NodeHasKind(void* node, uint32_t kind) = 0;
  virtual int32_t GetNodeCount() = 0;
  virtual void* GetNodeByIndex(int32_t index) = 0;
  virtual void EnableTransparency(bool on) = 0;
  virtual int32_t Render() = 0;
  virtual int32_t FinishFrame() = 0;
  // Assets: the caller sets an attached asset to state 1 and releases it.
  virtual class XyvoAsset* LoadAsset(const XyvoString& name, const XyvoString* variables,
                                     int32_t first, int32_t second) = 0;
  virtual XyvoAsset* AttachAsset(const XyvoString& name, XyvoAsset* asset) = 0;
  virtual XyvoAsset* AttachForegroundAsset(const XyvoString& name, XyvoAsset* asset, int32_t first,
                                           int32_t second) = 0;
  virtual XyvoAsset* BindMaterialAsset(const XyvoString& material, int32_t first, XyvoAsset* asset,
                                       int32_t second) = 0;
  virtual void SetViewQueryProc(XyvoViewQueryProc proc, void* client) = 0;
  virtual int32_t AttachMesh(void* node, const XyvoMeshRecord& mesh) = 0;
  virtual int32_t CreateNode(void* parent, const XyvoString& name, const double matrix[12],
                             void** made) = 0;
  virtual int32_t SetImage(const XyvoString& material, int32_t kind,
                           const XyvoImageRecord& image) = 0;
  virtual int32_t CreateMaterial(const XyvoMaterialRecord& material) = 0;
};

class XyvoAsset {
 public:
  virtual ~XyvoAsset() = default;
  virtual void SetState(int32_t state) = 0;
  virtual void Release() = 0;
};

// The module's entry points, found by these names. XyvoUnloadRT is optional.
extern "C" {
using XyvoCreateInstanceProc = XyvoInstance* (*)();
using XyvoRetireInstanceProc = void (*)(XyvoInstance* instance);
using XyvoUnloadProc = void (*)();
}
inline constexpr char kXyvoCreateInstanceEntry[] = "XyvoCreateInstanceRT";
inline constexpr char kXyvoRetireInstanceEntry[] = "XyvoRetireInstanceRT";
inline constexpr char kXyvoUnloadEntry[] = "XyvoUnloadRT";
