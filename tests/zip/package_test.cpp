// Packages changed through the entry map and updates.
#include <gtest/gtest.h>

#include <functional>

#include "support/files.h"
#include "zip/package_error.h"
#include "zip/zip_package.h"

namespace zolf::pkg::zip {
namespace {

using test::ReadFile;
using test::TempFolder;

// Runs work and gives the code of the PackageException it throws, or -1 when it returns normally,
// so a test can also ask for success by expecting -1. Other exception types are not caught here
// and fail the test through gtest.
int32_t CodeOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const PackageException& error) {
    return error.Code();
  }
  return -1;
}

// One entry to be put into a fixture archive. The data is given uncompressed, and method is the
// ZIP method number: 0 stores it, 8 deflates it.
struct Entry {
  std::string name;
  std::string data;
  uint16_t method;
};

// Builds a fixture with the archive writer itself, not through ZipPackage, so it can hold what the
// package rules reject, such as a missing or deflated "mimetype". An existing file is truncated,
// entries land in the order given, and Commit must come last because it finishes the archive.
void WriteArchive(const std::string& path, const std::vector<Entry>& entries) {
  ArchiveWriter writer(OpenDiskFile(path, kModeWrite | kModeTruncate));
  for (const Entry& e : entries) {
    // The same date and time words go to the whole fixture, date first. Later tests count on them:
    // 0x5021 is read back as the property text "2150" and 0x1234 as "3412".
    writer.Begin(e.name, e.method, {0x5021, 0x1234}, e.data.size());
    writer.Write(reinterpret_cast<const uint8_t*>(e.data.data()), e.data.size());
    writer.End();
  }
  writer.Commit("");
}

// Answers the mimetype policy with the given bits and gives 0 for other policy numbers. Packages
// take it by address, so the tests declare it before the package that uses it and it is destroyed
// after that package.
class Policies : public IPkgPolicies {
 public:
  explicit Policies(uint32_t mimetype) : mimetype_(mimetype) {}
  uint32_t GetPolicy(int32_t number) const override {
    return number == kPolicyMimetype ? mimetype_ : 0;
  }

 private:
  uint32_t mimetype_;
};

// Opens the file anew, so the list shows what was written to disk and not what some package object
// still holds in memory. Paths come back without a leading slash, and a directory entry keeps its
// trailing one, as in "empty/".
std::vector<std::string> Names(const std::string& path) {
  auto package = ZipPackage::Open(path, kModeRead);
  std::vector<std::string> names;
  for (const auto& entry : package->GetEntries(nullptr)) names.push_back(entry->GetPath());
  return names;
}

TEST(ZipPackage, NewPackageBeginsWithAStoredMimetype) {
  TempFolder folder;
  const std::string path = folder / "new.zip";
  {
    // NewPackage leaves an update open: CommitUpdate works below without a BeginUpdate, while on a
    // package without an update it fails with code 37.
    auto package = ZipPackage::NewPackage(path, "application/x-test", true);
    package->GetFile("/doc/a.txt", false)->Write("alpha alpha alpha alpha");
    package->GetDirectory("/empty/", false)->Create();
    package->CommitUpdate();
    // Committing does not make a package from NewPackage readable. The contents can be checked
    // only after the file is opened again with kModeRead, as done below.
    EXPECT_EQ(CodeOf([&] { package->GetFile("/doc/a.txt", true)->Read(); }), 26);
    package->Close();
  }
  // The "mimetype" entry was not created by the test; NewPackage supplies it from its second
  // argument and puts it first. The others follow in the order they were made, with the leading
  // slash gone.
  EXPECT_EQ(Names(path), (std::vector<std::string>{"mimetype", "doc/a.txt", "empty/"}));
  const Policies strict(kMimetypeStrict);
  // With the strict policy Open itself throws on a nonconformant "mimetype", so getting past this
  // line is already part of the check.
  auto package = ZipPackage::Open(path, kModeRead, &strict);
  EXPECT_EQ(package->GetConformanceStatus(), 0);
  EXPECT_EQ(package->GetMimeType(), "application/x-test");
  // The path is normalized before lookup: "." is dropped and "x/.." cancels out, which leaves
  // doc/a.txt even though no directory x exists.
  auto file = package->GetFile("doc/./x/../a.txt", true);
  EXPECT_EQ(file->Read(), "alpha alpha alpha alpha");
  // No method was chosen for this file, so 8 (deflate) is the default for a new entry.
  EXPECT_EQ(file->GetCompression(), 8);
  // The stored entry is "empty/", yet a lookup without the trailing slash finds it as a directory.
  EXPECT_EQ(package->GetEntryType("/empty"), EntryKind::kDirectory);
  const std::string bytes = ReadFile(path);
  // A ZIP local header has 30 fixed bytes, then the name. The 8 letters of "mimetype" fill offsets
  // 30 to 37, and the 18 bytes of the type start at 38, which holds only if the entry comes first,
  // is stored and has no extra field in between.
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes.substr(38, 18), "application/x-test");
}

TEST(ZipPackage, UpdatesToATargetCopyUnchangedEntriesAndDropDeletedOnes) {
  TempFolder folder;
  WriteArchive(folder / "in.zip", {{"mimetype", "t/x", 0},
                                   {"keep.txt", std::string(3000, 'k'), 8},
                                   {"gone.txt", "gone", 0},
                                   {"change.txt", "old", 0}});
  // Read access is enough here, because the changes stay in memory and SaveAs writes them to
  // another file.
  auto package = ZipPackage::Open(folder / "in.zip", kModeRead);
  package->GetFile("gone.txt", true)->Delete();
  package->GetFile("change.txt", true)->Write("new bytes");
  package->GetFile("added.txt", false)->Write("added");
  EXPECT_TRUE(package->IsModified());
  // A deletion shows in lookups at once, although the archive on disk still holds the entry.
  EXPECT_EQ(package->GetEntryType("gone.txt"), EntryKind::kNone);
  // Copied by value, so the numbers compared below are those from before the save, whatever the
  // save does to the entry's own header.
  const CentralHeader kept = *package->GetFile("keep.txt", true)->GetHeader();
  package->SaveAs(folder / "out.zip", kModeWrite | kModeTruncate);
  // A successful save clears the modified state, but the package stays bound to in.zip; out.zip
  // has to be opened separately to be looked at.
  EXPECT_FALSE(package->IsModified());
  EXPECT_EQ(package->GetName(), folder / "in.zip");

  EXPECT_EQ(Names(folder / "out.zip"),
            (std::vector<std::string>{"mimetype", "keep.txt", "change.txt", "added.txt"}));
  auto out = ZipPackage::Open(folder / "out.zip", kModeRead);
  const auto keep = out->GetFile("keep.txt", true);
  // For the untouched entry the CRC-32, the compressed size and the stamp must match the source; a
  // stamp taken at save time would differ from 0x5021.
  EXPECT_EQ(keep->GetCRC(), kept.crc);
  EXPECT_EQ(keep->GetCompressedSize(), kept.compressed);
  EXPECT_EQ(keep->GetHeader()->stamp.date, 0x5021);
  EXPECT_EQ(keep->Read(), std::string(3000, 'k'));
  EXPECT_EQ(out->GetFile("change.txt", true)->Read(), "new bytes");
  EXPECT_EQ(out->GetFile("added.txt", true)->Read(), "added");
}

