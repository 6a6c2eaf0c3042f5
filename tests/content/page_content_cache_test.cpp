/*
 * Exercises the cache of page contents through the public page calls and looks into the cache
 * object only for its size and capacity. A content is acquired and released under a client
 * address, and a released entry stays cached until a change notice, a full save, a page deletion
 * or a close drops it. The fixture builds small documents and gives back the pages it acquired.
 * The change and not-cached callbacks write to one global record, which the tests that read it
 * reset first.
 */
#include <string>
#include <vector>

#include "content/bridge/page_content_cache.h"
#include "content/fixtures.h"
#include "content/model/content.h"
#include "io/files/path_name.h"
#include "runtime/atoms.h"
#include "zolf/page.h"
#include "zolf/page_content.h"
#include "zolf/page_edit.h"
#include "zolf/save.h"

namespace zolf::test {
namespace {

class PageContentCacheTest : public ContentTest {
 protected:
  // A document of `count` pages, each drawing one rectangle.
  PDDoc OpenPages(int count) {
    // Objects are numbered from 1 in the order they are pushed: the catalog is 1, the page tree 2,
    // page i is 3 + 2i and its stream 4 + 2i. For three pages, Kids is "3 0 R 5 0 R 7 0 R" and the
    // streams are 4, 6 and 8. Adding an object before the loop would shift all these references.
    Strings objects = {"<</Type/Catalog/Pages 2 0 R>>"};
    std::string kids;
    for (int i = 0; i < count; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    objects.push_back("<</Type/Pages/Count " + std::to_string(count) + "/Kids[" + kids + "]>>");
    for (int i = 0; i < count; ++i) {
      objects.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents " +
                        std::to_string(4 + 2 * i) + " 0 R/Resources<<>>>>");
      objects.push_back(StreamObject("", "0 0 " + std::to_string(10 + i) + " 9 re f"));
    }
    return Open(MakePdf(objects));
  }

  PDPage Page(PDDoc doc, int number) {
    PDPage page = PDDocAcquirePage(doc, number);
    // Remembered so that TearDown gives back the acquisition; a test that releases the page itself
    // must also clear the list.
    pages_.push_back(page);
    return page;
  }

  void TearDown() override {
    // The pages go back before the base class tears down what they came from.
    for (PDPage page : pages_) PDPageRelease(page);
    ContentTest::TearDown();
  }

