// Automatic states: what a configuration's /AS and the groups' /Usage decide when a document is
// viewed, printed or exported (ISO 32000-1, 8.11.4.4).

#include <algorithm>
#include <span>

#include "layers/config.h"
#include "layers/context.h"
#include "layers/lists.h"
#include "layers/visibility.h"
#include "values/text/text_ptr.h"

using namespace zolf;

namespace {

// Used when a usage has no max, or a max below its min.
constexpr float kNoZoomLimit = 1000000;
// Of a language tag, the part that names the language without its region.
constexpr size_t kLanguageLetters = 2;

// The host's callbacks, kept per thread: a search sees only what was registered on the thread that
// runs it. A null callback leaves its question undecided, and without wants_auto_states nothing is
// applied.
struct HostQueries {
  static constexpr Layer kLayer = Layer::kLayers;

  PDOCAutoStateQueryProc wants_auto_states = nullptr;
  PDOCLanguageQueryProc language = nullptr;
  PDOCUserQueryProc user = nullptr;
  PDOCZoomQueryProc zoom = nullptr;
};

// Whether a string, or one of an array's strings, is the text.
bool NamesUser(CosValue names, KSText user) {
  const auto is_user = [&](CosValue name) {
    const std::optional<std::string_view> bytes = name.AsString();
    return bytes && KSTextCmp(TextFromPdfString(*bytes).get(), user) == 0;
  };
  const CosArray several = names;
  return is_user(names) || std::any_of(several.begin(), several.end(), is_user);
}

// Gathers decisions about groups and compares them with a context, which it does not change.
// Consider is called for each element of /AS in order and sets the event and groups in hand, which
// the Evaluate functions then read. Changes comes last.
class AutoStateSearch {
 public:
  // Decisions gather over the elements of every event asked for, so that an OFF that one event
  // gives stands whatever another gives.
  AutoStateSearch(const _t_PDOCContext& context, std::span<const KSAtom> events)
      : context_(context), events_(events) {}

  // An element of /AS.
  void Consider(CosDict application) {
    const CosValue event = application.Get(atoms::Event);
    Require(event.IsName(), kErrBadLayer);
    const auto asked = std::find_if(events_.begin(), events_.end(),
                                    [&](KSAtom wanted) { return event.IsName(wanted); });
    // An element for another event is skipped before its categories are looked at, so only
    // elements that were asked for must have a Category array.
    if (asked == events_.end()) return;
    event_ = *asked;
    const CosArray categories = application.FindArray(atoms::Category);
    Require(categories, kErrBadLayer);

    groups_ = context_.owner.GroupsOf(application.Get(atoms::OCGs));
    if (groups_.empty()) return;
    for (const PDOCG group : groups_) {
      // The first meeting adds an empty decision and lists the group; a later element that names
      // it again adds nothing. So met_ has no duplicates and keeps the order of first mention.
      if (decisions_.try_emplace(group).second) met_.push_back(group);
    }
    for (const CosValue category : categories) Evaluate(category);
  }

  Vector<PDOCG> Changes() {
    Vector<PDOCG> changes;
    for (const PDOCG group : met_) {
      // An empty decision equals neither true nor false, so an undecided group is not listed. A
      // group decided off that is now on gives false == !true and is a change.
      if (decisions_[group] == !context_.IsOn(*group)) changes.push_back(group);
    }
    return changes;
  }

 private:
  struct Usage {
    PDOCG group;
    CosDict entry;
  };

  void Evaluate(CosValue category) {
    if (category.IsName(atoms::Language)) return EvaluateLanguage();
    if (category.IsName(atoms::User)) return EvaluateUser();
    if (category.IsName(atoms::Zoom)) return EvaluateZoom();
    // Past the three categories above, a category counts only if it has the name of the element's
    // event: Print in an element for View decides nothing.
    if (!category.IsName(event_)) return;
    if (event_ == atoms::View) EvaluateState(atoms::ViewState);
    if (event_ == atoms::Print) EvaluateState(atoms::PrintState);
    if (event_ == atoms::Export) EvaluateState(atoms::ExportState);
  }