TEST(ZipPackage, AnEntryReleasedByAllItsHoldersLeavesThePackageUnlessItChanged) {
  TempFolder folder;
  WriteArchive(folder / "in.zip", {{"mimetype", "t/x", 0}, {"a.txt", "aaaa", 0}});
  auto package = ZipPackage::Open(folder / "in.zip", kModeRead);
  const auto a = package->GetFile("a.txt", true);
  // GetFile hands the entry out with a count of 1, so the first explicit AddRef makes it 2. This
  // count is kept by the entry itself and decides whether the package goes on holding it.
  EXPECT_EQ(a->AddRef(), 2u);
  EXPECT_EQ(a->Release(), 1u);
  // While the entry is held, a lookup gives the same object and leaves the count at 1: the next
  // Release takes it to 0.
  EXPECT_EQ(package->GetFile("a.txt", true), a);
  EXPECT_EQ(a->Release(), 0u);
  // A Release beyond the last holder stays at 0 and does not wrap around to a huge unsigned value.
  EXPECT_EQ(a->Release(), 0u);
  const auto again = package->GetFile("a.txt", true);
  // After the count reached 0 the package let the unchanged entry go, so this lookup built a new
  // object. The old pointer is still valid memory for the test but is cut off from the package,
  // and reading through it gives the same code 24 as after Close.
  EXPECT_NE(again, a);
  EXPECT_EQ(again->Read(), "aaaa");
  EXPECT_EQ(CodeOf([&] { a->Read(); }), 24);

  // Changes stay with the package until they are written.
  again->Write("new");
  EXPECT_EQ(again->Release(), 0u);
  // The count is 0 again, but the entry holds unsaved data, so the package keeps it and a lookup
  // finds the same object. Dropping it here would lose "new" before SaveAs.
  EXPECT_EQ(package->GetFile("a.txt", true), again);
  package->SaveAs(folder / "out.zip", kModeWrite | kModeTruncate);
  EXPECT_EQ(ZipPackage::Open(folder / "out.zip", kModeRead)->GetFile("a.txt", true)->Read(), "new");
}

TEST(ZipPackage, InPlaceUpdatesKeepUnchangedEntriesWhereTheyAre) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  WriteArchive(path, {{"mimetype", "t/x", 0}, {"a.txt", "aaaa", 0}, {"b.txt", "bbbb", 0}});
  {
    // An update in place needs a file opened for writing; on one opened with kModeRead alone
    // BeginUpdateInPlace fails with code 36.
    auto package = ZipPackage::Open(path, kModeRead | kModeWrite);
    package->BeginUpdateInPlace();
    package->GetFile("c.txt", false)->Write("cccc");
    package->GetFile("b.txt", true)->Delete();
    package->CommitUpdate();
    EXPECT_EQ(package->GetFile("c.txt", true)->Read(), "cccc");
    // The offset is where the entry's local header starts. Before it lies "mimetype": 30 header
    // bytes, 8 of name and 3 of "t/x", so a.txt is still at 41 and was not moved when b.txt was
    // removed.
    EXPECT_EQ(package->GetFile("a.txt", true)->GetHeader()->offset, 30u + 8 + 3);
  }
  EXPECT_EQ(Names(path), (std::vector<std::string>{"mimetype", "a.txt", "c.txt"}));
  const size_t before = ReadFile(path).size();
  {
    auto package = ZipPackage::Open(path, kModeRead | kModeWrite);
    package->GetFile("a.txt", true)->Write("changed");
    package->SaveInPlace();
  }
  // The new a.txt takes 30 header bytes, 5 of name and a few of data. The old directory has three
  // records of at least 46 bytes plus names, so appending a second directory behind it would break
  // the limit of 100; its room must be used again.
  EXPECT_LT(ReadFile(path).size(), before + 100);
  // In place, an entry with new data is written behind those that stay, so a.txt moves from before
  // c.txt to after it.
  EXPECT_EQ(Names(path), (std::vector<std::string>{"mimetype", "c.txt", "a.txt"}));
  EXPECT_EQ(ZipPackage::Open(path, kModeRead)->GetFile("a.txt", true)->Read(), "changed");
}

TEST(ZipPackage, CancelForgetsWhatTheUpdateMade) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  WriteArchive(path, {{"mimetype", "t/x", 0}, {"a.txt", "aaaa", 0}});
  // The changes fall on both sides of BeginUpdate on purpose: pending.txt is made before it and
  // must outlive the cancel, while during.txt and the deletion of a.txt belong to the update and
  // are undone.
  auto package = ZipPackage::Open(path, kModeRead);
  package->GetFile("pending.txt", false)->Write("p");
  package->BeginUpdate(folder / "t.zip", kModeWrite | kModeTruncate);
  package->GetFile("during.txt", false)->Write("d");
  package->GetFile("a.txt", true)->Delete();
  package->CancelUpdate();
  EXPECT_EQ(package->GetEntryType("during.txt"), EntryKind::kNone);
  EXPECT_EQ(package->GetEntryType("a.txt"), EntryKind::kFile);
  EXPECT_EQ(package->GetFile("pending.txt", true)->Read(), "p");
  // The cancel returns the package to its state at BeginUpdate, not to the state of the file, so
  // pending.txt still counts as an unsaved change and goes into the next SaveAs.
  EXPECT_TRUE(package->IsModified());
  package->SaveAs(folder / "u.zip", kModeWrite | kModeTruncate);
  EXPECT_EQ(Names(folder / "u.zip"),
            (std::vector<std::string>{"mimetype", "a.txt", "pending.txt"}));
}

