/*
 * Opens a navigator, either a package with the extension NAV or a bare QVB module, and answers
 * questions about its description, fields and resources. Create checks the extension and copies
 * the path; ReadPackage then checks the media type, reads navigator.xml and lets ReadLocales
 * choose the strings that translate its texts. Published fills the base record last, from the
 * finished values. The package is opened on demand and counted by AcquirePackage and
 * ReleasePackage, so nested readers share one opening and the last release closes it.
 */
#include "zip/navigator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/error.h"
#include "zip/package_error.h"
#include "zip/ucf_file_sys.h"
#include "zip/xml_dom.h"
#include "zolf/atom.h"
#include "zolf/errors.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"
#include "zolf/text.h"
#include "zolf/uuid.h"

namespace zolf::pkg {
namespace {

constexpr size_t kReadBlock = 16384;
constexpr size_t kLongestFileName = 1024;

// The leading decimal number of a text: white space, an optional sign, digits; 0 without digits.
int64_t LeadingNumber(const std::string& text, size_t at = 0) {
  while (at < text.size() && std::strchr(" \t\n\v\f\r", text[at]) && text[at]) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // The cap at 2^40 applies after each digit, so the next multiplication by 10 cannot overflow
    // however long the number is.
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 40);
  }
  return negative ? -value : value;
}

// Only ASCII letters are folded, whatever the C locale; with '-' read as '_', "en-us" equals
// "EN_US".
char Folded(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c == '-' ? '_' : c;
}

bool SameLocale(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

// Compares the first two characters only, so "en_GB" matches "en-US"; a text shorter than two
// characters matches nothing.
bool SameLanguage(std::string_view a, std::string_view b) {
  return a.size() >= 2 && b.size() >= 2 && SameLocale(a.substr(0, 2), b.substr(0, 2));
}

// The codes for a document that is missing or malformed, by its root element.
struct DocumentErrors {
  KSErrorCode missing, malformed;
};
DocumentErrors ErrorsFor(std::string_view root) {
  if (root == "navigator") return {kErrNavigatorNoDescription, kErrNavigatorBadDescription};
  if (root == "locales") return {kErrNavigatorNoLocales, kErrNavigatorBadLocales};
  // Reached for the strings documents, whose root is "asf".
  return {kErrNavigatorNoStrings, kErrNavigatorBadStrings};
}

// An empty namespace is the document's own malformation; another one needs a newer host.
void RequireNamespace(const XmlNode& element, const char* uri, KSErrorCode malformed) {
  if (element.uri.empty()) ::zolf::Raise(malformed);
  if (element.uri != uri) ::zolf::Raise(kErrNavigatorTooNew);
}

std::string ReadWholeFile(KSFileSys fs, KSPathName path) {
  KSFile file = nullptr;
  // A failed open raises the file system's own code, by which callers tell a missing file from
  // other failures.
  RaiseIfError(KSFileSysOpenFile(fs, path, kKSFileRead, &file));
  const ScopeExit close([&] { KSFileClose(file); });
  std::string bytes;
  std::vector<char> block(kReadBlock);
  while (const int32_t got = KSFileRead(file, block.data(), static_cast<int32_t>(block.size()))) {
    bytes.append(block.data(), static_cast<size_t>(got));
  }
  return bytes;
}

// Each call gives another id, so a navigator without an id of its own gets a new one each time it
// is opened.
std::string NewUrnId() {
  KSUUID uuid{};
  if (!KSUUIDGenUnique(&uuid)) ::zolf::Raise(kErrInternal);
  char text[64] = {};
  KSUUIDToCString(text, &uuid);
  return std::string("urn:uuid:") + text;
}

// Runs a read of the package and gives the code that it raised: a failure of the package layer
// is the navigator's unreadable package, so that it reaches the host as a library code.
template <class Body>
KSErrorCode PackageTry(Body&& body) {
  // The inner handler turns a package exception into a library code, which the outer Try catches
  // and returns. Codes that the body raises itself pass unchanged; LoadXml depends on that to
  // recognise kErrFileNotFound.
  return Try([&] {
    try {
      body();
    } catch (const PackageException&) {
      ::zolf::Raise(kErrNavigatorUnreadable);
    }
  });
}

}  // namespace