  // The groups that say something about a category and are still open to a decision: off is final.
  Vector<Usage> UsagesOf(KSAtom category) {
    Vector<Usage> usages;
    for (const PDOCG group : groups_) {
      // Overrides in the context shield a group only from the View event; printing and exporting
      // decide on it all the same.
      const bool overridden = event_ == atoms::View && context_.IsOverridden(*group);
      const CosDict entry = group->dict.FindDict(atoms::Usage).FindDict(category);
      // An undecided group and one decided on both pass this test, so a later category can still
      // turn on into off, but not off into on.
      if (entry && !overridden && decisions_[group] != false) usages.push_back({group, entry});
    }
    return usages;
  }

  void EvaluateState(KSAtom key) {
    for (const Usage& usage : UsagesOf(event_)) {
      const CosValue state = usage.entry.Get(key);
      // Any name other than ON decides off, while a missing state or one of another type leaves
      // the decision as it was.
      if (state.IsName()) decisions_[usage.group] = state.IsName(atoms::ON);
    }
  }

  void EvaluateLanguage() {
    // Holds the host's answer until the end of the function, because `wanted` only points into it.
    const Block<char> answer(host_.language ? host_.language() : nullptr);
    if (!answer) return;
    const std::string_view wanted = answer.get();
    const Vector<Usage> usages = UsagesOf(atoms::Language);
    // This must be known before any group is decided, as one exact match rules out the next best
    // for the others. For "en-US", a group with "en-US" goes on and a preferred "en-GB" goes off;
    // without the first group, "en-GB" goes on.
    const bool any_exact = std::any_of(usages.begin(), usages.end(), [&](const Usage& usage) {
      return usage.entry.FindString(atoms::Lang) == wanted;
    });
    for (const Usage& usage : usages) {
      const std::optional<std::string_view> language = usage.entry.FindString(atoms::Lang);
      if (!language) continue;
      const bool is_next_best =
          language->substr(0, kLanguageLetters) == wanted.substr(0, kLanguageLetters) &&
          usage.entry.HasName(atoms::Preferred, atoms::ON);
      decisions_[usage.group] = any_exact ? language == wanted : is_next_best;
    }
  }

  void EvaluateUser() {
    if (!host_.user) return;
    Map<KSAtom, TextPtr> users;
    for (const KSAtom kind : {atoms::Ind, atoms::Ttl, atoms::Org}) {
      // The host is asked once for each kind of user, however many groups there are.
      users[kind] = TextPtr(host_.user(kind));
    }
    for (const Usage& usage : UsagesOf(atoms::User)) {
      // A missing or unknown Type finds no text in the map, so the group stays undecided.
      const KSText user = users[usage.entry.FindName(atoms::Type).value_or(KSAtomNull)].get();
      const CosValue names = usage.entry.Get(atoms::Name);
      if (user && (names.IsString() || names.IsArray())) {
        decisions_[usage.group] = NamesUser(names, user);
      }
    }
  }

  void EvaluateZoom() {
    if (!host_.zoom) return;
    const float zoom = host_.zoom(context_.owner.doc);
    for (const Usage& usage : UsagesOf(atoms::Zoom)) {
      // A negative min counts as zero.
      const float low = std::max<float>(0, usage.entry.FindNumber(atoms::min).value_or(0));
      const float high = usage.entry.FindNumber(atoms::max).value_or(kNoZoomLimit);
      // The lower bound is included and the upper is not: with min 0.5 and max 2, a zoom of 0.5 is
      // on and 2 is off. If min is above max, as with 3 and 2, the upper limit is lifted and a
      // zoom of 5 is on.
      decisions_[usage.group] = zoom >= low && zoom < (low > high ? kNoZoomLimit : high);
    }
  }

