// A 3D run-time instance that plays a script: it records each call by name and answers what the
// test set. Built into a stand-in libdovra.so, which the tests load from its own folder; the
// library itself can never reach it.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "threed/runtime_interface.h"

namespace scripted {

class ScriptedInstance : public XyvoInstance {
 public:
  std::vector<std::string> calls;
  std::map<uint32_t, int32_t> property_status;  // missing ids answer 0
  bool initialize_answer = true;
  bool load_answer = false;
  int32_t node_count = 0;
  XyvoCameraInfo last_camera;  // as property 10 was last set
  bool camera_stays = false;   // property 10 reads back as it was last set, as a still camera does
  int32_t surface_width = 0, surface_height = 0;  // of the last render surface, in pixels
  bool paint_first_pixel = false;                 // pixels read get an opaque red top-left pixel
  uint32_t load_result_flags = 0;
  std::u16string model_name;  // the name of the last model stream, empty when it had none
  std::vector<std::u16string> asset_variables;  // each LoadAsset's, "(none)" for none
  // What ExchangeState hands over in mode 0, and what it took in mode 1.
  std::map<int32_t, std::u16string> state_out;
  std::map<int32_t, std::u16string> state_in;
  // When set, the instance reports this event while it is told that a view was applied, as a run
  // time whose camera moves on that does.
  bool event_on_view_applied = false;
  uint32_t view_applied_event = 0;

