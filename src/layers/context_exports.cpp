// The public operations on contexts.

#include "layers/context.h"
#include "layers/lists.h"
#include "layers/visibility.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace {

// Runs `edit` between the two notifications.
template <class Edit>
void ChangeContext(PDOCContext context, PDOCContextChange change, const PDOCG* groups, Edit edit) {
  Guard([&] {
    // Read once, so that the two notifications are sent or omitted together even if the flag
    // changes in between. A null context raises here, before listeners hear anything.
    const bool notifies = !Checked(context).quiet;
    if (notifies) Broadcast(kPDOCContextWillChange, context, change, groups);
    // The error is held back until the second notification has gone out with it, so listeners that
    // prepared for a change also learn that it failed.
    const KSErrorCode error = Try(edit);
    if (notifies) Broadcast(kPDOCContextDidChange, context, change, groups, error);
    RaiseIfError(error);
  });
}

_t_PDOCContext& WithStack(PDOCContext context) {
  // The document's own context takes no blocks; pushing to it or popping from it raises
  // kErrBadLayer.
  Require(!Checked(context).is_documents_own(), kErrBadLayer);
  return *context;
}

}  // namespace

PDOCContext PDDocGetOCContext(PDDoc doc) {
  return Guard([&] { return OCProperties::Of(doc).own_context(); });
}

PDOCContext PDOCContextNew(PDOCContextInitMode mode, PDOCContext other, PDOCConfig config,
                           PDDoc doc) {
  return Guard([&]() -> PDOCContext {
    // Without optional content there are no layers to set: callers draw everything.
    if (!doc) return nullptr;
    OCProperties& properties = OCProperties::Of(doc);
    if (!properties.Dict()) return nullptr;
    // The holder frees the new context if Init raises, for example because `other` belongs to a
    // different document. On success the caller receives the one reference it starts with.
    AutoFreeOCContext context(properties.NewContext());
    context->Init(mode, other, config);
    return context.release();
  });
}

PDOCContext PDOCContextNewWithInitialState(PDDoc doc) {
  return PDOCContextNew(kOCInitFromConfig, nullptr, PDDocGetOCConfig(doc), doc);
}

// Unlike PDOCContextNew, does not ask whether the document has optional content. With kOCDrawAll,
// Draws returns true whatever the states say.
PDOCContext PDOCContextNewWithOCDisabled(PDDoc doc) {
  return Guard([&] {
    AutoFreeOCContext context(OCProperties::Of(doc).NewContext());
    context->SetDrawsOtherContent(true);
    context->SetDrawType(kOCDrawAll);
    return context.release();
  });
}

// The copy takes over the settings only: it has its own serial, an empty stack and no kept
// answers.
PDOCContext PDOCContextMakeCopy(PDOCContext context) {
  return PDOCContextNew(kOCInitFromContext, context, nullptr, PDOCContextGetPDDoc(context));
}

void PDOCContextInit(PDOCContext context, PDOCContextInitMode mode, PDOCContext other,
                     PDOCConfig config) {
  ChangeContext(context, kPDOCContextInitialized, nullptr,
                [&] { Checked(context).Init(mode, other, config); });
}

void PDOCContextFree(PDOCContext context) {
  Guard([&] {
    // The document's own context is not counted, here or in PDOCContextAddRef, so releasing it has
    // no effect.
    if (!context || context->is_documents_own()) return;
    if (--context->ref_count == 0) context->owner.DeleteContext(context);
  });
}

PDDoc PDOCContextGetPDDoc(PDOCContext context) {
  return Guard([&] { return Checked(context).owner.doc; });
}

KSBool PDOCGGetCurrentState(PDOCG group, PDOCContext context) {
  return Guard([&] { return Checked(context).IsOn(Checked(group)); });
}

void PDOCGSetCurrentState(PDOCG group, PDOCContext context, KSBool on) {
  // Listeners get groups as a list ended by null, as from PDOCContextSetOCGStates, so a single
  // group is wrapped in one.
  const PDOCG groups[] = {group, nullptr};
  ChangeContext(context, kPDOCStatesChanged, groups, [&] { context->SetOn(Checked(group), on); });
}

void PDOCContextGetOCGStates(PDOCContext context, const PDOCG* groups, KSBool* states) {
  Guard([&] {
    for (const PDOCG group : ListSpan(groups)) {
      // Required inside the loop, so `states` may be null when there are no groups to report.
      Require(states);
      *states++ = PDOCGGetCurrentState(group, context);
    }
  });
}

