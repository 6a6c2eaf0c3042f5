/*
 * Keeps an on or off state for each group of a document, together with intents and drawing
 * settings, and derives from them what is visible and what is drawn. Changes that can affect
 * visibility raise a change count, and IsVisible keeps its answers only while that count and the
 * document's own change counter stand still. Push and Pop maintain a stack whose top block already
 * includes the visibility of the blocks around it, so asking about the current place is one look
 * at the top. The groups can change after a context is made, so access goes through Checked, which
 * synchronizes first.
 */
#include "layers/context.h"

#include "cos/objects/document_access.h"
#include "layers/condition.h"
#include "layers/config.h"
#include "layers/visibility.h"

using namespace zolf;

_t_PDOCContext::_t_PDOCContext(OCProperties& properties, uint32_t number)
    : owner(properties), serial(number), generation_(properties.generation) {
  settings_.states.resize(owner.groups.total_count());
}

void _t_PDOCContext::Synchronize() {
  if (generation_ == owner.generation) return;
  settings_.states.resize(owner.groups.total_count());
  generation_ = owner.generation;
  // The generation also moves when a group's intent is written or a group is replaced. The count
  // must rise even if the number of groups stayed the same, or IsVisible would go on using old
  // answers.
  ++change_count_;
}

// If the mode's source is null, or a context is to be copied from itself, no branch applies: the
// settings stay and only the count and the stack change.
void _t_PDOCContext::Init(PDOCContextInitMode mode, PDOCContext other, PDOCConfig config) {
  ++change_count_;
  if (mode == kOCInitAllOff || mode == kOCInitAllOn) {
    SetAll(mode == kOCInitAllOn);
    settings_.draws_other_content = true;
  } else if (mode == kOCInitFromContext && other && other != this) {
    Require(&other->owner == &owner, kErrDifferentDocuments);
    settings_ = Checked(other).settings_;
  } else if (mode == kOCInitFromConfig && config) {
    ApplyConfig(CheckedIn(owner, config));
    settings_.draws_other_content = true;
  }
  // The old blocks were judged under the old settings. This comes last because ResetStack reads
  // draws_other_content.
  ResetStack();
}

void _t_PDOCContext::SetAll(bool on) {
  // Replaces whole records, so the user overrides are cleared along with the states.
  settings_.states.assign(settings_.states.size(), {.on = on});
}

void _t_PDOCContext::ApplyConfig(const _t_PDOCConfig& config) {
  const CosDict dict = OCConfigGetDict(config);
  const PDOCConfigBaseState base = OCConfigGetBaseState(config);
  if (base != kOCBaseStateUnchanged) SetAll(base == kOCBaseStateOn);
  for (const PDOCG group : owner.GroupsOf(dict.Get(atoms::ON))) SetOn(*group, true);
  // OFF is applied after ON, so it wins for a group in both. With base state off, ON [A B] and OFF
  // [B], A ends up on and B off.
  for (const PDOCG group : owner.GroupsOf(dict.Get(atoms::OFF))) SetOn(*group, false);
  settings_.intents = owner.intents.Normalize(ReadIntents(dict));
}

_t_PDOCContext::GroupState _t_PDOCContext::StateOf(const _t_PDOCG& group) const {
  // A group registered since the last synchronization has an index past the end. It reads as on,
  // the state Synchronize will give it.
  const bool known = &group.owner == &owner && group.index < settings_.states.size();
  return known ? settings_.states[group.index] : GroupState();
}

_t_PDOCContext::GroupState& _t_PDOCContext::MutableStateOf(const _t_PDOCG& group) {
  Require(&group.owner == &owner, kErrDifferentDocuments);
  Synchronize();
  return settings_.states[group.index];
}

void _t_PDOCContext::SetOn(const _t_PDOCG& group, bool on) {
  if (std::exchange(MutableStateOf(group).on, on) != on) ++change_count_;
}

void _t_PDOCContext::SetOverridden(const _t_PDOCG& group, bool overridden) {
  // Does not raise the change count, since IsVisible reads only the on states.
  MutableStateOf(group).overridden = overridden;
}

