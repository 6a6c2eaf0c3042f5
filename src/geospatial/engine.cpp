/*
 * Loads the projection engine and keeps it as one process-wide record. GeoEngineIsAvailable drives
 * the load: the module is opened, its entry points are looked up by name into a table, the table
 * is copied into typed function pointers, and the WGS 84 system is made through them. A failure to
 * open or to resolve is remembered, so later calls do not try again until
 * GeoUnloadProjectionEngine resets the state. Loading and unloading take the recursive lock
 * themselves.
 */
#include "geospatial/engine.h"

#include <memory>

#include "runtime/error.h"

namespace zolf::geo {
namespace {

// One lock for the record, its flag and the caches: two first calls on two threads would
// otherwise race on the one record. None of it lies on a hot path.
std::recursive_mutex lock;
// Null together with a false load_failed means that no load was tried yet.
EngineRecord* engine = nullptr;
bool load_failed = false;
// Lent by the installer and not freed here. While it is null, opening fails.
const EngineModule* installed_module = nullptr;

// Finds the name's position in the name list and takes the procedure at the same index, cast to
// the slot's own function type. A name that is not in the list leaves the slot null.
template <class Pointer>
void Bind(Pointer& slot, const EngineRecord& record, std::string_view name) {
  for (std::size_t i = 0; i < kEngineEntryPointNames.size(); ++i) {
    if (kEngineEntryPointNames[i] == name) {
      slot = reinterpret_cast<Pointer>(record.procedures[i]);
      return;
    }
  }
}

// Runs after every name has resolved, so a slot whose name is in the list gets a real procedure.
void BindApi(EngineRecord& record) {
  EngineApi& api = record.api;
  Bind(api.factory_geogcs, record, "pe_factory_geogcs");
  Bind(api.factory_projcs, record, "pe_factory_projcs");
  Bind(api.factory_geogtran, record, "pe_factory_geogtran");
  Bind(api.factory_datum, record, "pe_factory_datum");
  Bind(api.factory_spheroid, record, "pe_factory_spheroid");
  Bind(api.geogcs_from_string, record, "pe_geogcs_from_string");
  Bind(api.projcs_from_string, record, "pe_projcs_from_string");
  Bind(api.geogtran_from_string, record, "pe_geogtran_from_string");
  Bind(api.geogcs_to_string, record, "pe_geogcs_to_string");
  Bind(api.projcs_to_string, record, "pe_projcs_to_string");
  Bind(api.geogcs_del, record, "pe_geogcs_del");
  Bind(api.projcs_del, record, "pe_projcs_del");
  Bind(api.geogtran_del, record, "pe_geogtran_del");
  Bind(api.datum_del, record, "pe_datum_del");
  Bind(api.spheroid_del, record, "pe_spheroid_del");
  Bind(api.method_del, record, "pe_method_del");
  Bind(api.parameter_del, record, "pe_parameter_del");
  Bind(api.geogcs_unit, record, "pe_geogcs_unit");
  Bind(api.projcs_unit, record, "pe_projcs_unit");
  Bind(api.unit_factor, record, "pe_unit_factor");
  Bind(api.unit_name, record, "pe_unit_name");
  Bind(api.geogcs_datum, record, "pe_geogcs_datum");
  Bind(api.datum_spheroid, record, "pe_datum_spheroid");
  Bind(api.spheroid_axis, record, "pe_spheroid_axis");
  Bind(api.spheroid_flattening, record, "pe_spheroid_flattening");
  Bind(api.datum_name, record, "pe_datum_name");
  Bind(api.spheroid_name, record, "pe_spheroid_name");
  Bind(api.method_name, record, "pe_method_name");
  Bind(api.geog_to_proj, record, "pe_geog_to_proj");
  Bind(api.proj_to_geog, record, "pe_proj_to_geog");
  Bind(api.geog1_to_geog2, record, "pe_geog1_to_geog2");
  Bind(api.geog2_to_geog1, record, "pe_geog2_to_geog1");
  Bind(api.geodesic_distance, record, "pe_geodesic_distance");
  Bind(api.geodesic_coordinate, record, "pe_geodesic_coordinate");
  Bind(api.geogtran_method, record, "pe_geogtran_method");
  Bind(api.geogtran_parameters, record, "pe_geogtran_parameters");
  Bind(api.parameter_name, record, "pe_parameter_name");
  Bind(api.parameter_value, record, "pe_parameter_value");
}

// Only forgets the module; its owner is whoever installed it.
void CloseModule(EngineRecord& record) { record.module = nullptr; }

}  // namespace

std::recursive_mutex& GeoLock() { return lock; }

EngineRecord* GeoEngine() {
  const std::lock_guard held(lock);
  return engine;
}

GeoEngineState GeoEngineCurrentState() {
  const std::lock_guard held(lock);
  if (load_failed) return GeoEngineState::kFailed;
  return engine ? GeoEngineState::kLoaded : GeoEngineState::kNotTried;
}

bool GeoEngineIsAvailable() {
  const std::lock_guard held(lock);
  // The loader hands over a new record without storing it; this assignment makes it the shared
  // one.
  if (!engine && !load_failed) engine = GeoLoadProjectionEngine();
  return engine && !load_failed;
}

bool GeoOpenProjectionEngine(EngineRecord& record) {
  // The product opens no module: only a test installs one.
  record.module = installed_module;
  return record.module != nullptr;
}

EngineProcedure GeoGetEntryPoint(const EngineRecord& record, const char* name) {
  EngineProcedure procedure = record.module ? record.module->find(name) : nullptr;
  // Raises when there is no module or no such name; the Try in GeoResolveEntryPoints turns that
  // into false.
  Require(procedure != nullptr);
  return procedure;
}

bool GeoResolveEntryPoints(EngineRecord& record) {
  const KSErrorCode code = Try([&] {
    for (std::size_t i = 0; i < kEngineEntryPointNames.size(); ++i) {
      // The copy into a string supplies the terminator that a string_view does not promise.
      record.procedures[i] =
          GeoGetEntryPoint(record, std::string(kEngineEntryPointNames[i]).c_str());
    }
  });
  if (code != kNoError) return false;
  BindApi(record);
  return true;
}

EngineRecord* GeoLoadProjectionEngine() {
  const std::lock_guard held(lock);
  if (engine || load_failed) return engine;
  auto record = std::make_unique<EngineRecord>();
  if (!GeoOpenProjectionEngine(*record)) {
    load_failed = true;
    return nullptr;
  }
  if (!GeoResolveEntryPoints(*record)) {
    CloseModule(*record);
    load_failed = true;
    return nullptr;
  }
  // Needs the bound entry points, so it comes after the resolving. A null result is not a load
  // failure: Own ignores it and wgs84 stays null.
  record->wgs84 = record->api.factory_geogcs(4326);
  record->Own(record->wgs84, record->api.geogcs_del);
  return record.release();
}

void GeoUnloadProjectionEngine() {
  const std::lock_guard held(lock);
  if (engine) {
    // Each object goes through the deleter it was registered with, before the module is let go and
    // the record that holds the map is freed.
    for (const auto& [object, deleter] : engine->owned) {
      if (deleter) deleter(object);
    }
    CloseModule(*engine);
  }
  delete engine;
  engine = nullptr;
  // Without this, a failed load would block the next attempt even after another module is
  // installed.
  load_failed = false;
}

// An owned object must be left alone here, because the unloading deletes it; deleting it twice
// would be an error.
void GeoDeleteUnowned(const EngineRecord& record, PeObject object, void (*deleter)(PeObject)) {
  if (object && !record.Owns(object)) deleter(object);
}

namespace test_seam {
void InstallEngineModule(const EngineModule* module) {
  const std::lock_guard held(lock);
  // Comes first, so that objects of the old module are deleted before the new one takes its place.
  // It locks again, which the recursive lock allows.
  GeoUnloadProjectionEngine();
  installed_module = module;
}
}  // namespace test_seam

}  // namespace zolf::geo