TEST(ZipPackage, RefusesWhatTheStateOrTheEntryForbids) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  WriteArchive(path, {{"mimetype", "t/x", 0}, {"d/", "", 0}, {"d/f.txt", "f", 0}});
  auto package = ZipPackage::Open(path, kModeRead);
  const std::string target = folder / "t.zip";
  // The cases share one package and run in order, so each has to fail without changing it; one
  // that opened an update, for instance, would alter the codes of those after it. The lambdas
  // capture by reference and do their work in the loop below, not while the table is built.
  const struct {
    const char* what;
    std::function<void()> work;
    int32_t code;
  } cases[] = {
      {"commit without update", [&] { package->CommitUpdate(); }, 37},
      {"cancel without update", [&] { package->CancelUpdate(); }, 37},
      {"read-only target", [&] { package->BeginUpdate(target, kModeRead); }, 36},
      {"in place on a read-only file", [&] { package->BeginUpdateInPlace(); }, 36},
      {"file at a directory", [&] { package->GetFile("d", false); }, 23},
      {"directory at a file", [&] { package->GetDirectory("d/f.txt", false); }, 23},
      {"new directory without a separator", [&] { package->GetDirectory("e", false); }, 22},
      {"absent file", [&] { package->GetFile("nothing", true); }, 21},
      {"root as a file", [&] { package->GetFile("/", false); }, 22},
      {"empty path", [&] { package->GetFile("", false); }, 22},
      {"bad method", [&] { package->GetFile("d/f.txt", true)->SetCompression(9); }, 22},
      {"pattern", [&] { package->GetEntries(nullptr, "*.txt"); }, 19},
      {"existing directory", [&] { package->GetDirectory("d/", true)->Create(); }, 25},
      {"no package", [&] { ZipPackage::Open(folder / "t.zip", kModeRead); }, -2},
  };
  // Has to be written before the loop, since the "no package" case opens this file and needs it to
  // exist with content that is no archive.
  test::WriteFile(target, "not a zip");
  for (const auto& c : cases) {
    // The value -2 in the table is a marker that no exception carries; for that case the expected
    // code is 20.
    if (c.code == -2) {
      EXPECT_EQ(CodeOf(c.work), 20) << c.what;
      continue;
    }
    EXPECT_EQ(CodeOf(c.work), c.code) << c.what;
  }
  package->BeginUpdate(folder / "u.zip", kModeWrite | kModeTruncate);
  // One update at a time: the second BeginUpdate fails with code 35 and the first one stays open.
  EXPECT_EQ(CodeOf([&] { package->BeginUpdate(folder / "v.zip", kModeWrite); }), 35);
  // Fetched before Close so that the last check can show that an entry obtained earlier stops
  // working along with its package. Close itself is called with the update still open and must not
  // throw.
  auto entry = package->GetFile("d/f.txt", true);
  package->Close();
  EXPECT_EQ(CodeOf([&] { package->GetEntryType("d/"); }), 24);
  EXPECT_EQ(CodeOf([&] { entry->Read(); }), 24);
}

TEST(ZipPackage, MimetypeRulesFollowThePolicies) {
  TempFolder folder;
  const std::string missing = folder / "missing.zip";
  const std::string deflated = folder / "deflated.zip";
  WriteArchive(missing, {{"a.txt", "a", 0}});
  // This "mimetype" differs from a conformant one in three ways: it is not first, it is deflated,
  // and text follows the type after spaces. Such an entry gives status 46, an absent one 47.
  WriteArchive(deflated, {{"a.txt", "a", 0}, {"mimetype", "t/x  more", 8}});
  // The two bits act at different times. The strict bit makes Open throw, while the enforced bit
  // lets the package open and then refuses operations with code 45 until the type is in order.
  const Policies strict(kMimetypeStrict | kMimetypeEnforced), enforced(kMimetypeEnforced);
  EXPECT_EQ(CodeOf([&] { ZipPackage::Open(missing, kModeRead, &strict); }), 47);
  EXPECT_EQ(CodeOf([&] { ZipPackage::Open(deflated, kModeRead, &strict); }), 46);
  // Without policies the fault is reported through the status and Open still succeeds.
  EXPECT_EQ(ZipPackage::Open(deflated, kModeRead)->GetConformanceStatus(), 46);

  auto lacking = ZipPackage::Open(missing, kModeRead, &enforced);
  EXPECT_EQ(lacking->GetConformanceStatus(), 47);
  // Even fetching an existing file is refused while the enforced package has no type. SetMimeType
  // below lifts this and brings the status to 0.
  EXPECT_EQ(CodeOf([&] { lacking->GetFile("a.txt", true); }), 45);
  lacking->SetMimeType("t/y");
  EXPECT_EQ(lacking->GetConformanceStatus(), 0);
  // Once there, the entry may not be deleted under the enforced policy, since that would bring
  // back the state the policy forbids.
  EXPECT_EQ(CodeOf([&] { lacking->GetFile("mimetype", true)->Delete(); }), 45);
  lacking->SaveAs(folder / "fixed1.zip", kModeWrite | kModeTruncate);
  // The type was added after a.txt was already in the archive, yet it is written first, where the
  // format of the package wants it.
  EXPECT_EQ(Names(folder / "fixed1.zip"), (std::vector<std::string>{"mimetype", "a.txt"}));

  auto repaired = ZipPackage::Open(deflated, kModeRead, &enforced);
  // The type ends at the first space, so "t/x  more" is read as "t/x", and that shortened text is
  // what the save writes back.
  EXPECT_EQ(repaired->GetMimeType(), "t/x");
  repaired->SaveAs(folder / "fixed2.zip", kModeWrite | kModeTruncate);
  EXPECT_EQ(Names(folder / "fixed2.zip"), (std::vector<std::string>{"mimetype", "a.txt"}));
  // Opening under the strict policy proves the repair: first place, method 0 and the bare type.
  auto check = ZipPackage::Open(folder / "fixed2.zip", kModeRead, &strict);
  EXPECT_EQ(check->GetFile("mimetype", true)->Read(), "t/x");
  EXPECT_EQ(check->GetFile("mimetype", true)->GetCompression(), 0);

  // A conformant "mimetype", whether read or written, is not written again through a stream.
  auto conformant = ZipPackage::Open(folder / "fixed2.zip", kModeRead | kModeWrite, &enforced);
  EXPECT_EQ(CodeOf([&] { conformant->GetFile("mimetype", true)->OpenStream(kModeWrite); }), 45);
  EXPECT_EQ(CodeOf([&] { lacking->GetFile("mimetype", true)->OpenStream(kModeWrite); }), 45);
  auto unchecked = ZipPackage::Open(folder / "fixed2.zip", kModeRead | kModeWrite);
  // Without the enforced policy the same call is allowed; -1 is what CodeOf gives when nothing is
  // thrown.
  EXPECT_EQ(CodeOf([&] { unchecked->GetFile("mimetype", true)->OpenStream(kModeWrite); }), -1);

  TempFolder empty;
  auto fresh = ZipPackage::Open(empty / "n.zip", kModeWrite | kModeTruncate, &enforced);
  // The update may begin without a type, but the refusal then also covers creating a new file, so
  // SetMimeType has to come before the first GetFile in such a package.
  fresh->BeginUpdateInPlace();
  EXPECT_EQ(CodeOf([&] { fresh->GetFile("a.txt", false); }), 45);
}

