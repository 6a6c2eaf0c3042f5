// The features that a document may ask to use, and the documents that the user trusts with them.
#pragma once

#include <array>

#include "runtime/containers.h"
#include "runtime/slots.h"
#include "zolf/trust.h"

namespace zolf {

// For each feature's id, the identifiers of trusted documents.
using TrustMap = Map<String, Vector<String>>;

// A client can read and replace each public field through the "RaroRudu" table.
class TrustState {
 public:
  static constexpr Layer kLayer = Layer::kDocument;

  TrustState();
  ~TrustState();

  TMFeature* features;
  uint32_t feature_count;
  TMFeature* current = nullptr;  // that of the last query
  TrustMap* trusted = &own_trusted_;
  TMTableProc table_proc = nullptr;
  void* table_data = nullptr;
  TMChooserProc chooser = nullptr;
  void* chooser_data = nullptr;
  TMQueryNotifyProc after_query = nullptr;
  TMDocIDProc doc_id_proc = nullptr;
  uint16_t in_query = 0;
  uint16_t client_flag = 0;

 private:
  std::array<TMFeature, 13> own_features_;
  TrustMap own_trusted_;
};

template <auto kField>
auto TMGet() {
  return ThreadSlot<TrustState>().*kField;
}

template <auto kField>
void TMSet(decltype(TMGet<kField>()) value) {
  ThreadSlot<TrustState>().*kField = value;
}

// A feature that is not in the table is refused.
int32_t TMQueryFeature(TMFeatureQuery* query, CosDoc doc, uint32_t kind,
                       TMDecisionRequest* request);

// These speak of the current feature.
KSBool TMHasCurrentFeature();
uint32_t TMGetCurrentFeatureEnabled();
uint32_t TMGetCurrentFeatureLevel();
KSText TMGetCurrentFeatureText();
void TMSetCurrentFeatureLevel(uint32_t level);
KSBool TMIsDocTrusted(PDDoc doc);

// Trusts the document with every feature that is decided for each document; and with none.
void TMTrustDocument(PDDoc doc);
void TMUntrustDocument(PDDoc doc);
// A terminated copy of the permanent identifier, for KSfree; null when there is none.
char* TMGetDocID(PDDoc doc);

// The first procedure is called at once, the second by TMCallChooser, the third after a query.
void TMSetTableProc(TMTableProc proc, void* data);
void TMSetChooserProc(TMChooserProc proc, void* data);
void TMSetQueryNotifyProc(TMQueryNotifyProc proc, TMDenial* denial);
int32_t TMCallChooser();

}  // namespace zolf
