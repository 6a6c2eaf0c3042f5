/*
 * Builds small PDFs, runs the portable-collection calls on them and compares the dictionaries,
 * paths, identifiers and errors that come back. Folders form a tree of linked dictionaries under
 * the collection's root folder, so the tests either grow that tree through the fixture's Create or
 * write it by hand as PDF objects when they need damage that the calls would refuse to make. Later
 * tests turn from folders to the sort order and the view data. Two tests touch state outside their
 * document, the notification callbacks with their shared log and the player hook, and put it back
 * before they check results.
 */
#include <string>

#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "cos/objects/version.h"
#include "document/fixtures.h"
#include "runtime/atoms.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "zip/navigator.h"
#include "zolf/attachments.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

using attachments::K;

// Extra objects handed to FlatPdf are numbered from 4 in list order, which is what the
// hand-written references such as "4 0 R" rely on.
class CollectionTest : public DocumentTest {
 protected:
  static CosDict Create(CosDict collection, const char* path) {
    // The temporary text lives until the whole expression ends, so it outlasts the call. For a
    // path that already exists the call returns the folder there, and tests below use Create as a
    // lookup for that reason.
    return CosDict(PDCollectionCreateFolder(collection, TextFromUtf8(path).get()));
  }
  static std::string Children(CosDict folder) {
    std::string names;
    // The set records visited folders so that a looped sibling chain ends. It must start empty for
    // each listing, or children seen before would be left out.
    CosObjSet seen;
    for (const CosDict child : attachments::ChildrenOf(folder, seen)) {
      // A space follows each name, the last included, so three children read "a b C " and a folder
      // without children reads as an empty string. The name is dereferenced unchecked, so a child
      // must have one.
      names += std::string(*child.FindString(K().name)) + " ";
    }
    return names;
  }
  static std::string Key(PDDoc doc, std::u16string_view path) {
    const String bytes = attachments::KeyFromPath(doc, path);
    std::string text;
    // The key is two-byte text behind a two-byte mark. Index 3 is the low byte of the first
    // character, and steps of 2 stay on low bytes: "<0>" comes from bytes 3, 5 and 7. High bytes
    // are dropped, so this suits ASCII names alone.
    for (size_t i = 3; i < bytes.size(); i += 2) text += bytes[i];
    return text;
  }
};

TEST_F(CollectionTest, FoldersGetIdentifiersAndSortedPlaces) {
  const PDDoc doc = Open(FlatPdf(1));
  const CosDict collection(PDDocCreateCollection(doc));
  const CosDict root = collection.FindDict(K().folders);
  // The root takes identifier 0 and an empty name, so identifiers for created folders start at 1.
  EXPECT_EQ(root.FindInt(K().id), 0);
  EXPECT_EQ(root.FindString(K().name), "");
  // Folders belong to extension level 3 of PDF 1.7, and making the collection brings the
  // document's version there.
  EXPECT_EQ(CosDocGetVersionPacked(PDDocGetCosDoc(doc)), PdfVersion::Make(1, 7, 3).Pack());

  const CosDict b = Create(collection, "/b/");
  EXPECT_EQ(b.FindInt(K().id), 1);
  // The free list holds pairs of first and last free identifier, both inclusive. With 0 and 1
  // taken, one range from 2 to 2147483646 is left.
  EXPECT_EQ(root.FindArray(K().free).Get(0).AsInt(), 2);
  EXPECT_EQ(root.FindArray(K().free).Get(1).AsInt(), 2147483646);
  Create(collection, "/C");
  const CosDict a = Create(collection, "/a/");
  // Order ignores case: by byte values "C" would come before "a". The folders were made as b, C,
  // a, so the place comes from the name and not from the time of creation.
  EXPECT_EQ(Children(root), "a b C ");
  // Lookup ignores case as well, so "/B/" yields the existing "b" and no second folder.
  EXPECT_EQ(CosObj(Create(collection, "/B/")), CosObj(b));
  // Missing parents are not made on the way: "x" does not exist, so "y" has nowhere to go.
  EXPECT_RAISES(kErrBadParameter, Create(collection, "/x/y/"));
  EXPECT_RAISES(kErrBadParameter, Create(collection, "/x//"));
  const CosDict deep = Create(collection, "/a/Q1/");
  EXPECT_EQ(attachments::FolderPath(deep), u"/a/Q1/");
  EXPECT_EQ(CosObj(PDFolderGetParent(deep)), CosObj(a));

  // A file's key is its folder's identifier in angle brackets followed by the file name, so it
  // does not depend on the folder's name.
  EXPECT_EQ(Key(doc, u"/a/Q1/q1.pdf"), "<" + std::to_string(*deep.FindInt(K().id)) + ">q1.pdf");
  EXPECT_EQ(Key(doc, u"/q1.pdf"), "<0>q1.pdf");
  // Without a folder to be found, or without a leading slash, the key is the bare file name, with
  // no identifier in front.
  EXPECT_EQ(Key(doc, u"/Missing/q1.pdf"), "q1.pdf");
  EXPECT_EQ(Key(doc, u"q1.pdf"), "q1.pdf");
}