TEST(ZipPackage, IteratesDirectChildrenOnce) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  WriteArchive(path, {{"mimetype", "t/x", 0},
                      {"top.txt", "t", 0},
                      {"d/one.txt", "1", 0},
                      {"d/sub/two.txt", "2", 0},
                      {"d/sub/three.txt", "3", 0}});
  // The archive has no entries for "d/" or "d/sub/"; these directories exist only because file
  // paths run through them. The file d/new.txt is not yet written and must be listed as well.
  auto package = ZipPackage::Open(path, kModeRead);
  package->GetFile("d/new.txt", false)->Write("n");
  const auto names = [&](const ZipPkgEntry* directory) {
    std::vector<std::string> out;
    for (const auto& e : package->GetEntries(directory)) out.push_back(e->GetPath());
    return out;
  };
  // "d/" stands where the first path below it occurs and is listed once, although three stored
  // entries and one new one lie under it.
  EXPECT_EQ(names(package->GetRootDirectory().get()),
            (std::vector<std::string>{"mimetype", "top.txt", "d/"}));
  // Likewise "d/sub/" appears once for its two files, and the files inside it are left out because
  // they are not direct children.
  EXPECT_EQ(names(package->GetDirectory("d/", false).get()),
            (std::vector<std::string>{"d/one.txt", "d/sub/", "d/new.txt"}));
  // A null directory lists the entries themselves at any depth: mimetype, top.txt, one, two, three
  // and new make 6. The implied directories are not counted.
  EXPECT_EQ(names(nullptr).size(), 6u);
}

TEST(ZipPackage, ResolvesReferencesFromAFile) {
  TempFolder folder;
  auto package = ZipPackage::Open(folder / "n.zip", kModeWrite | kModeTruncate);
  auto file = package->GetFile("/a/b/doc.xml", false);
  // References with a scheme or a leading "//" come back unchanged, and one with a single "/" is
  // only normalized. A fragment is added to the file's own path. Others start from the file's
  // directory: "../c.png" from /a/b/ goes up to /a/ and gives /a/c.png.
  const struct {
    const char* reference;
    const char* resolved;
  } cases[] = {
      {"http://x/y", "http://x/y"},   {"//host/share", "//host/share"}, {"/c/./d", "/c/d"},
      {"#frag", "/a/b/doc.xml#frag"}, {"../c.png", "/a/c.png"},         {"e/f.txt", "/a/b/e/f.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(file->ResolveReference(c.reference), c.resolved);
  // For a file at the top the base is the root, so the result has one slash and not two.
  EXPECT_EQ(package->GetFile("top.xml", false)->ResolveReference("x"), "/x");
}

}  // namespace
}  // namespace zolf::pkg::zip

namespace zolf::pkg::zip {
namespace {

// Gives a.txt of the package at `path` the Mac type "KEEP", in an update in place.
void KeepMacTypeOfA(const std::string& path, ExpatXMLParser& parser) {
  // Properties of this kind are read and written through the parser given as the last argument.
  // The package is destroyed on return, before the tests open the same path again.
  auto package = ZipPackage::Open(path, kModeRead | kModeWrite, nullptr, &parser);
  package->BeginUpdateInPlace();
  package->GetFile("a.txt", true)->SetProperty(kPropMacType, "KEEP");
  package->CommitUpdate();
}

TEST(PackageProperties, EntryKeysLiveInThePropertiesPartAndArchiveKeysInTheArchive) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  WriteArchive(path, {{"mimetype", "t/x", 0}, {"b&c.txt", "b", 0}, {"a.txt", "a", 0}});
  ExpatXMLParser parser;
  {
    auto package = ZipPackage::Open(path, kModeRead | kModeWrite, nullptr, &parser);
    auto a = package->GetFile("a.txt", true);
    EXPECT_EQ(a->GetProperty(kPropDate), "2150");  // the date word 0x5021, low byte first
    EXPECT_EQ(a->GetProperty(kPropTime), "3412");
    // This key goes to the properties part and can be set only inside an update; the same call
    // succeeds after BeginUpdateInPlace below. Keys held in the headers, such as kPropDate, do not
    // need an open update.
    EXPECT_EQ(CodeOf([&] { a->SetProperty(kPropDateTime, "x"); }), 28);
    EXPECT_EQ(CodeOf([&] { a->GetProperty(1999); }), 22);
    // The longest comment accepted is 65534 bytes. The test stands on both sides of that limit:
    // 65535 is refused, and 65534 is saved and read back whole.
    EXPECT_EQ(CodeOf([&] { package->SetProperty(kPropComment, std::string(65535, 'c')); }), 22);
    package->SetProperty(kPropComment, std::string(65534, 'c'));
    package->BeginUpdateInPlace();
    a->SetProperty(kPropMacCreator, "ZOLF");
    a->SetProperty(kPropDateTime, "2026-12-29");
    package->GetFile("b&c.txt", true)->SetProperty(kPropMacType, "<T\">");
    package->CommitUpdate();
  }
  auto package = ZipPackage::Open(path, kModeRead, nullptr, &parser);
  EXPECT_EQ(package->GetProperty(kPropComment), std::string(65534, 'c'));
  // The exact text fixes the order of output: entries by path, so a.txt precedes b&c.txt although
  // the archive has them the other way round, and datetime before mac_creator although it was set
  // second. The package element is empty because the comment is stored in the archive itself.
  EXPECT_EQ(package->GetFile(kPropertiesPart, true)->Read(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pkgProperties xmlns=\"" +
                std::string(kPropertiesNamespace) +
                "\">\n<package/>\n<entries>\n"
                "<entry path=\"a.txt\">\n<prop key=\"datetime\">2026-12-29</prop>\n"
                "<prop key=\"mac_creator\">ZOLF</prop>\n</entry>\n"
                "<entry path=\"b&amp;c.txt\">\n<prop key=\"mac_type\">&lt;T&quot;&gt;</prop>\n"
                "</entry>\n</entries>\n</pkgProperties>\n");
  // The escaped characters must come back as they were set, both in the path used for the lookup
  // and in the value.
  EXPECT_EQ(package->GetFile("b&c.txt", true)->GetProperty(kPropMacType), "<T\">");
  EXPECT_EQ(package->GetFile("a.txt", true)->GetProperty(kPropMacCreator), "ZOLF");

  // Cleared keys leave no part behind; a cancelled update keeps the old keys.
  auto again = ZipPackage::Open(path, kModeRead, nullptr, &parser);
  again->BeginUpdate(folder / "cancel.zip", kModeWrite | kModeTruncate);
  again->GetFile("a.txt", true)->SetProperty(kPropMacType, "NEW");
  again->CancelUpdate();
  // A property that is not set reads as empty text and is no error. This one was given a value
  // only in the cancelled update.
  EXPECT_EQ(again->GetFile("a.txt", true)->GetProperty(kPropMacType), "");
  // The part here holds no entry properties, so the save has nothing to write into one and leaves
  // the part out instead of copying it.
  WriteArchive(folder / "only.zip", {{"mimetype", "t/x", 0}, {kPropertiesPart, "<x/>", 0}});
  auto only = ZipPackage::Open(folder / "only.zip", kModeRead, nullptr, &parser);
  only->SaveAs(folder / "none.zip", kModeWrite | kModeTruncate);
  EXPECT_EQ(Names(folder / "none.zip"), std::vector<std::string>{"mimetype"});
}

// The part may first be read inside an update; cancelling that update must not lose what it held.
TEST(PackageProperties, ACancelledUpdateKeepsThePropertiesThatThePartHolds) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  WriteArchive(path, {{"mimetype", "t/x", 0}, {"a.txt", "a", 0}, {"b.txt", "b", 0}});
  ExpatXMLParser parser;
  KeepMacTypeOfA(path, parser);
  auto package = ZipPackage::Open(path, kModeRead | kModeWrite, nullptr, &parser);
  package->BeginUpdateInPlace();
  package->GetFile("b.txt", true)->SetProperty(kPropMacType, "DROP");
  package->CancelUpdate();
  // Both sides of the cancel are checked: the value that was in the part is still known, and the
  // one set during the update is gone.
  EXPECT_EQ(package->GetFile("a.txt", true)->GetProperty(kPropMacType), "KEEP");
  EXPECT_EQ(package->GetFile("b.txt", true)->GetProperty(kPropMacType), "");
  package->BeginUpdateInPlace();
  package->GetFile("b.txt", true)->SetProperty(kPropMacCreator, "NEW");
  package->CommitUpdate();
  auto reread = ZipPackage::Open(path, kModeRead, nullptr, &parser);
  // The second update sets a single key, but the part is written as a whole. KEEP must therefore
  // be carried over with NEW, and DROP must not come back.
  EXPECT_EQ(reread->GetFile("a.txt", true)->GetProperty(kPropMacType), "KEEP");
  EXPECT_EQ(reread->GetFile("b.txt", true)->GetProperty(kPropMacType), "");
  EXPECT_EQ(reread->GetFile("b.txt", true)->GetProperty(kPropMacCreator), "NEW");
}

// An update that never asks for a property still writes back those the part holds.
TEST(PackageProperties, AnUpdateThatLeavesPropertiesAloneKeepsThem) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  WriteArchive(path, {{"mimetype", "t/x", 0}, {"a.txt", "a", 0}});
  ExpatXMLParser parser;
  KeepMacTypeOfA(path, parser);
  {
    auto package = ZipPackage::Open(path, kModeRead | kModeWrite, nullptr, &parser);
    package->BeginUpdateInPlace();
    package->GetFile("b.txt", false)->Write("b");
    package->CommitUpdate();
    package->SaveAs(folder / "copy.zip", kModeWrite | kModeTruncate);
  }
  // Covers both ways of writing, the update in place and the copy that the same package saves
  // afterwards.
  for (const std::string& name : {path, folder / "copy.zip"}) {
    auto reread = ZipPackage::Open(name, kModeRead, nullptr, &parser);
    EXPECT_EQ(reread->GetFile("a.txt", true)->GetProperty(kPropMacType), "KEEP") << name;
    EXPECT_EQ(reread->GetFile("b.txt", true)->Read(), "b") << name;
  }
}

