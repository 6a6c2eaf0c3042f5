/*
 * Drives the alternates calls on small documents and checks both the answers and the dictionaries
 * they leave in the catalog. Renditions are created empty, from a file or from a folder on disk,
 * then read back by resource name, often after a save and a reopening. AlternatesTest holds the
 * shared helpers: MakeSite lays out a package, StorePhone stores it and ReadResource reads one
 * item with its MIME type. In the creating calls 0 means stored and 1 refused, while the PDDocNew
 * forms return the rendition or raise.
 */
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cos/objects/document_access.h"
#include "document/fixtures.h"
#include "document/trees/tree.h"
#include "dynamic_view/alternates_list.h"
#include "dynamic_view/keys.h"
#include "dynamic_view/resources.h"
#include "io/files/path_name.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/thread.h"
#include "values/text/text_ptr.h"
#include "zolf/alternates.h"
#include "zolf/attachments.h"
#include "zolf/cos_doc.h"
#include "zolf/save.h"
#include "zolf/stream.h"

namespace zolf::test {
namespace {

using dynamic_view::K;

std::string Text(KSText text) { return std::string(Utf8Of(text)); }

// Takes over the stream and closes it. A null stream gives an empty string, so a test expects ""
// for a resource that can't be opened.
std::string ReadAll(KSStm stream) {
  std::string bytes;
  if (!stream) return bytes;
  char block[512];
  // The element size is 1, so the result counts bytes; zero or a negative result ends the loop.
  for (int32_t got; (got = KSStmRead(block, 1, sizeof block, stream)) > 0;)
    bytes.append(block, got);
  KSStmClose(stream);
  return bytes;
}

class AlternatesTest : public DocumentTest {
 protected:
  static CosDict Catalog(PDDoc doc) { return CosDict(CosDocGetRoot(PDDocGetCosDoc(doc))); }
  static TextPtr T(const char* utf8) { return TextFromUtf8(utf8); }

  // A package with folders three deep, hidden items, and links out of it and back into it.
  std::string MakeSite() {
    const std::string site = folder_ / "site";
    // Parents come before their children, because mkdir makes one level at a time; the empty
    // string is the site folder itself.
    for (const char* sub : {"", "/css", "/images", "/x", "/x/y", "/x/y/z", "/.folder"}) {
      ASSERT_EQ_OR_DIE(mkdir((site + sub).c_str(), 0700));
    }
    WriteFile(site + "/index.html", "<html>phone</html>");
    WriteFile(site + "/css/a.css", "body { margin: 0 }");
    WriteFile(site + "/images/b.png", "\x89PNG not really");
    WriteFile(site + "/x/y/z/deep.txt", "three deep");
    WriteFile(site + "/.hidden", "hidden");
    WriteFile(site + "/.folder/inside.txt", "hidden folder");
    WriteFile(folder_ / "outside.txt", "outside");
    EXPECT_EQ(symlink("../outside.txt", (site + "/link.txt").c_str()), 0);
    // The target is resolved from /x, so the link leads back to the site folder, and a walk that
    // followed it would go round in circles.
    EXPECT_EQ(symlink("..", (site + "/x/back").c_str()), 0);
    return site + "/index.html";
  }
  // ASSERT_EQ returns without a value when it fails, so it compiles only in a void function.
  // MakeSite returns a string and has to call it through this one.
  static void ASSERT_EQ_OR_DIE(int result) { ASSERT_EQ(result, 0); }

  // Stores the package with the folder form, as PDDocCreateHTMLAlternateFromFolder does.
  PDAlt StorePhone(PDDoc doc, const std::string& main) {
    const PathName path = PathName::FromString(main.c_str());
    // The temporary text lives until the whole expression ends, so its raw handle stays valid
    // during the call.
    EXPECT_EQ(PDDocCreateHTMLAlternateFromFolder(doc, path.GetKSPathName(), T("phone").get(),
                                                 nullptr, nullptr),
              0u);
    return PDDocGetAlternate(doc, 0);
  }