TEST_F(CollectionTest, IllFormedPathsAndNamesMakeNoFolder) {
  const PDDoc doc = Open(FlatPdf(1));
  const CosDict collection(PDDocCreateCollection(doc));
  const CosDict root = collection.FindDict(K().folders);
  // In turn: no leading slash, an empty component, a name ending in a dot, then names holding
  // characters that are not allowed.
  for (const char* path : {"x/", "/a//b/", "/a./", "/a|b/", "/a*b/", "/a:b/", "/a<b/", "/a\\b/"}) {
    EXPECT_RAISES(kErrBadParameter, Create(collection, path)) << path;
    // Looking up an ill-formed path is an error too, unlike a well-formed path to a folder that
    // does not exist, which gives null.
    EXPECT_RAISES(kErrBadParameter, PDCollectionGetFolder(collection, TextFromUtf8(path).get()))
        << path;
  }
  // "?" may stand in a path, but no folder's name may hold it, nor be blank.
  EXPECT_TRUE(CosValue(PDCollectionGetFolder(collection, TextFromUtf8("/a?b/").get())).IsNull());
  EXPECT_RAISES(kErrBadParameter, Create(collection, "/a?b/"));
  EXPECT_RAISES(kErrBadParameter, Create(collection, "/   /"));
  // A name may have 255 characters: 256 are refused here, and 255 are accepted below once the
  // listing has shown that no refused call left a folder behind.
  EXPECT_RAISES(kErrBadParameter, Create(collection, ("/" + std::string(256, 'n') + "/").c_str()));
  EXPECT_EQ(Children(root), "");
  Create(collection, ("/" + std::string(255, 'n') + "/").c_str());

  const CosDict a = Create(collection, "/a/");
  // Renaming applies the same rules to names as creating does, and a refused name leaves the old
  // one in place.
  for (const char* name : {"a*b", "a.", "a?", " \t", "a|b"})
    EXPECT_RAISES(kErrBadParameter, PDFolderSetName(a, TextFromUtf8(name).get())) << name;
  EXPECT_EQ(a.FindString(K().name), "a");
}

TEST_F(CollectionTest, MovesAndRenamesKeepTheTreeWhole) {
  const PDDoc doc = Open(FlatPdf(1));
  const CosDict collection(PDDocCreateCollection(doc));
  const CosDict a = Create(collection, "/A/");
  const CosDict b = Create(collection, "/A/B/");
  const CosDict c = Create(collection, "/C/");
  // This second "B" is there to collide when the first one is moved into "C".
  Create(collection, "/C/B/");
  // Below itself, a folder would be cut off from the root.
  EXPECT_RAISES(kErrBadParameter, PDFolderMove(a, b));
  EXPECT_RAISES(kErrBadParameter, PDFolderMove(a, a));
  // Beside a child of the same name it stays where it is.
  PDFolderMove(b, c);
  EXPECT_EQ(CosObj(PDFolderGetParent(b)), CosObj(a));
  PDFolderMove(c, a);
  // "C" takes its sorted place after "B", and the next check shows that it has also left the
  // root's list.
  EXPECT_EQ(Children(a), "B C ");
  EXPECT_EQ(Children(collection.FindDict(K().folders)), "A ");
  const TextPtr path(KSTextNew());
  // Nothing is created here: "B" came along when its parent "C" moved, and its path now runs
  // through "A".
  PDFolderGetPath(Create(collection, "/A/C/B/"), path.get());
  EXPECT_EQ(Utf16Of(path.get()), u"/A/C/B/");

  // The sibling "C" already holds this name, since names are compared without case.
  EXPECT_RAISES(kErrFileExists, PDFolderSetName(b, TextFromUtf8("c").get()));
  // The folder's own name counts as taken too, so a change of case alone is refused.
  EXPECT_RAISES(kErrFileExists, PDFolderSetName(b, TextFromUtf8("b").get()));
  EXPECT_RAISES(kErrBadParameter, PDFolderSetName(b, TextFromUtf8("x/y").get()));
  PDFolderSetName(b, TextFromUtf8("D").get());
  // The rename also moves the folder: as "B" it stood before "C", as "D" it stands after.
  EXPECT_EQ(Children(a), "C D ");

  PDFolderSetDesc(a, TextFromUtf8("about").get());
  const TextPtr desc(KSTextNew());
  EXPECT_TRUE(PDFolderGetDesc(a, desc.get()));
  EXPECT_EQ(Utf16Of(desc.get()), u"about");
  // An empty description removes the entry, so the getter then reports that there is none.
  PDFolderSetDesc(a, TextFromUtf8("").get());
  EXPECT_FALSE(PDFolderGetDesc(a, desc.get()));
}