TEST(PackageProperties, AnInvalidPartIsIgnoredWhole) {
  // In order: a second entries element, a prop without a key, an entry without a path, an entry
  // outside entries, and a document that ends before its elements are closed. The last has a
  // complete property before the error.
  const char* kParts[] = {
      "<pkgProperties><entries/><entries/></pkgProperties>",
      "<pkgProperties><entries><entry path=\"a\"><prop>x</prop></entry></entries></pkgProperties>",
      "<pkgProperties><entries><entry><prop key=\"mac_type\"/></entry></entries></pkgProperties>",
      "<pkgProperties><entry path=\"a\"/></pkgProperties>",
      "<pkgProperties><entries><entry path=\"a\"><prop key=\"mac_type\">x</prop></entry>",
  };
  ExpatXMLParser parser;
  for (const char* part : kParts) {
    PkgPropertyMgr properties;
    // Set before the load, to show that a failed Load leaves earlier values as they were as well
    // as adding none from the part.
    properties.Set("keep", kPropMacType, "k");
    EXPECT_FALSE(properties.Load(parser, part)) << part;
    EXPECT_EQ(properties.Get("a", kPropMacType), nullptr) << part;
    EXPECT_EQ(properties.Get("keep", kPropMacType)->text, "k") << part;
  }
  PkgPropertyMgr properties;
  // Unknown things do not make a part invalid: the extra attribute, the key "odd" and the unknown
  // element are passed over, and the known property beside them is still taken.
  EXPECT_TRUE(properties.Load(
      parser,
      "<pkgProperties><package><prop key=\"mac_type\">p</prop></package><entries>"
      "<entry path=\"a\" other=\"1\"><prop key=\"mac_type\">x</prop><prop key=\"odd\">y</prop>"
      "<unknown/></entry></entries></pkgProperties>"));
  EXPECT_EQ(properties.Get("a", kPropMacType)->text, "x");
  // A property of the package element is not to be found under the path "/" as if it belonged to
  // an entry.
  EXPECT_EQ(properties.Get("/", kPropMacType), nullptr);
}

// The parser hands a value over in pieces, one at each entity reference: a value of many of them
// is read whole.
TEST(PackageProperties, AValueOfManyPiecesIsReadWhole) {
  // The value is 500,000 bytes in the document and 100,000 characters once read, since "&amp;"
  // becomes one "&". The pieces have to be joined in order and none lost.
  constexpr size_t kPieces = 100'000;
  std::string value;
  for (size_t i = 0; i < kPieces; ++i) value += "&amp;";
  const std::string part = "<pkgProperties><entries><entry path=\"a\"><prop key=\"mac_type\">" +
                           value + "</prop><prop key=\"mac_creator\">x&lt;y</prop></entry>" +
                           "</entries></pkgProperties>";
  ExpatXMLParser parser;
  PkgPropertyMgr properties;
  // An assertion, not an expectation, because Get gives null for an unknown property and its
  // result is dereferenced below.
  ASSERT_TRUE(properties.Load(parser, part));
  EXPECT_EQ(properties.Get("a", kPropMacType)->text, std::string(kPieces, '&'));
  // The second value also arrives in pieces and must start empty, with nothing left over from the
  // long one before it.
  EXPECT_EQ(properties.Get("a", kPropMacCreator)->text, "x<y");
}

}  // namespace
}  // namespace zolf::pkg::zip

