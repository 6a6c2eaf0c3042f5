// The search for states in which content under several memberships is visible.

#include "layers/condition.h"
#include "layers/context.h"
#include "layers/lists.h"
#include "layers/visibility.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// A group that occurs once simply gets the state that helps. All states of the others are tried.
class StateSearch {
 public:
  explicit StateSearch(const Condition& goal) : goal_(goal) { Choose(goal, true); }

  // Tries the combinations of the repeated groups until the goal holds, and gives up once the
  // conditions looked at, over all of them, pass `steps`. Without repeated groups the choices
  // stand as they are, even where a group that does not count keeps the goal from holding.
  bool Run(uint64_t steps) {
    if (repeated_.empty()) return true;
    uint64_t visits = 0;
    while (!goal_.Holds([&](PDOCG group) { return choices_[group].on; }, &visits)) {
      if (visits > steps || !NextCombination()) return false;
    }
    return true;
  }

  void Apply(PDOCContext context) {
    Vector<PDOCG> changed;
    Vector<KSBool> states;
    for (const PDOCG group : groups_) {
      if (context->IsOn(*group) == choices_[group].on) continue;
      changed.push_back(group);
      states.push_back(choices_[group].on);
    }
    changed.push_back(nullptr);
    PDOCContextSetOCGStates(context, changed.data(), states.data());
  }

 private:
  struct Choice {
    bool on = false;
    bool repeated = false;
  };

  void Choose(const Condition& condition, bool wanted) {
    for (const Condition& operand : condition.operands) {
      Choose(operand, wanted != condition.negates());
    }
    if (!condition.group) return;
    const auto [choice, is_first] = choices_.try_emplace(condition.group, Choice{.on = wanted});
    if (is_first) {
      groups_.push_back(condition.group);
    } else if (!choice->second.repeated) {
      choice->second = {.on = false, .repeated = true};
      repeated_.push_back(&choice->second);
    }
  }

  // Counts in binary. False after the last combination.
  bool NextCombination() {
    for (Choice* digit : repeated_) {
      digit->on = !digit->on;
      if (digit->on) return true;
    }
    return false;
  }

  const Condition& goal_;
  Vector<PDOCG> groups_;
  HashMap<PDOCG, Choice> choices_;
  Vector<Choice*> repeated_;
};

bool MakeVisible(const PDOCMD* memberships, PDOCContext context, uint64_t steps) {
  PDOCContextSetOCDrawEnumType(context, kOCDrawVisible);
  PDOCContextSetNonOCDrawing(context, true);
  if (PDOCMDsAreCurrentlyVisible(memberships, context)) return true;

  Condition all = {.policy = kOCMDAllOn};
  for (const PDOCMD membership : ListSpan(memberships)) {
    if (auto condition =
            ReadCondition(*membership, context->intents(), OtherIntents::kNeverHolds)) {
      all.operands.push_back(std::move(*condition));
    }
  }
  StateSearch search(all);
  if (!search.Run(steps)) return false;
  search.Apply(context);
  return true;
}

}  // namespace

KSBool MakeContentVisible(const PDOCMD* memberships, PDOCContext context, uint64_t steps) {
  if (!memberships || !*memberships) return true;
  return Guard([&] { return MakeVisible(memberships, context, steps); });
}

}  // namespace zolf

KSBool PDOCMDsMakeContentVisible(const PDOCMD* memberships, PDOCContext context) {
  return zolf::MakeContentVisible(memberships, context, zolf::limits::kVisibilitySearchSteps);
}
