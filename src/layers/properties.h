// A document's index of its optional content (ISO 32000-1, 8.11.4.2), and the records behind the
// handles. The Cos objects stay the truth: a record only adds identity.
#pragma once

#include <cstdint>
#include <memory>

#include "cos/objects/views.h"
#include "document/document.h"
#include "layers/intent.h"
#include "runtime/error.h"
#include "zolf/layer_context.h"

namespace zolf {
class OCProperties;
class OCVisCache;

// A record lasts as long as its document, so that stacks and caches may keep it. Destroying what
// it stands for only retires it.
struct OCRecord : KSAlloc {
  OCRecord(OCProperties& properties, CosDict object) : owner(properties), dict(object) {}

  void Retire() {
    dict = {};
    retired = true;
  }

  OCProperties& owner;
  CosDict dict;
  bool retired = false;
};
}  // namespace zolf

struct _t_PDOCG : zolf::OCRecord {
  using OCRecord::OCRecord;

  uint32_t index = 0;  // into the states of every context; never used again
};

struct _t_PDOCMD : zolf::OCRecord {
  using OCRecord::OCRecord;
};

// The default configuration has no `dict`: use OCConfigGetDict.
struct _t_PDOCConfig : zolf::OCRecord {
  using OCRecord::OCRecord;
};

namespace zolf {

// The records of one kind, in the order in which they were made.
template <class Record>
class OCRecordTable {
 public:
  Record* Find(CosObj dict) const {
    const auto found = by_dict_.find(dict);
    return found == by_dict_.end() ? nullptr : found->second;
  }
  Record* Add(OCProperties& owner, CosDict dict) {
    records_.push_back(std::make_unique<Record>(owner, dict));
    ScopeExit undo([&] { records_.pop_back(); });
    by_dict_[dict] = records_.back().get();
    undo.Dismiss();
    return records_.back().get();
  }
  void Retire(Record& record) {
    by_dict_.erase(record.dict);
    record.Retire();
  }
  Vector<Record*> Live() const {
    Vector<Record*> live;
    for (const auto& record : records_) {
      if (!record->retired) live.push_back(record.get());
    }
    return live;
  }
  size_t live_count() const { return by_dict_.size(); }
  size_t total_count() const { return records_.size(); }

 private:
  Vector<std::unique_ptr<Record>> records_;
  CosObjMap<Record*> by_dict_;
};

class OCProperties {
 public:
  static constexpr Layer kLayer = Layer::kLayers;

  // Loaded on first use. Raises kErrBadParameter unless the document is open.
  static OCProperties& Of(PDDoc doc);
  // Null for an object that belongs to no PDDoc.
  static OCProperties* OfObject(CosValue obj);

  explicit OCProperties(PDDoc document);
  ~OCProperties();

  // The catalog's /OCProperties, or null; and the same, made if it is missing.
  CosDict Dict() const { return doc->catalog.FindDict(atoms::OCProperties); }
  CosDict EnsureDict() const { return doc->catalog.EnsureDict(atoms::OCProperties); }

  // Lists a dictionary that has no record yet as a group.
  PDOCG RegisterOCG(CosDict dict);
  // The groups among an array's elements.
  Vector<PDOCG> GroupsOf(CosArray array) const;
  // Makes the record on first use. Null unless the type is OCMD or OCG.
  PDOCMD Membership(CosValue value);
  // The default configuration first.
  Vector<PDOCConfig> AllConfigs();
  // Drops the catalog's /OCProperties and retires every group, membership and alternate
  // configuration; contexts stay and resynchronise to no groups.
  void RemoveAll();

  // With all groups on. It lives until it is handed to DeleteContext or the document closes.
  PDOCContext NewContext();
  void DeleteContext(PDOCContext context);
  PDOCContext own_context() const { return own_context_; }

  const PDDoc doc;
  OCRecordTable<_t_PDOCG> groups;
  OCRecordTable<_t_PDOCMD> memberships;
  OCRecordTable<_t_PDOCConfig> alternate_configs;
  _t_PDOCConfig default_config;
  IntentNumbering intents;
  // Grows when groups come or go, and when anything but a state changes what they hide.
  uint32_t generation = 0;
  // While optional content is being copied in, editing it needs no permission.
  bool is_copying = false;
  std::unique_ptr<OCVisCache> page_nodes;

 private:
  void LoadGroups();
  void LoadConfigs();
  PDOCG AddGroup(CosDict dict);

  HashMap<PDOCContext, std::unique_ptr<_t_PDOCContext>> contexts_;
  PDOCContext own_context_ = nullptr;
  uint32_t last_serial_ = 1;
};

// Raises kErrBadParameter for null or a destroyed record.
template <std::derived_from<OCRecord> Record>
Record& Checked(Record* record) {
  Require(record && !record->retired);
  return *record;
}

// Raises kErrDifferentDocuments unless the record belongs to `properties`.
template <std::derived_from<OCRecord> Record>
Record& CheckedIn(const OCProperties& properties, Record* record) {
  Require(&Checked(record).owner == &properties, kErrDifferentDocuments);
  return *record;
}

}  // namespace zolf
