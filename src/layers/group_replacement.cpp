// Destroying a group or putting another in its place, wherever the document names it.

#include "layers/arrays.h"
#include "layers/config.h"
#include "layers/edit.h"
#include "layers/references.h"

using namespace zolf;

namespace {

// A null replacement leaves the list, but keeps its place in the expression.
void ReplaceInMembership(CosDict membership, CosDict group, CosDict replacement) {
  // The entry is either a single group or an array of groups, and the two need different edits.
  const CosValue listed = membership.Get(atoms::OCGs);
  if (listed == group) {
    membership.Put(atoms::OCGs, replacement);
  } else if (replacement) {
    ReplaceAll(listed, group, replacement);
  } else {
    RemoveAll(listed, group);
  }
  ForEachNestedArray(membership.Get(atoms::VE), [&](CosArray expression) {
    // Operands must not move up. If A is destroyed, [And A B] becomes [And null B], and [Not A]
    // keeps an operand.
    ReplaceAll(expression, group, replacement);
    return true;
  });
}

void RemoveFromConfig(CosDict config, CosDict group) {
  for (const KSAtom key : {atoms::ON, atoms::OFF, atoms::Locked}) RemoveAll(config.Get(key), group);
  // These two may hold arrays within arrays, so the group is removed at every depth, unlike in the
  // flat lists above.
  for (const KSAtom key : {atoms::Order, atoms::RBGroups}) {
    ForEachNestedArray(config.Get(key), [&](CosArray array) {
      RemoveAll(array, group);
      return true;
    });
  }
  for (const CosDict automatic : config.FindArray(atoms::AS)) {
    RemoveAll(automatic.Get(atoms::OCGs), group);
  }
}

void DestroyOCG(_t_PDOCG& group) {
  OCProperties& properties = group.owner;
  const CosDict dict = group.dict;
  // Reading the pages is what may fail, so it comes before any change.
  const Vector<OCReference> references = ReferencesOfDocument(properties);
  // Raised before the first change, so contexts synchronize again even if a later step fails.
  ++properties.generation;

  for (const PDOCConfig config : properties.AllConfigs()) {
    RemoveFromConfig(OCConfigGetDict(*config), dict);
  }
  for (const OCReference& reference : references) {
    // Here the content names the group itself rather than a membership dictionary. Without the
    // entry it is no longer optional.
    if (reference.membership->dict == dict) reference.holder.Remove(reference.key);
  }
  for (const PDOCMD membership : properties.memberships.Live()) {
    // A group named directly by content has a membership record that shares its dictionary. That
    // record ends with the group; others only lose their mention of it.
    if (membership->dict == dict) {
      properties.memberships.Retire(*membership);
    } else {
      ReplaceInMembership(membership->dict, dict, {});
    }
  }
  RemoveAll(properties.Dict().Get(atoms::OCGs), dict);
  properties.groups.Retire(group);
  // Comes last, because the steps above find the group by comparing with this dictionary.
  CosObjDestroy(dict);
}

// Changes the content and the memberships it refers to. Configurations are left alone, and the old
// group stays registered.
void ReplaceOCG(const _t_PDOCG& group, const _t_PDOCG& replacement) {
  // Collected before the first change, so failing to read the pages leaves the document as it was.
  const Vector<OCReference> references = ReferencesOfDocument(group.owner);
  ++group.owner.generation;
  HashSet<PDOCMD> done;
  for (const OCReference& reference : references) {
    const CosDict dict = reference.membership->dict;
    if (dict == group.dict) {
      reference.holder.Put(reference.key, replacement.dict);
    } else if (done.insert(reference.membership).second) {
      ReplaceInMembership(dict, group.dict, replacement.dict);
    }
  }
}

}  // namespace

void PDOCGDestroy(PDOCG group) {
  Guard([&] {
    EditLayers(Checked(group).owner, kPDOCGDestroyed, group, [&] {
      OCCheckEditPermission(group->owner);
      DestroyOCG(Checked(group));
      // Listeners then hear of null instead of the retired record. If destroying fails, EditLayers
      // reports the group itself with the error.
      return nullptr;
    });
  });
}

void PDDocReplaceOCG(PDOCG group, PDOCG replacement) {
  // Nothing to replace, so listeners are not told of a change.
  if (group == replacement) return;
  Guard([&] {
    // Listeners hear of the replacing group afterwards, whether or not the replacement took place.
    OCProperties& properties = Checked(group).owner;
    Broadcast(kPDDocOCWillChange, properties.doc, kPDOCGReplaced, group);
    const KSErrorCode error = Try([&] {
      OCCheckEditPermission(properties);
      ReplaceOCG(*group, CheckedIn(properties, replacement));
    });
    Broadcast(kPDDocOCDidChange, properties.doc, kPDOCGReplaced, replacement, error);
    RaiseIfError(error);
  });
}
