/*
 * Calls the library through the numbered slots of its function table and checks what the slots
 * answer with and without a projection engine. Table fetches the function table for a version, and
 * Entry turns one slot into a callable of the signature that the test names. The first two tests
 * install no engine; the last one holds a TestEngine for its whole scope, so the systems it
 * obtains stay usable until its end.
 */
#include "geospatial/selectors.h"

#include <gtest/gtest.h>

#include <thread>

#include "geospatial/test_engine.h"
#include "runtime/atoms.h"
#include "support/library.h"
#include "zolf/hft.h"

namespace zolf::geo {
namespace {

constexpr uint32_t kVersion = 0x90000;

HFT Table(uint32_t version = kVersion) {
  return KSGetHFTByNameAndVersion(Intern("PDGeospatial"), version);
}

// The cast is unchecked: Proc has to match the real signature of the slot, or the call is
// undefined behaviour.
template <class Proc>
Proc Entry(HFT table, int selector) {
  return reinterpret_cast<Proc>(table[selector]);
}

TEST(GeoSelectors, OneTableForEveryThreadUpToItsVersion) {
  EXPECT_EQ(Table(kVersion + 1), nullptr);
  const HFT here = Table();
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(Table(0x10000), here);
  HFT there = nullptr;
  // The join ends the thread before there is read, so the comparison below sees the finished
  // write.
  std::thread([&] {
    zolf::test::StartedLibrary library;
    there = Table();
  }).join();
  EXPECT_EQ(there, here);
}

TEST(GeoSelectors, WithoutTheEngineEveryLookupIsEmpty) {
  const HFT table = Table();
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(Entry<KSBool (*)()>(table, 7)());
  const PDDoc doc = PDDocCreate();
  EXPECT_EQ(Entry<void* (*)(PDDoc, uint32_t)>(table, 1)(doc, 4326), nullptr);
  EXPECT_EQ(Entry<void* (*)(PDDoc, const char*)>(table, 2)(nullptr, "GEOGCS[]"), nullptr);
  EXPECT_EQ(Entry<void* (*)(PDDoc, uint32_t)>(table, 3)(doc, 32633), nullptr);
  EXPECT_EQ(Entry<void* (*)(PDDoc, const char*)>(table, 4)(doc, "PROJCS[]"), nullptr);
  // The outputs start non-empty and non-zero, so the checks below prove that the entry wrote them.
  char datum[64] = "x", spheroid[64] = "y";
  double axis = 1, flattening = 1;
  Entry<void (*)(int32_t, char*, char*, double*, double*)>(table, 16)(6326, datum, spheroid, &axis,
                                                                      &flattening);
  EXPECT_STREQ(datum, "");
  EXPECT_STREQ(spheroid, "");
  EXPECT_EQ(axis, 0);
  EXPECT_EQ(flattening, 0);
  const GeoGeogCSParams params{sizeof params, "G",         "D", "S",      6378137,
                               298,           "Greenwich", 0,   "Degree", 1};
  EXPECT_EQ(Entry<void* (*)(PDDoc, const GeoGeogCSParams*)>(table, 17)(doc, &params), nullptr);
  EXPECT_RAISES(kErrBadParameter, Entry<KSBool (*)(void*)>(table, 8)(nullptr));
  EXPECT_RAISES(kErrBadParameter,
                Entry<CosObj (*)(PDPage, CosObj)>(table, 6)(nullptr, kCosNullObj));
  PDDocRelease(doc);
}

TEST(GeoSelectors, ConvertAnswersTheCountWithFailedPointsCleared) {
  test::TestEngine engine;
  const HFT table = Table();
  ASSERT_TRUE(Entry<KSBool (*)()>(table, 7)());
  void* geographic = Entry<void* (*)(PDDoc, uint32_t)>(table, 1)(nullptr, 4326);
  void* projected = Entry<void* (*)(PDDoc, uint32_t)>(table, 3)(nullptr, 32633);
  ASSERT_TRUE(geographic && projected);
  EXPECT_TRUE(Entry<KSBool (*)(void*)>(table, 8)(projected));
  // This compares pointers, not texts: the base of the projected system has to be the very object
  // that selector 1 returned.
  EXPECT_EQ(Entry<void* (*)(void*)>(table, 9)(projected), geographic);
  using Convert = int32_t (*)(void*, void*, int32_t, const double*, double*);
  const double points[] = {1, 2, 3, 4};
  double out[4] = {9, 9, 9, 9};
  EXPECT_EQ(Entry<Convert>(table, 10)(geographic, projected, 2, points, out), 2);
  EXPECT_GT(out[3], 0);
  test::TestEngine::LimitConversions(1);
  // The engine now stops after one of the two points, yet the answer is still 2, and the point
  // that did convert is cleared too.
  EXPECT_EQ(Entry<Convert>(table, 10)(geographic, projected, 2, points, out), 2);
  for (double value : out) EXPECT_EQ(value, 0);
  test::TestEngine::LimitConversions(-1);
  const uint32_t keys[] = {3080};
  const double values[] = {15};
  using FromParams = void* (*)(PDDoc, void*, int32_t, int32_t, const uint32_t*, const double*);
  void* custom = Entry<FromParams>(table, 13)(nullptr, geographic, 7, 1, keys, values);
  ASSERT_NE(custom, nullptr);
  EXPECT_NE(static_cast<PDGSCoordSys*>(custom)->wkt().find("PROJECTION[\"Mercator\"]"),
            std::string::npos);
}

}  // namespace
}  // namespace zolf::geo