// One log for the three callbacks below, which mark their entries with "+", "<" and ">", so that a
// single string shows the order of the calls as well as their content.
std::string moves;
void Added(CosObj, CosObj folder, void*) {
  moves += "+" + std::string(*CosDict(folder).FindString(K().name));
}
void WillRemove(CosObj, CosObj folder, void*) {
  moves += "<" + std::string(*CosDict(folder).FindString(K().name));
}
// By now the callback receives an identifier in place of the folder, so the number is what gets
// logged.
void Removed(CosObj, int32_t id, void*) { moves += ">" + std::to_string(id); }

// A folder that moves leaves its parent and joins the new one between the collection's
// notifications; one that stays, beside a child of its name, is not announced.
TEST_F(CollectionTest, AMovedFolderIsAnnouncedAsRemovedAndAdded) {
  const PDDoc doc = Open(FlatPdf(1));
  const CosDict collection(PDDocCreateCollection(doc));
  const CosDict a = Create(collection, "/A/");
  const CosDict b = Create(collection, "/B/");
  Create(collection, "/C/");
  const CosDict other_b = Create(collection, "/C/B/");
  // The log outlives a run of the test, so it is emptied first. Subscribing after the folders are
  // made keeps their creation out of it.
  moves.clear();
  Subscribe(Notification(kPDCollectionDidAddFolder), Added);
  Subscribe(Notification(kPDCollectionWillRemoveFolder), WillRemove);
  Subscribe(Notification(kPDCollectionDidRemoveFolder), Removed);
  PDFolderMove(b, a);
  // "A" has just received a "B", so this move changes nothing and must add nothing to the log.
  PDFolderMove(other_b, a);
  Unsubscribe(Notification(kPDCollectionDidAddFolder), Added);
  Unsubscribe(Notification(kPDCollectionWillRemoveFolder), WillRemove);
  Unsubscribe(Notification(kPDCollectionDidRemoveFolder), Removed);
  // The folder keeps its identifier through the move. "B" was the second folder made, so the log
  // reads "<B>2+B".
  EXPECT_EQ(moves, "<B>" + std::to_string(PDFolderGetID(b)) + "+B");
  EXPECT_EQ(Children(a), "B ");
}

TEST_F(CollectionTest, IdentifiersComeFromFreeRangesOrTheWidestGap) {
  const PDDoc doc = Open(FlatPdf(1));
  const CosDict collection(PDDocCreateCollection(doc));
  const CosDict root = collection.FindDict(K().folders);
  for (const char* path : {"/a/", "/b/", "/c/"}) Create(collection, path);
  // The identifiers in use are now 0, 1, 2 and 7. With the free list removed, the next create has
  // to work out the gaps from the folders themselves.
  Create(collection, "/c/").PutInt(K().id, 7);
  root.Remove(K().free);
  // The gap from 3 to 6 has four identifiers, while the one from 8 upwards has over two billion,
  // so the wider one is used and 8 is handed out. The list is then written again, starting at 9.
  EXPECT_EQ(Create(collection, "/d/").FindInt(K().id), 8);
  EXPECT_EQ(root.FindArray(K().free).Get(0).AsInt(), 9);

  CosArray free = root.FindArray(K().free);
  // First and last are equal, so this range holds just the identifier 5.
  free.Put(0, CosValue::Int(5));
  free.Put(1, CosValue::Int(5));
  EXPECT_EQ(Create(collection, "/e/").FindInt(K().id), 5);
  // Taking 5 uses up the last range, and the list is dropped instead of staying behind empty.
  EXPECT_FALSE(root.Has(K().free));
}

