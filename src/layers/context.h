// The record behind a PDOCContext.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "layers/node_cache.h"
#include "layers/properties.h"

struct _t_PDOCContext : zolf::KSAlloc {
 public:
  _t_PDOCContext(zolf::OCProperties& properties, uint32_t number);

  // Catches up with the document's groups; new ones are on. Checked does this.
  void Synchronize();
  void Init(PDOCContextInitMode mode, PDOCContext other, PDOCConfig config);
  bool is_documents_own() const { return this == owner.own_context(); }
  uint32_t change_count() const { return change_count_; }

  // A group of another document reads as on, and cannot be set.
  bool IsOn(const _t_PDOCG& group) const { return StateOf(group).on; }
  void SetOn(const _t_PDOCG& group, bool on);
  bool IsOverridden(const _t_PDOCG& group) const { return StateOf(group).overridden; }
  void SetOverridden(const _t_PDOCG& group, bool overridden);
  void ClearOverrides();

  const zolf::Intents& intents() const { return settings_.intents; }
  void SetIntents(std::span<const KSAtom> intents);
  bool draws_other_content() const { return settings_.draws_other_content; }
  void SetDrawsOtherContent(bool draws);
  PDOCDrawEnumType draw_type() const { return settings_.draw_type; }
  void SetDrawType(PDOCDrawEnumType type);
  uint32_t& flags() { return settings_.flags; }

  // By the states alone.
  bool IsVisible(PDOCMD membership);
  // Whether optional content of that visibility is drawn.
  bool Draws(bool visible) const {
    return draw_type() == kOCDrawVisible ? visible : draw_type() == kOCDrawAll;
  }

  // Null pushes a block that is not optional.
  void Push(PDOCMD membership);
  void Pop();
  void ResetStack();
  bool DrawsHere() const { return top().drawn; }
  bool WouldDraw(PDOCMD membership) { return Draws(top().visible && IsVisible(membership)); }

  void EnsureNodes();
  uint32_t node() const { return nodes_ ? top().node : zolf::OCVisCache::kRoot; }
  std::unique_ptr<zolf::OCVisCache> TakeNodes() { return std::move(nodes_); }

  zolf::OCProperties& owner;
  const uint32_t serial;
  std::atomic<uint32_t> ref_count = 1;
  bool quiet = false;  // sends no notifications

 private:
  struct GroupState {
    bool on = true;
    bool overridden = false;
  };
  // What a copy takes over.
  struct Settings {
    zolf::Vector<GroupState> states;  // by the groups' indexes
    zolf::Intents intents = {zolf::atoms::All};
    bool draws_other_content = true;
    PDOCDrawEnumType draw_type = kOCDrawVisible;
    uint32_t flags = 0;
  };
  struct Block {
    bool visible = true;  // as are all blocks around it
    bool drawn = true;
    uint32_t node = zolf::OCVisCache::kRoot;
  };

  const Block& top() const { return stack_.empty() ? outside_ : stack_.back(); }
  GroupState StateOf(const _t_PDOCG& group) const;
  GroupState& MutableStateOf(const _t_PDOCG& group);
  void SetAll(bool on);
  void ApplyConfig(const _t_PDOCConfig& config);

  Settings settings_;
  uint32_t generation_;
  uint32_t change_count_ = 0;

  Block outside_;
  zolf::Vector<Block> stack_;
  std::unique_ptr<zolf::OCVisCache> nodes_;

  // Good until the context or any object of the document changes.
  zolf::HashMap<PDOCMD, bool> answers_;
  std::pair<uint32_t, uint64_t> answers_as_of_;
};

namespace zolf {

// Raises kErrBadParameter for null.
inline _t_PDOCContext& Checked(PDOCContext context) {
  Require(context);
  context->Synchronize();
  return *context;
}

}  // namespace zolf