namespace zolf::pkg::zip {
namespace {

// Makes a single Read call and cuts the string to the count it returns. Near the end of the data
// the result is shorter than asked, which the tests use by asking for more than is left.
std::string ReadSome(ZipPkgStream& stream, size_t size) {
  std::string out(size, '\0');
  out.resize(stream.Read(reinterpret_cast<uint8_t*>(out.data()), size));
  return out;
}

void WriteText(ZipPkgStream& stream, std::string_view text) {
  stream.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(PackageStreams, SeekingInDeflatedDataGoesOnOverASpillStore) {
  TempFolder folder;
  // The text is 108,890 bytes of running numbers, so a read from a wrong position gives different
  // text and is noticed.
  std::string data;
  for (int i = 0; i < 20000; ++i) data += std::to_string(i) + ",";
  WriteArchive(folder / "p.zip", {{"mimetype", "t/x", 0}, {"d.txt", data, 8}, {"s.txt", data, 0}});
  auto package = ZipPackage::Open(folder / "p.zip", kModeRead);
  // The deflated and the stored entry hold the same data and must behave alike, though deflated
  // data cannot be entered at an arbitrary position and has to be inflated from its start.
  for (const char* name : {"d.txt", "s.txt"}) {
    auto stream = package->GetFile(name, true)->OpenStream(kModeRead);
    EXPECT_EQ(ReadSome(*stream, 10), data.substr(0, 10)) << name;
    // Goes back over bytes already read: from position 10 to 2.
    EXPECT_EQ(stream->Seek(2, SeekFrom::kStart), 2u) << name;
    EXPECT_EQ(ReadSome(*stream, 8), data.substr(2, 8)) << name;
    // Jumps forward over almost the whole content; the read after it asks for 100 bytes and gets
    // the last 5.
    EXPECT_EQ(stream->Seek(-5, SeekFrom::kEnd), data.size() - 5) << name;
    EXPECT_EQ(ReadSome(*stream, 100), data.substr(data.size() - 5)) << name;
    // The stream stands at the end after the short read, so 3 back from the current position is
    // size - 3.
    EXPECT_EQ(stream->Seek(-3, SeekFrom::kCurrent), data.size() - 3) << name;
    EXPECT_EQ(ReadSome(*stream, 100), data.substr(data.size() - 3)) << name;
    EXPECT_EQ(CodeOf([&] { stream->Seek(-1, SeekFrom::kStart); }), 22) << name;
  }
  auto file = package->GetFile("d.txt", true);
  // A stream has one direction: asking for both fails with code 19, asking for neither with code
  // 22.
  EXPECT_EQ(CodeOf([&] { file->OpenStream(kModeRead | kModeWrite); }), 19);
  EXPECT_EQ(CodeOf([&] { file->OpenStream(0); }), 22);
}

// Key 2 is the entry-property record: written with new data, put into the directory of an entry
// whose data stays, and fixed once the entry's headers are being written.
TEST(PackageProperties, TheEntryValueIsWrittenAsItsRecord) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  WriteArchive(path, {{"mimetype", "t/x", 0}, {"a.txt", "a", 8}, {"b.txt", "b", 0}});
  {
    auto package = ZipPackage::Open(path, kModeRead | kModeWrite);
    auto a = package->GetFile("a.txt", true);
    EXPECT_EQ(a->GetProperty(kPropValue), "");
    // The text must be 16 hexadecimal digits, that is 8 bytes: the first value is too short and
    // the second has letters that are no digits.
    EXPECT_EQ(CodeOf([&] { a->SetProperty(kPropValue, "0011"); }), 22);
    EXPECT_EQ(CodeOf([&] { a->SetProperty(kPropValue, "00112233445566GG"); }), 22);
    a->SetProperty(kPropValue, "00112233445566ff");
    package->GetFile("b.txt", true)->Write("new b");
    package->GetFile("b.txt", true)->SetProperty(kPropValue, "0102030405060708");
    package->SaveAs(folder / "out.zip", kModeWrite | kModeTruncate);
  }
  auto package = ZipPackage::Open(folder / "out.zip", kModeRead | kModeWrite);
  // Set with a small "ff" and read back in capitals, so the bytes are stored and not the text.
  EXPECT_EQ(package->GetFile("a.txt", true)->GetProperty(kPropValue), "00112233445566FF");
  EXPECT_EQ(package->GetFile("a.txt", true)->Read(), "a");
  EXPECT_EQ(package->GetFile("b.txt", true)->GetProperty(kPropValue), "0102030405060708");
  EXPECT_EQ(package->GetFile("b.txt", true)->Read(), "new b");
  const std::string bytes = ReadFile(folder / "out.zip");
  // The rewritten entry carries the record in its local header too; the copied one in the
  // directory only.
  const std::string record = std::string("\x05\x27\x0C\x00ZPIT\x01\x02", 10);
  // The search includes the first two bytes of the value of b.txt, so the record of a.txt does not
  // match. The first and the last position differ only if the record occurs at least twice.
  EXPECT_NE(bytes.find(record), bytes.rfind(record));

  auto b = package->GetFile("b.txt", true);
  // The stream must stay alive for the next two checks: while it is open, the value, date and time
  // of its entry can no longer be set.
  auto stream = b->OpenStream(kModeWrite);
  EXPECT_EQ(CodeOf([&] { b->SetProperty(kPropValue, "0102030405060708"); }), 23);
  EXPECT_EQ(CodeOf([&] { b->SetProperty(kPropDate, "2150"); }), 23);
}

// A date or time given to an entry whose data stays is written, whether the update copies the
// entry or leaves it in place.
TEST(PackageProperties, TheDateAndTimeOfAnUnchangedEntryAreWritten) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  WriteArchive(path, {{"mimetype", "t/x", 0}, {"a.txt", "a", 8}, {"b.txt", "b", 0}});
  // The texts are hexadecimal with the low byte first, so "215A" stands for the date word 0x5A21
  // and "7856" for the time word 0x5678. Both differ from those of the fixture.
  const auto restamp = [](ZipPackage& package) {
    auto a = package.GetFile("a.txt", true);
    a->SetProperty(kPropDate, "215A");
    a->SetProperty(kPropTime, "7856");
  };
  {
    auto package = ZipPackage::Open(path, kModeRead | kModeWrite);
    restamp(*package);
    package->SaveAs(folder / "copy.zip", kModeWrite | kModeTruncate);
  }
  {
    auto package = ZipPackage::Open(path, kModeRead | kModeWrite);
    package->BeginUpdateInPlace();
    // Here the stamp is set inside the open update; in the other two blocks it is set before the
    // save begins. The SaveAs above wrote another file, so p.zip still had its first stamp.
    restamp(*package);
    package->CommitUpdate();
  }
  WriteArchive(folder / "saved.zip",
               {{"mimetype", "t/x", 0}, {"a.txt", "a", 8}, {"b.txt", "b", 0}});
  {
    auto package = ZipPackage::Open(folder / "saved.zip", kModeRead | kModeWrite);
    restamp(*package);
    package->SaveInPlace();
  }
  for (const std::string name : {"copy.zip", "p.zip", "saved.zip"}) {
    auto package = ZipPackage::Open(folder / name, kModeRead);
    auto a = package->GetFile("a.txt", true);
    EXPECT_EQ(a->GetProperty(kPropDate), "215A") << name;
    EXPECT_EQ(a->GetProperty(kPropTime), "7856") << name;
    EXPECT_EQ(a->Read(), "a") << name;
    // The neighbour keeps its date, so the new stamp went to one entry and not to the whole
    // archive.
    EXPECT_EQ(package->GetFile("b.txt", true)->GetProperty(kPropDate), "2150") << name;
  }
}

TEST(PackageStreams, ARawReadGivesTheBytesAsTheArchiveHoldsThem) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  const std::string text(5000, 'x');
  WriteArchive(path, {{"mimetype", "t/x", 0}, {"a.txt", text, 8}, {"b.txt", "b", 0}});
  auto package = ZipPackage::Open(path, kModeRead);
  auto a = package->GetFile("a.txt", true);
  const std::string raw = ReadSome(*a->OpenStream(kModeRead, true), 10000);
  // The raw bytes are the compressed ones, so their number is the compressed size; for 5000 equal
  // letters that is far below the text size.
  EXPECT_EQ(raw.size(), a->GetCompressedSize());
  EXPECT_LT(raw.size(), text.size());
  EXPECT_EQ(ReadFile(path).find(raw) != std::string::npos, true);
  // For a stored entry the raw and the plain bytes are the same.
  EXPECT_EQ(ReadSome(*package->GetFile("b.txt", true)->OpenStream(kModeRead, true), 10), "b");
  // A raw stream seeks in the compressed bytes: they are stored data to it.
  {
    auto stream = a->OpenStream(kModeRead, true);
    EXPECT_EQ(ReadSome(*stream, 4), raw.substr(0, 4));
    EXPECT_EQ(stream->Seek(1, SeekFrom::kStart), 1u);
    EXPECT_EQ(ReadSome(*stream, 10000), raw.substr(1));
    EXPECT_EQ(stream->Seek(-3, SeekFrom::kEnd), raw.size() - 3);
    EXPECT_EQ(ReadSome(*stream, 10000), raw.substr(raw.size() - 3));
  }