void PDOCContextSetOCGStates(PDOCContext context, const PDOCG* groups, const KSBool* states) {
  // With no groups nothing changes, so no notifications are sent and the context is not looked at.
  if (!groups || !*groups) return;
  ChangeContext(context, kPDOCStatesChanged, groups, [&] {
    Require(states);
    // States pair with groups by position: groups A, B, null with states 1, 0 turn A on and B off.
    // If a group raises, those before it keep their new states.
    for (const PDOCG group : ListSpan(groups)) context->SetOn(Checked(group), *states++);
  });
}

KSBool PDOCGGetUserOverride(PDOCG group, PDOCContext context) {
  return Guard([&] { return Checked(context).IsOverridden(Checked(group)); });
}

void PDOCGSetUserOverride(PDOCG group, PDOCContext context, KSBool overridden) {
  Guard([&] { Checked(context).SetOverridden(Checked(group), overridden); });
}

void PDOCContextClearAllUserOverrides(PDOCContext context) {
  Guard([&] { Checked(context).ClearOverrides(); });
}

KSAtom* PDOCContextGetIntent(PDOCContext context) {
  return Guard([&] { return NewList(Checked(context).intents(), KSAtomNull); });
}

void PDOCContextSetIntent(PDOCContext context, const KSAtom* intents) {
  // Null stands for All. An empty list is different: IntentsMatch finds no group for it.
  static constexpr KSAtom kAll[] = {atoms::All, KSAtomNull};
  ChangeContext(context, kPDOCIntentChanged, nullptr,
                [&] { context->SetIntents(ListSpan(intents ? intents : kAll, KSAtomNull)); });
}

KSBool PDOCGUsedInOCContext(PDOCG group, PDOCContext context) {
  return Guard([&] {
    const auto& record = Checked(group);
    // Without a context to restrict them, all groups count as used, but the group itself must
    // still be valid.
    if (!context) return true;
    const Intents intents = ReadGroupIntents(record.dict);
    record.owner.intents.Note(intents);
    // Needs no synchronization, which touches the group states but not the intents.
    return IntentsMatch(intents, context->intents());
  });
}

KSBool PDOCContextGetNonOCDrawing(PDOCContext context) {
  return Guard([&] { return Checked(context).draws_other_content(); });
}

void PDOCContextSetNonOCDrawing(PDOCContext context, KSBool draws) {
  ChangeContext(context, kPDOCNonOCDrawingChanged, nullptr,
                [&] { context->SetDrawsOtherContent(draws); });
}

PDOCDrawEnumType PDOCContextGetOCDrawEnumType(PDOCContext context) {
  return Guard([&] { return Checked(context).draw_type(); });
}

void PDOCContextSetOCDrawEnumType(PDOCContext context, PDOCDrawEnumType type) {
  ChangeContext(context, kPDOCDrawEnumTypeChanged, nullptr, [&] { context->SetDrawType(type); });
}

KSBool PDOCMDIsCurrentlyVisible(PDOCMD membership, PDOCContext context) {
  return Guard([&] {
    if (context) Checked(context);  // in step with the document even when nothing is asked
    return !membership || Checked(context).IsVisible(membership);
  });
}

KSBool PDOCMDsAreCurrentlyVisible(const PDOCMD* memberships, PDOCContext context) {
  for (const PDOCMD membership : ListSpan(memberships)) {
    // Stops at the first hidden membership. A list without memberships counts as visible.
    if (!PDOCMDIsCurrentlyVisible(membership, context)) return false;
  }
  return true;
}

void PDOCContextPushOCMD(PDOCContext context, PDOCMD membership) {
  Guard([&] { WithStack(context).Push(membership); });
}

void PDOCContextPopOCMD(PDOCContext context) {
  Guard([&] { WithStack(context).Pop(); });
}

void PDOCContextResetOCMDStack(PDOCContext context) {
  Guard([&] {
    // Resetting the document's own context is quietly ignored, whereas Push and Pop raise for it.
    if (!Checked(context).is_documents_own()) context->ResetStack();
  });
}

KSBool PDOCContextContentIsVisible(PDOCContext context) {
  return Guard([&] { return Checked(context).DrawsHere(); });
}

KSBool PDOCContextXObjectIsVisible(PDOCContext context, CosObj xobject) {
  return Guard([&] {
    const PDOCMD membership = PDOCMDGetFromCosObj(CosDict(xobject).Get(atoms::OC));
    // An XObject without a membership is drawn like its surroundings. WouldDraw cannot answer
    // that: with a null membership outside all blocks it gives Draws(true), which ignores that
    // other content may be switched off. With a membership, the answer is the one a pushed block
    // would get, without touching the stack.
    return membership ? Checked(context).WouldDraw(membership) : Checked(context).DrawsHere();
  });
}