TEST_F(CollectionTest, ALoopedFolderTreeReadsAsCut) {
  // Two loops at once: "b" names "a" as its next sibling, and "a" names the root as its child.
  const PDDoc doc = Open(FlatPdf(1, "p", "/Collection<</Folders 4 0 R>>",
                                 {
                                     "<</Type/Folder/ID 0/Name()/Child 5 0 R>>",
                                     "<</Type/Folder/ID 1/Name(a)/Parent 4 0 R/Next 6 0 R"
                                     "/Child 4 0 R>>",
                                     "<</Type/Folder/ID 2/Name(b)/Parent 4 0 R/Next 5 0 R>>",
                                 }));
  const CosDict collection(PDDocGetCollection(doc));
  int count = 0;
  attachments::ForEachFolder(collection.FindDict(K().folders), [&](CosDict) { ++count; });
  // "a" and "b" are visited once each, and the root is not counted as its own descendant.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Children(collection.FindDict(K().folders)), "a b ");
  // A search for an identifier that no folder has must walk the whole tree, so it would not return
  // if the loops were followed.
  EXPECT_TRUE(CosValue(attachments::FindFolderById(collection, 9)).IsNull());
  EXPECT_EQ(CosDict(attachments::FindFolderById(collection, 2)).FindString(K().name), "b");
}

// A folder's descendants come children first, siblings in order, so the deepest of two folders
// that a damaged file gives one identifier is the one found. A dictionary in the chain that is
// no folder is passed over, and its siblings after it still count.
TEST_F(CollectionTest, DescendantsComeChildrenFirst) {
  const PDDoc doc = Open(FlatPdf(1, "p", "/Collection<</Folders 4 0 R>>",
                                 {
                                     "<</Type/Folder/ID 0/Name()/Child 5 0 R>>",
                                     "<</Type/Folder/ID 5/Name(A)/Parent 4 0 R/Child 6 0 R"
                                     "/Next 7 0 R>>",
                                     "<</Type/Folder/ID 5/Name(B)/Parent 5 0 R/Child 9 0 R>>",
                                     "<</Type/Bad/ID 7/Name(X)/Parent 4 0 R/Next 8 0 R>>",
                                     "<</Type/Folder/ID 8/Name(D)/Parent 4 0 R>>",
                                     "<</Type/Folder/ID 9/Name(E)/Parent 6 0 R>>",
                                 }));
  const CosDict collection(PDDocGetCollection(doc));
  std::string order;
  attachments::ForEachFolder(collection.FindDict(K().folders), [&](CosDict folder) {
    order += std::string(*folder.FindString(K().name));
  });
  // "E" lies in "B", which lies in "A", so they come out innermost first. "X" is skipped for its
  // type, and "D" after it is still reached.
  EXPECT_EQ(order, "EBAD");
  // "A" and "B" both carry identifier 5, and "B" is met first.
  EXPECT_EQ(CosDict(attachments::FindFolderById(collection, 5)).FindString(K().name), "B");
}

// Nothing bounds a path but its folders: one that a file nests 70 deep is found by the path
// that it reports, and the file system names it by the same path.
TEST_F(CollectionTest, DeepFoldersAreFoundByTheirOwnPaths) {
  const PDDoc doc = Open(FlatPdf(1));
  const CosDict collection(PDDocCreateCollection(doc));
  std::string path = "/";
  CosDict deep;
  // One level is added per call, because a folder's parent must exist before it.
  for (int depth = 0; depth < 70; ++depth) {
    path += "d/";
    deep = Create(collection, path.c_str());
  }
  const TextPtr text(KSTextNew());
  PDFolderGetPath(deep, text.get());
  // One leading slash and 70 times "d/" make 1 + 2 * 70 = 141 characters.
  EXPECT_EQ(Utf16Of(text.get()).size(), 141u);
  EXPECT_EQ(CosObj(PDCollectionGetFolder(collection, text.get())), CosObj(deep));
  EXPECT_EQ(attachments::FolderPath(deep), Utf16Of(text.get()));
}