  // Written back raw into an update, the bytes keep the entry's CRC-32 and sizes.
  {
    auto again = ZipPackage::Open(path, kModeRead | kModeWrite);
    again->BeginUpdate(folder / "out.zip", kModeWrite | kModeTruncate);
    auto entry = again->GetFile("a.txt", true);
    // The raw bytes are read completely, and that stream is gone, before the write stream on the
    // same entry is opened.
    const std::string bytes = ReadSome(*entry->OpenStream(kModeRead, true), 10000);
    auto stream = entry->OpenStream(kModeWrite, true);
    WriteText(*stream, bytes);
    stream->Close();
    again->CommitUpdate();
  }
  auto out = ZipPackage::Open(folder / "out.zip", kModeRead);
  EXPECT_EQ(out->GetFile("a.txt", true)->Read(), text);
  // The entry a belongs to the package still open on p.zip, which the update into out.zip did not
  // change, so it can serve as the reference.
  EXPECT_EQ(out->GetFile("a.txt", true)->GetCRC(), a->GetCRC());
  EXPECT_EQ(out->GetFile("a.txt", true)->GetCompressedSize(), a->GetCompressedSize());
  a->Write("changed");
  // Plain data waiting in the entry has not been compressed yet, so there are no raw bytes to
  // give.
  EXPECT_EQ(CodeOf([&] { a->OpenStream(kModeRead, true); }), 19);
}

TEST(PackageStreams, RawBytesWrittenOutsideAnUpdateWaitInTheEntry) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  const std::string text(5000, 'x');
  WriteArchive(path,
               {{"mimetype", "t/x", 0}, {"a.txt", text, 8}, {"b.txt", std::string(5001, 'x'), 8}});
  auto package = ZipPackage::Open(path, kModeRead | kModeWrite);
  const auto a = package->GetFile("a.txt", true);
  const uint32_t crc = a->GetCRC();
  const std::string raw = ReadSome(*a->OpenStream(kModeRead, true), 10000);
  // Valid deflate data that inflates to 5001 letters, one more than a.txt has. It serves below as
  // data that is sound in itself but too long for the entry.
  const std::string longer =
      ReadSome(*package->GetFile("b.txt", true)->OpenStream(kModeRead, true), 10000);
  {
    const auto stream = a->OpenStream(kModeWrite, true);
    WriteText(*stream, raw);
    stream->Close();
  }
  EXPECT_TRUE(a->IsModified());
  // The waiting raw bytes are inflated for a plain read and given as they are for a raw one, while
  // sizes and CRC-32 remain those of the header.
  EXPECT_EQ(a->Read(), text);
  EXPECT_EQ(ReadSome(*a->OpenStream(kModeRead), 10000), text);
  EXPECT_EQ(ReadSome(*a->OpenStream(kModeRead, true), 10000), raw);
  EXPECT_EQ(a->GetSize(), text.size());
  EXPECT_EQ(a->GetCompressedSize(), raw.size());
  EXPECT_EQ(a->GetCRC(), crc);
  package->SaveAs(folder / "out.zip", kModeWrite | kModeTruncate);
  auto out = ZipPackage::Open(folder / "out.zip", kModeRead);
  const auto copied = out->GetFile("a.txt", true);
  EXPECT_EQ(copied->Read(), text);
  EXPECT_EQ(copied->GetCRC(), crc);
  EXPECT_EQ(copied->GetCompressedSize(), raw.size());

  // Raw bytes that do not inflate to the entry's size are refused when read; a new entry has no
  // header for raw bytes to go under.
  a->Write("no deflate data", true);
  // The write is accepted and the fault shows when the data is inflated. Three kinds are tried,
  // each replacing the last: no deflate data, a stream cut in half, and one that gives a byte too
  // many.
  EXPECT_EQ(CodeOf([&] { a->Read(); }), 31);
  a->Write(raw.substr(0, raw.size() / 2), true);
  EXPECT_EQ(CodeOf([&] { a->Read(); }), 31);
  a->Write(longer, true);
  EXPECT_EQ(CodeOf([&] { a->Read(); }), 31);
  EXPECT_EQ(CodeOf([&] { package->GetFile("new.txt", false)->OpenStream(kModeWrite, true); }), 19);
}

