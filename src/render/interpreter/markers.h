// The markers that tell a port where documents, pages, XObjects and marked content begin and end.
#pragma once

#include <string_view>

#include "render/interpreter/content_output.h"
#include "render/interpreter/graphics_state.h"

namespace zolf {

// The object that a marker stands for, for a port that writes the marks back into the document:
// a marked-content sequence's properties, or the membership of an XObject in optional content.
// It lives as long as the document does.
class MarkedObject final : public RefCounted {
 public:
  // An owned object is a copy made for the marker, which goes with it.
  MarkedObject(CosValue object, bool owned) : object(object), owned_(owned) {}
  ~MarkedObject() override;
  MarkedObject(const MarkedObject&) = delete;
  MarkedObject& operator=(const MarkedObject&) = delete;

  // An owned copy has no place in the document: it is written where it is used.
  bool owned() const { return owned_; }

  const CosValue object;

 private:
  const bool owned_;
};

// The keys of the markers around marked-content sequences and around what a layer holds, the
// entry of their dictionary that holds their information, and the entry of that information that
// holds its MarkedObject.
inline constexpr std::string_view kSequenceMarkerKey = "MC_META";
inline constexpr std::string_view kLayersMarkerKey = "OC_META";
inline constexpr std::string_view kMarkerInfoKey = "Zolf_MCMETA";
inline constexpr std::string_view kMarkedObjectKey = "Zolf_CosObj";

// Does nothing, at no cost, for a port that does not want markers.
class MarkerWriter {
 public:
  // Brackets what a form or an image draws.
  class XObjectScope {
   public:
    XObjectScope(MarkerWriter& writer, CosStream xobject, std::string_view group_type);
    XObjectScope(const XObjectScope&) = delete;
    XObjectScope& operator=(const XObjectScope&) = delete;
    ~XObjectScope();

   private:
    MarkerWriter& writer_;
    Vector<std::string_view> open_keys_;
  };

  MarkerWriter(ContentOutput& output, const ContentParams& params);

  // Whether any marker was asked for.
  bool enabled() const { return enabled_; }

  void BeginContent(CosDict content);
  void EndContent();
  // Transient properties, written in the content itself, go when the operator is done.
  void BeginSequence(std::string_view tag, CosDict properties, bool transient = false);
  void EndSequence();
  // DP has properties, which may be missing; MP has none.
  void WritePoint(std::string_view tag, CosDict properties, bool has_properties);
  // The XObject's own PostScript, for a printer to place under `matrix`, the one where it is drawn.
  void WritePostScript(const String& postscript, const vexel::Matrix& matrix);
  // What only a printer can use.
  void WritePrintState(const IEGStateRec& state) {
    if (printing_) WriteDeviceParameters(state);
  }
  // Before a string of a text object: the flatness, smoothness and font resource it prints with,
  // where any of them changed since the printer last heard of them with text.
  void WriteTextPrintState(const IEGStateRec& state) {
    if (printing_) WriteTextDeviceParameters(state);
  }
  // At BT: the flatness and smoothness that hold are taken as heard.
  void BeginText(const IEGStateRec& state) {
    text_flatness_ = state.flatness;
    text_smoothness_ = state.smoothness;
  }

  // For the group around an XObject; null when there is nothing to pass on.
  Ref<const vexel::ValueDict> OpiMetadata(CosStream xobject) const;

 private:
  Ref<vexel::ValueDict> SequenceInfo(std::string_view tag, CosDict properties,
                                     bool transient = false) const;
  void WriteDeviceParameters(const IEGStateRec& state);
  void WriteTextDeviceParameters(const IEGStateRec& state);
  void Begin(std::string_view key, Ref<const vexel::ValueDict> info);
  void End(std::string_view key) { Write(key, nullptr); }
  void Write(std::string_view key, Ref<const vexel::ValueDict> info);

  ContentOutput& output_;
  const ContentParams& params_;
  const bool port_listens_;
  const MarkerOptions options_;
  const bool enabled_;
  const bool printing_;
  // What the printer last heard of with text.
  float text_flatness_ = 0;
  float text_smoothness_ = 0;
  CosObj text_font_ = kCosNullObj;
};

}  // namespace zolf
