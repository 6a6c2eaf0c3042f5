// What a membership dictionary demands of the states of groups (ISO 32000-1, 8.11.2.2).
#pragma once

#include <optional>

#include "layers/properties.h"

namespace zolf {

// Either "this group is on", or a policy over other conditions. In a visibility expression, And is
// kOCMDAllOn, Or is kOCMDAnyOn and Not is kOCMDAllOff.
struct Condition {
  // Adds to `visits`, when given, each condition that is looked at.
  bool Holds(FunctionRef<bool(PDOCG)> is_on, uint64_t* visits = nullptr) const;
  // Whether the policy wants its operands to fail.
  bool negates() const { return policy == kOCMDAnyOff || policy == kOCMDAllOff; }
  // A condition that no states satisfy: an "any of none".
  static Condition Never() { return {.policy = kOCMDAnyOn}; }

  PDOCG group = nullptr;
  PDOCMDVisPolicy policy = kOCMDAllOn;
  Vector<Condition> operands = {};
};

// What becomes of a listed group without one of the intents.
enum class OtherIntents {
  kLeftOut,     // it is not counted: the question is whether content shows
  kNeverHolds,  // no state of it helps: the question is which states would show content
};

// Unknown groups, groups without one of the intents and malformed operands are left out, unless
// `other_intents` keeps the listed groups of a policy as conditions that never hold. Nothing if
// that leaves nothing, or the expression is too large: the content is then always visible.
std::optional<Condition> ReadCondition(const _t_PDOCMD& membership, const Intents& intents,
                                       OtherIntents other_intents = OtherIntents::kLeftOut);

PDOCMDVisPolicy OCMDGetVisPolicy(const _t_PDOCMD& membership);
// The name of a valid policy.
KSAtom PolicyName(PDOCMDVisPolicy policy);
// The groups that the policy applies to, in order.
Vector<PDOCG> OCMDGetGroupList(const _t_PDOCMD& membership);

}  // namespace zolf
