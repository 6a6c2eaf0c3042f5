/*
 * Maps render mode codes to their PDF names and back through one table, and reads and writes the
 * dictionary that carries such a name. The dictionary functions rest on the two lookups, so an
 * unknown code writes no dictionary, while an unknown name reads as Solid.
 */
#include "threed/render_modes.h"

#include <array>

#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf::threed {
namespace {

// The position is the code, so the order must stay: "Solid" stands at 8, as kRenderModeSolid says.
// Entry 0 is a filler that both lookups skip.
constexpr std::array<std::string_view, 16> kNames = {
    "",
    "BoundingBox",
    "TransparentBoundingBox",
    "TransparentBoundingBoxOutline",
    "Vertices",
    "ShadedVertices",
    "Wireframe",
    "ShadedWireframe",
    "Solid",
    "Transparent",
    "SolidWireframe",
    "TransparentWireframe",
    "Illustration",
    "SolidOutline",
    "ShadedIllustration",
    "HiddenWireframe",
};
constexpr std::string_view kRenderModeType = "3DRenderMode";

}  // namespace

std::optional<std::string_view> PD3DRenderModeName(int32_t code) {
  if (code >= 1 && code < static_cast<int32_t>(kNames.size())) return kNames[code];
  KSAssertFailed(__FILE__, __LINE__, "false");
  return std::nullopt;
}

int32_t PD3DRenderModeFromName(std::string_view name) {
  for (int32_t code = 1; code < static_cast<int32_t>(kNames.size()); ++code) {
    if (kNames[code] == name) return code;
  }
  KSAssertFailed(__FILE__, __LINE__, "false");
  return kRenderModeSolid;
}

uint32_t PD3DRenderModeToRuntime(int32_t code) {
  // Unlike the name lookup, this reports nothing for a code out of range.
  return code >= 1 && code <= 15 ? static_cast<uint32_t>(code) : 0;
}

CosDict PD3DRenderModeToCosObj(CosDoc doc, int32_t code) {
  if (!doc) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return {};
  }
  const std::optional<std::string_view> name = PD3DRenderModeName(code);
  // Looked up before the dictionary is made, so that a bad code leaves no unused indirect object
  // in the document.
  if (!name) return {};
  const CosDict mode = CosDict::New(doc, CosKind::kIndirect);
  mode.PutName(atoms::Subtype, CosName::FromText(doc, *name));
  mode.PutName(atoms::Type, CosName::FromText(doc, kRenderModeType));
  return mode;
}

std::optional<int32_t> PD3DRenderModeFromCosObj(CosValue object) {
  const CosDict mode = object.AsDict();
  if (!mode) return std::nullopt;
  // A missing Type is accepted; one that is present must be the right name.
  if (const CosValue type = mode.Get(atoms::Type); !type.IsNull()) {
    const std::optional<CosName> name = type.AsCosName();
    if (!name || name->Text() != kRenderModeType) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      return std::nullopt;
    }
  }
  const std::optional<CosName> subtype = mode.Get(atoms::Subtype).AsCosName();
  if (!subtype) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return std::nullopt;
  }
  return PD3DRenderModeFromName(subtype->Text());
}

}  // namespace zolf::threed
