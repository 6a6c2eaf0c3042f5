/*
 * Builds swatch-book files byte by byte, writes them to a temporary folder and reads them back
 * through functions fetched by selector from a function table. BookBytes appends the fields in the
 * order in which they are read, so a test spoils a file by altering one part of that sequence. The
 * fixture writes the bytes, makes a database of the folder and asks it for the book, which the
 * test queries and then disposes of.
 */
#include <array>
#include <filesystem>
#include <string>

#include "io/files/path_name.h"
#include "runtime/atoms.h"
#include "support/files.h"
#include "support/library.h"
#include "values/text/text_ptr.h"
#include "zolf/color.h"
#include "zolf/hft.h"

namespace zolf {
namespace {

// The parts of a swatch-book file, big-endian.
struct BookBytes {
  std::string bytes = "8BCB";

  BookBytes& U16(uint16_t value) {
    bytes += static_cast<char>(value >> 8);
    bytes += static_cast<char>(value);
    return *this;
  }
  BookBytes& U32(uint32_t value) { return U16(value >> 16).U16(value & 0xFFFF); }
  BookBytes& Text(std::u16string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    for (const char16_t unit : text) U16(unit);
    return *this;
  }
  BookBytes& Raw(std::string_view raw) {
    bytes += raw;
    return *this;
  }
  // Version, identifier, title, prefix, suffix, description, count, two ignored fields, model.
  static BookBytes Header(int16_t count, int16_t model, std::u16string_view prefix = u"",
                          std::u16string_view suffix = u"") {
    BookBytes book;
    book.U16(1).U16(0xFFFF).Text(u"Title").Text(prefix).Text(suffix).Text(u"About");
    // A negative count keeps its bit pattern through the cast: -32768 is written as 80 00.
    return book.U16(static_cast<uint16_t>(count)).U32(0).U16(static_cast<uint16_t>(model));
  }
  BookBytes& Swatch(std::u16string_view name, std::initializer_list<uint8_t> components) {
    // Six filler bytes stand between the name and the components. The caller must give as many
    // components as the model has, four for model 2 and three for 0 and 7, or the next field is
    // read from the wrong place.
    Text(name).Raw(std::string(6, 'x'));
    for (const uint8_t c : components) bytes += static_cast<char>(c);
    return *this;
  }
};

// The swatch-book functions, through the colour table as clients reach them.
struct Functions {
  // Members are initialised in declaration order and At reads the table, so the table must stay
  // above the function pointers.
  HFT table = KSGetHFTByNameAndVersion(KSAtomFromString("KestColorHFT"), 0xC0000);
  template <class Proc>
  Proc At(int selector) const {
    return reinterpret_cast<Proc>(table[selector]);
  }
  KCMakeSwatchBookDBProc make = At<KCMakeSwatchBookDBProc>(46);
  KCSwatchBookDBCountProc count = At<KCSwatchBookDBCountProc>(47);
  KCSwatchBookDBItemTitleProc title = At<KCSwatchBookDBItemTitleProc>(48);
  KCSwatchBookDBItemDescriptionProc description = At<KCSwatchBookDBItemDescriptionProc>(49);
  KCDisposeSwatchBookDBProc dispose = At<KCDisposeSwatchBookDBProc>(50);
  KCSwatchBookDBOpenItemProc open_item = At<KCSwatchBookDBOpenItemProc>(51);
  KCOpenSwatchBookProc open = At<KCOpenSwatchBookProc>(52);
  KCDisposeSwatchBookProc dispose_book = At<KCDisposeSwatchBookProc>(53);
  KCSwatchBookCountProc swatches = At<KCSwatchBookCountProc>(54);
  KCSwatchBookColorSpaceProc space = At<KCSwatchBookColorSpaceProc>(55);
  KCSwatchBookIsProcessProc is_process = At<KCSwatchBookIsProcessProc>(56);
  KCSwatchBookItemNameProc name = At<KCSwatchBookItemNameProc>(57);
  KCSwatchBookItemColorProc color = At<KCSwatchBookItemColorProc>(58);
};

// Takes over the text: its units are copied out before it is destroyed. Null becomes a visible
// word, so a missing text fails a comparison instead of being read.
std::u16string Taken(KSText text) {
  if (!text) return u"(null)";
  std::u16string units(Utf16Of(text));
  KSTextDestroy(text);
  return units;
}

class SwatchBooks : public testing::Test {
 protected:
  // A database of the one folder.
  KCSwatchBookDB Database() {
    const PathName folder_path = PathName::FromString(folder.path().c_str());
    const KSPathName folders[] = {folder_path.GetKSPathName()};
    return kc.make(1, folder_path.GetFileSys(), folders);
  }
  // The book in that file, which the test disposes of.
  KCSwatchBook Open(const std::string& name, const BookBytes& book) {
    test::WriteFile(folder / name, book.bytes);
    KCSwatchBookDB database = Database();
    const PathName path = PathName::FromString((folder / name).c_str());
    KCSwatchBook opened = kc.open(database, path.GetKSPathName());
    // The database goes before the book is used, so the tests also rely on a book that outlives
    // its database.
    kc.dispose(database);
    return opened;
  }