  bool Initialize(int32_t) override { return Note("Initialize"), initialize_answer; }
  void SetToolChangedProc(XyvoToolChangedProc, void*) override { Note("SetToolChangedProc"); }
  void SetToolSelectedProc(XyvoToolSelectedProc, void*) override { Note("SetToolSelectedProc"); }
  void SetResolveReferenceProc(XyvoResolveReferenceProc, void*) override {
    Note("SetResolveReferenceProc");
  }
  void SetCheckedItemProc(XyvoCheckedItemProc, void*) override { Note("SetCheckedItemProc"); }
  void SetToolButtonProc(XyvoToolButtonProc, void*) override { Note("SetToolButtonProc"); }
  void SetEventProc(XyvoEventProc proc, void* client) override {
    Note("SetEventProc");
    event_proc_ = proc;
    event_client_ = client;
  }
  void SetTextOutlineProc(XyvoTextOutlineProc, void*) override { Note("SetTextOutlineProc"); }
  void ExchangeState(XyvoStateInfo& state) override {
    Note("ExchangeState");
    if (state.GetMode() == 0) {
      for (const auto& [key, text] : state_out) state.SetString(key, XyvoString(text.c_str()));
      return;
    }
    std::vector<XyvoStateInfo::Entry> entries;
    for (const auto& [key, text] : state.GetEntries(entries)) {
      state_in[key] = text.Text() ? text.Text() : u"";
    }
  }
  bool QueryTool(const XyvoString&) override { return Note("QueryTool"), false; }
  void SetTool(const XyvoString&, int32_t) override { Note("SetTool"); }
  bool LoadModel(XyvoRuntimeStream* stream, int32_t, XyvoLoadRecord* record) override {
    Note("LoadModel");
    const char16_t* name = stream ? stream->GetName() : nullptr;
    model_name = name ? name : u"";
    if (record) record->result_flags = load_result_flags;
    return load_answer;
  }
  int32_t SetupRenderSurface(int32_t width, int32_t height, double, double, int32_t,
                             int32_t) override {
    surface_width = width, surface_height = height;
    return Note("SetupRenderSurface"), 0;
  }
  int32_t ReadPixels(const XyvoPixelRecord& frame) override {
    if (paint_first_pixel && frame.pixels && frame.width > 0 && frame.height > 0) {
      static constexpr uint8_t kRed[] = {0, 0, 255, 255};  // B, G, R, A
      std::memcpy(frame.pixels, kRed, sizeof kRed);
    }
    return Note("ReadPixels"), 0;
  }
  int32_t GetProperty(uint32_t id, void* value) override {
    if (id == kXyvoCamera && value && camera_stays)
      *static_cast<XyvoCameraInfo*>(value) = last_camera;
    return Note("GetProperty", id), Status(id);
  }
  int32_t SetProperty(uint32_t id, const void* value) override {
    if (id == kXyvoCamera && value) last_camera = *static_cast<const XyvoCameraInfo*>(value);
    if (id == kXyvoViewApplied && event_on_view_applied && event_proc_) {
      event_proc_(view_applied_event, event_client_, nullptr);
    }
    return Note("SetProperty", id), Status(id);
  }
  void* GetFirstChild(void*) override { return Note("GetFirstChild"), nullptr; }
  void* GetNextSibling(void*) override { return Note("GetNextSibling"), nullptr; }
  void* FindNodeByName(const XyvoString&) override { return Note("FindNodeByName"), nullptr; }
  void* FindNodeByUtf8Name(const char*) override { return Note("FindNodeByUtf8Name"), nullptr; }
  int32_t GetNodeAttribute(void*, uint32_t, void*) override { return Note("GetNodeAttribute"), 1; }
  int32_t SetNodeAttribute(void*, uint32_t, const void*) override {
    return Note("SetNodeAttribute"), 1;
  }
  void SetNodeParamChangedProc(XyvoNodeParamChangedProc, void*) override {
    Note("SetNodeParamChangedProc");
  }
  void SetHostQueryProc(XyvoHostQueryProc, void*) override { Note("SetHostQueryProc"); }
  void SetMeasurementChangedProc(XyvoMeasurementChangedProc, void*) override {
    Note("SetMeasurementChangedProc");
  }
  int32_t ReadMeasurement(XyvoMeasurement&, int32_t) override { return Note("ReadMeasurement"), 1; }
  int32_t AddMeasurement(XyvoMeasurement&) override { return Note("AddMeasurement"), 1; }
  void* GetRootNode() override { return Note("GetRootNode"), nullptr; }
  bool NodeHasKind(void*, uint32_t) override { return Note("NodeHasKind"), false; }
  int32_t GetNodeCount() override { return Note("GetNodeCount"), node_count; }
  void* GetNodeByIndex(int32_t) override { return Note("GetNodeByIndex"), nullptr; }
  void EnableTransparency(bool) override { Note("EnableTransparency"); }
  int32_t Render() override { return Note("Render"), 0; }
  int32_t FinishFrame() override { return Note("FinishFrame"), 0; }
  XyvoAsset* LoadAsset(const XyvoString&, const XyvoString* variables, int32_t, int32_t) override {
    asset_variables.push_back(variables && variables->Text() ? variables->Text() : u"(none)");
    return Note("LoadAsset"), nullptr;
  }
  XyvoAsset* AttachAsset(const XyvoString&, XyvoAsset*) override {
    return Note("AttachAsset"), nullptr;
  }
  XyvoAsset* AttachForegroundAsset(const XyvoString&, XyvoAsset*, int32_t, int32_t) override {
    return Note("AttachForegroundAsset"), nullptr;
  }
  XyvoAsset* BindMaterialAsset(const XyvoString&, int32_t, XyvoAsset*, int32_t) override {
    return Note("BindMaterialAsset"), nullptr;
  }
  void SetViewQueryProc(XyvoViewQueryProc, void*) override { Note("SetViewQueryProc"); }
  int32_t AttachMesh(void*, const XyvoMeshRecord&) override { return Note("AttachMesh"), 1; }
  int32_t CreateNode(void*, const XyvoString&, const double*, void**) override {
    return Note("CreateNode"), 1;
  }
  int32_t SetImage(const XyvoString&, int32_t, const XyvoImageRecord&) override {
    return Note("SetImage"), 1;
  }
  int32_t CreateMaterial(const XyvoMaterialRecord&) override { return Note("CreateMaterial"), 1; }

 private:
  XyvoEventProc event_proc_ = nullptr;
  void* event_client_ = nullptr;
  void Note(std::string call) { calls.push_back(std::move(call)); }
  // Not std::to_string: its table would keep the module from being unloaded.
  void Note(const char* call, uint32_t id) {
    char text[48];
    std::snprintf(text, sizeof text, "%s %u", call, id);
    calls.emplace_back(text);
  }
  int32_t Status(uint32_t id) const {
    const auto found = property_status.find(id);
    return found == property_status.end() ? 0 : found->second;
  }
};

// Exported by the stand-in beside the run time's own entry points: XyvoUnloadRT adds one to the
// counter given here.
using SetUnloadCounterProc = void (*)(int* counter);
inline constexpr char kSetUnloadCounterEntry[] = "ScriptedSetUnloadCounter";

}  // namespace scripted
