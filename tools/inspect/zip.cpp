// zolf-inspect zip: writes, reads, tests and updates zip packages through the package library.
#include <sys/stat.h>
#include <zlib.h>

#include <dirent.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "attachments/navigators.h"
#include "inspect/command.h"
#include "runtime/error.h"
#include "zip/navigator.h"
#include "zip/package.h"
#include "zip/package_error.h"
#include "zip/package_file.h"
#include "zip/ucf_file_sys.h"
#include "zip/zip_archive.h"
#include "zolf/atom.h"
#include "zolf/document.h"
#include "zolf/exception.h"
#include "zolf/file.h"
#include "zolf/file_sys.h"
#include "zolf/init.h"
#include "zolf/save.h"

namespace zolf::inspect {

// Runs one zip command per call: RunZip parses the words, picks the command and turns the
// exceptions it catches into a message and a failed exit. Commands that read a package get its
// directory and an open file from OpenPackage and work entry by entry; those that write expand
// NAME=FILE pairs into sources and feed them to an ArchiveWriter, whose Commit comes last. The
// navigator, install and UCF commands also need the library, which a StartedLibrary object keeps
// running around their Try block. Errors caught by that Try become a CommandError once its scopes
// have unwound.
const char kZipUsage[] =
    "       zolf-inspect zip create OUT [--mimetype T] [--stored] [--comment C] [--unseekable] "
    "NAME=FILE...\n"
    "       zolf-inspect zip list PKG\n"
    "       zolf-inspect zip cat PKG NAME [--ucf]\n"
    "       zolf-inspect zip test PKG\n"
    "       zolf-inspect zip update PKG [--add NAME=FILE]... [--delete NAME]...\n"
    "                               (--in-place | --save-in-place | --to OUT)\n"
    "       zolf-inspect zip navigator FILE.nav [--locale L] [--api A.B.C.D] [--override DIR "
    "PREFIX]\n"
    "       zolf-inspect zip install IN.pdf FILE.nav OUT.pdf [--locale L] [--api A.B.C.D]\n"
    "A FILE that is a folder adds its tree under NAME/. list prints, for each entry, its name, "
    "method,\n"
    "compressed and uncompressed sizes, CRC-32, and date and time words, separated by tabs. cat "
    "--ucf\n"
    "reads the entry through the UCF file system, which needs a package that begins with a stored\n"
    "\"mimetype\" entry.\n";

namespace {

using pkg::IPkgFSFile;
using pkg::OpenDiskFile;
using pkg::zip::ArchiveWriter;
using pkg::zip::CentralHeader;
using pkg::zip::Directory;

constexpr size_t kCopyBlock = size_t{1} << 20;

// A failure of the command itself rather than of the library.
struct CommandError {
  std::string text;
};

struct Source {
  std::string name;
  // An empty path is the mark of a folder throughout: no file is opened for it, and its name ends
  // in "/".
  std::string path;  // empty for a folder
  uint64_t size = 0;
};

// Fills `directory` and returns the file still open, since reading or copying an entry later needs
// both. The package check comes before the directory is read.
std::shared_ptr<IPkgFSFile> OpenPackage(const std::string& path, int mode, Directory& directory) {
  auto file = OpenDiskFile(path, mode);
  if (!pkg::zip::IsPackage(*file)) pkg::Raise(20);
  directory = pkg::zip::ReadDirectory(*file);
  return file;
}

// NAME=FILE, a folder expanded into its tree in name order.
void AddSource(const std::string& name, const std::string& path, std::vector<Source>& sources) {
  struct stat about {};
  if (stat(path.c_str(), &about) != 0) throw CommandError{"cannot read " + path};
  if (!S_ISDIR(about.st_mode)) {
    sources.push_back({name, path, static_cast<uint64_t>(about.st_size)});
    return;
  }
  sources.push_back({name + "/", "", 0});
  DIR* folder = opendir(path.c_str());
  if (!folder) throw CommandError{"cannot read " + path};
  std::vector<std::string> names;
  while (const dirent* item = readdir(folder)) {
    const std::string child = item->d_name;
    if (child != "." && child != "..") names.push_back(child);
  }
  // Closed before the recursion below, so a deep tree does not hold one open folder per level.
  closedir(folder);
  // readdir gives no particular order; sorting makes the entry order depend on the names alone.
  std::sort(names.begin(), names.end());
  for (const std::string& child : names) AddSource(name + "/" + child, path + "/" + child, sources);
}

std::vector<Source> ReadSources(const std::vector<std::string>& pairs) {
  std::vector<Source> sources;
  for (const std::string& pair : pairs) {
    // Splits at the first "=", so "a=b=c" names the entry "a" and reads the file "b=c". An empty
    // name or an empty file part is refused.
    const size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == pair.size()) {
      throw CommandError{"not NAME=FILE: " + pair};
    }
    // Names are package paths: "." and ".." segments and repeated separators go.
    std::string name = pkg::NormalizePath(pair.substr(0, equals), false);
    if (name == "/") pkg::Raise(22);
    // AddSource puts the "/" after a folder's name itself, so one given by the user is taken off
    // first.
    if (name.back() == '/') name.pop_back();
    AddSource(name, pair.substr(equals + 1), sources);
  }
  // Checked after the folders are expanded, which also catches a clash between a tree and a single
  // file: "d=dir" and "d/x=f" collide when dir holds "x".
  std::set<std::string> names;
  for (const Source& source : sources) {
    if (!names.insert(source.name).second) throw CommandError{"two entries named " + source.name};
  }
  return sources;
}

// Files up to this size are deflated ahead on worker threads, whole in memory; larger ones are
// streamed by the writer itself.
constexpr uint64_t kAheadFileBytes = uint64_t{8} << 20;
// At most this many files are being deflated ahead, or waiting to be written, at once.
constexpr size_t kMostAhead = 6;

// WriteSources asks this both when it queues a source and when it takes a result, and the two
// answers must agree or the queue falls out of step with the sources. Method 8 is deflate.
bool DeflatesAhead(const Source& source, uint16_t method) {
  return method == 8 && !source.path.empty() && source.size <= kAheadFileBytes;
}

// Writes one entry from Begin to End. It uses the ready data when given, streams the file
// otherwise, and writes no data for a folder.
void WriteSource(ArchiveWriter& writer, const Source& source, uint16_t method,
                 const pkg::zip::DeflatedData* deflated = nullptr) {
  writer.Begin(source.name, method, pkg::zip::StampAt(std::time(nullptr)), source.size);
  if (deflated) {
    writer.WriteDeflated(*deflated);
  } else if (!source.path.empty()) {
    auto in = OpenDiskFile(source.path, pkg::kModeRead);
    // One byte more than the file's size, up to the 1 MiB limit, so the block is never empty: a 10
    // byte file gets 11 bytes and an empty one gets 1.
    std::vector<uint8_t> block(
        static_cast<size_t>(std::min<uint64_t>(kCopyBlock, source.size + 1)));
    while (const size_t got = in->Read(block.data(), block.size())) writer.Write(block.data(), got);
  }
  writer.End();
}

// Writes the sources in order while the small files after the one being written are deflated on
// other threads; each entry's bytes are those the writer would have made alone.
void WriteSources(ArchiveWriter& writer, const std::vector<Source>& sources, uint16_t method) {
  const size_t ahead =
      std::min<size_t>(kMostAhead, std::max(1u, std::thread::hardware_concurrency()));
  std::deque<std::future<pkg::zip::DeflatedData>> pending;
  size_t next = 0;  // the first source not yet handed to a worker
  for (size_t at = 0; at < sources.size(); ++at) {
    // Catches up when the current source was not reached before, so the loop below starts no
    // earlier than the entry about to be written.
    next = std::max(next, at);
    while (next < sources.size() && pending.size() < ahead) {
      if (DeflatesAhead(sources[next], method)) {
        // The worker keeps a reference into `sources`, which therefore must not change or go away
        // while futures are pending. If writing throws, the futures' destructors wait for their
        // workers.
        pending.push_back(std::async(std::launch::async, [&source = sources[next]] {
          return ArchiveWriter::Deflate(*OpenDiskFile(source.path, pkg::kModeRead));
        }));
      }
      ++next;
    }
    if (DeflatesAhead(sources[at], method)) {
      // Blocks until the worker is done; an exception thrown in the worker comes out here, on the
      // writing thread.
      const pkg::zip::DeflatedData deflated = pending.front().get();
      pending.pop_front();
      WriteSource(writer, sources[at], method, &deflated);
    } else {
      WriteSource(writer, sources[at], method, nullptr);
    }
  }
}

int Create(const Arguments& args) {
  const auto& operands = args.Operands();
  if (operands.size() < 2) return kExitUsage;
  const std::string comment = args.Has("--comment") ? *args.Value("--comment") : "";
  // The zip format keeps the comment's length in 16 bits; the longest one accepted here is 65534
  // bytes.
  if (comment.size() >= 0xFFFF) pkg::Raise(22);
  // Sources are expanded and checked before OUT is opened, because opening truncates it: a bad
  // pair leaves an existing file alone.
  const std::vector<Source> sources = ReadSources({operands.begin() + 1, operands.end()});
  const uint16_t method = args.Has("--stored") ? 0 : 8;
  ArchiveWriter writer(
      OpenDiskFile(operands[0], pkg::kModeWrite | pkg::kModeTruncate, !args.Has("--unseekable")));
  if (const std::string* type = args.Value("--mimetype")) {
    // Written first and stored, with the given text as its bytes and no line end added, which is
    // the form that cat --ucf asks of a package.
    writer.Begin("mimetype", 0, pkg::zip::StampAt(std::time(nullptr)), type->size());
    writer.Write(reinterpret_cast<const uint8_t*>(type->data()), type->size());
    writer.End();
  }
  WriteSources(writer, sources, method);
  writer.Commit(comment);
  return kExitDone;
}

int List(const Arguments& args) {
  if (args.Operands().size() != 1) return kExitUsage;
  Directory directory;
  OpenPackage(args.Operands()[0], pkg::kModeRead, directory);
  std::string out;
  for (const CentralHeader& e : directory.entries) {
    // Holds the numeric columns alone, whose widths are bounded; the path can be of any length and
    // is appended to the string directly.
    char line[128];
    // The date and time words are printed low byte first, as they lie in a zip header: a date of
    // 0x5A21 appears as 215A.
    std::snprintf(line, sizeof line, "\t%u\t%llu\t%llu\t%08x\t%02X%02X\t%02X%02X\n", e.method,
                  static_cast<unsigned long long>(e.compressed),
                  static_cast<unsigned long long>(e.uncompressed), e.crc, e.stamp.date & 0xFF,
                  e.stamp.date >> 8, e.stamp.time & 0xFF, e.stamp.time >> 8);
    out += e.path;
    out += line;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kExitDone;
}

// Returns the first entry with exactly this name, or raises. The reference points into
// `directory`, which must outlive its use.
const CentralHeader& Find(const Directory& directory, const std::string& name) {
  for (const CentralHeader& e : directory.entries) {
    if (e.path == name) return e;
  }
  pkg::Raise(21);
}

// Has the library started while it lives. It stops the library outside any of the library's own
// scopes, which the library's thread data outlive.
class StartedLibrary {
 public:
  // When the start fails the constructor throws, so the destructor does not run and the library is
  // not stopped.
  StartedLibrary() {
    ZolfInitData data{.size = sizeof(ZolfInitData)};
    if (ZolfInit(&data) != kNoError) throw CommandError{"the library does not start"};
  }
  ~StartedLibrary() { ZolfTerm(); }
  StartedLibrary(const StartedLibrary&) = delete;
  StartedLibrary& operator=(const StartedLibrary&) = delete;
};

// Reads the entry as a file of the "UCF" file system, from a package opened through the disk's.
void CatThroughUCF(const std::string& path, const std::string& name) {
  // Declared outside the Try block, so the file, path names and package made inside are gone
  // before the library stops, also when an error is thrown below.
  const StartedLibrary library;
  const KSErrorCode error = Try([&] {
    const KSFileSys disk = KSGetDefaultFileSys();
    KSPathName where =
        KSFileSysCreatePathName(disk, KSAtomFromString("Cstring"), path.c_str(), nullptr);
    Require(where != nullptr, kErrFileNotFound);
    const ScopeExit release_where([&] { KSFileSysReleasePathName(disk, where); });
    // The entry's path name is made from the address of this pointer, and the guards declared
    // after it close the file and release that name before the package goes.
    std::shared_ptr<pkg::zip::ZipPackage> package = pkg::UCFOpenPackage(disk, where, kKSFileRead);
    const KSFileSys ucf = pkg::KSGetUCFFileSys();
    KSPathName entry =
        KSFileSysCreatePathName(ucf, KSAtomFromString("UCF"), &package, name.c_str());
    const ScopeExit release_entry([&] { KSFileSysReleasePathName(ucf, entry); });
    KSFile file = nullptr;
    RaiseIfError(KSFileSysOpenFile(ucf, entry, kKSFileRead, &file));
    const ScopeExit close([&] { KSFileClose(file); });
    std::vector<uint8_t> block(kCopyBlock);
    // A read of 0 bytes ends the loop. Blocks are written out as they arrive, so part of an entry
    // may already be printed when a later read fails.
    while (const int32_t got = KSFileRead(file, block.data(), static_cast<int32_t>(block.size()))) {
      std::fwrite(block.data(), 1, static_cast<size_t>(got), stdout);
    }
  });
  if (error != kNoError) {
    char message[256];
    KSGetErrorString(error, message, sizeof message);
    char code[32];
    std::snprintf(code, sizeof code, " (0x%08x)", error);
    // Thrown after Try has returned, so it travels to RunZip as an ordinary exception and not
    // through the library's own error handling.
    throw CommandError{message + std::string(code)};
  }
}

int Cat(const Arguments& args) {
  if (args.Operands().size() != 2) return kExitUsage;
  if (args.Has("--ucf")) {
    CatThroughUCF(args.Operands()[0], args.Operands()[1]);
    if (std::fflush(stdout) != 0) throw CommandError{"cannot write the entry out"};
    return kExitDone;
  }
  Directory directory;
  auto file = OpenPackage(args.Operands()[0], pkg::kModeRead, directory);
  // The entry's data arrives in pieces through the callback, so it is not gathered in memory here.
  pkg::zip::ReadEntry(file, Find(directory, args.Operands()[1]),
                      [](const uint8_t* data, size_t size) { std::fwrite(data, 1, size, stdout); });
  // Flushed here so that a failure to write the buffered rest becomes a failed exit instead of
  // passing unnoticed when the process ends.
  if (std::fflush(stdout) != 0) throw CommandError{"cannot write the entry out"};
  return kExitDone;
}

// Reads every entry through and compares its checksum with the one in the directory; the first
// difference ends the command.
int Test(const Arguments& args) {
  if (args.Operands().size() != 1) return kExitUsage;
  Directory directory;
  auto file = OpenPackage(args.Operands()[0], pkg::kModeRead, directory);
  for (const CentralHeader& e : directory.entries) {
    uint32_t crc = 0;
    pkg::zip::ReadEntry(file, e, [&](const uint8_t* data, size_t size) {
      // Each piece continues from the previous value, so the result equals the CRC-32 of the whole
      // data. It starts at 0, which is also the right value for an empty entry.
      crc = static_cast<uint32_t>(crc32_z(crc, data, size));
    });
    if (crc != e.crc) throw CommandError{e.path + ": CRC-32 differs from the header's"};
  }
  std::printf("%zu entries tested\n", directory.entries.size());
  return kExitDone;
}

std::string VersionLine(const pkg::NavDocVersion& version) {
  return pkg::NavDocVersionToString(version);
}

pkg::NavDocOpenParams OpenParams(const Arguments& args) {
  pkg::NavDocOpenParams params;
  // The locale is held in 8 bytes with their terminator.
  params.locale = args.Has("--locale") ? args.Value("--locale")->substr(0, 7) : "";
  // Without --api the host version has its highest value in all four parts.
  params.host = args.Has("--api") ? pkg::ParseNavDocVersion(*args.Value("--api"))
                                  : pkg::NavDocVersion{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  return params;
}

// Turns a library error code into a CommandError. Call it outside Try, with a code other than
// kNoError.
[[noreturn]] void FailWith(KSErrorCode error) {
  char message[512];
  KSGetErrorString(error, message, sizeof message);
  char code[32];
  std::snprintf(code, sizeof code, " (0x%08x)", error);
  throw CommandError{message + std::string(code)};
}

// The navigator's record, one "key: value" line each, then its strings, fields and resources.
int Navigator(const Arguments& args) {
  const auto& operands = args.Operands();
  const std::string* folder = args.Value("--override");
  // The option parser takes one value per option, so the PREFIX after "--override DIR" arrives as
  // a second operand.
  if (operands.size() != (folder ? 2u : 1u)) return kExitUsage;
  const StartedLibrary library;
  // Output is collected here and printed after Try succeeds, so a navigator that fails halfway
  // prints nothing.
  std::string out;
  const KSErrorCode error = Try([&] {
    const KSFileSys disk = KSGetDefaultFileSys();
    const KSAtom c_string = KSAtomFromString("Cstring");
    KSPathName path = KSFileSysCreatePathName(disk, c_string, operands[0].c_str(), nullptr);
    Require(path != nullptr, kErrFileNotFound);
    const ScopeExit release([&] { KSFileSysReleasePathName(disk, path); });
    pkg::NavDocOpenParams params = OpenParams(args);
    KSPathName override_folder = nullptr;
    // Set up before the path name exists, hence the null check; the folder stays null when
    // --override is not given.
    const ScopeExit release_folder([&] {
      if (override_folder) KSFileSysReleasePathName(disk, override_folder);
    });
    if (folder) {
      override_folder = KSFileSysCreatePathName(disk, c_string, folder->c_str(), nullptr);
      params.override_fs = disk;
      params.override_folder = override_folder;
      params.override_prefix = operands[1];
    }
    const std::unique_ptr<pkg::NavDoc> doc = pkg::NavDoc::Create(disk, path, params);
    const std::vector<pkg::NavDocField> fields = doc->Fields();
    const std::pair<const char*, std::string> lines[] = {
        {"name", doc->Name()},
        {"id", doc->Id()},
        {"description", doc->Description()},
        {"category", doc->Category()},
        {"version", VersionLine(doc->Version())},
        {"api", VersionLine(doc->APIVersion())},
        {"icon", doc->IconPath()},
        {"module", doc->ModulePath()},
        {"load", std::to_string(doc->LoadAs())},
        {"split", std::to_string(doc->SplitDirection())},
        {"position", std::to_string(doc->SplitPosition())},
        {"locale", doc->Locale()},
    };
    for (const auto& [key, value] : lines) out += std::string(key) + ": " + value + "\n";
    for (const auto& [id, text] : doc->Strings()) out += "string: " + id + "\t" + text + "\n";
    for (const pkg::NavDocField& f : fields) {
      out += "field: " + f.name + "\t" + std::to_string(f.order) + "\t" + f.subtype + "\t" +
             std::to_string(f.visible) + "\t" + std::to_string(f.editable) + "\t" + f.display_name +
             "\n";
    }
    for (const std::string& resource : doc->Resources()) out += "resource: " + resource + "\n";
  });
  if (error != kNoError) FailWith(error);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kExitDone;
}

// Installs the navigator into the portfolio IN.pdf and saves the result whole as OUT.pdf.
int Install(const Arguments& args) {
  const auto& operands = args.Operands();
  if (operands.size() != 3) return kExitUsage;
  const StartedLibrary library;
  const KSErrorCode error = Try([&] {
    const KSFileSys disk = KSGetDefaultFileSys();
    const KSAtom c_string = KSAtomFromString("Cstring");
    // The caller owns the returned path name; each use below is followed at once by its guard, so
    // a later failure still releases the earlier ones.
    const auto path_of = [&](const std::string& text) {
      KSPathName path = KSFileSysCreatePathName(disk, c_string, text.c_str(), nullptr);
      Require(path != nullptr, kErrFileNotFound);
      return path;
    };
    KSPathName in = path_of(operands[0]);
    const ScopeExit release_in([&] { KSFileSysReleasePathName(disk, in); });
    KSPathName nav_path = path_of(operands[1]);
    const ScopeExit release_nav([&] { KSFileSysReleasePathName(disk, nav_path); });
    KSPathName out = path_of(operands[2]);
    const ScopeExit release_out([&] { KSFileSysReleasePathName(disk, out); });
    // Opened before the portfolio, so a navigator that cannot be read stops the command before the
    // document is touched. It outlives the document, which is closed first.
    const std::unique_ptr<pkg::NavDoc> nav = pkg::NavDoc::Create(disk, nav_path, OpenParams(args));
    const PDDoc doc = PDDocOpen(in, disk, nullptr, true);
    const ScopeExit close([&] { PDDocClose(doc); });
    PDCollectionInstallNavigator(doc, reinterpret_cast<NavDocRec>(nav.get()));
    PDDocSaveParams params = {.size = sizeof params, .flags = kPDSaveFull, .targetPath = out};
    params.targetFileSys = disk;
    // Saving comes after the installation and writes to the third operand's path, with the
    // document still open.
    PDDocSaveWithParams(doc, &params);
  });
  if (error != kNoError) FailWith(error);
  return kExitDone;
}

// Compares device and inode, so two spellings of a path or two hard links count as the same file.
// If either path does not exist the answer is false, which is the usual case for a new output.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat one {
  }, two{};
  return stat(a.c_str(), &one) == 0 && stat(b.c_str(), &two) == 0 && one.st_dev == two.st_dev &&
         one.st_ino == two.st_ino;
}

int Update(const Arguments& args) {
  if (args.Operands().size() != 1) return kExitUsage;
  const std::string& path = args.Operands()[0];
  const int modes = args.Has("--in-place") + args.Has("--save-in-place") + args.Has("--to");
  // Exactly one of the three modes must be given; each flag counts as 0 or 1 in the sum.
  if (modes != 1) return kExitUsage;
  const std::vector<Source> adds = ReadSources(args.Values("--add"));
  std::set<std::string> gone;
  // The names being added count as removed, so an added entry replaces one of the same name
  // instead of joining it.
  for (const Source& add : adds) gone.insert(add.name);
  const std::vector<std::string> deletes = args.Values("--delete");

  if (const std::string* to = args.Value("--to")) {
    // Checked before anything is opened, since opening the output truncates it and would destroy
    // the package about to be read.
    if (SameFile(path, *to)) throw CommandError{"--to names the package itself"};
    Directory directory;
    auto source = OpenPackage(path, pkg::kModeRead, directory);
    // Find raises for a name the package does not hold, and it runs before the output is opened,
    // so a mistyped --delete changes nothing.
    for (const std::string& name : deletes) gone.insert(Find(directory, name).path);
    ArchiveWriter writer(OpenDiskFile(*to, pkg::kModeWrite | pkg::kModeTruncate));
    for (const CentralHeader& e : directory.entries) {
      if (!gone.count(e.path)) writer.Copy(*source, e);
    }
    // Files are deflated; a folder entry has no data and is stored.
    for (const Source& add : adds) WriteSource(writer, add, add.path.empty() ? 0 : 8);
    writer.Commit(directory.comment);
    return kExitDone;
  }

  // In place: unchanged entries stay where they are; new ones follow the data of the file.
  Directory directory;
  auto file = OpenPackage(path, pkg::kModeRead | pkg::kModeWrite, directory);
  for (const std::string& name : deletes) gone.insert(Find(directory, name).path);
  // The writer shares the file that was just read. Kept entries are passed to Carry, not copied,
  // so what is not carried is left out of the list given to the writer.
  ArchiveWriter writer(file);
  for (const CentralHeader& e : directory.entries) {
    if (!gone.count(e.path)) writer.Carry(e);
  }
  // Cuts the file at the directory's offset, so the new entries begin there. The directory has to
  // be in memory by now, as it is needed for the kept entries and the comment. Without this option
  // the file is not shortened here.
  if (args.Has("--save-in-place")) file->SetSize(static_cast<int64_t>(directory.offset));
  for (const Source& add : adds) WriteSource(writer, add, add.path.empty() ? 0 : 8);
  writer.Commit(directory.comment);
  if (!args.Has("--save-in-place")) return kExitDone;
  return kExitDone;
}

}  // namespace