  const HostQueries& host_ = ThreadSlot<HostQueries>();
  const _t_PDOCContext& context_;
  const std::span<const KSAtom> events_;
  KSAtom event_ = KSAtomNull;  // of the element in hand
  Vector<PDOCG> groups_;       // of the element in hand
  Vector<PDOCG> met_;
  // Empty for a group that was met but not decided, true while it may still be turned off, and
  // false for good.
  HashMap<PDOCG, std::optional<bool>> decisions_;
};

Vector<PDOCG> FindChanges(PDOCContext context, PDOCConfig config, std::span<const KSAtom> events) {
  AutoStateSearch search(Checked(context), events);
  for (const CosDict application : OCConfigGetDict(Checked(config)).FindArray(atoms::AS)) {
    // Elements of /AS that are not dictionaries are passed over; a dictionary without a proper
    // Event raises kErrBadLayer.
    if (application) search.Consider(application);
  }
  return search.Changes();
}

}  // namespace

void PDOCRegisterFindOutAutoStatePrefProc(PDOCAutoStateQueryProc proc) {
  Guard([&] { ThreadSlot<HostQueries>().wants_auto_states = proc; });
}

void PDOCRegisterFindOutLanguageProc(PDOCLanguageQueryProc proc) {
  Guard([&] { ThreadSlot<HostQueries>().language = proc; });
}

void PDOCRegisterFindOutUserProc(PDOCUserQueryProc proc) {
  Guard([&] { ThreadSlot<HostQueries>().user = proc; });
}

void PDOCRegisterFindOutZoomProc(PDOCZoomQueryProc proc) {
  Guard([&] { ThreadSlot<HostQueries>().zoom = proc; });
}

namespace zolf {

bool ApplyAutoStateChanges(PDOCContext context, PDOCConfig config, std::span<const KSAtom> events) {
  const PDOCAutoStateQueryProc wanted = ThreadSlot<HostQueries>().wants_auto_states;
  // The host must have registered this callback, and it must say yes, before a context is touched.
  if (!wanted || !wanted()) return false;
  Vector<PDOCG> groups = FindChanges(context, config, events);
  Vector<KSBool> states;
  // FindChanges returns only groups whose decision differs from their present state, so the new
  // state is the opposite of the present one. All are read before any is set.
  for (const PDOCG group : groups) states.push_back(!context->IsOn(*group));
  // The null ends the list of groups; it has no partner among the states.
  groups.push_back(nullptr);
  PDOCContextSetOCGStates(context, groups.data(), states.data());
  return !states.empty();
}

// Gives a plain copy if the host does not want automatic states, and an empty pointer if no copy
// could be made. The given context keeps its states.
AutoFreeOCContext MakeCopyWithAutoStateChanges(PDOCContext context, PDOCConfig config,
                                               std::span<const KSAtom> events) {
  AutoFreeOCContext copy(PDOCContextMakeCopy(context));
  if (!copy) return copy;
  // The copy is quiet only while the automatic states go in; whoever receives it gets a context
  // with the flag off again.
  copy->quiet = true;
  ApplyAutoStateChanges(copy.get(), config, events);
  copy->quiet = false;
  return copy;
}

}  // namespace zolf

// Does not ask whether the host wants automatic states, so it can list changes that
// PDOCContextApplyAutoStateChanges would not make.
PDOCG* PDOCContextFindAutoStateChanges(PDOCContext context, PDOCConfig config, KSAtom event) {
  return Guard([&] { return NewListUnlessEmpty(FindChanges(context, config, {&event, 1})); });
}

KSBool PDOCContextApplyAutoStateChanges(PDOCContext context, PDOCConfig config, KSAtom event) {
  return Guard([&] { return ApplyAutoStateChanges(context, config, {&event, 1}); });
}

PDOCContext PDOCContextMakeCopyWithAutoStateChanges(PDOCContext context, PDOCConfig config,
                                                    KSAtom event) {
  return Guard([&] {
    return MakeCopyWithAutoStateChanges(context, config, {&event, 1}).release();
  });
}