  // A null name asks for the main file and is passed on as null, not as an empty text. The type
  // text is owned here and copied to `mime` after the read, whether or not a stream was opened.
  static std::string ReadResource(PDAlt alt, const char* name, std::string* mime = nullptr) {
    const TextPtr type(KSTextNew());
    const TextPtr asked = TextFromUtf8(name ? name : "");
    const std::string bytes =
        ReadAll(PDAltOpenResource(alt, name ? asked.get() : nullptr, nullptr, nullptr, type.get()));
    if (mime) *mime = Text(type.get());
    return bytes;
  }
};

TEST_F(AlternatesTest, ADocumentWithoutAlternatesGetsTheCatalogEntryWithTheFirstOne) {
  const PDDoc doc = Open(FlatPdf(1));
  EXPECT_FALSE(PDDocHasAlternates(doc));
  EXPECT_EQ(PDDocGetNumAlternates(doc), 0);
  EXPECT_EQ(PDDocGetAlternate(doc, 0), nullptr);
  // The questions above must not create the entry; the first stored rendition does.
  EXPECT_FALSE(Catalog(doc).Has(K().alternates));

  EXPECT_EQ(PDDocCreateAlternate(doc, kPDAltHTML, nullptr, T("plain").get()), 0u);
  const CosDict listing = Catalog(doc).FindDict(K().alternates);
  ASSERT_TRUE(listing);
  EXPECT_TRUE(listing.IsIndirect());
  EXPECT_TRUE(listing.HasName(K().type, K().alternates));
  const CosDict kid = listing.FindArray(K().kids).Get(0).AsDict();
  EXPECT_TRUE(kid.IsIndirect());
  EXPECT_TRUE(kid.HasName(K().subtype, K().html));
  EXPECT_EQ(kid.FindString(K().name), "plain");
  EXPECT_FALSE(kid.Has(K().embedded_file));
  const PDAlt alt = PDDocGetAlternate(doc, 0);
  // A rendition has one record, so handles can be compared as pointers, whether they come from an
  // index or from the dictionary.
  EXPECT_EQ(alt, PDDocGetAlternate(doc, 0));
  EXPECT_EQ(PDAltFromCosObj(kid), alt);
  EXPECT_EQ(PDAltGetCosObj(alt), kid.handle());

  // A taken name, and a PDF rendition from a folder, store nothing.
  EXPECT_EQ(PDDocCreateAlternate(doc, kPDAltPDF, nullptr, T("plain").get()), 1u);
  // No such file was written, so the creation has to fail before it adds a record or a kid.
  const PathName main = PathName::FromString((folder_ / "none.html").c_str());
  EXPECT_EQ(PDDocCreateAlternate(doc, kPDAltHTML, main.GetKSPathName(), T("gone").get()), 1u);
  EXPECT_EQ(
      dynamic_view::PDAlternatesGetForDoc(doc)->Create(nullptr, kPDAltPDF, T("p").get(), true),
      nullptr);
  EXPECT_EQ(PDDocGetNumAlternates(doc), 1);
  EXPECT_EQ(listing.FindArray(K().kids).size(), 1);
}

TEST_F(AlternatesTest, TheOlderFormKeepsItsArrayUnderAlternates) {
  // Parameters found only under the older key are used, and the host's assert hook is told.
  static std::vector<std::string> reports;
  reports.clear();
  current_thread->globals->assert_hook = [](const char*, int32_t, const char* expression) {
    reports.emplace_back(expression);
  };
  // The hook outlives the test body, so it is taken off on every way out, including a failed
  // ASSERT.
  const ScopeExit unhook([] { current_thread->globals->assert_hook = nullptr; });
  // The extra objects are numbered from 4: the rendition is 4, its script 5, and 6 is a rendition
  // that the array doesn't list, which is why the count is 1.
  const PDDoc doc =
      Open(FlatPdf(1, "p", "/Alternates<</Type/Alternates/Alternates[4 0 R]>>",
                   {"<</Type/Alternate/Subtype/HTML/Name(old)/APParams<</Resources<</Names[(//"
                    "a.js) 5 0 R]>>>>>>",
                    StreamObject("/Type/EmbeddedFile/Subtype/application#2Fx-javascript", "run()"),
                    "<</Type/Alternate/Subtype/Other/Name(odd)/EmbeddedFile 7 0 R>>",
                    "<</Type/Filespec/F(x.html)/EF<</F 5 0 R>>>>"}));
  ASSERT_EQ(PDDocGetNumAlternates(doc), 1);
  int32_t index = -1;
  const PDAlt old = PDDocFindAlternateByName(doc, T("old").get(), &index);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(std::count(reports.begin(), reports.end(), "CosNewNull() == mAltParams"), 1);
  EXPECT_EQ(PDDocFindAlternateByName(doc, T("OLD").get(), nullptr), nullptr);

  // The resources under APParams are found, and the script's type is the one a page uses.
  const CosDict spec = CosDict::New(PDDocGetCosDoc(doc));
  EXPECT_EQ(PDAltAddResource(old, T("//a.css").get(), CosValue::Int(1)), 1u);
  std::string mime;
  EXPECT_EQ(ReadResource(old, "A.JS", &mime), "");  // a stream, not a file specification
  // In a PDF name #2F is a slash, so the stored subtype already reads application/x-javascript and
  // must come back unchanged.
  EXPECT_EQ(dynamic_view::ResourceMimeType(old->LookupResource(T("/a.js").get())),
            "application/x-javascript");

  // The new rendition joins the array that is already there. Starting /Kids beside it would split
  // the list over two keys.
  EXPECT_EQ(PDDocCreateAlternate(doc, kPDAltHTML, nullptr, T("new").get()), 0u);
  const CosDict listing = Catalog(doc).FindDict(K().alternates);
  EXPECT_FALSE(listing.Has(K().kids));
  EXPECT_EQ(listing.FindArray(K().alternates).size(), 2);
  (void)spec;
}

TEST_F(AlternatesTest, AFolderIsStoredWithoutItsHiddenItemsAndLinks) {
  const std::string main = MakeSite();
  const PDDoc doc = Open(FlatPdf(1));
  const PDAlt alt = StorePhone(doc, main);
  ASSERT_NE(alt, nullptr);
  const CosDict dict(PDAltGetCosObj(alt));
  const CosDict params = dict.FindDict(K().alt_params);
  EXPECT_TRUE(params.HasName(K().type, K().alt_params));
  EXPECT_TRUE(params.HasName(K().subtype, K().html));
  // A names array alternates keys and values; the values aren't strings, so the filter leaves the
  // keys. index.html is not among them because it is stored as the main file.
  std::vector<std::string> keys;
  for (const CosValue key : params.FindDict(K().resources).FindArray(atoms::Names)) {
    if (key.IsString()) keys.emplace_back(*key.AsString());
  }
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"//css/a.css", "//images/b.png", "//x/y/z/deep.txt"}));

  // StorePhone passes null for the last two arguments, and the folder form still stores one query,
  // for screens.
  const CosArray queries = dict.FindArray(K().media_queries);
  ASSERT_EQ(queries.size(), 1);
  EXPECT_TRUE(CosDict(queries[0]).HasName(K().media_type, K().screen));
  EXPECT_EQ(PDAltGetNumMediaQueries(alt), 1);

  std::string mime;
  EXPECT_EQ(ReadResource(alt, nullptr, &mime), "<html>phone</html>");
  EXPECT_EQ(mime, "text/html");
  // The stored key is //css/a.css. Case is ignored, and zero to four leading slashes lead to the
  // same entry.
  for (const char* asked : {"css/a.css", "CSS/A.CSS", "/css/a.css", "//Css/A.css", "////css/a.css"})
    EXPECT_EQ(ReadResource(alt, asked, &mime), "body { margin: 0 }") << asked;
  EXPECT_EQ(mime, "text/css");
  EXPECT_EQ(ReadResource(alt, "x/y/z/deep.txt"), "three deep");
  EXPECT_EQ(ReadResource(alt, "/////css/a.css"), "");  // one slash is left after four
  for (const char* absent : {".hidden", ".folder/inside.txt", "link.txt", "x/back/css/a.css"})
    EXPECT_EQ(ReadResource(alt, absent), "") << absent;

  // Slots 5 and 6 refuse a document that has one; 8 and 9 add another.
  const PathName path = PathName::FromString(main.c_str());
  EXPECT_EQ(
      PDDocCreateHTMLAlternateFromFile(doc, path.GetKSPathName(), T("two").get(), nullptr, nullptr),
      1u);
  const PDAlt second =
      PDDocNewHTMLAlternateFromFile(doc, path.GetKSPathName(), T("two").get(), nullptr, nullptr);
  // The file form takes the page alone: no media query, and none of the files beside it.
  EXPECT_EQ(PDAltGetNumMediaQueries(second), 0);
  EXPECT_EQ(ReadResource(second, "css/a.css"), "");
  // "two" is taken by now. This form has no result code, so it raises, and the count below stays
  // at 2.
  EXPECT_RAISES(
      kErrInternalClass0,
      PDDocNewHTMLAlternateFromFolder(doc, path.GetKSPathName(), T("two").get(), nullptr, nullptr));
  EXPECT_EQ(PDDocGetNumAlternates(doc), 2);
}

