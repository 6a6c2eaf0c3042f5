// Which groups and configurations a document or page has.

#include "document/pages/page.h"
#include "layers/lists.h"
#include "layers/references.h"

using namespace zolf;

namespace {

// `visit` returns whether to go on.
void ForEachGroupOfPage(PDPage page, FunctionRef<bool(PDOCG)> visit) {
  // Shared by all references of the page, so a group named by two memberships reaches `visit`
  // once, at its first mention: {A, B} and then {B, C} give A, B, C. A false from `visit` ends the
  // walk over references as well as the inner loop.
  HashSet<PDOCG> seen;
  OCProperties& properties = OCProperties::Of(Checked(page).doc);
  ForEachReferenceOfPage(properties, page->dict, [&](const OCReference& reference) {
    for (const PDOCG group : GroupsNamedBy(*reference.membership)) {
      if (seen.insert(group).second && !visit(group)) return false;
    }
    return true;
  });
}

}  // namespace

// Reads the catalog directly, without OCProperties::Of, and only after the test for an open
// document has passed.
KSBool PDDocHasOC(PDDoc doc) {
  return Guard([&] {
    return PDDocIsOpen(doc) &&
           !doc->catalog.FindDict(atoms::OCProperties).FindArray(atoms::OCGs).empty();
  });
}

// Without a document there is no optional content to tell of, and these three say so.
uint32_t PDDocGetNumOCGs(PDDoc doc) {
  return Guard([&]() -> uint32_t {
    return doc ? static_cast<uint32_t>(OCProperties::Of(doc).groups.live_count()) : 0;
  });
}

PDOCG* PDDocGetOCGs(PDDoc doc) {
  return Guard(
      [&]() -> PDOCG* { return doc ? NewList(OCProperties::Of(doc).groups.Live()) : nullptr; });
}

void PDDocEnumOCGs(PDDoc doc, PDOCGEnumProc proc, void* client_data) {
  Guard([&] {
    Require(proc);
    for (const PDOCG group : OCProperties::Of(doc).groups.Live()) {
      // Tested right before each call, so a group that an earlier call of `proc` retired is passed
      // over.
      if (!group->retired && !proc(group, client_data)) return;
    }
  });
}

PDOCConfig PDDocGetOCConfig(PDDoc doc) {
  return Guard(
      [&]() -> PDOCConfig { return doc ? &OCProperties::Of(doc).default_config : nullptr; });
}

// True only if `proc` never stopped the walk and /Configs had entries: with the default
// configuration alone the result is false, though `proc` was called once and agreed.
KSBool PDDocEnumOCConfigs(PDDoc doc, PDOCConfigEnumProc proc, void* client_data) {
  return Guard([&] {
    Require(proc);
    OCProperties& properties = OCProperties::Of(doc);
    if (!proc(&properties.default_config, client_data)) return false;
    // The procedure may destroy the configuration that it is given.
    const CosArray listed = properties.Dict().FindArray(atoms::Configs);
    // Copied out first, so changes that `proc` makes to the array disturb neither this loop nor
    // the emptiness test after it.
    const Vector<CosValue> alternates(listed.begin(), listed.end());
    for (const CosValue entry : alternates) {
      if (!proc(properties.alternate_configs.Find(entry), client_data)) return false;
    }
    return !alternates.empty();
  });
}

void PDPageEnumOCGs(PDPage page, PDOCGEnumProc proc, void* client_data) {
  Guard([&] {
    Require(proc);
    ForEachGroupOfPage(page, [&](PDOCG group) { return proc(group, client_data) != 0; });
  });
}

PDOCG* PDPageGetOCGs(PDPage page) {
  return Guard([&] {
    Vector<PDOCG> groups;
    ForEachGroupOfPage(page, [&](PDOCG group) {
      groups.push_back(group);
      return true;
    });
    return NewListUnlessEmpty(groups);
  });
}
