/*
 * Checks the wrappers around page ink records: the colour space and kind an ink gets, how an alias
 * leads to another ink's plate, and what searching, removing, filtering and exporting a list do.
 * The tests build records with Ink, wrap them together with the fixture's spot colours, and look
 * at the results by index. Spot spaces are found by colourant name among those shared colours, so
 * an ink such as Silver, which is not among them, has none.
 */
#include "color_conversion/ink_list.h"

#include "render/resources/color_settings.h"
#include "runtime/atoms.h"
#include "support/library.h"

namespace zolf {
namespace {

using vexel::ColorantKind;
using vexel::ColorSpace;
using vexel::IExtInkList;

// A full tint is pure yellow in CMYK. Each call makes a new space, so the tests compare colourants
// and bases, not pointers.
Ref<const ColorSpace> Spot(std::string_view colorant) {
  return ColorSpace::Separation(
      colorant, ColorSpace::DeviceCmyk(),
      vexel::Function::Make({{0, 1}}, {},
                            vexel::ExponentialDefinition{.c0 = {0, 0, 0, 0}, .c1 = {0, 0, 1, 0}}));
}

PDPageInkRec Ink(std::string_view name, bool process = false, std::string_view alias = {}) {
  PDPageInkRec ink{.size = sizeof(PDPageInkRec), .colorantName = Intern(name)};
  ink.isProcess = process;
  ink.neutralDensity = 1;
  // No alias is the null atom here. A zeroed record has the empty atom instead, and the alias test
  // checks that this also counts as none.
  ink.alias = alias.empty() ? KSAtomNull : Intern(alias);
  return ink;
}

class InkList : public testing::Test {
 protected:
  // The collection is filled while it is still mutable and then kept as a reference to const, the
  // form the wrappers take.
  InkList() {
    auto shared = MakeRef<SharedSpotColors>();
    shared->colors.AddUnique(Spot("Gold"));
    shared->colors.AddUnique(Spot("All"));
    spots = shared;
  }

  // The records are temporaries that end with the caller's statement, while the list is used after
  // it, so the wrapper cannot go on pointing at them.
  PDInkListWrapper Make(std::initializer_list<PDPageInkRec> records) {
    return PDInkListWrapper(std::span(records.begin(), records.size()), spots,
                            ColorSpace::DeviceCmyk());
  }

