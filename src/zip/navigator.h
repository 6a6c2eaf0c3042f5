// Portfolio navigators: a navigator package (".nav", a package with a navigator.xml description,
// locale and string tables) or a bare player movie (".qvb"), read into one record.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/function_ref.h"
#include "runtime/hook.h"
#include "zip/xml_dom.h"
#include "zip/zip_package.h"
#include "zolf/attachments.h"
#include "zolf/file_sys_record.h"
#include "zolf/text.h"

namespace zolf::pkg {

// The namespaces and media type of the navigator format.
inline constexpr char kNavigatorNamespace[] = "urn:zolf:navigator";
inline constexpr char kNavigatorLocalesNamespace[] = "urn:zolf:navigator:locales";
inline constexpr char kNavigatorStringsNamespace[] = "urn:zolf:navigator:strings";
inline constexpr char kNavigatorMediaType[] = "application/vnd.varnel.pdf-navigator";

// Four parts, most significant first; all 0 is no version.
using NavDocVersion = std::array<uint16_t, 4>;

// Up to four leading decimal numbers, each after the next "."; missing parts are 0.
NavDocVersion ParseNavDocVersion(const std::string& text);
// The parts joined by ".", without trailing zero parts; empty for no version.
std::string NavDocVersionToString(const NavDocVersion& version);

// Split directions, in the collection's numbers.
enum : int32_t {
  kSplitNotGiven = 8192,
  kSplitHorizontal = 8193,
  kSplitVertical = 8194,
  kSplitNone = 8195
};

struct NavDocOpenParams {
  std::string locale;               // for example en_US; empty for none
  KSFileSys override_fs = nullptr;  // with the folder and prefix: string tables that the host gives
  KSPathName override_folder = nullptr;
  std::optional<std::string> override_prefix;  // an empty one begins every id
  NavDocVersion host{};                        // the host's navigator interface version
};

struct NavDocField {
  std::string name;
  int32_t order = 0;
  std::string subtype;
  bool visible = true;
  bool editable = false;
  std::string display_name;
};

// The record that the function table hands out: its base holds the operations' table, the file,
// the name and the id.
class NavDoc final : public _t_NavDocRec {
 public:
  // Reads a navigator file whose name ends in ".nav" or ".qvb" (compared in upper case); any
  // other raises kErrNavigatorExtension. A package is read whole at once; its failures raise the
  // navigator error codes.
  static std::unique_ptr<NavDoc> Create(KSFileSys fs, KSPathName path,
                                        const NavDocOpenParams& params);

  NavDoc(const NavDoc&) = delete;
  NavDoc& operator=(const NavDoc&) = delete;
  ~NavDoc();

  bool IsPackage() const { return is_package_; }
  const std::string& Name() const { return name_; }
  const std::string& Id() const { return id_; }
  const std::string& Description() const { return description_; }
  const std::string& Category() const { return category_; }
  const NavDocVersion& Version() const { return version_; }
  const NavDocVersion& APIVersion() const { return api_version_; }
  const std::string& IconPath() const { return icon_; }
  const std::string& ModulePath() const { return module_; }
  int32_t LoadAs() const { return load_as_; }
  int32_t SplitDirection() const { return split_direction_; }
  int32_t SplitPosition() const { return split_position_; }
  const std::string& Locale() const { return locale_; }
  // The string table, by string id in byte order.
  const std::map<std::string, std::string>& Strings() const { return strings_; }
  // The initial fields, read anew from navigator.xml.
  std::vector<NavDocField> Fields();
  // The package's files that are not the navigator's own description, in package order; for a
  // player movie, its own path.
  std::vector<std::string> Resources() const;
  // Calls `visit` with each resource: its name relative to the navigator's root folder (the
  // package's root, or the folder that holds a player movie) and its path, valid for the call.
  void ForEachResource(
      FunctionRef<void(const std::string& name, KSFileSys fs, KSPathName path)> visit);

  // The package's root folder, or the folder that holds a player movie: a new path on `*fs`.
  KSPathName RootFolder(KSFileSys* fs);
  // The UCF path of the resource named `name` (a name of Resources()), or null for none. The list
  // of resources is read on the first call that succeeds and kept.
  KSPathName ResourcePath(const std::string& name, KSFileSys* fs);
  // A new read stream over the package entry, or over the player movie for its module.
  KSStm OpenEntry(const std::string& entry);
  // Open or share the package, and give it back; the package closes with the last release.
  void AcquirePackage();
  void ReleasePackage();
  const std::shared_ptr<zip::ZipPackage>& package() const { return package_; }

  // Holds a package navigator's package open while it lives, so that a series of reads opens it
  // once; it does nothing for a player movie.
  class Held {
   public:
    explicit Held(NavDoc& doc);
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held();

   private:
    NavDoc& doc_;
  };

 private:
  NavDoc(KSFileSys fs, KSPathName path, std::string name);
  using Reading = Held;

  void ReadPackage(const NavDocOpenParams& params);
  void Published();
  std::unique_ptr<XmlNode> LoadXml(const std::string& entry, const char* root_name);
  void ReadLocales(const XmlNode& element, const NavDocOpenParams& params);
  void ReadStrings(const XmlNode& root, const std::string& locale);
  std::string Replaced(const std::string& string_id, const std::string& text);

  KSFileSys fs_;
  KSPathName path_;  // owned
  bool is_package_ = false;
  std::shared_ptr<zip::ZipPackage> package_;
  int32_t holders_ = 0;  // of the package, which is open only while someone reads
  std::string name_, id_, description_, category_, icon_, module_, locale_;
  NavDocVersion version_{}, api_version_{};
  int32_t load_as_ = 0;
  int32_t split_direction_ = kSplitNotGiven;
  int32_t split_position_ = 0;
  std::map<std::string, std::string> strings_;
  std::vector<std::string> known_;
  std::optional<std::vector<std::string>> resources_;  // for ResourcePath
};

// The open parameters as callers of the function table lay them out.
struct NavDocOpenParamsRec {
  uint64_t reserved;  // not read
  char locale[8];     // NUL-terminated
  KSFileSys override_fs;
  KSPathName override_folder;
  KSText override_prefix;
  uint16_t host_version[4];
};

// The operations of every record, in the table's order.
const NavDocProcs& NavDocRecordProcs();

// The function table's entry: a new record that the caller destroys, or a raise.
NavDocRec NavDocCreate(KSFileSys fs, KSPathName path, const NavDocOpenParamsRec* params);

// Whether the player's browser plug-in can show navigators: never when
// VARNEL_USE_STROBIXLESS_PORTFOLIO is set, else what `player_plug_in_installed` answers. No such
// plug-in exists on this system, so nothing connects it and the answer is false.
inline Hook<bool()> player_plug_in_installed;
bool NavDocPlayerAvailable();

}  // namespace zolf::pkg
