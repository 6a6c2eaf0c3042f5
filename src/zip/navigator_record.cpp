// The table of operations of a navigator record and of its iterators, as hosts and plug-ins that
// take a record from the function table call them.
#include <cstring>

#include "runtime/error.h"
#include "zip/navigator.h"
#include "zip/ucf_file_sys.h"
#include "zolf/atom.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"

namespace zolf::pkg {
namespace {

NavDoc& Of(NavDocRec record) {
  Require(record, kErrBadParameter);
  return *static_cast<NavDoc*>(record);
}

KSText NewText(const std::string& utf8) {
  KSText text = KSTextNew();
  Require(text, kErrNoMemory);
  KSTextSetUnicode(text, utf8.c_str(), kKSUTF8);
  return text;
}

char* NewString(const std::string& bytes) {
  auto* copy = static_cast<char*>(KSmalloc(bytes.size() + 1));
  Require(copy, kErrNoMemory);
  std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
  return copy;
}

NavDocVersionRec VersionRec(const NavDocVersion& version) {
  NavDocVersionRec record{};
  std::copy(version.begin(), version.end(), record.part);
  return record;
}

// ---- Iterators

// The procedures every iterator shares: each iterator says itself whether it has more.
template <class Self, class Handle>
void DestroyIterator(Handle it) {
  delete static_cast<Self*>(it);
}

template <class Self, class Handle>
KSBool IteratorHasNext(Handle it) {
  return static_cast<const Self*>(it)->HasNext();
}

struct FieldIterator final : _t_NavDocFieldIterator {
  explicit FieldIterator(std::vector<NavDocField> read);
  ~FieldIterator() {
    for (PDCollectionFieldRec& field : fields) KSTextDestroy(field.name);
  }
  bool HasNext() const { return next < fields.size(); }
  std::vector<PDCollectionFieldRec> fields;
  size_t next = 0;
};

const NavDocFieldIteratorProcs kFieldProcs = {
    Guarded<&DestroyIterator<FieldIterator, NavDocFieldIterator>>,
    Guarded<&IteratorHasNext<FieldIterator, NavDocFieldIterator>>,
    Guarded<+[](NavDocFieldIterator it) {
      auto& self = *static_cast<FieldIterator*>(it);
      return self.next < self.fields.size() ? self.fields[self.next++] : PDCollectionFieldRec{};
    }>,
};

FieldIterator::FieldIterator(std::vector<NavDocField> read) : _t_NavDocFieldIterator{&kFieldProcs} {
  fields.reserve(read.size());
  for (const NavDocField& field : read) {
    fields.push_back({sizeof(PDCollectionFieldRec), KSAtomFromString(field.name.c_str()),
                      field.order, KSAtomFromString(field.subtype.c_str()),
                      NewText(field.display_name), field.visible, field.editable});
  }
}

// The names of the resources, read when it is made; its package stays open while it lives.
struct ResourceIterator final : _t_NavDocResourceIterator {
  explicit ResourceIterator(NavDoc& doc);
  ~ResourceIterator() {
    if (own_path) KSFileSysReleasePathName(own_fs, own_path);
  }
  bool HasNext() const { return next < names.size(); }
  std::shared_ptr<zip::ZipPackage> package;
  std::vector<std::string> names;
  size_t next = 0;
  KSFileSys own_fs = nullptr;  // with its path: a player movie, yielded once
  KSPathName own_path = nullptr;
};

const NavDocResourceIteratorProcs kResourceProcs = {
    Guarded<&DestroyIterator<ResourceIterator, NavDocResourceIterator>>,
    Guarded<&IteratorHasNext<ResourceIterator, NavDocResourceIterator>>,
    Guarded<+[](NavDocResourceIterator it, KSFileSys* fs) -> KSPathName {
      auto& self = *static_cast<ResourceIterator*>(it);
      Require(fs, kErrBadParameter);
      *fs = nullptr;
      if (self.next >= self.names.size()) return nullptr;
      const std::string& name = self.names[self.next++];
      if (self.own_path) {
        *fs = self.own_fs;
        return KSFileSysCopyPathName(self.own_fs, self.own_path);
      }
      *fs = KSGetUCFFileSys();
      return KSFileSysCreatePathName(*fs, KSAtomFromString("UCF"), &self.package, name.c_str());
    }>,
};

ResourceIterator::ResourceIterator(NavDoc& doc) : _t_NavDocResourceIterator{&kResourceProcs} {
  if (!doc.IsPackage()) {
    own_fs = doc.fileSys;
    own_path = KSFileSysCopyPathName(doc.fileSys, doc.path);
    names = {""};
    return;
  }
  const NavDoc::Held held(doc);
  package = doc.package();
  names = doc.Resources();
}

// A cursor into the record's string table, which outlives it.
struct StringIterator final : _t_NavDocStringIterator {
  explicit StringIterator(const std::map<std::string, std::string>& table);
  bool HasNext() const { return at != end; }
  std::map<std::string, std::string>::const_iterator at, end;
};

const NavDocStringIteratorProcs kStringProcs = {
    Guarded<&DestroyIterator<StringIterator, NavDocStringIterator>>,
    Guarded<&IteratorHasNext<StringIterator, NavDocStringIterator>>,
    Guarded<+[](NavDocStringIterator it, KSText* id, KSText* text) {
      auto& self = *static_cast<StringIterator*>(it);
      Require(id && text, kErrBadParameter);
      const bool more = self.HasNext();
      *id = NewText(more ? self.at->first : "");
      *text = NewText(more ? self.at->second : "");
      if (more) ++self.at;
    }>,
};

StringIterator::StringIterator(const std::map<std::string, std::string>& table)
    : _t_NavDocStringIterator{&kStringProcs}, at(table.begin()), end(table.end()) {}

// ---- The record

constexpr NavDocProcs kRecordProcs = {
    Guarded<+[](NavDocRec record) { delete static_cast<NavDoc*>(record); }>,
    Guarded<+[](NavDocRec record) { return NewText(Of(record).Description()); }>,
    Guarded<+[](NavDocRec record) { return NewText(Of(record).Category()); }>,
    Guarded<+[](NavDocRec record) { return VersionRec(Of(record).Version()); }>,
    Guarded<+[](NavDocRec record) { return VersionRec(Of(record).APIVersion()); }>,
    Guarded<+[](NavDocRec record) { return NewString(Of(record).IconPath()); }>,
    Guarded<+[](NavDocRec record) { return NewString(Of(record).ModulePath()); }>,
    Guarded<+[](NavDocRec record) { return Of(record).LoadAs(); }>,
    Guarded<+[](NavDocRec record) { return Of(record).SplitDirection(); }>,
    Guarded<+[](NavDocRec record) { return Of(record).SplitPosition(); }>,
    Guarded<+[](NavDocRec record) { return NewString(Of(record).Locale()); }>,
    Guarded<+[](NavDocRec record) -> KSStm {
      NavDoc& doc = Of(record);
      return doc.IsPackage() ? doc.OpenEntry(doc.IconPath()) : nullptr;
    }>,
    Guarded<+[](NavDocRec record) {
      NavDoc& doc = Of(record);
      return doc.OpenEntry(doc.ModulePath());
    }>,
    Guarded<+[](NavDocRec record, KSFileSys* fs) { return Of(record).RootFolder(fs); }>,
    Guarded<+[](NavDocRec record) -> NavDocResourceIterator {
      return new ResourceIterator(Of(record));
    }>,
    Guarded<+[](NavDocRec record) -> NavDocStringIterator {
      return new StringIterator(Of(record).Strings());
    }>,
    Guarded<+[](NavDocRec record) -> NavDocFieldIterator {
      return new FieldIterator(Of(record).Fields());
    }>,
    Guarded<+[](NavDocRec record, KSText name, KSFileSys* fs) -> KSPathName {
      Require(name, kErrBadParameter);
      char* utf8 = static_cast<char*>(KSTextGetUnicodeCopy(name, kKSUTF8));
      const std::string wanted = utf8 ? utf8 : "";
      KSfree(utf8);
      return Of(record).ResourcePath(wanted, fs);
    }>,
    Guarded<+[](NavDocRec record) { Of(record).AcquirePackage(); }>,
    Guarded<+[](NavDocRec record) { Of(record).ReleasePackage(); }>,
};

}  // namespace

const NavDocProcs& NavDocRecordProcs() { return kRecordProcs; }

}  // namespace zolf::pkg