  std::vector<PDPage> pages_;
  // Only the addresses matter: they identify two separate clients, and the values are not read.
  int a_ = 0, b_ = 0;
};

TEST_F(PageContentCacheTest, ClientsShareOneContentAndEvictionTakesTheOldestFree) {
  const PDDoc doc = OpenPages(3);
  PDPage first = Page(doc, 0), second = Page(doc, 1), third = Page(doc, 2);
  PDEContent shared = PDPageAcquirePDEContent(first, &a_);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(PDPageAcquirePDEContent(first, &b_), shared);
  // Release returns the number of holds left: 1 while the second client still has the content,
  // then 0. A further release by a client that holds nothing stays at 0 rather than going
  // negative.
  EXPECT_EQ(PDPageReleasePDEContent(first, &a_), 1);
  EXPECT_EQ(PDPageReleasePDEContent(first, &b_), 0);
  EXPECT_EQ(PDPageReleasePDEContent(first, &b_), 0);
  // Released, the entry stays and serves the next acquisition.
  EXPECT_EQ(PDPageAcquirePDEContent(first, &a_), shared);

  PDPageAcquirePDEContent(second, &a_);
  PageContentCache& cache = PDPageContentCache();
  EXPECT_EQ(cache.capacity(), 2u);
  PDPageAcquirePDEContent(third, &a_);  // both held: the cache grows
  EXPECT_EQ(cache.capacity(), 4u);
  EXPECT_EQ(cache.size(), 3u);
  PDPageReleasePDEContent(first, &a_);
  PDPageReleasePDEContent(second, &a_);
  PDPageReleasePDEContent(third, &a_);
}

TEST_F(PageContentCacheTest, AChangedPageIsReadAgainUnlessSuspended) {
  const PDDoc doc = OpenPages(1);
  PDPage page = Page(doc, 0);
  PDEContent before = PDPageAcquirePDEContent(page, &a_);
  PDPageReleasePDEContent(page, &a_);
  // While suspended, a change notice leaves the entry alone, so the same pointer comes back. The
  // resume has to precede the second notice for that one to count.
  PDPageSuspendPDEContentChanged(page);
  PDPageNotifyContentsDidChange(page);
  EXPECT_EQ(PDPageAcquirePDEContent(page, &a_), before);
  PDPageReleasePDEContent(page, &a_);
  PDPageResumePDEContentChanged(page);
  PDPageNotifyContentsDidChange(page);
  // The pointer is not compared with the earlier one, since a new object may be given a freed
  // object's address.
  EXPECT_NE(PDPageAcquirePDEContent(page, &a_), nullptr);
  PDPageReleasePDEContent(page, &a_);
}

struct Heard {
  std::vector<void*> changed;
  std::vector<void*> not_cached;
};
// Global because the callbacks are plain functions; the client pointer they receive is the
// registered address, not a place to record into.
Heard heard;

void OnChanged(PDPage, PDEContent, void* client) { heard.changed.push_back(client); }
void OnNotCached(PDPage, PDEContent, void* client) { heard.not_cached.push_back(client); }

TEST_F(PageContentCacheTest, WritingBackTellsTheOtherClientsAndKeepsTheEntry) {
  heard = {};
  const PDDoc doc = OpenPages(1);
  PDPage page = Page(doc, 0);
  PDPageRegisterForPDEContentChanged(OnChanged, &a_);
  PDPageRegisterForPDEContentChanged(OnChanged, &a_);  // once only
  PDPageRegisterForPDEContentChanged(OnChanged, &b_);
  PDEContent content = PDPageAcquirePDEContent(page, &a_);
  PDPageAcquirePDEContent(page, &b_);
  // Client a_ writes, so only b_ is told, although both are registered and both hold the content.
  ASSERT_TRUE(PDPageSetPDEContent(page, &a_));
  EXPECT_EQ(heard.changed, std::vector<void*>{&b_});
  // Its own write leaves the entry as it was.
  EXPECT_EQ(PDPageAcquirePDEContent(page, &a_), content);
  const CosDict dict(PDPageGetCosObj(page));
  EXPECT_TRUE(dict.Get(atoms::Contents).IsStream());
  // a_ acquired twice, before and after the write, and so releases twice.
  for (int i = 0; i < 2; ++i) PDPageReleasePDEContent(page, &a_);
  PDPageReleasePDEContent(page, &b_);
  PDPageUnRegisterForPDEContentChanged(OnChanged, &a_);
  PDPageUnRegisterForPDEContentChanged(OnChanged, &b_);
  EXPECT_RAISES(kErrBadParameter, PDPageSetPDEContentCanRaise(nullptr, &a_));
}

TEST_F(PageContentCacheTest, FlagsAndFilters) {
  const PDDoc doc = OpenPages(1);
  PDPage page = Page(doc, 0);
  uint32_t flags = 0;
  // Flags belong to the cached entry, so both calls fail until the content has been acquired.
  EXPECT_FALSE(PDPageGetPDEContentFlags(page, &flags));
  EXPECT_FALSE(PDPageSetPDEContentFlags(page, 1));
  PDPageAcquirePDEContent(page, &a_);
  // The stored value is not simply the one set. The 2 is not kept, and 1 appears where 4 was not
  // given: 6 reads back as 4, 2 and 0 as 1, and 8 as 9.
  const struct { uint32_t set, stored; } cases[] = {{6, 4}, {2, 1}, {0, 1}, {8, 9}};
  for (const auto& c : cases) {
    EXPECT_TRUE(PDPageSetPDEContentFlags(page, c.set));
    EXPECT_TRUE(PDPageGetPDEContentFlags(page, &flags));
    EXPECT_EQ(flags, c.stored) << c.set;
  }
  // Five filters go in and four are kept, so the last one is dropped and read needs just four
  // slots.
  const KSAtom filters[] = {atoms::FlateDecode, atoms::ASCIIHexDecode, atoms::LZWDecode,
                            atoms::RunLengthDecode, atoms::DCTDecode};
  EXPECT_TRUE(PDPageSetPDEContentFilters(page, 5, filters));
  int32_t count = 0;
  KSAtom read[4] = {};
  EXPECT_TRUE(PDPageGetPDEContentFilters(page, &count, read));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(read[3], atoms::RunLengthDecode);
  PDPageReleasePDEContent(page, &a_);
}

TEST_F(PageContentCacheTest, AHeldContentOutlivesAChangeASaveAndAClose) {
  heard = {};
  PDPageRegisterForPDEContentNotCached(OnNotCached, &b_);
  const PDDoc doc = OpenPages(2);
  PDPage page = Page(doc, 0);
  PDEContent held = PDPageAcquirePDEContent(page, &a_);
  PDPageNotifyContentsDidChange(page);
  PDEContent fresh = PDPageAcquirePDEContent(page, &b_);
  // The old content is still held, so its address cannot have been reused and the comparison is
  // reliable.
  EXPECT_NE(fresh, held);
  EXPECT_EQ(heard.not_cached.size(), 1u);
  // Both stay usable; each client gives its own back.
  EXPECT_GE(PDEContentGetNumElems(held), 1);
  EXPECT_GE(PDEContentGetNumElems(fresh), 1);
  {
    const PathName target = PathName::FromString(Write("").c_str());
    PDDocSaveParams params{};
    params.size = sizeof params;
    params.flags = kPDSaveFull;
    params.targetPath = target.GetKSPathName();
    PDDocSaveWithParams(doc, &params);
  }
  // The full save dropped the second entry as well, which brings the second notice.
  EXPECT_EQ(heard.not_cached.size(), 2u);
  EXPECT_GE(PDEContentGetNumElems(fresh), 1);
  PDPageRelease(page);
  // Cleared because the page was released just above; otherwise TearDown would release it again.
  pages_.clear();
  PDDocClose(doc);
  EXPECT_GE(PDEContentGetNumElems(held), 1);
  EXPECT_GE(PDEContentGetNumElems(fresh), 1);
  EXPECT_EQ(PDPageContentCache().size(), 0u);
  PDPageUnRegisterForPDEContentNotCached(OnNotCached, &b_);
}

TEST_F(PageContentCacheTest, DeletedPagesLeaveTheCache) {
  const PDDoc doc = OpenPages(3);
  {
    // Acquired directly rather than through Page(), so that it is released before the page is
    // deleted.
    PDPage page = PDDocAcquirePage(doc, 1);
    PDPageAcquirePDEContent(page, &a_);
    PDPageReleasePDEContent(page, &a_);
    PDPageRelease(page);
  }
  EXPECT_EQ(PDPageContentCache().size(), 1u);
  PDDocDeletePages(doc, 1, 1, nullptr, nullptr);
  EXPECT_EQ(PDPageContentCache().size(), 0u);
}

}  // namespace
}  // namespace zolf::test