int RunZip(const std::vector<std::string>& words) {
  // Guards words[0] and the range that starts after it.
  if (words.empty()) return kExitUsage;
  const std::string& command = words[0];
  // One option list serves the whole family, so an option meant for another command is parsed
  // without complaint and simply not looked at.
  const Arguments args(
      {words.begin() + 1, words.end()},
      {"--stored", "--unseekable", "--ucf", "--in-place", "--save-in-place"},
      {"--mimetype", "--comment", "--add", "--delete", "--to", "--locale", "--api", "--override"});
  if (!args.Valid()) return kExitUsage;
  try {
    if (command == "create") return Create(args);
    if (command == "list") return List(args);
    if (command == "cat") return Cat(args);
    if (command == "test") return Test(args);
    if (command == "update") return Update(args);
    if (command == "navigator") return Navigator(args);
    if (command == "install") return Install(args);
    return kExitUsage;
  } catch (const pkg::PackageException& error) {
    ReportFailure("code " + std::to_string(error.Code()) + ": " + error.what());
  } catch (const CommandError& error) {
    ReportFailure(error.text);
  } catch (const std::bad_alloc&) {
    ReportFailure("code 1: " + std::string(pkg::PackageMessage(1)));
  }
  return kExitFailed;
}

}  // namespace zolf::inspect
