#include "geospatial/engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "geospatial/registry.h"
#include "geospatial/test_engine.h"

namespace zolf::geo {
namespace {

TEST(GeoEngine, ProductEngineNeverOpensAndStaysFailed) {
  EXPECT_FALSE(GeoEngineIsAvailable());
  EXPECT_EQ(GeoEngineCurrentState(), GeoEngineState::kFailed);
  EXPECT_EQ(GeoEngine(), nullptr);
  EXPECT_FALSE(GeoEngineIsAvailable());
  EXPECT_EQ(GeoLoadProjectionEngine(), nullptr);
}

TEST(GeoEngine, FirstCallsOnManyThreadsLoadOneRecord) {
  test::TestEngine engine;
  EXPECT_EQ(GeoEngineCurrentState(), GeoEngineState::kNotTried);
  std::vector<std::thread> threads;
  std::vector<EngineRecord*> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      EXPECT_TRUE(GeoEngineIsAvailable());
      seen[i] = GeoEngine();
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_NE(seen[0], nullptr);
  for (EngineRecord* record : seen) EXPECT_EQ(record, seen[0]);
  EXPECT_EQ(GeoEngineCurrentState(), GeoEngineState::kLoaded);
  // The WGS 84 system is made at load and owned by the record.
  ASSERT_NE(seen[0]->wgs84, nullptr);
  EXPECT_TRUE(seen[0]->Owns(seen[0]->wgs84));
  EXPECT_EQ(test::TestEngine::LiveObjects(), 1);
}

TEST(GeoEngine, UnloadReturnsToNotTried) {
  test::TestEngine engine;
  ASSERT_TRUE(GeoEngineIsAvailable());
  GeoUnloadProjectionEngine();
  EXPECT_EQ(GeoEngineCurrentState(), GeoEngineState::kNotTried);
  EXPECT_TRUE(GeoEngineIsAvailable());
}

// Asking only whether the engine is there loads it without the caches; the last shut-down still
// unloads it.
TEST(GeoEngine, ShutdownUnloadsAnEngineThatWasOnlyAskedFor) {
  test::TestEngine engine;
  ASSERT_TRUE(GeoEngineIsAvailable());
  PDGeospatialTerm();
  EXPECT_EQ(GeoEngineCurrentState(), GeoEngineState::kNotTried);
  EXPECT_EQ(test::TestEngine::LiveObjects(), 0);
}

// A module that lacks one entry point counts as no engine at all.
EngineProcedure FindAllButOne(const char* name) {
  static void (*const kAny)() = [] {};
  return std::string_view(name) == "pe_cart_to_curv" ? nullptr : kAny;
}

TEST(GeoEngine, MissingEntryPointFailsTheLoad) {
  static const EngineModule kPartial{&FindAllButOne};
  test_seam::InstallEngineModule(&kPartial);
  EXPECT_FALSE(GeoEngineIsAvailable());
  EXPECT_EQ(GeoEngineCurrentState(), GeoEngineState::kFailed);
  EngineRecord record;
  record.module = &kPartial;
  EXPECT_FALSE(GeoResolveEntryPoints(record));
  test_seam::InstallEngineModule(nullptr);
}

}  // namespace
}  // namespace zolf::geo
