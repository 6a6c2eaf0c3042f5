// CosObjCopyGuided: depth first, on a stack of its own.
#include "cos/graph/copy.h"
#include "cos/objects/names.h"
#include "cos/streams/stream_access.h"

namespace zolf {
namespace {

class GuidedCopier {
 public:
  GuidedCopier(CosDoc target, const CosCopyProcs& procs, void* client_data)
      : target_(target), procs_(procs), client_data_(client_data) {}

  CosValue Run(CosValue object) {
    CosValue copy = Start(object);
    while (!frames_.empty()) {
      if (members_.size() > frames_.back().next) {
        CopyNextMember();
      } else {
        Finish();
      }
    }
    return copy;
  }

 private:
  struct Member {
    CosValue key;
    CosValue value;
    bool report = false;
    CosValue copy = {};
  };

  // A container whose members, from `first` to the end of members_, are being copied.
  struct Frame {
    CosValue source;
    CosValue copy;
    size_t first;
    size_t next;
  };

  // A container's copy is returned empty, and filled when its frame finishes.
  CosValue Start(CosValue source) {
    if (source.IsIndirect()) {
      if (const auto known = copies_.find(source); known != copies_.end()) return known->second;
    }
    const size_t first = members_.size();
    ListMembers(source);
    Decide(source, first);
    const CosValue copy = CosCopyShell(source, target_);
    if (members_.size() > first) frames_.push_back({source, copy, first, first});
    if (source.IsIndirect()) {
      copies_[source] = copy;
      if (procs_.did_copy && copy) procs_.did_copy(client_data_, source, copy);
    }
    return copy;
  }

  void ListMembers(CosValue source) {
    if (source.IsStream()) {
      members_.push_back({{}, CosStream(source).Attributes()});
    } else if (source.IsDict()) {
      for (const CosEntry entry : CosDict(source)) {
        if (entry.value) members_.push_back({NameObjectOfKey(entry.key), entry.value});
      }
    } else {
      for (const CosValue element : CosArray(source)) members_.push_back({{}, element});
    }
  }

  void Decide(CosValue container, size_t first) {
    if (procs_.decide == nullptr) return;
    for (size_t i = first; i < members_.size(); ++i) {
      Member& member = members_[i];
      if (!member.value.IsIndirect()) continue;
      CosObj replacement = kCosNullObj;
      const uint32_t answer = procs_.decide(client_data_, member.value, container, member.key,
                                            static_cast<int32_t>(i - first), target_, &replacement);
      if (answer == kCosCopyObject || answer > kCosCopyReplace) continue;
      copies_[member.value] = answer == kCosCopyDrop ? kCosNullObj : replacement;
      member.report = answer == kCosCopyReplaceAndReport;
    }
  }

  void CopyNextMember() {
    const size_t index = frames_.back().next++;
    const CosValue copy = Start(members_[index].value);
    members_[index].copy = copy;
  }

  void Finish() {
    const Frame frame = frames_.back();
    const std::span<const Member> members = std::span(members_).subspan(frame.first);
    for (const Member& member : members) {
      if (frame.source.IsStream()) {
        CosStreamCopy(frame.source, frame.copy, member.copy);
      } else if (member.key) {
        CosDict(frame.copy).Put(*member.key.AsCosName(), member.copy);
      } else {
        CosArray(frame.copy).Append(member.copy);
      }
    }
    for (size_t i = 0; i < members.size() && procs_.report_place; ++i) {
      if (!members[i].report) continue;
      procs_.report_place(client_data_, frame.copy, frame.source, members[i].key,
                          static_cast<int32_t>(i));
    }
    members_.resize(frame.first);
    frames_.pop_back();
  }

  CosDoc target_;
  CosCopyProcs procs_;
  void* client_data_;
  CosObjMap<CosValue> copies_;
  Vector<Frame> frames_;
  Vector<Member> members_;
};

uint32_t DropReference(void*, CosObj, CosObj, CosObj, int32_t, CosDoc, CosObj*) {
  return kCosCopyDrop;
}

}  // namespace

CosObj CosObjCopyGuided(CosObj object, CosDoc target, const CosCopyProcs* procs,
                        void* client_data) {
  return GuidedCopier(target, procs ? *procs : CosCopyProcs{}, client_data).Run(object);
}

CosObj CosObjCopyDirectPart(CosObj object, CosDoc target) {
  const CosCopyProcs procs = {DropReference, nullptr, nullptr};
  return CosObjCopyGuided(object, target, &procs, nullptr);
}

}  // namespace zolf
