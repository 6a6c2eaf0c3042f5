// The module's entry points, which the library finds by name, and the interfaces that they
// register with the graphics library: the PDF port and the resources its pages share.
#include <cstring>
#include <new>

#include "pdf_port.h"

namespace plexan {
namespace {

constexpr char kPortInterface[] = "VexelPDFNewPortInterface";
constexpr char kResourcesInterface[] = "VexelPlexanResourcesInterface";

// Where the resources record keeps the document's Cos document and the document.
constexpr size_t kCosDocAt = 8;
constexpr size_t kDocAt = 16;

// A copy of the client record, kept from start to stop.
VexelClientRec client{};
bool started = false;

template <typename T>
T Field(const void* record, size_t at) {
  T value;
  std::memcpy(&value, static_cast<const char*>(record) + at, sizeof value);
  return value;
}

void* NewResources(const void* record, const void*) {
  const auto cos = Field<CosDoc>(record, kCosDocAt);
  if (!cos || !Field<PDDoc>(record, kDocAt)) Raise(kErrBadParameter);
  auto* resources = new (std::nothrow) Resources(cos);
  if (!resources) Raise(kErrNoMemory);
  return resources;
}
void CommitResources(void* resources) { static_cast<Resources*>(resources)->Commit(); }
void ReleaseResources(void* resources) { delete static_cast<Resources*>(resources); }

KSBool PortAccepts(void*, const VexelLeafRec* leaf) { return PdfPagePort::Accepts(*leaf); }
KSBool PortBeginGroup(void* port, const VexelGroupRec* group) {
  return static_cast<PdfPagePort*>(port)->BeginGroup(*group);
}
void PortEndGroup(void* port) { static_cast<PdfPagePort*>(port)->EndGroup(); }
void PortDraw(void* port, const VexelLeafRec* leaf) {
  static_cast<PdfPagePort*>(port)->Draw(*leaf);
}

void PortBeginMarked(void* port, const char* tag, CosObj properties, KSBool is_inline) {
  static_cast<PdfPagePort*>(port)->BeginMarked(tag, properties, is_inline != 0);
}
void PortEndMarked(void* port) { static_cast<PdfPagePort*>(port)->EndMarked(); }

constexpr VexelPortProcs kPortProcs{sizeof(VexelPortProcs), PortAccepts, PortBeginGroup,
                                    PortEndGroup,           PortDraw,    PortBeginMarked,
                                    PortEndMarked};

void* NewPort(void* resources, CosObj page, const VexelPortProcs** procs) {
  if (!resources) Raise(kErrBadParameter);
  auto* port = new (std::nothrow) PdfPagePort(*static_cast<Resources*>(resources), page);
  if (!port) Raise(kErrNoMemory);
  *procs = &kPortProcs;
  return port;
}
void WritePage(void* port) { static_cast<PdfPagePort*>(port)->WritePage(); }
void ReleasePort(void* port) { delete static_cast<PdfPagePort*>(port); }

constexpr VexelPlexanResourcesProcs kResourcesProcs{sizeof(VexelPlexanResourcesProcs), NewResources,
                                                    CommitResources, ReleaseResources};
constexpr VexelPDFNewPortProcs kNewPortProcs{sizeof(VexelPDFNewPortProcs), NewPort, WritePage,
                                             ReleasePort};

}  // namespace
}  // namespace plexan

using namespace plexan;

extern "C" {

// Keeps the tables and registers the interfaces; 0 when a table it needs is missing or the
// client cannot take the interfaces.
__attribute__((visibility("default"))) uint32_t PlexanInitialize(void* base_client, void* tables) {
  const auto* given = static_cast<const VexelClientRec*>(base_client);
  if (!given || given->size < sizeof(VexelClientRec) || !given->displayTree || !tables) return 0;
  TableRecord record;
  std::memcpy(&record, tables, sizeof record);
  for (const TableIndex needed : {kSupportTable, kCosTable, kCoreTable}) {
    if (!record.tables[needed] || record.versions[needed] == 0) return 0;
  }
  if (started) return 1;
  library = {record, given->displayTree};
  client = *given;
  if (!client.registerInterface(kResourcesInterface, &kResourcesProcs)) return 0;
  if (!client.registerInterface(kPortInterface, &kNewPortProcs)) {
    client.unregisterInterface(kResourcesInterface);
    return 0;
  }
  started = true;
  return 1;
}

__attribute__((visibility("default"))) void PlexanTerminate() {
  if (!started) return;
  client.unregisterInterface(kPortInterface);
  client.unregisterInterface(kResourcesInterface);
  client = {};
  library = {};
  started = false;
}
}