// A deflate entry that is given no bytes is stored empty: method 0, sizes 0 and CRC-32 0; one
// read in single bytes gives what one block read gives.
TEST(PackageStreams, AnEntryWrittenEmptyIsStoredAndBytesReadOneByOneMatch) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  std::string text;
  // The multiplication scatters the numbers, so the text has no simple repetition. The largest
  // product, 2999 * 7919, still fits in an int.
  for (int i = 0; i < 3000; ++i) text += std::to_string(i * 7919 % 1000) + " ";
  {
    auto package = ZipPackage::NewPackage(path, "t/x", true);
    auto empty = package->GetFile("empty.txt", false);
    EXPECT_EQ(empty->GetCompression(), 8);
    // Opened and closed without a write. The method is still 8 before this and becomes 0 in the
    // archive, as the checks after reopening show.
    empty->OpenStream(kModeWrite)->Close();
    auto full = package->GetFile("full.txt", false)->OpenStream(kModeWrite);
    WriteText(*full, text);
    full->Close();
    package->CommitUpdate();
  }
  auto package = ZipPackage::Open(path, kModeRead);
  const auto empty = package->GetFile("empty.txt", true);
  EXPECT_EQ(empty->GetCompression(), 0);
  EXPECT_EQ(empty->GetSize(), 0u);
  EXPECT_EQ(empty->GetCompressedSize(), 0u);
  EXPECT_EQ(empty->GetCRC(), 0u);
  const auto full = package->GetFile("full.txt", true);
  EXPECT_EQ(full->GetCompression(), 8);
  auto stream = full->OpenStream(kModeRead);
  std::string bytes;
  uint8_t byte = 0;
  while (stream->Read(&byte, 1) == 1) bytes.push_back(static_cast<char>(byte));
  EXPECT_EQ(bytes, text);
  // Asks for 10 bytes more than there are; equality then also shows that the read stops at the end
  // and returns the true count.
  EXPECT_EQ(ReadSome(*full->OpenStream(kModeRead), text.size() + 10), text);
}

TEST(PackageStreams, WriteStreamsGoIntoTheUpdateOneAtATime) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  {
    auto package = ZipPackage::NewPackage(path, "t/x", true);
    auto first = package->GetFile("first.txt", false)->OpenStream(kModeWrite);
    WriteText(*first, "one ");
    // The second stream is opened, written and closed while the first is still unfinished. Their
    // bytes must not mix in the archive, and "more" must still join "one " afterwards.
    auto second = package->GetFile("second.txt", false)->OpenStream(kModeWrite);
    WriteText(*second, "two");
    second->Close();
    WriteText(*first, "more");
    // A write stream inside the update cannot be moved, not even to the start.
    EXPECT_EQ(CodeOf([&] { first->Seek(0, SeekFrom::kStart); }), 23);
    package->CommitUpdate();  // closes the first stream
    EXPECT_EQ(CodeOf([&] { first->Read(nullptr, 0); }), 24);
    EXPECT_EQ(CodeOf([&] { package->GetFile("first.txt", true)->OpenStream(kModeRead); }), 26);
  }
  // The order is that in which the entries were opened, although second.txt was finished first.
  EXPECT_EQ(Names(path), (std::vector<std::string>{"mimetype", "first.txt", "second.txt"}));
  auto package = ZipPackage::Open(path, kModeRead);
  EXPECT_EQ(package->GetFile("first.txt", true)->Read(), "one more");
  EXPECT_EQ(package->GetFile("second.txt", true)->Read(), "two");

  // Outside an update the bytes wait in the entry, and can be read back before any commit.
  auto pending = package->GetFile("first.txt", true)->OpenStream(kModeWrite);
  WriteText(*pending, "replaced");
  pending->Close();
  EXPECT_TRUE(package->IsModified());
  // The package was opened for reading only; the replaced text is found because it waits in the
  // entry, and the file on disk is unchanged.
  EXPECT_EQ(ReadSome(*package->GetFile("first.txt", true)->OpenStream(kModeRead), 100), "replaced");
}

}  // namespace
}  // namespace zolf::pkg::zip

namespace zolf::pkg::zip {
namespace {

TEST(ZipPackageFactory, HandsItsDefaultParserToThePackagesItMakes) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  ZipPackageFactory& factory = GetZipPackageFactory();
  // There is one factory for the whole process, so the default parser set below is shared state
  // that reaches other users of the factory.
  EXPECT_EQ(&factory, &GetZipPackageFactory());
  ExpatXMLParser parser;
  factory.SetDefaultXMLParser(&parser);
  {
    auto package = factory.NewPackage(path, "t/x", true);
    auto file = package->GetFile("a.txt", false);
    file->Write("a");
    file->SetProperty(kPropMacType, "TEXT");
    package->CommitUpdate();
  }
  EXPECT_TRUE(factory.IsPackage(path));
  // Four bytes of the end record's signature alone. A complete end record has at least 22 bytes,
  // so the signature is not enough to be taken for a package.
  test::WriteFile(folder / "no.zip", "PK\x05\x06");
  EXPECT_FALSE(factory.IsPackage(folder / "no.zip"));
  EXPECT_EQ(factory.OpenPackage(path, kModeRead)->GetFile("a.txt", true)->GetProperty(kPropMacType),
            "TEXT");
  // Must come before the local parser is destroyed, since the factory outlives this test and was
  // given its address. Without a parser the property then reads as empty and opening still works.
  factory.SetDefaultXMLParser(nullptr);
  EXPECT_EQ(factory.OpenPackage(path, kModeRead)->GetFile("a.txt", true)->GetProperty(kPropMacType),
            "");
}

}  // namespace
}  // namespace zolf::pkg::zip

namespace zolf::pkg::zip {
namespace {

// Turns on the two writer policies under test and gives 0 for others, so the mimetype is not
// enforced here.
class WriterPolicies : public IPkgPolicies {
 public:
  uint32_t GetPolicy(int32_t number) const override {
    return number == kPolicyDescriptors ? 2 : number == kPolicyLocalCrc ? 5 : 0;
  }
};

TEST(ZipPackage, WriterPoliciesChooseDescriptorsAndTheRecordedCrc) {
  TempFolder folder;
  const std::string path = folder / "p.zip";
  const WriterPolicies policies;
  {
    auto package = ZipPackage::NewPackage(path, "t/x", true, &policies);
    package->GetFile("a.txt", false)->Write("abc");
    package->CommitUpdate();
  }
  auto package = ZipPackage::Open(path, kModeRead);
  const CentralHeader* header = package->GetFile("a.txt", true)->GetHeader();
  EXPECT_TRUE(header->flags & kFlagDescriptor);
  // The CRC-32 of "abc" is not 0, so this zero comes from the policy and not from the data.
  EXPECT_EQ(header->crc, 0u);
  const std::string bytes = ReadFile(path);
  // The first entry takes 30 + 8 + 3 bytes, so offset 41 is where the local header of a.txt would
  // start with "PK\x03\x04". The data descriptor signature is there instead, which shows that
  // "mimetype" gets a descriptor too.
  EXPECT_EQ(bytes.substr(30 + 8 + 3, 4), std::string("PK\x07\x08", 4));  // after "mimetype"
}

}  // namespace
}  // namespace zolf::pkg::zip
