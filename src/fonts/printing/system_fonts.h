// The fonts that the process has installed for printing, and the handles by which a printer driver
// would select them. Any thread may call these.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/containers.h"

namespace zolf {

class GXFontDict;

// Describes a font to the system.
struct LogicalFont {
  bool operator==(const LogicalFont&) const = default;

  int32_t height = 0;
  int32_t width = 0;
  int32_t weight = 0;
  bool italic = false;
  uint8_t out_precision = 0;
  uint8_t clip_precision = 0;
  String face_name;
};

// Installs a TrueType file, and describes it. None when it cannot be read or has no name.
std::optional<LogicalFont> WinInstallTempFont(const String& path);
void WinRemoveTempFont(const String& path);

// It stays usable after its font has been removed.
class SystemFontHandle : public RefCounted {
 public:
  explicit SystemFontHandle(String path) : path_(std::move(path)) {}

  // The whole font; none once its file is gone.
  std::optional<Bytes> ReadFontData() const;

 private:
  String path_;
};

// Whether the system has a font of that face name installed.
bool HasInstalledFaceName(std::string_view face_name);

// The face name, its family name, by which the system knows a TrueType font of the font library:
// empty unless the system has a font of that name installed.
String InstalledFaceNameOf(const GXFontDict& font);

// A handle on the installed font of that face name; null when there is none.
Ref<SystemFontHandle> CreateSystemFont(const LogicalFont& font);

}  // namespace zolf
