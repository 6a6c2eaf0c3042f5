// Making, finding and reading membership dictionaries, and putting them on annotations.

#include <algorithm>

#include "layers/arrays.h"
#include "layers/condition.h"
#include "layers/edit.h"
#include "layers/lists.h"
#include "layers/references.h"
#include "layers/visibility.h"

using namespace zolf;

namespace {

// Borrows the caller's list: `groups` is only a view, so a request must not outlive the call that
// builds it.
struct MembershipRequest {
  std::span<const PDOCG> groups;
  PDOCMDVisPolicy policy;
  CosValue expression;
};

// For a single group the policies come down to two, of which "on" is the default.
bool MustStatePolicy(const MembershipRequest& request) {
  // With one group, kOCMDAllOn goes unwritten; with two, /P states it. Any-on is never written,
  // since it is what a reader assumes when /P is absent.
  return request.policy == kOCMDAnyOff || request.policy == kOCMDAllOff ||
         (request.policy == kOCMDAllOn && request.groups.size() > 1);
}

PDOCMD OCMDCreate(OCProperties& properties, const MembershipRequest& request) {
  OCCheckEditPermission(properties);
  const CosDoc cos = properties.doc->cos;
  // A null expression passes. The checks come before the dictionary is made, so a refused request
  // leaves none behind.
  Require(!request.expression || request.expression.Doc() == cos, kErrDifferentDocuments);
  // A single group is stored as its own dictionary, several as an array. CheckedIn raises for a
  // destroyed group or one of another document.
  const CosValue groups = request.groups.size() == 1
                              ? CosValue(CheckedIn(properties, request.groups.front()).dict)
                              : CosValue(NewGroupArray(properties, request.groups));

  const CosDict dict = CosDict::New(
      cos, {{atoms::Type, CosValue::Name(atoms::OCMD)}, {atoms::OCGs, groups}}, CosKind::kIndirect);
  if (MustStatePolicy(request)) dict.PutName(atoms::P, PolicyName(request.policy));
  // An expression that is not an array is dropped without an error.
  if (request.expression.IsArray()) dict.Put(atoms::VE, request.expression);
  return properties.Membership(dict);
}

bool Matches(const _t_PDOCMD& membership, const MembershipRequest& request) {
  // An expression that is not an array is compared as if there were none, in line with what
  // OCMDCreate writes.
  if (OCMDGetVisPolicy(membership) != request.policy ||
      membership.dict.FindArray(atoms::VE) != request.expression.AsArray()) {
    return false;
  }
  const Vector<PDOCG> groups = OCMDGetGroupList(membership);
  // The order of the groups does not matter but repeats do: {A, B} matches {B, A}, not {A, A, B}.
  return std::is_permutation(groups.begin(), groups.end(), request.groups.begin(),
                             request.groups.end());
}

// One that pages use is preferred.
PDOCMD FindMembership(OCProperties& properties, const MembershipRequest& request) {
  for (const OCReference& reference : ReferencesOfDocument(properties)) {
    if (Matches(*reference.membership, request)) return reference.membership;
  }
  // The second pass catches memberships that have a record but that the references did not yield,
  // such as one just created and not yet put on anything.
  for (const PDOCMD membership : properties.memberships.Live()) {
    if (Matches(*membership, request)) return membership;
  }
  return nullptr;
}

// `choose` gives the new /OC.
template <class Choose>
void ChangeAnnotMembership(CosDict annot, Choose choose) {
  const OCProperties* properties = annot ? OCProperties::OfObject(annot) : nullptr;
  // A null annotation and one that belongs to no PDDoc both fail here, before any notification
  // goes out.
  Require(properties);
  Broadcast(kPDAnnotWillChange, annot.handle(), KSAtom{atoms::OC});
  // Errors are held back so that each "will change" gets its "did change", which carries the
  // error. Raising directly would leave listeners with an unfinished change.
  const KSErrorCode error = Try([&] {
    for (const PDPermObject object : {kPDPermObjDoc, kPDPermObjAnnot, kPDPermObjLink}) {
      if (!properties->is_copying) PDDocRequirePermission(properties->doc, object, kPDPermOpModify);
    }
    // `choose` runs inside the Try, so a membership that it rejects is also reported to the
    // listeners, and /OC keeps its old value.
    annot.Put(atoms::OC, choose(*properties));
  });
  Broadcast(kPDAnnotDidChange, annot.handle(), KSAtom{atoms::OC}, error);
  RaiseIfError(error);
}

}  // namespace

