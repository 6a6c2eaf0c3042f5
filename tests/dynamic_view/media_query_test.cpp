/*
 * Follows the media queries of an alternate from the parsing of feature names, through the
 * comparison of single values, to whole queries stored in the document. An alternate matches when
 * it has no queries or when a query accepts both the medium and the environment, whose values are
 * fetched through a callback. Queries live both as objects in memory and as dictionaries in the
 * PDF, so the tests change one side and read the other, in the end through a saved copy.
 */
#include <string>

#include "document/fixtures.h"
#include "dynamic_view/alternate.h"
#include "dynamic_view/keys.h"
#include "dynamic_view/media_query.h"
#include "runtime/atoms.h"
#include "values/text/text_ptr.h"
#include "zolf/alternates.h"
#include "zolf/cos_doc.h"

namespace zolf::test {
namespace {

using dynamic_view::K;

TEST(MediaFeatures, NamesSplitIntoPrefixAndBase) {
  // Prefix 0 means none, 1 is "min-" and 2 is "max-". The match is case-sensitive, needs some text
  // after the hyphen, and strips one prefix only: "min-max-width" leaves "max-width", while "min-"
  // stays whole.
  const struct {
    const char* key;
    uint32_t prefix;
    const char* base;
  } cases[] = {{"width", 0, "width"},
               {"min-width", 1, "width"},
               {"max-height", 2, "height"},
               {"min-", 0, "min-"},
               {"max-x", 2, "x"},
               {"MIN-width", 0, "MIN-width"},
               {"min-max-width", 1, "max-width"}};
  for (const auto& c : cases) {
    const dynamic_view::FeatureName name = dynamic_view::ParseFeatureName(c.key);
    EXPECT_EQ(name.prefix, c.prefix) << c.key;
    EXPECT_STREQ(KSAtomGetString(name.base), c.base) << c.key;
  }
  // Forming a name reverses the split. A prefix of 3 is no known code and gives no atom.
  EXPECT_EQ(dynamic_view::FormFeatureName(1, Intern("width")), Intern("min-width"));
  EXPECT_EQ(dynamic_view::FormFeatureName(0, Intern("width")), Intern("width"));
  EXPECT_FALSE(dynamic_view::FormFeatureName(3, Intern("width")));
}

TEST(MediaFeatures, AnEnvironmentValueMatchesByKindAndPrefix) {
  const CosValue portrait = CosValue::Name(Intern("portrait"));
  // Prefix 1 asks for an environment value of at least the feature's, 2 for at most, and 0 for
  // equality, so 599 fails a minimum of 600 and 601 fails a maximum of 600. Names and booleans
  // match when equal even under a prefix. A null does not match another null, and the unknown
  // prefix 5 fails even for equal numbers.
  const struct {
    CosValue environment;
    uint32_t prefix;
    CosValue feature;
    bool matches;
  } cases[] = {
      {CosValue::Int(600), 1, CosValue::Int(600), true},
      {CosValue::Int(800), 1, CosValue::Int(600), true},
      {CosValue::Int(599), 1, CosValue::Int(600), false},
      {CosValue::Int(600), 2, CosValue::Int(600), true},
      {CosValue::Int(100), 2, CosValue::Int(600), true},
      {CosValue::Int(601), 2, CosValue::Int(600), false},
      {CosValue::Int(600), 0, CosValue::Int(600), true},
      {CosValue::Int(601), 0, CosValue::Int(600), false},
      // An integer never matches a real, whatever their values.
      {CosValue::Int(600), 0, CosValue::Real(600.0), false},
      {CosValue::Real(800.0), 1, CosValue::Int(600), false},
      {CosValue::Real(800.5), 1, CosValue::Real(800.0), true},
      {CosValue::Bool(true), 2, CosValue::Bool(true), true},
      {portrait, 1, portrait, true},
      {portrait, 0, CosValue::Name(Intern("landscape")), false},
      {CosValue(), 0, CosValue(), false},
      {CosValue::Int(600), 5, CosValue::Int(600), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dynamic_view::FeatureMatches(c.environment, c.prefix, c.feature), c.matches)
        << CosObj(c.environment) << " " << c.prefix << " " << CosObj(c.feature);
  }
}

class MediaQueryTest : public DocumentTest {
 protected:
  // With has_width false it stands for an environment that cannot tell its width.
  struct Environment {
    int32_t width;
    bool has_width;
  };
  // The callback that matching uses to ask for a value. Anything but a known width yields the null
  // object, which matches no feature. The data pointer is read only when "width" is asked for, so
  // it may be null where no feature is looked up.
  static CosObj Feature(KSAtom name, CosType, void* data) {
    const auto* environment = static_cast<const Environment*>(data);
    if (name == Intern("width") && environment->has_width) {
      return PDMediaFeatureNewInteger(environment->width);
    }
    return kCosNullObj;
  }
};

TEST_F(MediaQueryTest, MasksAreWrittenAsNamesAndReadBack) {
  const PDDoc doc = Open(FlatPdf(1));
  const TextPtr name = TextFromUtf8("q");
  ASSERT_EQ(PDDocCreateAlternate(doc, kPDAltHTML, nullptr, name.get()), 0u);
  const PDAlt alt = PDDocGetAlternate(doc, 0);
  // Bit 1 is print and bit 2 is screen, as the stored names below show. The masks are added in
  // this order, so stored[3] belongs to mask 3 and stored[5] to mask 7.
  for (const uint32_t mask : {0u, 1u, 2u, 3u, 6u, 7u}) PDAltAddMediaQuery(alt, mask, nullptr);
  const CosArray stored = CosDict(PDAltGetCosObj(alt)).FindArray(K().media_queries);
  ASSERT_EQ(stored.size(), 6);
  // Mask 0 writes no media type entry, a single medium writes a name, and several write an array,
  // except that 7 becomes the one name for all.
  EXPECT_FALSE(CosDict(stored[0]).Has(K().media_type));
  EXPECT_TRUE(CosDict(stored[1]).HasName(K().media_type, K().print));
  const CosArray both = CosDict(stored[3]).FindArray(K().media_type);
  ASSERT_EQ(both.size(), 2);
  EXPECT_TRUE(both[0].IsName(K().print) && both[1].IsName(K().screen));
  EXPECT_TRUE(CosDict(stored[5]).HasName(K().media_type, K().all));

  // Read back from the dictionaries, a query made for no media is one for all.
  const uint32_t read[] = {7, 1, 2, 3, 6, 7};
  for (int32_t i = 0; i < 6; ++i) {
    // Building the query from the dictionary makes it read the stored names instead of the mask
    // kept in memory.
    const _t_PDMediaQuery query(alt, stored[i]);
    EXPECT_EQ(query.media_types, read[i]) << i;
  }
  // An empty array names no media and reads as 0, unlike a missing entry.
  EXPECT_EQ(dynamic_view::ReadMediaTypes(CosArray::New(PDDocGetCosDoc(doc))), 0u);
}

TEST_F(MediaQueryTest, TheFirstMatchingFeatureSetDecides) {
  const PDDoc doc = Open(FlatPdf(1));
  const TextPtr name = TextFromUtf8("f");
  ASSERT_EQ(PDDocCreateAlternate(doc, kPDAltHTML, nullptr, name.get()), 0u);
  const PDAlt alt = PDDocGetAlternate(doc, 0);
  EXPECT_TRUE(PDAltMatchesMedia(alt, kPDMediaPrint, Feature, nullptr));  // no queries: all media
  const PDMediaQuery query = PDAltAddMediaQuery(alt, kPDMediaScreen, nullptr);
  Environment narrow = {400, true};
  Environment none = {0, false};
  EXPECT_TRUE(PDAltMatchesMedia(alt, kPDMediaScreen, Feature, &none));  // no feature sets
  // The only query is for screen, so print is refused, and without feature sets there is nothing
  // to ask a callback.
  EXPECT_FALSE(PDAltMatchesMedia(alt, kPDMediaPrint, nullptr, nullptr));

  // The set demands a width of at most 600: 400 passes, 900 fails, and an unknown width fails too
  // because the callback returns null.
  const CosObj at_most = PDMediaQueryAddFeatureSet(query);
  EXPECT_EQ(PDMediaQuerySetFeature(query, at_most, kPDMediaFeatureMax, Intern("width"),
                                   PDMediaFeatureNewInteger(600)),
            0);
  EXPECT_TRUE(PDAltMatchesMedia(alt, kPDMediaScreen, Feature, &narrow));
  EXPECT_FALSE(PDAltMatchesMedia(alt, kPDMediaScreen, Feature, &none));
  Environment wide = {900, true};
  EXPECT_FALSE(PDAltMatchesMedia(alt, kPDMediaScreen, Feature, &wide));
  // An empty set matches any environment.
  PDMediaQueryAddFeatureSet(query);
  // Feature sets are alternatives, so one match is enough: 900 fails the first set and passes the
  // empty second one.
  EXPECT_TRUE(PDAltMatchesMedia(alt, kPDMediaScreen, Feature, &wide));
  EXPECT_EQ(PDMediaQueryGetNumFeatureSets(query), 2);
  // Removing the empty set at index 1 leaves the limit of 600 alone again, so the wide environment
  // fails once more. The result is 0 on success and 1 for a null query.
  EXPECT_EQ(PDMediaQueryRemoveFeatureSet(query, 1), 0u);
  EXPECT_EQ(PDMediaQueryRemoveFeatureSet(nullptr, 0), 1u);
  EXPECT_FALSE(PDAltMatchesMedia(alt, kPDMediaScreen, Feature, &wide));

  // What the dictionary holds, as the enumeration gives it.
  const CosDict stored(PDMediaQueryGetFeatureSet(query, 0));
  // Prefix and base were passed separately but are stored as one key, which the enumeration splits
  // again.
  EXPECT_EQ(stored.FindInt("max-width"), 600);
  int32_t seen = 0;
  // Captures nothing, so that it converts to a plain function pointer; the counter travels through
  // data instead. Returning true lets the enumeration go on.
  const auto count = [](uint32_t prefix, KSAtom base, CosObj value, void* data) -> KSBool {
    EXPECT_EQ(prefix, uint32_t{kPDMediaFeatureMax});
    EXPECT_EQ(base, Intern("width"));
    EXPECT_EQ(CosValue(value).AsInt(), 600);
    ++*static_cast<int32_t*>(data);
    return true;
  };
  EXPECT_EQ(PDMediaQueryEnumFeatures(stored, count, &seen), 1);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(PDMediaQueryEnumFeatures(kCosNullObj, count, &seen), kCosNull);

  // Removing a query takes it out of the dictionary too.
  EXPECT_EQ(PDAltRemoveMediaQuery(alt, 0), 0);
  EXPECT_EQ(PDAltGetNumMediaQueries(alt), 0);
  EXPECT_TRUE(CosDict(PDAltGetCosObj(alt)).FindArray(K().media_queries).empty());
  // A query added to the emptied array goes into it, and is kept by a save.
  PDAltAddMediaQuery(alt, kPDMediaPrint, nullptr);
  EXPECT_EQ(CosDict(PDAltGetCosObj(alt)).FindArray(K().media_queries).size(), 1);
  // Opening the saved copy gives an alternate built from the file alone, so the query is found
  // only if it had reached the dictionary.
  const PDAlt saved = PDDocGetAlternate(OpenPath(SaveCopy(doc)), 0);
  ASSERT_EQ(PDAltGetNumMediaQueries(saved), 1);
  EXPECT_EQ(PDAltGetMediaQuery(saved, 0)->media_types, uint32_t{kPDMediaPrint});
}

}  // namespace
}  // namespace zolf::test
