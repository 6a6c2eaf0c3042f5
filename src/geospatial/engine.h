// The binding to the projection engine: the one process-wide record of its module and entry
// points, its load state, and the engine objects that the record owns.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>

#include "geospatial/engine_api.h"

namespace zolf::geo {

using EngineProcedure = void (*)();

// Where a module's entry points come from. The product opens none; tests install one.
struct EngineModule {
  EngineProcedure (*find)(const char* name);
};

struct EngineRecord {
  const EngineModule* module = nullptr;
  std::array<EngineProcedure, kEngineEntryPointNames.size()> procedures{};
  EngineApi api{};
  PeObject wgs84 = nullptr;  // the geographic system of EPSG 4326, made at load
  // Objects held for the life of the engine, each with its deleter, which the unloading calls;
  // temporary objects outside it are deleted after use.
  std::map<PeObject, void (*)(PeObject)> owned;

  bool Owns(PeObject object) const { return owned.count(object) != 0; }
  void Own(PeObject object, void (*deleter)(PeObject)) {
    if (object) owned.emplace(object, deleter);
  }
};

enum class GeoEngineState : uint8_t { kNotTried = 0, kFailed = 1, kLoaded = 2 };

// The lock of the one-time geospatial set-up: loading, unloading and the process-wide caches run
// under it. Recursive, because a find-or-make may make the system under a projected one.
std::recursive_mutex& GeoLock();

// The loaded engine, or null. Lends.
EngineRecord* GeoEngine();
GeoEngineState GeoEngineCurrentState();

// Loads the engine on the first call; true when it is loaded. The product's engine never opens, so
// this answers false for the life of the process.
bool GeoEngineIsAvailable();

// Loads the engine once; later calls answer the record (null after a failure). Call under GeoLock.
EngineRecord* GeoLoadProjectionEngine();
// Opens the engine's module into the record; false when there is none.
bool GeoOpenProjectionEngine(EngineRecord& record);
// Resolves every entry point; false when the module lacks one.
bool GeoResolveEntryPoints(EngineRecord& record);
// The named entry point of the record's module; raises kErrBadParameter when it lacks it.
EngineProcedure GeoGetEntryPoint(const EngineRecord& record, const char* name);
// Deletes the owned objects and frees the record; the state is "not tried" again.
void GeoUnloadProjectionEngine();

// Deletes a temporary engine object with its deleter unless the engine owns it.
void GeoDeleteUnowned(const EngineRecord& engine, PeObject object, void (*deleter)(PeObject));

namespace test_seam {
// For tests only (no host or file reaches it): unloads the engine, clears the failed flag, and
// makes the next load open the given module (or none again).
void InstallEngineModule(const EngineModule* module);
}  // namespace test_seam

}  // namespace zolf::geo
