// The flattener's port module: sought among the loaded modules and then in one folder.
#include "print/flattener_module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace zolf::print {
namespace {

constexpr char kStandIn[] = "libStandInPlexan.so";
constexpr char kAbsentFolder[] = ZOLF_STAND_IN_PLEXAN "/absent";

struct StandInPort {
  uint32_t answer;
  int32_t stops;
};

TEST(PortModule, StartsFromItsFolderAndStops) {
  PortModule port(kStandIn, ZOLF_STAND_IN_PLEXAN);
  StandInPort state{7, 0};
  EXPECT_EQ(port.Load(&state, nullptr), 7u);
  port.Unload();
  EXPECT_EQ(state.stops, 1);
  port.Unload();
  EXPECT_EQ(state.stops, 1);
}

TEST(PortModule, ThatFailedToLoadIsNotSoughtAgain) {
  PortModule port(kStandIn, kAbsentFolder);
  StandInPort state{7, 0};
  EXPECT_EQ(port.Load(&state, nullptr), 0u);
  const std::string failure = port.LoadFailure();
  EXPECT_NE(failure.find(kAbsentFolder), std::string::npos) << failure;

  // Loaded in the process now, where a port that has not looked yet finds it.
  void* const loaded = dlopen(ZOLF_STAND_IN_PLEXAN "/libStandInPlexan.so", RTLD_NOW);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(port.Load(&state, nullptr), 0u);
  EXPECT_EQ(port.LoadFailure(), failure);
  port.Unload();

  PortModule fresh(kStandIn, kAbsentFolder);
  EXPECT_EQ(fresh.Load(&state, nullptr), 7u);
  fresh.Unload();
  EXPECT_EQ(state.stops, 1);
  dlclose(loaded);
}

}  // namespace
}  // namespace zolf::print