// Makes a new dictionary even if an equal one exists. A null or empty list gives null, but the
// document is checked first.
PDOCMD PDOCMDCreate(PDDoc doc, const PDOCG* groups, PDOCMDVisPolicy policy) {
  return Guard([&] {
    OCProperties& properties = OCProperties::Of(doc);
    const MembershipRequest request = {ListSpan(groups), policy, {}};
    return request.groups.empty() ? nullptr : OCMDCreate(properties, request);
  });
}

PDOCMD PDOCMDFindOrCreate(PDDoc doc, const PDOCG* groups, PDOCMDVisPolicy policy) {
  return PDOCMDFindOrCreateEx(doc, groups, policy, kCosNullObj);
}

PDOCMD PDOCMDFindOrCreateEx(PDDoc doc, const PDOCG* groups, PDOCMDVisPolicy policy,
                            CosObj expression) {
  return Guard([&]() -> PDOCMD {
    OCProperties& properties = OCProperties::Of(doc);
    const MembershipRequest request = {ListSpan(groups), policy, expression};
    // Without groups nothing is searched or made, even if there is an expression.
    if (request.groups.empty()) return nullptr;
    const PDOCMD found = FindMembership(properties, request);
    return found ? found : OCMDCreate(properties, request);
  });
}

// Null if the object belongs to no PDDoc or its type is neither OCMD nor OCG. A plain group's
// dictionary thus gets a membership record too.
PDOCMD PDOCMDGetFromCosObj(CosObj obj) {
  return Guard([&] {
    OCProperties* properties = OCProperties::OfObject(obj);
    return properties ? properties->Membership(obj) : nullptr;
  });
}

CosObj PDOCMDGetCosObj(PDOCMD membership) {
  return Guard([&] { return Checked(membership).dict.handle(); });
}

PDDoc PDOCMDGetPDDoc(PDOCMD membership) {
  return Guard([&] { return Checked(membership).owner.doc; });
}

PDOCG* PDOCMDGetOCGs(PDOCMD membership) {
  return Guard([&] { return NewListUnlessEmpty(GroupsNamedBy(Checked(membership))); });
}

PDOCMDVisPolicy PDOCMDGetVisPolicy(PDOCMD membership) {
  return Guard([&] { return OCMDGetVisPolicy(Checked(membership)); });
}

KSBool PDOCMDGetVisibilityExpression(PDOCMD membership, CosObj* expression) {
  return Guard([&] {
    const std::optional<CosValue> found = Checked(membership).dict.Find(atoms::VE);
    // `expression` may be null when only the presence of /VE matters. It is left untouched if
    // there is none.
    if (found && expression) *expression = *found;
    return found.has_value();
  });
}

PDOCMD PDAnnotGetOCMD(CosObj annot) {
  return Guard([&] { return PDOCMDGetFromCosObj(CosDict(annot).Get(atoms::OC)); });
}

KSBool PDAnnotIsCurrentlyVisible(CosObj annot, PDOCContext context) {
  return Guard([&] { return DrawsLayer(context, CosDict(annot).Get(atoms::OC)); });
}

void PDAnnotSetOCMD(CosObj annot, PDOCMD membership) {
  Guard([&] {
    ChangeAnnotMembership(annot, [&](const OCProperties& properties) {
      // Null raises here as well, so taking a membership off needs PDAnnotRemoveOCMD.
      return CheckedIn(properties, membership).dict;
    });
  });
}

void PDAnnotRemoveOCMD(CosObj annot) {
  // In PDF a null value means the same as an absent entry, so putting null as /OC takes the
  // annotation out of its membership.
  Guard([&] { ChangeAnnotMembership(annot, [](const OCProperties&) { return CosValue(); }); });
}