  test::TempFolder folder;
  Functions kc;
};

TEST_F(SwatchBooks, FindsTheFilesWithTheExtensionInAnyCase) {
  // The first two names count. The third has a longer extension, and the last has no dot and so no
  // extension at all.
  for (const char* name : {"a.kcb", "B.KCB", "c.kcbx", "kcb"})
    test::WriteFile(folder / name, BookBytes::Header(0, 0).bytes);
  std::filesystem::create_directory(folder / "d.kcb");
  KCSwatchBookDB database = Database();
  ASSERT_EQ(kc.count(database), 2u);
  // Both files hold the same header, so these checks do not depend on the order in which the
  // folder is listed.
  EXPECT_EQ(Taken(kc.title(database, 0)), u"Title");
  EXPECT_EQ(Taken(kc.description(database, 1)), u"About");
  EXPECT_EQ(kc.title(database, 2), nullptr);
  EXPECT_EQ(kc.open_item(database, 2), nullptr);
  KCSwatchBook book = kc.open_item(database, 1);
  ASSERT_TRUE(book);
  EXPECT_EQ(kc.swatches(book), 0u);
  kc.dispose_book(book);

  EXPECT_RAISES(kErrBadParameter, kc.count(nullptr));
  // A live handle of the wrong kind must be refused as well, not just null.
  EXPECT_RAISES(kErrBadParameter, kc.swatches(reinterpret_cast<KCSwatchBook>(database)));
  kc.dispose(database);
  kc.dispose(nullptr);
}

TEST_F(SwatchBooks, ColoursOfEachModel) {
  struct Case {
    int16_t model;
    std::initializer_list<uint8_t> bytes;
    uint32_t space;
    std::array<float, 4> color;
  };
  // Model 7 scales its first byte to 0..100 and shifts the others by 128, so 255, 128, 0 gives
  // 100, 0, -128. The other models divide by 255: 51 gives 0.2. An expected -1 marks a component
  // that must not be written.
  const Case cases[] = {
      {7, {255, 128, 0}, kKCSpaceLab, {100, 0, -128, -1}},
      {2, {255, 0, 0, 51}, kKCSpaceCMYK, {1, 0, 0, 0.2f}},
      {0, {0, 255, 51}, kKCSpaceRGB, {0, 1, 0.2f, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    KCSwatchBook book = Open("b.kcb", BookBytes::Header(1, c.model).Swatch(u"S", c.bytes));
    ASSERT_TRUE(book);
    EXPECT_EQ(kc.space(book), c.space);
    std::array<float, 4> color{-1, -1, -1, -1};
    kc.color(book, 0, color.data());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(color[i], c.color[i], 1e-5) << i;
    kc.color(book, 1, nullptr);  // past the end: nothing
    kc.dispose_book(book);
  }
  EXPECT_EQ(Open("b.kcb", BookBytes::Header(1, 1).Swatch(u"S", {1, 2, 3})), nullptr);
}

// Each byte reads as the nearest float to its exact fraction, in every model.
TEST_F(SwatchBooks, EveryByteReadsAsItsNearestFloat) {
  for (const int16_t model : {0, 2, 7}) {
    SCOPED_TRACE(model);
    const uint32_t components = model == 2 ? 4 : 3;
    BookBytes bytes = BookBytes::Header(256, model);
    for (int byte = 0; byte < 256; ++byte) {
      const auto b = static_cast<uint8_t>(byte);
      bytes.Swatch(u"S", model == 2 ? std::initializer_list<uint8_t>{b, b, b, b}
                                    : std::initializer_list<uint8_t>{b, b, b});
    }
    KCSwatchBook book = Open("b.kcb", bytes);
    ASSERT_TRUE(book);
    for (int byte = 0; byte < 256; ++byte) {
      std::array<float, 4> color{};
      kc.color(book, byte, color.data());
      // The division is done in double and rounded to float at the end. The comparison below is
      // exact, so dividing in float, or scaling an already rounded fraction by 100, could miss by
      // the last bit.
      const auto fraction = static_cast<float>(byte / 255.0);
      for (uint32_t c = 0; c < components; ++c) {
        const float expected = model != 7 ? fraction
                               : c == 0   ? static_cast<float>(byte / 255.0 * 100.0)
                                          : static_cast<float>(byte - 128.0);
        EXPECT_EQ(color[c], expected) << byte << " " << c;
      }
    }
    kc.dispose_book(book);
  }
}

TEST_F(SwatchBooks, NamesCountsAndTheProcessMark) {
  // A name is prefix, text and suffix joined. In a text that starts with "$$$/", what follows the
  // equals sign is taken, so the first swatch reads "AB " + "Red" + "!". Without the slash and the
  // equals sign the text stays whole.
  KCSwatchBook book = Open("n.kcb", BookBytes::Header(2, 0, u"AB ", u"!")
                                        .Swatch(u"$$$/Swatches/Red=Red", {255, 0, 0})
                                        .Swatch(u"$$$NoKey", {0, 0, 0})
                                        .Raw("spflproc"));
  ASSERT_TRUE(book);
  EXPECT_EQ(Taken(kc.name(book, 0)), u"AB Red!");
  EXPECT_EQ(Taken(kc.name(book, 1)), u"AB $$$NoKey!");
  EXPECT_EQ(kc.name(book, 2), nullptr);
  EXPECT_EQ(kc.is_process(book), 1);
  kc.dispose_book(book);

  // No trailer, another word and a trailer cut short all mean "not process", and none of them
  // stops the book from opening.
  for (const char* trailer : {"", "spflspot", "spf"}) {
    book = Open("t.kcb", BookBytes::Header(1, 0).Swatch(u"S", {0, 0, 0}).Raw(trailer));
    ASSERT_TRUE(book) << trailer;
    EXPECT_EQ(kc.is_process(book), 0) << trailer;
    kc.dispose_book(book);
  }

  // A negative count gives no swatches.
  book = Open("c.kcb", BookBytes::Header(static_cast<int16_t>(0x8000), 0));
  ASSERT_TRUE(book);
  EXPECT_EQ(kc.swatches(book), 0u);
  kc.dispose_book(book);
}

TEST_F(SwatchBooks, OddTextsAndShortFiles) {
  // A text that claims more than 1024 units reads as empty, and what follows its count is read
  // as the next field.
  BookBytes book;
  // The title claims 1025 units, one past the limit, and no units follow. The three empty texts
  // are then prefix, suffix and description, and the count of 1 is still found in its place.
  book.U16(1).U16(1).U32(1025).Text(u"").Text(u"").Text(u"").U16(1).U32(0).U16(0);
  book.Swatch(u"Long", {0, 0, 0});
  KCSwatchBook opened = Open("l.kcb", book);
  ASSERT_TRUE(opened);
  EXPECT_EQ(kc.swatches(opened), 1u);
  EXPECT_EQ(Taken(kc.name(opened, 0)), u"Long");
  kc.dispose_book(opened);

  // A file cut short in its swatches is refused, one with another signature is no book.
  EXPECT_EQ(Open("s.kcb", BookBytes::Header(3, 0).Swatch(u"S", {0, 0, 0})), nullptr);
  BookBytes other = BookBytes::Header(0, 0);
  other.bytes[0] = '9';
  EXPECT_EQ(Open("o.kcb", other), nullptr);
  KCSwatchBookDB database = Database();
  // The database counts by extension and not by content, so the two files that would not open are
  // here too. One of the three gives a null title; the empty title of an oversized text is not the
  // same as null if it is to pass.
  ASSERT_EQ(kc.count(database), 3u);
  int without_title = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    KSText title = kc.title(database, i);
    without_title += title == nullptr;
    KSTextDestroy(title);
  }
  EXPECT_EQ(without_title, 1);
  kc.dispose(database);
}

}  // namespace
}  // namespace zolf