void _t_PDOCContext::ClearOverrides() {
  for (GroupState& state : settings_.states) state.overridden = false;
}

void _t_PDOCContext::SetIntents(std::span<const KSAtom> intents) {
  settings_.intents = owner.intents.Normalize(intents);
  ++change_count_;
}

void _t_PDOCContext::SetDrawsOtherContent(bool draws) {
  settings_.draws_other_content = draws;
  ++change_count_;
}

void _t_PDOCContext::SetDrawType(PDOCDrawEnumType type) {
  // Draws would treat an unknown value like kOCDrawNone and hide optional content, so it becomes
  // kOCDrawVisible here.
  if (type > kOCDrawNone) type = kOCDrawVisible;
  if (std::exchange(settings_.draw_type, type) != type) ++change_count_;
}

bool _t_PDOCContext::IsVisible(PDOCMD membership) {
  if (!membership) return true;
  const auto evaluate = [&] {
    const std::optional<Condition> condition = ReadCondition(*membership, intents());
    return !condition || condition->Holds([&](PDOCG group) { return IsOn(*group); });
  };
  // A reference XObject brings memberships of a document that may close before this one.
  if (&membership->owner != &owner) return evaluate();

  const std::pair now(change_count_, CosDocChangeCounter(owner.doc->cos));
  if (std::exchange(answers_as_of_, now) != now) answers_.clear();
  if (const auto known = answers_.find(membership); known != answers_.end()) return known->second;
  const bool visible = evaluate();
  answers_.emplace(membership, visible);
  return visible;
}

void _t_PDOCContext::Push(PDOCMD membership) {
  // Starts from a copy of the enclosing block, so a null membership changes nothing but still
  // gives the matching Pop something to remove.
  Block block = top();
  if (membership) {
    // Inside a hidden block the membership is not even evaluated. The result stays false, though
    // kOCDrawAll still draws it.
    block.visible = block.visible && IsVisible(membership);
    block.drawn = Draws(block.visible);
    if (nodes_ && &membership->owner == &owner)
      block.node = nodes_->Advance(block.node, membership);
  }
  stack_.push_back(block);
}

void _t_PDOCContext::Pop() {
  if (!stack_.empty()) stack_.pop_back();
}

void _t_PDOCContext::ResetStack() {
  stack_.clear();
  outside_.drawn = draws_other_content();
}

void _t_PDOCContext::EnsureNodes() {
  if (nodes_) return;
  // Blocks already on the stack would carry the root as their node, and paths continued from them
  // would be wrong.
  Require(stack_.empty(), kErrBadLayer);
  nodes_ = std::make_unique<OCVisCache>();
}

namespace zolf {

void PDOCContextAddRef(PDOCContext context) {
  if (context && !context->is_documents_own()) ++context->ref_count;
}

bool DrawsLayer(PDOCContext context, CosValue membership) {
  const PDOCMD record = context && membership ? PDOCMDGetFromCosObj(membership) : nullptr;
  return !record || context->Draws(Checked(context).IsVisible(record));
}

uint32_t PDOCContextGetSerial(PDOCContext context) { return context ? context->serial : 0; }

uint32_t PDOCContextGetChangeCount(PDOCContext context) {
  return context ? Checked(context).change_count() : 0;
}

KSBool PDOCContextChangedSince(PDOCContext context, uint32_t* stamp) {
  const uint32_t now = Checked(context).change_count();
  // Also brings the stamp up to date: with a stamp of 3 and a count of 5 the first call returns
  // true and stores 5, the next returns false.
  return std::exchange(*stamp, now) != now;
}

KSBool PDOCContextTestFlags(PDOCContext context, uint32_t mask) {
  // One common bit is enough: mask 6 against flags 2 gives true.
  return (Checked(context).flags() & mask) != 0;
}

void PDOCContextSetFlags(PDOCContext context, uint32_t mask, KSBool on) {
  uint32_t& flags = Checked(context).flags();
  flags = on ? flags | mask : flags & ~mask;
}

}  // namespace zolf