// A folder whose parent is missing, or whose name no folder may have, is refused before anything
// is made, the root included.
TEST_F(CollectionTest, AFailedCreateMakesNoRoot) {
  // This collection comes from the file without a folder tree, whereas PDDocCreateCollection would
  // have made the root at once.
  const PDDoc doc = Open(FlatPdf(1, "p", "/Collection<<>>"));
  const CosDict collection(PDDocGetCollection(doc));
  const uint32_t version = CosDocGetVersionPacked(PDDocGetCosDoc(doc));
  for (const char* path : {"/M/N/", "/a?b/", "/ /"}) {
    EXPECT_RAISES(kErrBadParameter, Create(collection, path)) << path;
    EXPECT_FALSE(collection.Has(K().folders)) << path;
  }
  // A refused create must not raise the document's version either.
  EXPECT_EQ(CosDocGetVersionPacked(PDDocGetCosDoc(doc)), version);
  const CosDict m = Create(collection, "/M/");
  // The first create that succeeds makes the root as well and hangs the new folder below it.
  EXPECT_EQ(CosObj(collection.FindDict(K().folders)), CosObj(PDFolderGetParent(m)));
}

// A chain of 1024 folders, the root included, is longer than paths and moves follow: the last
// folder has no path and nothing moves below it; one folder less is whole.
TEST_F(CollectionTest, AChainOf1024FoldersIsTooLong) {
  Strings folders = {"<</Type/Folder/ID 0/Name()/Child 5 0 R>>"};
  // The folder with identifier n is object 4 + n, so its parent is object 3 + n and its child 5 +
  // n. The last one, 1023, has no child.
  for (int id = 1; id < 1024; ++id) {
    folders.push_back("<</Type/Folder/ID " + std::to_string(id) + "/Name(f)/Parent " +
                      std::to_string(3 + id) + " 0 R" +
                      (id < 1023 ? "/Child " + std::to_string(5 + id) + " 0 R>>" : ">>"));
  }
  const PDDoc doc = Open(FlatPdf(1, "p", "/Collection<</Folders 4 0 R>>", folders));
  const CosDict collection(PDDocGetCollection(doc));
  const CosDict last = attachments::FindFolderById(collection, 1023);
  const CosDict before = attachments::FindFolderById(collection, 1022);
  const CosDict top = attachments::FindFolderById(collection, 1);
  const TextPtr path(KSTextNew());
  PDFolderGetPath(before, path.get());
  // Folder 1022 is the 1023rd in the chain, counting the root. Its path is a slash and 1022 times
  // "f/", 2045 characters.
  EXPECT_EQ(Utf16Of(path.get()).size(), 1u + 2 * 1022);
  EXPECT_RAISES(kErrUserCanceled, PDFolderGetPath(last, path.get()));
  const CosDict other = Create(collection, "/g/");
  PDFolderMove(other, before);
  EXPECT_EQ(CosObj(PDFolderGetParent(other)), CosObj(before));
  EXPECT_RAISES(kErrUserCanceled, PDFolderMove(other, last));
  // Even at the greatest depth that is followed, a move below the folder's own descendant is
  // recognized and gets the same error as in a shallow tree.
  EXPECT_RAISES(kErrBadParameter, PDFolderMove(top, before));
}

TEST_F(CollectionTest, SortOrdersReadAndWriteInTheirShortForms) {
  const PDDoc doc =
      Open(FlatPdf(1, "p", "/Collection<</Sort<</S[/Size/ModDate/F 3]/A[true false]>>>>"));
  const CosDict collection(PDDocGetCollection(doc));
  PDCollectionSortKey keys[2] = {};
  // The result is the number of keys in the file, 3, although the array has room for two and only
  // those are filled. A caller can therefore ask with no array first, as below, to learn the size.
  EXPECT_EQ(PDCollectionGetSort(collection, keys, 2), 3);
  EXPECT_EQ(AtomName(keys[1].field), "ModDate");
  EXPECT_FALSE(keys[1].ascending);
  EXPECT_EQ(PDCollectionGetSort(collection, nullptr, 0), 3);
  // The flags end where /A first holds something else; the keys past them sort ascending.
  const PDDoc broken = Open(FlatPdf(1, "p", "/Collection<</Sort<</S[/a/b/c]/A[false 1 false]>>>>"));
  PDCollectionSortKey three[3] = {};
  EXPECT_EQ(PDCollectionGetSort(PDDocGetCollection(broken), three, 3), 3);
  EXPECT_FALSE(three[0].ascending);
  EXPECT_TRUE(three[1].ascending);
  EXPECT_TRUE(three[2].ascending);

  const PDCollectionSortKey two[] = {{Intern("F"), false}, {Intern("Size"), true}};
  PDCollectionSetSort(collection, two, 2);
  const CosDict sort = collection.FindDict(K().sort);
  EXPECT_EQ(sort.FindArray(Intern("S")).size(), 2);
  // The flags are [false true], but a missing flag means ascending, so the trailing true is left
  // out and the single false is written without an array.
  EXPECT_EQ(sort.FindBool(Intern("A")), false);
  PDCollectionSetSort(collection, two + 1, 1);
  // A single key is written as a plain name, and being ascending it needs no flag. The /A of the
  // previous order must go, or "Size" would sort descending.
  EXPECT_TRUE(collection.FindDict(K().sort).HasName(Intern("S"), Intern("Size")));
  EXPECT_FALSE(collection.FindDict(K().sort).Has(Intern("A")));
  PDCollectionSetSort(collection, nullptr, 0);
  // Setting no keys removes the whole sort entry.
  EXPECT_FALSE(collection.Has(K().sort));
}