TEST_F(AlternatesTest, ASaveMarksTheCatalogOnceAndOnlyWithAlternates) {
  const PDDoc plain = Open(FlatPdf(1));
  const PDDoc reopened_plain = OpenPath(SaveCopy(plain));
  (void)reopened_plain;
  const std::string path = Write(FlatPdf(1));
  PDDoc doc = OpenPath(path);
  PDDocSave(doc, kPDSaveFull, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(Catalog(doc).Has(K().compat));

  EXPECT_EQ(PDDocCreateAlternate(doc, kPDAltHTML, nullptr, T("a").get()), 0u);
  // The second save meets the entry that the first one wrote and must not add another.
  for (int save = 0; save < 2; ++save) {
    PDDocSave(doc, kPDSaveFull, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(Catalog(doc).HasName(K().compat, K().compat_08));
  }
  const PDDoc again = OpenPath(path);
  EXPECT_TRUE(Catalog(again).HasName(K().compat, K().compat_08));
  EXPECT_EQ(PDDocGetNumAlternates(again), 1);
  // The first and last positions are equal only if the string isn't repeated; the catalog check
  // above has shown that the entry is there.
  EXPECT_EQ(ReadFile(path).find("VRNL_PAVL_Compat"), ReadFile(path).rfind("VRNL_PAVL_Compat"));
}

// A list that was made before a full save still takes its first rendition after it: the save
// leaves no object of the list behind that only the list held.
TEST_F(AlternatesTest, AListAskedForBeforeAFullSaveStillTakesRenditions) {
  const std::string path = Write(FlatPdf(1));
  const PDDoc doc = OpenPath(path);
  EXPECT_FALSE(PDDocHasAlternates(doc));
  // This rendition lives in the list alone. It counts towards the 2 below, but not towards /Kids,
  // and it is gone after reopening.
  EXPECT_EQ(PDDocAddAlternate(doc, kPDAltHTML, T("weak").get()), 0);
  PDDocSave(doc, kPDSaveFull, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(PDDocCreateAlternate(doc, kPDAltHTML, nullptr, T("after").get()), 0u);
  EXPECT_EQ(PDDocGetNumAlternates(doc), 2);
  EXPECT_EQ(Catalog(doc).FindDict(K().alternates).FindArray(K().kids).size(), 1);
  const PDDoc again = OpenPath(SaveCopy(doc));
  ASSERT_EQ(PDDocGetNumAlternates(again), 1);
  EXPECT_TRUE(PDAltHasName(PDDocGetAlternate(again, 0), T("after").get()));
}

TEST_F(AlternatesTest, WhatTheRecordsKeep) {
  const PDDoc doc = Open(FlatPdf(
      1, "p", "/Alternates<</Type/Alternates/Kids[4 0 R 5 0 R]>>",
      {"<</Type/Alternate/Name(bare)/EmbeddedFile 6 0 R/AltParams<</Sections[(one)<</Start 1/End "
       "2/Resource(//one.html)>>(two)]>>>>",
       "<</Type/Alternate/Subtype/HTML/Name(main)/EmbeddedFile 6 0 R>>",
       "<</Type/Filespec/F(i.html)/EF<</F 7 0 R>>>>",
       StreamObject("/Type/EmbeddedFile/Subtype/image#2Fx-png", "picture")}));
  // A null rendition is answered with the PDF subtype, not an error.
  EXPECT_EQ(PDAltGetSubtype(nullptr), kPDAltPDF);
  const PDAlt bare = PDDocGetAlternate(doc, 0);
  const PDAlt main = PDDocGetAlternate(doc, 1);
  // Without a subtype, the main file is never read.
  EXPECT_EQ(PDAltGetMainFile(bare), kCosNullObj);
  std::string mime;
  EXPECT_EQ(ReadResource(main, nullptr, &mime), "picture");
  // The stored subtype is image/x-png; the reader reports the standard name instead.
  EXPECT_EQ(mime, "image/png");

  // Setting the main file leaves the stored /EmbeddedFile.
  const CosObj stored = CosDict(PDAltGetCosObj(main)).Get(K().embedded_file);
  EXPECT_EQ(PDAltSetMainFile(main, kCosNullObj), 0);
  EXPECT_EQ(PDAltSetMainFile(nullptr, kCosNullObj), 1);
  EXPECT_EQ(CosDict(PDAltGetCosObj(main)).Get(K().embedded_file).handle(), stored);

  // Sections are pairs; the last of an odd array has no dictionary.
  ASSERT_EQ(PDAltGetNumSections(bare), 2);
  int32_t index = -1;
  const PDAlternateSection two = PDAltFindSectionByName(bare, T("two").get(), &index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(PDAlternateSectionGetStart(two), kCosNullObj);
  const PDAlternateSection one = PDAltGetSection(bare, 0);
  EXPECT_EQ(CosValue(PDAlternateSectionGetEnd(one)).AsInt(), 2);
  // Section two has no dictionary to take a name from, so the call must leave the text as it was;
  // section one then overwrites it.
  const TextPtr resource = T("kept");
  PDAlternateSectionGetResourceName(two, resource.get());
  EXPECT_EQ(Text(resource.get()), "kept");
  PDAlternateSectionGetResourceName(one, resource.get());
  EXPECT_EQ(Text(resource.get()), "//one.html");
  EXPECT_EQ(PDAltFindSectionByName(bare, T("").get(), nullptr), nullptr);

  // A rendition that only the list holds is found, but never written.
  EXPECT_EQ(PDDocAddAlternate(doc, kPDAltHTML, T("weak").get()), 0);
  const PDAlt weak = PDDocFindAlternateByName(doc, T("weak").get(), &index);
  // The document's two kids hold indexes 0 and 1, so the added one comes after them.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(PDAltGetCosObj(weak), kCosNullObj);
  EXPECT_EQ(Catalog(doc).FindDict(K().alternates).FindArray(K().kids).size(), 2);
}

TEST_F(AlternatesTest, RenditionsThatOnlyTheListHoldsLeaveNoHoleInKids) {
  const std::string page = folder_ / "index.html";
  WriteFile(page, "<p>x</p>");
  const PathName path = PathName::FromString(page.c_str());
  const PDDoc doc = Open(FlatPdf(1));
  // The list becomes weak, first, weak2, second, while /Kids holds first and second. List indexes
  // 1 and 3 therefore match kids 0 and 1, and using a list index in /Kids would miss.
  EXPECT_EQ(PDDocAddAlternate(doc, kPDAltHTML, T("weak").get()), 0);
  EXPECT_EQ(PDDocCreateAlternate(doc, kPDAltHTML, nullptr, T("first").get()), 0u);
  EXPECT_EQ(PDDocAddAlternate(doc, kPDAltHTML, T("weak2").get()), 0);
  EXPECT_NE(
      PDDocNewHTMLAlternateFromFile(doc, path.GetKSPathName(), T("second").get(), nullptr, nullptr),
      nullptr);
  const CosArray kids = Catalog(doc).FindDict(K().alternates).FindArray(K().kids);
  ASSERT_EQ(kids.size(), 2);
  EXPECT_EQ(PDAltFromCosObj(kids[0]), PDDocGetAlternate(doc, 1));
  EXPECT_EQ(PDAltFromCosObj(kids[1]), PDDocGetAlternate(doc, 3));

  const PDDoc again = OpenPath(SaveCopy(doc));
  ASSERT_EQ(PDDocGetNumAlternates(again), 2);
  EXPECT_TRUE(PDAltHasName(PDDocGetAlternate(again, 0), T("first").get()));
  EXPECT_TRUE(PDAltHasName(PDDocGetAlternate(again, 1), T("second").get()));
  EXPECT_EQ(ReadResource(PDDocGetAlternate(again, 1), nullptr), "<p>x</p>");

  // Taking a rendition out, as a creation that fails half-way does, takes its own kid.
  dynamic_view::PDAlternatesGetForDoc(doc)->Remove(PDDocGetAlternate(doc, 1));
  ASSERT_EQ(kids.size(), 1);
  EXPECT_EQ(PDAltFromCosObj(kids[0]), PDDocGetAlternate(doc, 2));
}

TEST_F(AlternatesTest, AnUnknownSubtypeRaisesAndLeavesTheListAsItWas) {
  const PDDoc doc = Open(FlatPdf(1));
  // An unknown subtype raises, unlike a taken name, which returns 1. The record must be gone
  // afterwards.
  EXPECT_RAISES(kErrInternalClass0, PDDocCreateAlternate(doc, 5, nullptr, T("odd").get()));
  EXPECT_EQ(PDDocGetNumAlternates(doc), 0);
  EXPECT_EQ(PDDocFindAlternateByName(doc, T("odd").get(), nullptr), nullptr);
  // The same name is accepted now, which shows that the failed creation didn't keep it; a null
  // path is allowed and gives a rendition without a main file.
  EXPECT_EQ(PDDocCreateHTMLAlternateFromFile(doc, nullptr, T("odd").get(), nullptr, nullptr), 0u);
}

TEST_F(AlternatesTest, AMainFileThatIsNoFileSpecificationRaisesAndIsLogged) {
  // Object 5, the main file, has neither /Type nor /EF; object 8 has the type but no embedded
  // file; object 6 has /EF without the type. Of the three, just object 6 opens.
  const PDDoc doc = Open(FlatPdf(
      1, "p", "/Alternates<</Type/Alternates/Kids[4 0 R]>>",
      {"<</Type/Alternate/Subtype/HTML/Name(b)/EmbeddedFile 5 0 R/AltParams<</Resources<</Names"
       "[(//bad.css) 8 0 R (//plain.css) 6 0 R]>>>>>>",
       "<</Foo 1>>", "<</F(p.css)/EF<</F 7 0 R>>>>",
       StreamObject("/Type/EmbeddedFile/Subtype/text#2Fcss", "p {}"), "<</Type/Filespec>>"}));
  const PDAlt alt = PDDocGetAlternate(doc, 0);
  EXPECT_RAISES(kErrBadFileSpec, PDAltGetMainFile(alt));
  // With a null name the main file's error reaches the caller, whereas a named resource that fails
  // gives no stream.
  EXPECT_RAISES(kErrBadFileSpec, PDAltOpenResource(alt, nullptr, nullptr, nullptr, nullptr));
  ASSERT_FALSE(Checked(doc).errors.entries.empty());
  const auto& logged = Checked(doc).errors.entries.back();
  EXPECT_EQ(logged.code, kErrBadFileSpec);
  EXPECT_TRUE(logged.text && logged.text->starts_with("HANDLER ") &&
              logged.text->ends_with("(err 0x20030038)\n"));
  // A named resource that fails gives nothing; a file specification without /Type but with
  // embedded files opens as one.
  EXPECT_EQ(ReadResource(alt, "bad.css"), "");
  std::string mime;
  EXPECT_EQ(ReadResource(alt, "plain.css", &mime), "p {}");
  EXPECT_EQ(mime, "text/css");
}

TEST_F(AlternatesTest, ResourcesAreRemovedByTheirExactKey) {
  const std::string site = folder_ / "a.css";
  WriteFile(site, "a {}");
  const PDDoc doc = Open(FlatPdf(1));
  ASSERT_EQ(PDDocCreateAlternate(doc, kPDAltHTML, nullptr, T("r").get()), 0u);
  const PDAlt alt = PDDocGetAlternate(doc, 0);
  const PathName path = PathName::FromString(site.c_str());
  const CosValue named =
      PDAltAddResourceFromFile(alt, path.GetKSPathName(), nullptr, T("S.css").get());
  // Without a name the path itself becomes the key, so the full path finds the resource below.
  const CosValue unnamed = PDAltAddResourceFromFile(alt, path.GetKSPathName(), nullptr, nullptr);
  ASSERT_TRUE(named.IsDict() && unnamed.IsDict());
  EXPECT_EQ(CosDict(named).FindDict(K().ef).FindStream(K().f).FindName(atoms::Filter),
            atoms::FlateDecode);
  EXPECT_EQ(ReadResource(alt, "s.css"), "a {}");
  EXPECT_EQ(ReadResource(alt, site.c_str()), "a {}");

  // Lookup ignores case but removal doesn't. The result is 0 even though nothing matched, so it
  // doesn't tell whether an entry went away.
  EXPECT_EQ(PDAltRemoveResource(alt, T("s.css").get()), 0u);
  EXPECT_EQ(ReadResource(alt, "s.css"), "a {}");
  EXPECT_EQ(PDAltRemoveResource(alt, T("S.css").get()), 0u);
  EXPECT_EQ(ReadResource(alt, "s.css"), "");
  EXPECT_EQ(
      PDAltAddResourceFromFile(alt, PathName::FromString((folder_ / "no").c_str()).GetKSPathName(),
                               nullptr, nullptr),
      kCosNullObj);
}

TEST_F(AlternatesTest, KeysOutsideASCIIAreFoundAsTheyWereStored) {
  const PDDoc doc = Open(FlatPdf(1));
  ASSERT_EQ(PDDocCreateAlternate(doc, kPDAltHTML, nullptr, T("u").get()), 0u);
  const PDAlt alt = PDDocGetAlternate(doc, 0);
  const CosDict first = CosDict::New(PDDocGetCosDoc(doc));
  const CosDict second = CosDict::New(PDDocGetCosDoc(doc));
  EXPECT_EQ(PDAltAddResource(alt, T("//caf\u00e9/\u00fc.css").get(), first), 0u);
  // The UTF-8 bytes are the key; the lookup reads them as UTF-8, not as PDFDocEncoding.
  const CosDict tree =
      CosDict(PDAltGetCosObj(alt)).FindDict(K().alt_params).FindDict(K().resources);
  EXPECT_EQ(tree.FindArray(atoms::Names)[0].AsString(), "//caf\xC3\xA9/\xC3\xBC.css");
  // Case is ignored beyond ASCII too: the capital letters find the small ones, and the two leading
  // slashes may be left out.
  EXPECT_EQ(alt->LookupResource(T("CAF\u00c9/\u00dc.css").get()), first);
  // A key written as a PDF text string is found too.
  PDNTreePutEntry(tree, CosValue::NewString(PDDocGetCosDoc(doc), std::string("\xFE\xFF\0b", 4)),
                  second);
  EXPECT_EQ(alt->LookupResource(T("/B").get()), second);
}

TEST_F(AlternatesTest, AnAlternatesEntryOfAWrongKindMakesTheListUnavailable) {
  const PDDoc doc = Open(FlatPdf(1, "p", "/Alternates[1 2]"));
  EXPECT_EQ(PDDocGetNumAlternates(doc), 0);
  EXPECT_EQ(PDDocGetAlternate(doc, 0), nullptr);
  EXPECT_EQ(PDDocFindAlternateForMedia(doc, kPDMediaAll, nullptr, nullptr), nullptr);
  // The catalog holds an array where a dictionary belongs, so there is no list to add to. Creation
  // is refused, and the entry must stay as it is.
  EXPECT_EQ(PDDocCreateAlternate(doc, kPDAltHTML, nullptr, T("a").get()), 1u);
  EXPECT_EQ(PDDocCreateHTMLAlternateFromFile(doc, nullptr, T("a").get(), nullptr, nullptr), 1u);
  EXPECT_EQ(PDDocCreateHTMLAlternateFromFile(nullptr, nullptr, T("a").get(), nullptr, nullptr), 1u);
  EXPECT_RAISES(kErrInternalClass0,
                PDDocNewHTMLAlternateFromFile(doc, nullptr, T("a").get(), nullptr, nullptr));
  // The result is 0 although no rendition is there afterwards, so callers can't take it as proof
  // that one was added.
  EXPECT_EQ(PDDocAddAlternate(doc, kPDAltHTML, T("a").get()), 0);
  EXPECT_FALSE(PDDocHasAlternates(doc));
  EXPECT_TRUE(Catalog(doc).Get(K().alternates).IsArray());
}

// A generator of the tests, for the path that this system's generator never takes.
KSFile generated_page = nullptr;
// Adds a transient resource, then hands over the open page. The exchange leaves null behind, so
// the file is given away once and a second call would return nothing.
KSFile GeneratePage(PDDoc, dynamic_view::AddTransientFileProc, PDAlt alt,
                    dynamic_view::AddTransientObjectProc add_object, KSText, KSText) {
  const TextPtr name = TextFromUtf8("extra.js");
  add_object(alt, name.get(), CosDict::New(PDDocGetCosDoc(alt->document())));
  return std::exchange(generated_page, nullptr);
}

TEST_F(AlternatesTest, AGeneratedMainFileLeavesTheDocumentUnchanged) {
  const PDDoc doc = Open(FlatPdf(1));
  ASSERT_EQ(PDDocCreateAlternate(doc, kPDAltHTML, nullptr, T("g").get()), 0u);
  const PDAlt alt = PDDocGetAlternate(doc, 0);
  // The empty answer must not be remembered, since the same rendition is asked again once a
  // generator is connected.
  EXPECT_EQ(ReadResource(alt, nullptr), "");  // nothing generates packages here

  const std::string page = folder_ / "made.html";
  WriteFile(page, "<p>made</p>");
  ASSERT_EQ(KSFileSysOpenFile(nullptr, PathName::FromString(page.c_str()).GetKSPathName(),
                              kKSFileRead, &generated_page),
            kNoError);
  dynamic_view::hooks::generate_package.Connect(GeneratePage);
  // Creating the rendition changed the document. With the flag cleared here, the check below
  // speaks for the generated read alone.
  CosDocSetDirty(PDDocGetCosDoc(doc), false);
  std::string mime;
  EXPECT_EQ(ReadResource(alt, nullptr, &mime), "<p>made</p>");
  // The hook is shared by the whole process, so it is disconnected before the checks; the last
  // read then shows that the rendition kept its generated page.
  dynamic_view::hooks::generate_package.Connect(nullptr);
  EXPECT_EQ(mime, "text/html");
  EXPECT_FALSE(CosDocIsDirty(PDDocGetCosDoc(doc)));
  EXPECT_TRUE(alt->LookupResource(T("EXTRA.js").get()).IsDict());
  EXPECT_EQ(ReadResource(alt, nullptr), "<p>made</p>");
}

}  // namespace
}  // namespace zolf::test
