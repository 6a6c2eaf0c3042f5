/*
 * Builds a document's index of groups, configurations and memberships from the catalog, and owns
 * the contexts that hold group states. Groups and alternate configurations are loaded at
 * construction, memberships when first asked for. The document's own context comes last, as it is
 * initialised from the default configuration.
 */
#include "layers/properties.h"

#include "document/pages/page_errors.h"
#include "layers/config.h"
#include "layers/context.h"
#include "layers/node_cache.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// The bit of ErrorLog::reported for a list of groups that is too long.

// Damaged optional content must not keep a document from being used.
template <class Record, class Load>
void LoadOrDiscard(OCRecordTable<Record>& table, Load load) {
  // An error that IsPassingError accepts is raised again. After any other the table is emptied, so
  // that no half-loaded list remains.
  const KSErrorCode error = Try(load);
  if (IsPassingError(error)) Raise(error);
  if (error) table = {};
}

}  // namespace

OCProperties& OCProperties::Of(PDDoc doc) { return Checked(doc).slots.Get<OCProperties>(doc); }

OCProperties* OCProperties::OfObject(CosValue obj) {
  const PDDoc doc = FindDocument(obj);
  return doc ? &Of(doc) : nullptr;
}

OCProperties::OCProperties(PDDoc document) : doc(document), default_config(*this, {}) {
  LoadOrDiscard(groups, [&] { LoadGroups(); });
  LoadOrDiscard(alternate_configs, [&] { LoadConfigs(); });
  own_context_ = NewContext();
  const KSErrorCode error =
      Try([&] { own_context_->Init(kOCInitFromConfig, nullptr, &default_config); });
  // Other errors are dropped, and the document keeps the context that was already made.
  if (IsPassingError(error)) Raise(error);
}

OCProperties::~OCProperties() = default;

void OCProperties::LoadGroups() {
  const CosArray listed = Dict().FindArray(atoms::OCGs);
  // A list that reaches the limit is passed over whole, not cut short: no group gets a record.
  if (listed.size() >= limits::kLayerGroups) {
    if (doc->errors.ShouldReport(ErrorLog::kTooManyLayers)) {
      PDDocErrLogAddText(doc, kErrBadLayerClass2, nullptr);
    }
    return;
  }
  for (const CosValue entry : listed) {
    // Nulls and repeats are skipped, so an index is not a position in the array: [A, null, A, B]
    // gives A index 0 and B index 1.
    if (entry && !groups.Find(entry)) AddGroup(entry);
  }
}

void OCProperties::LoadConfigs() {
  for (const CosDict entry : Dict().FindArray(atoms::Configs)) {
    if (entry && !alternate_configs.Find(entry)) alternate_configs.Add(*this, entry);
  }
}

PDOCG OCProperties::AddGroup(CosDict dict) {
  const PDOCG group = groups.Add(*this, dict);
  // The total includes retired records, which keeps indices unique: with three groups made and one
  // retired, the next gets 3.
  group->index = static_cast<uint32_t>(groups.total_count() - 1);
  return group;
}

PDOCG OCProperties::RegisterOCG(CosDict dict) {
  ++generation;
  const CosArray listed = EnsureDict().EnsureArray(atoms::OCGs);
  // A host may have listed the dictionary itself through Cos.
  if (!listed.IndexOf(dict)) listed.Append(dict);
  // AddGroup does not look for an existing record, so the caller must make sure that there is
  // none.
  const PDOCG group = AddGroup(dict);

  for (const PDOCConfig config : AllConfigs()) {
    const CosDict settings = OCConfigEnsureDict(*config);
    for (const KSAtom key : {atoms::Order, atoms::RBGroups}) {
      // Only missing arrays are added; existing ones stay as they are, without the new group.
      if (!settings.Has(key)) settings.Put(key, CosArray::New(doc->cos));
    }
  }
  return group;
}

Vector<PDOCG> OCProperties::GroupsOf(CosArray array) const {
  Vector<PDOCG> found;
  for (const CosValue entry : array) {
    // Elements without a live group record are dropped. Order and repeats are kept.
    if (const PDOCG group = groups.Find(entry)) found.push_back(group);
  }
  return found;
}

PDOCMD OCProperties::Membership(CosValue value) {
  // A known dictionary is returned without another look at its type.
  if (const PDOCMD known = memberships.Find(value)) return known;
  const CosValue type = CosDict(value).Get(atoms::Type);
  if (!type.IsName(atoms::OCMD) && !type.IsName(atoms::OCG)) return nullptr;
  return memberships.Add(*this, value);
}

Vector<PDOCConfig> OCProperties::AllConfigs() {
  Vector<PDOCConfig> all = alternate_configs.Live();
  all.insert(all.begin(), &default_config);
  return all;
}

void OCProperties::RemoveAll() {
  doc->catalog.Remove(atoms::OCProperties);
  // Live() returns a separate list, so retiring records does not disturb the loop. They stay
  // allocated, and handles to them now fail in Checked.
  for (_t_PDOCG* group : groups.Live()) groups.Retire(*group);
  for (_t_PDOCMD* membership : memberships.Live()) memberships.Retire(*membership);
  for (_t_PDOCConfig* config : alternate_configs.Live()) alternate_configs.Retire(*config);
  page_nodes.reset();
  ++generation;
}

PDOCContext OCProperties::NewContext() {
  // Zero is skipped when the counter wraps: after 4294967295 comes 1. The first context gets 2, as
  // the counter starts at 1.
  if (++last_serial_ == 0) ++last_serial_;
  auto context = std::make_unique<_t_PDOCContext>(*this, last_serial_);
  // Taken before the move, which leaves `context` null.
  const PDOCContext handle = context.get();
  contexts_.emplace(handle, std::move(context));
  return handle;
}

void OCProperties::DeleteContext(PDOCContext context) { contexts_.erase(context); }

}  // namespace zolf