TEST_F(CollectionTest, ReadsTheViewAsShown) {
  struct Case {
    const char* entries;
    uint16_t view, split;
    // A position of -1 means that the view gives none. In the table, 30 is passed through, while 0
    // yields a hidden split and 150, which is out of range, yields no split at all.
    int32_t position;
  } cases[] = {
      {"", kPDCollectionViewDetails, kPDCollectionSplitHorizontal, -1},
      {"/View/T/Split<</Direction/V/Position 30>>", kPDCollectionViewTiles,
       kPDCollectionSplitVertical, 30},
      {"/View/T/Split<</Position 0>>", kPDCollectionViewTiles, kPDCollectionSplitHidden, -1},
      {"/View/T/Split<</Position 150>>", kPDCollectionViewTiles, kPDCollectionSplitNone, -1},
      {"/View/H/Split<</Direction/V/Position 40>>", kPDCollectionViewTiles,
       kPDCollectionSplitHidden, -1},
      {"/View/C", kPDCollectionViewTiles, kPDCollectionSplitVertical, -1},
  };
  for (const Case& c : cases) {
    const PDDoc doc = Open(FlatPdf(1, "p", "/Collection<<" + std::string(c.entries) + ">>"));
    PDCollectionViewData view = {.size = sizeof view};
    PDCollectionGetViewData(PDDocGetCollection(doc), &view);
    EXPECT_EQ(view.viewKind, c.view) << c.entries;
    EXPECT_EQ(view.splitKind, c.split) << c.entries;
    EXPECT_EQ(view.splitPosition, c.position) << c.entries;
  }
  // The caller states the size of its struct, and eight bytes are too few for the fields read
  // above.
  PDCollectionViewData small = {.size = 8};
  EXPECT_RAISES(kErrBadParameter, PDCollectionGetViewData(CosNewNull(), &small));
}

// Where a player can show navigators, a custom view is the navigator's, and the initial document
// is only the one that the collection names.
TEST_F(CollectionTest, ACustomViewIsTheNavigatorsWhereAPlayerShowsIt) {
  const PDDoc doc =
      Open(FlatPdf(1, "p",
                   "/Collection<</View/C/Navigator 4 0 R>>/Names<</EmbeddedFiles<</Names[(a.txt) "
                   "<</Type/Filespec/F(a.txt)>>]>>>>",
                   {"<</Name(nav)/ID(urn:nav)>>"}));
  const PDCollection collection = PDDocGetCollection(doc);
  const auto read = [&] {
    // A new struct for each call, so that values from the earlier reading cannot pass for the
    // later one's.
    PDCollectionViewData view = {.size = sizeof view};
    PDCollectionGetViewData(collection, &view);
    return view;
  };
  char* key = nullptr;
  int32_t length = 0;
  // With no player connected, the custom view falls back to tiles although a navigator is present.
  EXPECT_EQ(read().viewKind, kPDCollectionViewTiles);
  // The collection names no initial document, yet one is reported here. The key is handed over to
  // the caller, who frees it.
  ASSERT_TRUE(PDCollectionGetInitialDocument(collection, &key, &length));
  KSfree(key);

  pkg::player_plug_in_installed.Connect([] { return true; });
  const PDCollectionViewData view = read();
  const bool initial = PDCollectionGetInitialDocument(collection, &key, &length);
  // The hook is shared by the whole process, so both results are taken first and it is cleared
  // before the checks.
  pkg::player_plug_in_installed.Connect(nullptr);
  EXPECT_EQ(view.viewKind, kPDCollectionViewNavigator);
  EXPECT_TRUE(CosObjEqual(view.navigator, CosDictGetKeyString(collection, "Navigator")));
  EXPECT_EQ(view.splitKind, kPDCollectionSplitNone);
  EXPECT_EQ(view.splitPosition, -1);
  EXPECT_FALSE(initial);
}

}  // namespace
}  // namespace zolf::test
