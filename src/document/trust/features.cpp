#include "document/trust/features.h"

#include "document/hooks.h"
#include "document/security/standard_data.h"
#include "document/trust/decisions.h"
#include "runtime/error.h"
#include "values/c_strings.h"

namespace zolf {
namespace {

constexpr uint32_t kLevelOfNoFeature = 10;
constexpr size_t kLongestHostId = 1024;

TrustState& State() { return ThreadSlot<TrustState>(); }

std::span<TMFeature> Features() { return {State().features, State().feature_count}; }

bool IsSwitchedOff(const TMFeature& feature) {
  return feature.mode == kTMModeOffUnlessEnabled && !feature.enabled;
}

String IdOf(PDDoc doc) {
  if (!doc) return {};
  String id = PermanentId(doc);
  if (!id.empty() || !State().doc_id_proc) return id;
  const Block<char> given(State().doc_id_proc(doc));
  return given ? String(given.get(), strnlen(given.get(), kLongestHostId)) : id;
}

// A document inside a portfolio is trusted as the portfolio that holds them all.
PDDoc TrustedAs(PDDoc doc) {
  const PDDoc outermost = doc ? document_hooks::outermost_portfolio(doc) : nullptr;
  return outermost ? outermost : doc;
}

}  // namespace

TrustState::TrustState()
    : own_features_{{
          {"CPID_KV3D_000000", kTMModePerDocument, true, 0},
          {"CPID_EScr_000000", kTMModeAlways, true, 3, nullptr, true},
          {"CPID_MMed_000000", kTMModePerDocument, true, 5},
          {"CPID_XTGr_000000", kTMModeAlways, true, 4},
          {"CPID_Fltr_000000", kTMModeAlways, true, 1, nullptr, true},
          {"CPID_Fltr_000001", kTMModeAlways, true, 1, nullptr, true},
          {"CPID_Fltr_000002", kTMModeAlways, true, 1, nullptr, true},
          {"CPID_KVcr_000000", kTMModePerDocument, true, 6},
          {"CPID_KVcr_000001", kTMModePerDocument, true, 7},
          {"CPID_KVcr_000002", kTMModePerDocument, true, 8, nullptr, true},
          {"CPID_JURL_000000", kTMModePerDocument, true, 9},
          {"CPID_Stbx_000000", kTMModeOffUnlessEnabled, false, 2},
          {"CPID_KVcr_000003", kTMModePerDocument, true, 11},
      }} {
  features = own_features_.data();
  feature_count = own_features_.size();
}

TrustState::~TrustState() {
  for (const TMFeature& feature : own_features_) KSTextDestroy(feature.message);
}

int32_t TMQueryFeature(TMFeatureQuery* query, CosDoc cos, uint32_t kind,
                       TMDecisionRequest* request) {
  Require(query && query->id);
  TrustState& state = State();
  const ScopedValue in_query(state.in_query, 1);
  PDDoc doc = cos ? PDDocFromCosDoc(cos) : nullptr;
  const std::span<TMFeature> features = Features();
  const auto feature = std::ranges::find(features, std::string_view(query->id), &TMFeature::id);
  if (feature == features.end()) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "false");
    return kTMRefused;
  }
  state.current = &*feature;
  query->mode = feature->mode;
  query->enabled = feature->enabled;
  if (query->message && query->message != feature->message)
    KSTextDestroy(std::exchange(feature->message, query->message));

  if (feature->mode == kTMModeAlways || (!IsSwitchedOff(*feature) && TMIsDocTrusted(doc)))
    return kTMAllowed;
  const int32_t answer =
      doc && !IsSwitchedOff(*feature) ? TMDecide(doc, kind, request) : kTMRefused;
  if ((answer == kTMRefused || answer == kTMUndecided) && state.after_query)
    state.after_query(doc, TMGetLastDenial());
  return answer;
}

KSBool TMHasCurrentFeature() { return State().current != nullptr; }

uint32_t TMGetCurrentFeatureEnabled() { return State().current ? State().current->enabled : 1; }

uint32_t TMGetCurrentFeatureLevel() {
  return State().current ? State().current->level : kLevelOfNoFeature;
}

KSText TMGetCurrentFeatureText() { return State().current ? State().current->message : nullptr; }

void TMSetCurrentFeatureLevel(uint32_t level) {
  if (!State().current) return;
  State().current->level = level;
  State().current->changed = true;
}

KSBool TMIsDocTrusted(PDDoc doc) {
  if (!State().current) return false;
  const auto list = State().trusted->find(State().current->id);
  if (list == State().trusted->end()) return false;
  const String id = IdOf(TrustedAs(doc));
  return !id.empty() && std::ranges::count(list->second, id) > 0;
}

void TMTrustDocument(PDDoc doc) {
  const String id = IdOf(doc);
  if (!State().current || id.empty() || TMIsDocTrusted(doc)) return;
  for (const TMFeature& feature : Features()) {
    if (feature.mode != kTMModeAlways && !IsSwitchedOff(feature))
      (*State().trusted)[feature.id].push_back(id);
  }
}

// A list that holds the document twice keeps it once.
void TMUntrustDocument(PDDoc doc) {
  const String id = IdOf(doc);
  for (auto& [feature, ids] : *State().trusted) {
    if (const auto found = std::ranges::find(ids, id); found != ids.end()) ids.erase(found);
  }
}

char* TMGetDocID(PDDoc doc) {
  const String id = doc ? PermanentId(doc) : String();
  return id.empty() ? nullptr : KSstrdup(id).release();
}

void TMSetTableProc(TMTableProc proc, void* data) {
  State().table_proc = proc;
  State().table_data = data;
  if (proc) proc(State().features, State().feature_count, data);
}

void TMSetChooserProc(TMChooserProc proc, void* data) {
  State().chooser = proc;
  State().chooser_data = data;
}

void TMSetQueryNotifyProc(TMQueryNotifyProc proc, TMDenial* denial) {
  State().after_query = proc;
  TMSetLastDenial(denial);
}

int32_t TMCallChooser() {
  const TrustState& state = State();
  if (!state.chooser) return 0;
  return state.chooser(state.current ? state.current->id : nullptr, TMGetCurrentFeatureLevel(),
                       state.features, state.feature_count, state.chooser_data);
}

}  // namespace zolf