NavDocVersion ParseNavDocVersion(const std::string& text) {
  NavDocVersion version{};
  size_t at = 0;
  // "9.1" gives 9, moves past the dot, gives 1 and stops, leaving the other parts 0. Parts beyond
  // the array's size are ignored, and a text without digits gives all zeros.
  for (size_t part = 0; part < version.size(); ++part) {
    version[part] = static_cast<uint16_t>(LeadingNumber(text, at));
    const size_t dot = text.find('.', at);
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return version;
}

std::string NavDocVersionToString(const NavDocVersion& version) {
  // Trailing zero parts are not written: "1.0" comes back as "1", and a version of all zeros as an
  // empty text.
  size_t last = version.size();
  while (last > 0 && version[last - 1] == 0) --last;
  std::string text;
  for (size_t i = 0; i < last; ++i) text += (i ? "." : "") + std::to_string(version[i]);
  return text;
}

// The record keeps no package open between calls.
void NavDoc::AcquirePackage() {
  if (!is_package_) return;
  if (!package_) {
    // A count left by unpaired releases is reported; the package is opened all the same.
    if (holders_ != 0) KSAssertFailed(__FILE__, __LINE__, "mCount == 0");
    const KSErrorCode error =
        PackageTry([&] { package_ = UCFOpenPackage(fs_, path_, kKSFileRead); });
    // Whatever the reason, a package that cannot be opened is reported with this one code.
    if (error != kNoError) ::zolf::Raise(kErrNavigatorUnreadable);
  }
  // Counted only after the opening has succeeded. When this method raises in Held's constructor,
  // the destructor does not run, so no release would match the count.
  ++holders_;
}

void NavDoc::ReleasePackage() {
  if (!is_package_) return;
  // A release without its acquire is the caller's slip: reported, and the count goes on down.
  if (holders_ < 1 || !package_) KSAssertFailed(__FILE__, __LINE__, "mCount > 0 && mPackage.get()");
  // An inner release takes the count from 2 to 1 and leaves the package open for the outer holder;
  // only the step to 0 closes it.
  if (--holders_ < 1) package_.reset();
}

// Ties an acquire to a scope, so that the release also happens when the code in between raises.
NavDoc::Held::Held(NavDoc& doc) : doc_(doc) { doc_.AcquirePackage(); }

NavDoc::Held::~Held() { doc_.ReleasePackage(); }

NavDoc::NavDoc(KSFileSys fs, KSPathName path, std::string name)
    : _t_NavDocRec{&NavDocRecordProcs(), fs, nullptr, nullptr, nullptr},
      fs_(fs),
      path_(KSFileSysCopyPathName(fs, path)),
      name_(std::move(name)) {
  // The base is built before path_ exists, so its path is filled in here. Both are the same path,
  // and the destructor releases it once.
  this->path = path_;
}

NavDoc::~NavDoc() {
  package_.reset();
  // Still null when the navigator failed to load, because Published had not run.
  if (name) KSTextDestroy(name);
  if (path_) KSFileSysReleasePathName(fs_, path_);
}

// The base record's name and id, once the navigator has been read.
void NavDoc::Published() {
  name = KSTextNew();
  KSTextSetUnicode(name, name_.c_str(), kKSUTF8);
  // The record borrows the characters of id_, so id_ must not change after this point.
  id = id_.c_str();
}

KSPathName NavDoc::RootFolder(KSFileSys* fs) {
  Require(fs, kErrBadParameter);
  // A bare module has no inside, so the folder that contains it serves as its root.
  if (!is_package_) {
    *fs = fs_;
    return KSFileSysAcquireParent(fs_, path_);
  }
  const Reading reading(*this);
  std::string root;
  // package_ is dereferenced here, so the package must already be held open by `reading`.
  RaiseIfError(PackageTry([&] { root = package_->GetRootDirectory()->GetPath(); }));
  *fs = KSGetUCFFileSys();
  return KSFileSysCreatePathName(*fs, KSAtomFromString("UCF"), &package_, root.c_str());
}

KSPathName NavDoc::ResourcePath(const std::string& wanted, KSFileSys* fs) {
  Require(fs, kErrBadParameter);
  *fs = nullptr;
  if (!is_package_) return nullptr;
  // The list is read on the first request and kept for later ones.
  if (!resources_) resources_ = Resources();
  // The name must match an entry's path exactly. The entries in known_, such as "mimetype" and the
  // strings files, are not listed, so asking for them gives null too.
  if (std::find(resources_->begin(), resources_->end(), wanted) == resources_->end()) {
    return nullptr;
  }
  const Reading reading(*this);
  *fs = KSGetUCFFileSys();
  return KSFileSysCreatePathName(*fs, KSAtomFromString("UCF"), &package_, wanted.c_str());
}

namespace {

// The client data of a stream. It lives on the heap because the stream's callbacks use it after
// OwningReadStream has returned.
struct OwnedFile {
  KSFile file;
  static int32_t Read(char* data, int32_t count, void* client) {
    return KSFileRead(static_cast<OwnedFile*>(client)->file, data, count);
  }
  static void Destroy(void* client) {
    auto* self = static_cast<OwnedFile*>(client);
    KSFileClose(self->file);
    delete self;
  }
};

// A read stream that closes the file when it is closed.
KSStm OwningReadStream(KSFileSys fs, KSPathName path) {
  KSFile file = nullptr;
  RaiseIfError(KSFileSysOpenFile(fs, path, kKSFileRead, &file));
  auto owned = std::make_unique<OwnedFile>(OwnedFile{file});
  const KSProcStmRdExHandlerRec handler{
      sizeof handler, OwnedFile::Read, OwnedFile::Destroy,
      nullptr,        nullptr,         static_cast<int32_t>(kReadBlock)};
  const KSStm stream = KSProcStmRdOpenEx(&handler, owned.get());
  if (!stream) {
    // Without a stream nobody will call Destroy, so the file is closed here, and `owned` frees the
    // client data on the way out.
    KSFileClose(file);
    ::zolf::Raise(kErrNoMemory);
  }
  // From here on the stream owns the client data, and Destroy closes the file and deletes it.
  owned.release();
  return stream;
}

}  // namespace

KSStm NavDoc::OpenEntry(const std::string& entry) {
  // A bare module is its own only content, so `entry` is ignored.
  if (!is_package_) return OwningReadStream(fs_, path_);
  KSPathName path = nullptr;
  {
    const Reading reading(*this);
    path = KSFileSysCreatePathName(KSGetUCFFileSys(), KSAtomFromString("UCF"), &package_,
                                   entry.c_str());
  }
  // The path is needed only for the opening; it is released whether that succeeds or raises.
  const ScopeExit release([&] { KSFileSysReleasePathName(KSGetUCFFileSys(), path); });
  KSStm stream = nullptr;
  RaiseIfError(PackageTry([&] { stream = OwningReadStream(KSGetUCFFileSys(), path); }));
  return stream;
}

std::unique_ptr<NavDoc> NavDoc::Create(KSFileSys fs, KSPathName path,
                                       const NavDocOpenParams& params) {
  char file_name[kLongestFileName] = {};
  RaiseIfError(KSFileSysGetNameFromPath(fs, path, file_name, sizeof file_name));
  const std::string name = file_name;
  // The last dot counts: "Map.v2.nav" has the extension "NAV" and the provisional name "Map.v2",
  // which the navigator's own name may replace.
  const size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  if (dot == std::string::npos || (extension != "NAV" && extension != "QVB")) {
    ::zolf::Raise(kErrNavigatorExtension);
  }
  std::unique_ptr<NavDoc> doc(new NavDoc(fs, path, name.substr(0, dot)));
  if (extension == "QVB") {
    // A bare module carries no description, so it gets a generated id, and the file's full name
    // stands for its module.
    doc->id_ = NewUrnId();
    doc->module_ = name;
  } else {
    doc->is_package_ = true;
    // The checks in ReadPackage raise their own codes, which pass through; `doc` then frees the
    // half-read record.
    RaiseIfError(PackageTry([&] { doc->ReadPackage(params); }));
  }
  // Must follow the reading, which sets the id and the name that the record shows.
  doc->Published();
  return doc;
}

std::unique_ptr<XmlNode> NavDoc::LoadXml(const std::string& entry, const char* root_name) {
  const DocumentErrors errors = ErrorsFor(root_name);
  std::string bytes;
  {
    const Reading reading(*this);
    const KSFileSys ucf = KSGetUCFFileSys();
    KSPathName path =
        KSFileSysCreatePathName(ucf, KSAtomFromString("UCF"), &package_, entry.c_str());
    const ScopeExit release([&] { KSFileSysReleasePathName(ucf, path); });
    const KSErrorCode error = PackageTry([&] { bytes = ReadWholeFile(ucf, path); });
    // Only an absent entry becomes the document's own "missing" code; other read failures keep
    // theirs.
    if (error == kErrFileNotFound) ::zolf::Raise(errors.missing);
    RaiseIfError(error);
  }
  std::unique_ptr<XmlNode> root = ParseXml(bytes);
  // Only the root's local name is checked here; the callers check its namespace.
  if (!root || root->local != root_name) ::zolf::Raise(errors.malformed);
  return root;
}

std::string NavDoc::Replaced(const std::string& string_id, const std::string& text) {
  if (string_id.empty()) return text;
  const std::string& found = strings_[string_id];  // a missing id is added with an empty text
  return found.empty() ? text : found;
}

void NavDoc::ReadPackage(const NavDocOpenParams& params) {
  // Held for the whole method, so that each LoadXml below joins this opening instead of opening
  // the package again.
  const Reading reading(*this);
  // The media type is the first word of "mimetype", all 36 bytes of it.
  std::string media_type;
  {
    const KSFileSys ucf = KSGetUCFFileSys();
    KSPathName path = KSFileSysCreatePathName(ucf, KSAtomFromString("UCF"), &package_, "mimetype");
    const ScopeExit release([&] { KSFileSysReleasePathName(ucf, path); });
    std::string bytes;
    // An unreadable "mimetype" leaves the media type empty and so ends in the same error as a
    // wrong one.
    if (PackageTry([&] { bytes = ReadWholeFile(ucf, path); }) == kNoError) {
      const size_t start = bytes.find_first_not_of(" \t\r\n\f\v");
      // When nothing follows the word, find_first_of gives npos, and the length npos - start makes
      // substr take the rest of the text.
      if (start != std::string::npos)
        media_type = bytes.substr(start, bytes.find_first_of(" \t\r\n\f\v", start) - start);
    }
  }
  if (media_type != kNavigatorMediaType) ::zolf::Raise(kErrNavigatorMimetype);

  const std::unique_ptr<XmlNode> root = LoadXml("navigator.xml", "navigator");
  RequireNamespace(*root, kNavigatorNamespace, kErrNavigatorBadDescription);
  id_ = root->Attribute("id");
  version_ = ParseNavDocVersion(root->Attribute("version"));
  api_version_ = ParseNavDocVersion(root->Attribute("apiVersion"));
  // A missing apiVersion parses to all zeros, so it is refused here together with an explicit "0".
  if (api_version_ == NavDocVersion{}) ::zolf::Raise(kErrNavigatorBadDescription);
  // The first part that differs decides: host 9.1 is older than apiVersion 9.2 and is refused,
  // while host 10.0 passes.
  if (params.host < api_version_) ::zolf::Raise(kErrNavigatorTooNew);
  module_ = root->Attribute("src");
  if (module_.empty()) ::zolf::Raise(kErrNavigatorBadDescription);
  bool module_is_file = false;
  // A module entry that cannot be looked up counts as absent, just as one that is a folder does.
  try {
    module_is_file = package_->GetEntryType(module_) == EntryKind::kFile;
  } catch (const PackageException&) {
  }
  if (!module_is_file) ::zolf::Raise(kErrNavigatorNoModule);
  const std::string& load = root->Attribute("loadAs");
  if (load.empty() || load == "default") {
    load_as_ = 0;
  } else if (load == "module") {
    load_as_ = 1;
  } else {
    ::zolf::Raise(kErrNavigatorBadDescription);
  }
  // Entries that Resources leaves out. This assignment replaces the list, so it must come before
  // ReadLocales adds to it. The module and the icon are not in it and stay visible as resources.
  known_ = {"mimetype", "navigator.xml"};

  std::string name_id, description_id, category_id;
  for (const XmlNode* child : root->Elements()) {
    if (child->uri != kNavigatorNamespace) continue;
    const std::string& what = child->local;
    if (what == "name") {
      // An empty name element keeps the name taken from the file, but its sID can still bring in a
      // translated one.
      if (!child->Text().empty()) name_ = child->Text();
      name_id = child->Attribute("sID");
    } else if (what == "description") {
      description_ = child->Text();
      description_id = child->Attribute("sID");
    } else if (what == "category") {
      category_ = child->Text();
      category_id = child->Attribute("sID");
    } else if (what == "icon") {
      icon_ = child->Attribute("src");
    } else if (what == "initialView") {
      const std::string& direction = child->Attribute("splitDirection");
      if (direction.empty() || direction == "none") {
        split_direction_ = kSplitNone;
      } else if (direction == "horizontal") {
        split_direction_ = kSplitHorizontal;
      } else if (direction == "vertical") {
        split_direction_ = kSplitVertical;
      } else {
        ::zolf::Raise(kErrNavigatorBadDescription);
      }
      const std::string& position = child->Attribute("splitPosition");
      // -1 stands for a position that is not given.
      int64_t number = -1;
      if (!position.empty()) {
        number = LeadingNumber(position);
        // LeadingNumber gives 0 for a text without digits, so 0 is accepted only when written
        // exactly "0". "50%" gives 50 and passes; "abc", "00" and "101" are refused.
        if (number < 0 || number > 100 || (number == 0 && position != "0")) {
          ::zolf::Raise(kErrNavigatorBadDescription);
        }
      }
      split_position_ = static_cast<int32_t>(number);
    } else if (what == "locales") {
      ReadLocales(*child, params);
    } else if (what == "initialFields") {
      // The strings may not be loaded yet, which does no harm because the fields are dropped: what
      // matters is that a malformed field stops the opening.
      Fields();  // read to check them
    }
  }
  // Generated only after the loop, so ReadLocales has compared the override prefix with the
  // navigator's own id alone.
  if (id_.empty()) id_ = NewUrnId();
  // Translated after the loop because the locales element may come after the texts that refer to
  // its strings.
  name_ = Replaced(name_id, name_);
  description_ = Replaced(description_id, description_);
  category_ = Replaced(category_id, category_);
}

void NavDoc::ReadLocales(const XmlNode& element, const NavDocOpenParams& params) {
  std::unique_ptr<XmlNode> loaded;
  const XmlNode* table = &element;
  const std::string& source = element.Attribute("src");
  if (!source.empty()) {
    // Recorded as known so that the table itself is not listed as a resource.
    known_.push_back(source);
    loaded = LoadXml(source, "locales");
    // The table points into `loaded`, which must stay alive until the end of the method.
    table = loaded.get();
  }
  const Reading reading(*this);
  const std::string& requested = params.locale;
  // Stays empty for a shorter request, and the rules below skip an empty wish.
  const std::string language = requested.size() >= 2 ? requested.substr(0, 2) : "";
  RequireNamespace(*table, kNavigatorLocalesNamespace, kErrNavigatorBadLocales);

  bool strings_loaded = false;
  // As everywhere, no file system stands for the default one.
  const KSFileSys override_fs = params.override_fs ? params.override_fs : KSGetDefaultFileSys();
  if (params.override_folder && params.override_prefix &&
      id_.starts_with(*params.override_prefix)) {
    // The rest of the id names a folder under the override folder, and nothing outside it.
    const std::string rest = id_.substr(params.override_prefix->size());
    bool inside = rest.find('\\') == std::string::npos;
    for (size_t at = 0; inside;) {
      const size_t slash = rest.find('/', at);
      const std::string segment =
          rest.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
      // A rest of "a/b" passes and leads to "a/b/strings.asfx". "a/../b", "/a", "a/" and an empty
      // rest fail; the override is then skipped and the package's own strings are used.
      inside = !segment.empty() && segment != "." && segment != "..";
      if (slash == std::string::npos) break;
      at = slash + 1;
    }
    if (inside) {
      KSPathName path = KSFileSysPathFromDIPath(override_fs, (rest + "/strings.asfx").c_str(),
                                                params.override_folder);
      const ScopeExit release([&] {
        if (path) KSFileSysReleasePathName(override_fs, path);
      });
      KSFileSysItemPropsRec props{.size = sizeof props};
      // Once the id has matched, the override file is required: its absence raises instead of
      // falling back to the strings in the package.
      if (!path || KSFileSysGetItemProps(override_fs, path, &props) != kNoError || !props.isThere ||
          props.type != kKSFileSysFile) {
        ::zolf::Raise(kErrNavigatorNoStrings);
      }
      std::string bytes;
      const KSErrorCode error = Try([&] { bytes = ReadWholeFile(override_fs, path); });
      // The file can vanish between the check above and this read, so the same code is given here.
      if (error == kErrFileNotFound) ::zolf::Raise(kErrNavigatorNoStrings);
      RaiseIfError(error);
      const std::unique_ptr<XmlNode> strings = ParseXml(bytes);
      if (!strings || strings->local != "asf") ::zolf::Raise(kErrNavigatorBadStrings);
      // The override file must declare the requested locale itself; ReadStrings raises when its
      // locale attribute differs.
      ReadStrings(*strings, requested);
      locale_ = requested;
      strings_loaded = true;
    }
  }

  std::string chosen, chosen_path;
  bool any = false;
  for (const XmlNode* item : table->Elements("locale")) {
    if (item->uri != kNavigatorLocalesNamespace) continue;
    const std::string& id = item->Attribute("id");
    const std::string& strings = item->Attribute("strings");
    if (id.empty() || strings.empty()) ::zolf::Raise(kErrNavigatorBadLocales);
    // Each listed strings file is recorded, not just the chosen one, so that other languages do
    // not appear as resources.
    known_.push_back(strings);
    // With the override in use the loop still goes on, to check the remaining entries and record
    // their files.
    if (strings_loaded) continue;
    // An exact match beats a language match, which beats en_US, which beats the first listed.
    bool pick = !any;
    const struct {
      const std::string& wanted;
      bool (*same)(std::string_view, std::string_view);
    } rules[] = {
        {requested, SameLocale}, {language, SameLanguage}, {std::string("en_US"), SameLocale}};
    // The first rule that either locale meets decides, and the chosen one is asked first, so ties
    // keep the earlier entry. For a request of "fr_CA" and the list de_DE, en_US, fr_FR, fr_CA,
    // each entry in turn replaces the one before.
    for (const auto& rule : rules) {
      if (rule.wanted.empty()) continue;
      if (any && rule.same(chosen, rule.wanted)) {
        pick = false;
        break;
      }
      if (rule.same(id, rule.wanted)) {
        pick = true;
        break;
      }
    }
    if (pick) {
      chosen = id;
      chosen_path = strings;
      any = true;
    }
  }
  // With no locale listed, strings_ gets no translations and the texts stay as navigator.xml gives
  // them.
  if (!strings_loaded && any) {
    locale_ = chosen;
    const std::unique_ptr<XmlNode> strings = LoadXml(chosen_path, "asf");
    ReadStrings(*strings, chosen);
  }
}

void NavDoc::ReadStrings(const XmlNode& root, const std::string& locale) {
  if (root.Attribute("version") != "1.0") ::zolf::Raise(kErrNavigatorBadStrings);
  RequireNamespace(root, kNavigatorStringsNamespace, kErrNavigatorBadStrings);
  // Guards against a strings file listed under the wrong locale; "en-us" and "en_US" count as the
  // same.
  if (!SameLocale(root.Attribute("locale"), locale)) ::zolf::Raise(kErrNavigatorBadStrings);
  for (const XmlNode* item : root.Elements("str")) {
    if (item->uri != kNavigatorStringsNamespace) continue;
    const std::string& name = item->Attribute("name");
    if (name.empty()) ::zolf::Raise(kErrNavigatorBadStrings);
    const std::string* text = nullptr;
    for (const XmlNode* value : item->Elements("val")) {
      // The first value with text wins; empty ones and those of other namespaces are passed over.
      if (value->uri == kNavigatorStringsNamespace && !value->Text().empty()) {
        text = &value->Text();
        break;
      }
    }
    if (!text) ::zolf::Raise(kErrNavigatorBadStrings);
    // A name that appears twice keeps its last text. This also overwrites an empty entry that
    // Replaced may have added earlier.
    strings_[name] = *text;
  }
}

std::vector<NavDocField> NavDoc::Fields() {
  if (!is_package_) return {};
  // Parsed afresh at each call, since the record does not keep the document.
  const std::unique_ptr<XmlNode> root = LoadXml("navigator.xml", "navigator");
  RequireNamespace(*root, kNavigatorNamespace, kErrNavigatorBadDescription);
  const std::vector<const XmlNode*> lists = root->Elements("initialFields");
  // Only the first list counts; if it belongs to another namespace, the navigator has no initial
  // fields, even if a later list would fit.
  if (lists.empty() || lists.front()->uri != kNavigatorNamespace) return {};
  static const std::map<std::string, std::string> kSubtypes = {{"", "S"},
                                                               {"text", "S"},
                                                               {"date", "D"},
                                                               {"number", "N"},
                                                               {"filename", "F"},
                                                               {"desc", "Desc"},
                                                               {"modDate", "ModDate"},
                                                               {"creationDate", "CreationDate"},
                                                               {"compressedSize", "CompressedSize"},
                                                               {"size", "Size"}};
  std::vector<NavDocField> fields;
  int32_t index = 0;
  for (const XmlNode* item : lists.front()->Elements("field")) {
    if (item->uri != kNavigatorNamespace) continue;
    NavDocField field;
    field.name = item->Attribute("name");
    if (field.name.empty()) ::zolf::Raise(kErrNavigatorBadDescription);
    field.order = index++;
    const auto subtype = kSubtypes.find(item->Attribute("type"));
    // A missing type reads as an empty text and maps to "S"; an unlisted one, even if it differs
    // only in case, refuses the navigator.
    if (subtype == kSubtypes.end()) ::zolf::Raise(kErrNavigatorBadDescription);
    field.subtype = subtype->second;
    const std::string& visible = item->Attribute("visible");
    const std::string& editable = item->Attribute("editable");
    if (!(visible.empty() || visible == "true" || visible == "false") ||
        !(editable.empty() || editable == "true" || editable == "false")) {
      ::zolf::Raise(kErrNavigatorBadDescription);
    }
    // The defaults differ: a field is visible unless "false" is given, and editable only when
    // "true" is given.
    field.visible = visible != "false";
    field.editable = editable == "true";
    const std::vector<const XmlNode*> shown = item->Elements("displayName");
    if (!shown.empty()) {
      if (shown.front()->uri != kNavigatorNamespace) continue;  // dropped; its index stays taken
      field.display_name = Replaced(shown.front()->Attribute("sID"), shown.front()->Text());
    }
    // The display name is the translated string, failing that the element's text, and failing that
    // the field's name.
    if (field.display_name.empty()) field.display_name = field.name;
    fields.push_back(std::move(field));
  }
  return fields;
}

std::vector<std::string> NavDoc::Resources() const {
  if (!is_package_) {
    char* text = KSFileSysDisplayStringFromPath(fs_, path_);
    std::string shown = text ? text : "";
    KSfree(text);
    return {shown};
  }
  // Holding the package open changes the count and package_, which a const method could not do
  // directly.
  auto& self = const_cast<NavDoc&>(*this);
  std::vector<std::string> resources;
  const KSErrorCode error = PackageTry([&] {
    const Reading reading(self);
    for (const auto& entry : package_->GetEntries(nullptr)) {
      const std::string& path = entry->GetPath();
      // Folders are skipped, so that only entries with content are listed.
      if (entry->GetKind() != EntryKind::kFile || path.empty()) continue;
      if (std::find(known_.begin(), known_.end(), path) != known_.end()) continue;
      resources.push_back(path);
    }
  });
  if (error != kNoError) ::zolf::Raise(kErrNavigatorUnreadable);
  return resources;
}

void NavDoc::ForEachResource(
    FunctionRef<void(const std::string& name, KSFileSys fs, KSPathName path)> visit) {
  if (!is_package_) {
    char name[kLongestFileName] = {};
    RaiseIfError(KSFileSysGetNameFromPath(fs_, path_, name, sizeof name));
    // A bare module is visited under its file name, whereas Resources gives its display path. The
    // path still belongs to this object, so the visitor must not release it.
    visit(name, fs_, path_);
    return;
  }
  // Keeps the package open across all the visits, so it is not reopened for each entry.
  const Reading reading(*this);
  const KSFileSys ucf = KSGetUCFFileSys();
  for (const std::string& entry : Resources()) {
    KSPathName path =
        KSFileSysCreatePathName(ucf, KSAtomFromString("UCF"), &package_, entry.c_str());
    // The path lasts only for its own visit, so a visitor that wants to keep it must make a copy.
    // It is released even when the visit raises.
    const ScopeExit release([&] { KSFileSysReleasePathName(ucf, path); });
    visit(entry, ucf, path);
  }
}

NavDocRec NavDocCreate(KSFileSys fs, KSPathName path, const NavDocOpenParamsRec* params) {
  Require(path && params, kErrBadParameter);
  // As everywhere, no file system stands for the default one.
  if (!fs) fs = KSGetDefaultFileSys();
  NavDocOpenParams open;
  // The locale is a fixed array that may be filled to its end without a terminator, so the search
  // for its length is bounded.
  open.locale.assign(params->locale, strnlen(params->locale, sizeof params->locale));
  open.override_fs = params->override_fs;
  open.override_folder = params->override_folder;
  // Without a prefix the option stays unset and ReadLocales looks for no override; an empty prefix
  // is set and matches any id.
  if (params->override_prefix) {
    const char* prefix = KSTextGetScriptText(params->override_prefix, kKSScriptRoman);
    open.override_prefix = prefix ? prefix : "";
  }
  std::copy(std::begin(params->host_version), std::end(params->host_version), open.host.begin());
  // Ownership passes to the caller with the raw record.
  return NavDoc::Create(fs, path, open).release();
}

bool NavDocPlayerAvailable() {
  // The variable counts by being set, whatever its value, so even "0" turns the player off.
  if (std::getenv("VARNEL_USE_STROBIXLESS_PORTFOLIO")) return false;
  return player_plug_in_installed();
}

}  // namespace zolf::pkg