  Ref<const SharedSpotColors> spots;
};

TEST_F(InkList, AnEmptyListFindsNothing) {
  const PDInkListWrapper list = Make({});
  EXPECT_EQ(list.Count(), 0u);
  const PDInkWrapper gold(Ink("Gold"), spots);
  EXPECT_EQ(list.IndexOf(gold), IExtInkList::kNotFound);
  EXPECT_EQ(list.IndexOfName("Gold"), IExtInkList::kNotFound);
  // A name that has no atom cannot belong to an ink, and must give "not found" like the others.
  EXPECT_EQ(list.IndexOfName("a name that no atom has yet"), IExtInkList::kNotFound);
  EXPECT_EQ(list.AliasIndexOfName("Gold"), IExtInkList::kNotFound);
  EXPECT_RAISES(kErrBadParameter, list.InkAt(0));
}

TEST_F(InkList, EachInkGetsTheSpaceOfItsPlate) {
  // Process inks are expected over the working CMYK space, by plate number: Magenta is 1, and Red
  // is put on plate 0. Orange matches no plate and has no space, yet stays a process ink because
  // its record says so. "All" has a space like a spot colour but a kind of its own.
  const auto cmyk = WorkingSpace(vexel::ColorFamily::kCmyk);
  const struct {
    PDPageInkRec ink;
    Ref<const ColorSpace> space;  // null: none
    ColorantKind kind;
  } cases[] = {
      {Ink("Magenta", true), ColorSpace::ProcessSeparation(cmyk, 1), ColorantKind::kProcess},
      {Ink("Red", true), ColorSpace::ProcessSeparation(cmyk, 0), ColorantKind::kProcess},
      {Ink("Orange", true), nullptr, ColorantKind::kProcess},
      {Ink("Gold"), Spot("Gold"), ColorantKind::kSpot},
      {Ink("All"), Spot("All"), ColorantKind::kAllColorants},
      {Ink("Silver"), nullptr, ColorantKind::kOther},
  };
  for (const auto& c : cases) {
    const PDInkWrapper ink(c.ink, spots);
    SCOPED_TRACE(ink.Name());
    const auto space = ink.Space();
    // Both must be null or both present before either is looked into.
    ASSERT_EQ(bool(space), bool(c.space));
    if (space) {
      EXPECT_EQ(space->family(), vexel::ColorFamily::kSeparation);
      EXPECT_EQ(space->colorants(), c.space->colorants());
      EXPECT_TRUE(space->base()->Equals(*c.space->base()));
    }
    EXPECT_EQ(ink.Kind(), c.kind);
  }
}

TEST_F(InkList, AliasesPrintOnTheirInksPlates) {
  PDPageInkRec enumerated = Ink("Cyan", true);
  enumerated.alias = atoms::kEmpty;  // as a zeroed record leaves it
  const PDInkListWrapper list =
      Make({Ink("Gold"), Ink("Sun", false, "Gold"), Ink("Rose", false, "Magenta"),
            Ink("Moss", false, "Fern"), enumerated});
  // Sun, at index 1, prints on the plate of Gold, at index 0.
  EXPECT_EQ(list.AliasIndex(1), 0u);
  EXPECT_EQ(list.AliasIndexOfName("Sun"), 0u);
  const auto sun = list.AliasSpace(1);
  ASSERT_TRUE(sun);
  EXPECT_EQ(sun->colorants()[0], "Gold");
  // Magenta is not an ink of this list, but as a process colour it still gives a space.
  const auto rose = list.AliasSpace(2);
  ASSERT_TRUE(rose);
  EXPECT_EQ(rose->colorants()[0], "Magenta");
  EXPECT_TRUE(
      rose->base()->Equals(*ColorSpace::DeviceCmyk()));  // the list's, not the working space
  // An alias that names no ink of the list, and none at all.
  EXPECT_EQ(list.AliasIndex(3), IExtInkList::kNotFound);
  EXPECT_FALSE(list.AliasSpace(3));
  EXPECT_FALSE(list.AliasSpace(0));
  EXPECT_EQ(list.AliasIndex(4), IExtInkList::kNotFound);
  EXPECT_EQ(list.InkAt(4).AliasName(), "");
  // A list without spot colours makes no spot's space.
  const PDPageInkRec records[] = {Ink("Gold"), Ink("Sun", false, "Gold")};
  // The alias still names Gold in the list; what is missing is the collection in which Gold's
  // space would be found.
  EXPECT_FALSE(PDInkListWrapper(records, nullptr, ColorSpace::DeviceCmyk()).AliasSpace(1));
}

TEST_F(InkList, EqualityIgnoresTheEmitStateAndTheOrder) {
  PDPageInkRec converted = Ink("Gold");
  converted.emitState = kPDInkConvertToProcess;
  converted.order = 7;
  PDPageInkRec dense = Ink("Gold");
  dense.neutralDensity = 0.5f;
  PDPageInkRec angled = Ink("Gold");
  angled.angle = 45;
  PDInkListWrapper list = Make({Ink("Gold"), Ink("Cyan", true), converted, dense, angled});
  // The converted record is itself at index 2, but equals the plain Gold at 0, and the first match
  // wins. Density, angle and alias do count as differences.
  EXPECT_EQ(list.IndexOf(PDInkWrapper(converted, spots)), 0u);
  EXPECT_EQ(list.IndexOf(PDInkWrapper(dense, spots)), 3u);
  EXPECT_EQ(list.IndexOf(PDInkWrapper(Ink("Gold", false, "Cyan"), spots)), IExtInkList::kNotFound);

  list.Append(PDInkWrapper(Ink("Cyan", true), spots));
  // Removes both inks that equal plain Gold, at 0 and 2. Of six inks four remain: Cyan, the dense
  // and the angled Gold, and the Cyan appended a second time, since Append does not look for
  // duplicates.
  list.Remove(PDInkWrapper(Ink("Gold"), spots));
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_EQ(list.InkAt(0).Name(), "Cyan");
  EXPECT_EQ(list.InkAt(1).Density(), 0.5);
  EXPECT_EQ(list.InkAt(2).Angle(), 45);
  EXPECT_EQ(list.InkAt(3).Name(), "Cyan");
}

TEST_F(InkList, CopiesKeepTheInksThatPassInListOrder) {
  const auto with = [](PDPageInkRec ink, uint32_t order, bool convert) {
    ink.order = order;
    if (convert) ink.emitState = kPDInkConvertToProcess;
    return ink;
  };
  PDInkListWrapper list =
      Make({with(Ink("Cyan", true), 1, false), with(Ink("Gold"), 3, true),
            with(Ink("Sun", false, "Gold"), 2, false), with(Ink("Moss"), 4, false)});
  const auto names = [](const IExtInkList& inks) {
    std::string all;
    for (uint32_t i = 0; i < inks.Count(); ++i) (all += inks.InkAt(i).Name()) += ' ';
    return all;
  };
  EXPECT_EQ(names(*list.InksToConvert()), "Gold ");
  // kNoProcess drops Gold along with Cyan, because an ink to be converted to process leaves no
  // plate of its own. kNoAliased drops Sun, which prints as Gold.
  const struct {
    uint32_t flags;
    const char* kept;
  } cases[] = {
      {0, "Cyan Gold Sun Moss "},
      {IExtInkList::kOnlyPrintable, "Cyan Gold Sun Moss "},
      {IExtInkList::kNoProcess, "Sun Moss "},
      {IExtInkList::kNoAliased, "Cyan Gold Moss "},
      {IExtInkList::kNoProcess | IExtInkList::kNoAliased, "Moss "},
  };
  for (const auto& c : cases) {
    // Filtering reorders the list it is called on, so each case works on its own copy and starts
    // from the original order.
    PDInkListWrapper each = list;
    EXPECT_EQ(names(*each.FilteredCopy(c.flags)), c.kept) << c.flags;
    // The list itself goes into descending order.
    EXPECT_EQ(names(each), "Moss Gold Sun Cyan ");
  }
}

TEST_F(InkList, TheInkArrayDescribesEachInkWithItsAliasAndOrder) {
  PDPageInkRec sun = Ink("Sun", false, "Gold");
  sun.emitState = kPDInkConvertToProcess;
  sun.order = 7;
  const PDInkListWrapper list =
      Make({Ink("Gold"), sun, Ink("Moss", false, "Fern"), Ink("Cyan", true)});
  const Ref<const vexel::ValueArray> array = list.InkArray();
  ASSERT_EQ(array->items.size(), 4u);
  const auto entry = [&](size_t i) {
    return std::get<Ref<const vexel::ValueDict>>(array->items[i]);
  };
  const auto number = [](const vexel::ValueDict& dict, std::string_view key) {
    return std::get<double>(*dict.Find(key));
  };
  // The alias is an index into the list, with -1 for none: Sun gives 0, the place of Gold. Its own
  // space is absent although Gold has one, because the entry describes the ink and not the plate
  // it prints on.
  const struct {
    const char* name;
    double alias, convert, order;
    const char* type;
    bool has_space;
  } expected[] = {{"Gold", -1, 0, 0, "Spot", true},
                  {"Sun", 0, 1, 7, "Spot", false},
                  {"Moss", -1, 0, 0, "Spot", false},  // its alias names no ink of the list
                  {"Cyan", -1, 0, 0, "Process", true}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const vexel::ValueDict& dict = *entry(i);
    EXPECT_EQ(number(dict, "Alias"), expected[i].alias);
    EXPECT_EQ(number(dict, "ConvertToProcess"), expected[i].convert);
    EXPECT_EQ(number(dict, "Order"), expected[i].order);
    const auto& ink = *std::get<Ref<const vexel::ValueDict>>(*dict.Find("Ink"));
    EXPECT_EQ(std::get<String>(*ink.Find("Name")), expected[i].name);
    EXPECT_EQ(std::get<String>(*ink.Find("PSName")), expected[i].name);
    EXPECT_EQ(std::get<String>(*ink.Find("Type")), expected[i].type);
    // The entry is present in either case; what it holds tells whether there is a space.
    EXPECT_EQ(std::holds_alternative<Ref<const RefCounted>>(*ink.Find("ColorSpace")),
              expected[i].has_space);
  }
  // A list without inks gives an empty array, not a null one.
  EXPECT_TRUE(Make({}).InkArray()->items.empty());
}

}  // namespace
}  // namespace zolf
