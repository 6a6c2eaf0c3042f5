/*
 * Turns a membership dictionary into a tree of conditions and evaluates such a tree against the
 * states of groups. ReadCondition picks the source: a visibility expression if there is one,
 * otherwise the policy with its list of groups. Either way an empty optional means that there is
 * nothing to decide. Holds then needs only the tree and a callback that tells whether a group is
 * on.
 */
#include "layers/condition.h"

#include "runtime/limits.h"

namespace zolf {
namespace {

// Indexed by the policy's value, so the order must follow the enumeration.
constexpr KSAtom kPolicyNames[] = {atoms::AllOn, atoms::AnyOn, atoms::AnyOff, atoms::AllOff};

std::optional<PDOCMDVisPolicy> OperatorOf(CosArray expression) {
  const CosValue name = expression[0];
  if (name.IsName(atoms::And)) return kOCMDAllOn;
  if (name.IsName(atoms::Or)) return kOCMDAnyOn;
  // Not takes exactly one operand, so with the operator itself the array has two elements.
  if (name.IsName(atoms::Not) && expression.size() == 2) return kOCMDAllOff;
  return std::nullopt;
}

class ConditionReader {
 public:
  ConditionReader(const OCProperties& properties, const Intents& intents)
      : properties_(properties), intents_(intents) {}

  std::optional<Condition> ReadExpression(CosArray expression) {
    std::optional<Condition> condition = ReadOperand(expression, 0);
    // A part of the tree may have been built when the limit was met; it is thrown away, since half
    // an expression could demand something else.
    if (too_large_) return std::nullopt;
    return condition;
  }

  std::optional<Condition> ReadPolicy(const _t_PDOCMD& membership,
                                      OtherIntents other_intents) const {
    // With two listed groups of which one counts, kLeftOut gives one operand and kNeverHolds gives
    // two, the second being Never.
    Condition condition = {.policy = OCMDGetVisPolicy(membership)};
    size_t counted = 0;
    for (const PDOCG group : OCMDGetGroupList(membership)) {
      if (Counts(group)) {
        condition.operands.push_back({.group = group});
        ++counted;
      } else if (other_intents == OtherIntents::kNeverHolds) {
        condition.operands.push_back(Condition::Never());
      }
    }
    // A lone group that does not count leaves nothing to decide, whatever the policy.
    if (counted == 0 && condition.operands.size() == 1) return std::nullopt;
    return UnlessEmpty(std::move(condition));
  }

 private:
  static std::optional<Condition> UnlessEmpty(Condition condition) {
    if (condition.operands.empty()) return std::nullopt;
    return condition;
  }

  bool Counts(PDOCG group) const {
    const Intents intents = ReadIntents(group->dict);
    // The intents are noted even if they do not match.
    properties_.intents.Note(intents);
    return IntentsMatch(intents, intents_);
  }

  std::optional<Condition> ReadOperand(CosValue operand, int depth) {
    // operands_ runs through the whole expression, the outermost array and malformed operands
    // included. The depth limit also ends an expression that contains itself.
    too_large_ |= depth > limits::kLayerArrayDepth || ++operands_ > limits::kVisibilityOperands;
    if (too_large_) return std::nullopt;
    if (!operand.IsArray()) {
      const PDOCG group = properties_.groups.Find(operand);
      if (!group || !Counts(group)) return std::nullopt;
      return Condition{.group = group};
    }

    const CosArray expression = operand;
    const std::optional<PDOCMDVisPolicy> policy = OperatorOf(expression);
    if (!policy) return std::nullopt;
    Condition condition = {.policy = *policy};
    for (int32_t i = 1; i < expression.size() && !too_large_; ++i) {
      // An operand that gives nothing is skipped and the others still count. If none is left, the
      // operator gives nothing either, so Not of an unknown group vanishes instead of holding.
      if (auto inner = ReadOperand(expression[i], depth + 1)) {
        condition.operands.push_back(std::move(*inner));
      }
    }
    return UnlessEmpty(std::move(condition));
  }

  // Both are references, so the properties and the intents must outlive the reader.
  const OCProperties& properties_;
  const Intents& intents_;
  size_t operands_ = 0;
  bool too_large_ = false;
};

}  // namespace

bool Condition::Holds(FunctionRef<bool(PDOCG)> is_on, uint64_t* visits) const {
  if (visits) ++*visits;
  if (group) return is_on(group);
  const bool one_is_enough = policy == kOCMDAnyOn || policy == kOCMDAnyOff;
  for (const Condition& operand : operands) {
    // Stops at the first operand that settles the matter. For AnyOff with one group on and one
    // off, the first gives true != true and goes on; the second gives false != true, which is
    // enough.
    const bool as_wanted = operand.Holds(is_on, visits) != negates();
    if (as_wanted == one_is_enough) return one_is_enough;
  }
  // Without operands the "all" policies hold and the "any" policies fail; Never relies on the
  // latter.
  return !one_is_enough;
}

std::optional<Condition> ReadCondition(const _t_PDOCMD& membership, const Intents& intents,
                                       OtherIntents other_intents) {
  ConditionReader reader(membership.owner, intents);
  // An expression takes precedence even if nothing usable is read from it; the policy is not tried
  // then.
  const CosArray expression = membership.dict.FindArray(atoms::VE);
  return expression ? reader.ReadExpression(expression)
                    : reader.ReadPolicy(membership, other_intents);
}

PDOCMDVisPolicy OCMDGetVisPolicy(const _t_PDOCMD& membership) {
  // A dictionary of another type, such as a group used directly, has no policy of its own. An
  // unknown name under P ends in the same default.
  if (!membership.dict.HasName(atoms::Type, atoms::OCMD)) return kOCMDAnyOn;
  for (const PDOCMDVisPolicy policy : {kOCMDAllOn, kOCMDAnyOff, kOCMDAllOff}) {
    if (membership.dict.HasName(atoms::P, PolicyName(policy))) return policy;
  }
  return kOCMDAnyOn;
}

KSAtom PolicyName(PDOCMDVisPolicy policy) { return kPolicyNames[policy]; }

Vector<PDOCG> OCMDGetGroupList(const _t_PDOCMD& membership) {
  const CosDict dict = membership.dict;
  // A group's own dictionary stands for a list of that one group.
  CosValue named = dict;
  if (dict.HasName(atoms::Type, atoms::OCMD)) {
    named = dict.Get(atoms::OCGs);
  } else if (!dict.HasName(atoms::Type, atoms::OCG)) {
    return {};
  }
  if (const PDOCG group = membership.owner.groups.Find(named)) return {group};
  return membership.owner.GroupsOf(named);
}

}  // namespace zolf
