/*
 * Gives the objects that a content uses their names in a resource dictionary, and lists or merges
 * such resources. PDEContentStartNaming opens empty maps, PDEContentResourceName then names each
 * object and enters it in the dictionary, the lookup reads those names back, and
 * PDEContentFinishNaming drops the maps. The maps make repeated requests give one name, while the
 * counters that number the names live on the content itself and outlast a round of naming. The
 * merge works on dictionaries alone and undoes its additions if it fails.
 */
#include "content/model/resource_names.h"

#include <cstdio>
#include <utility>

#include "content/fonts/element_font.h"
#include "content/model/deep_copy.h"
#include "content/model/form.h"
#include "runtime/atoms.h"
#include "runtime/containers.h"

using namespace zolf;

namespace zolf {
namespace {

struct KindName {
  const char* prefix;
  KSAtom category;
};

// `kind` is the number that ResourceKind answers and also the index into resource_counters, so
// rows and numbers have to change together. Six kinds share the Font category but count
// separately, which their different prefixes allow. The index is not checked.
const KindName& KindOf(int kind) {
  static const KindName kKinds[kResourceKinds] = {
      {"F", atoms::Font},       {"T1_", atoms::Font},      {"TT", atoms::Font},
      {"C0_", atoms::Font},     {"C2_", atoms::Font},      {"T3_", atoms::Font},
      {"Fm", atoms::XObject},   {"Im", atoms::XObject},    {"PS", atoms::XObject},
      {"GS", atoms::ExtGState}, {"CS", atoms::ColorSpace}, {"P", atoms::Pattern},
      {"Sh", atoms::Shading},   {"MC", atoms::Properties}};
  return kKinds[kind];
}

int FontKind(CosDict font) {
  if (font.HasName(atoms::Subtype, atoms::Type1)) return 1;
  if (font.HasName(atoms::Subtype, atoms::TrueType)) return 2;
  if (font.HasName(atoms::Subtype, atoms::Type3)) return 5;
  if (font.HasName(atoms::Subtype, atoms::Type0)) {
    // A composite font is told apart by its first descendant: CIDFontType0 gives 3, and anything
    // else gives 4.
    const CosDict descendant = font.FindArray(atoms::DescendantFonts)[0];
    return descendant.HasName(atoms::Subtype, atoms::CIDFontType0) ? 3 : 4;
  }
  return 0;
}

// The key under which `category` holds `obj` itself, or KSAtomNull.
KSAtom HeldName(CosDict category, CosValue obj) {
  for (const CosEntry entry : category) {
    // Compared by handle, so an equal but separate object does not count as held.
    if (entry.value.handle() == obj.handle()) return entry.key.Atom();
  }
  return KSAtomNull;
}

}  // namespace

int ResourceKind(_t_PDEObject& object) {
  switch (CheckedAny(&object).GetType()) {
    case kPDEImage:
      return 7;
    case kPDEForm:
      return 6;
    case kPDEPS:
      return 8;
    case kPDEColorSpace:
      return 10;
    case kPDEExtGState:
      return 9;
    case kPDEPattern:
      return 11;
    case kPDEShading:
      return 12;
    case kPDEPlace:
    case kPDEContainer:
    case kPDEGroup:
    case kPDEBeginContainer:
    case kPDEBeginGroup:
      return 13;
    case kPDEFont: {
      // A stand-in is named as the font it is written for.
      const CosObj stands_for = static_cast<_t_PDEFont&>(object).stands_for;
      return FontKind(CosObjEqual(stands_for, kCosNullObj) ? CosDict(object.GetCosObjValue())
                                                           : CosDict(stands_for));
    }
    default:
      KSAssertFailed(__FILE__, __LINE__, "a resource kind");
      // The raise follows the assertion so that no path leaves the function without a kind.
      Raise(kErrPDEUnknownResourceType);
  }
}

void PDEContentStartNaming(_t_PDEContent& content, bool new_resources) {
  // Replaces the maps of an earlier round. The counters restart only for new resources; a
  // dictionary that already holds generated names is better served by numbers that carry on.
  content.naming.emplace();
  if (new_resources)
    std::fill(std::begin(content.resource_counters), std::end(content.resource_counters), 0u);
}

void PDEContentFinishNaming(_t_PDEContent& content) {
  // The references go only after the maps are out of the content.
  std::optional<ResourceNaming> naming = std::move(content.naming);
  // A moved-from optional still counts as holding a value, so it needs the reset for the content
  // to read as not being named. The references themselves go when the local is destroyed on
  // return.
  content.naming.reset();
}

CosValue ResourceValue(CosValue obj, CosDict category) {
  // An indirect object can be entered as it stands. A direct one that is stored goes on to be
  // copied for the category's document.
  if (obj.IsIndirect() || !cos_handle::IsStored(obj.handle())) return obj;
  if (obj.IsDict() && CosDict(obj).HasName(atoms::Type, atoms::OCMD)) {
    return PDECosCopyOCReference(obj.Doc(), obj, false);
  }
  return PDECosCopyDirectParts(category.Doc(), obj, false);
}

KSAtom PDEContentResourceName(_t_PDEContent& content, _t_PDEObject& object, CosDoc doc,
                              CosDict resources) {
  if (!content.naming) content.naming.emplace();
  ResourceNaming& naming = *content.naming;
  // Comes before the map lookup, so a form that was named earlier is still marked.
  if (content.writer_mode == kWriterModeMarksForms && CheckedAny(&object).GetType() == kPDEForm) {
    auto& form = static_cast<_t_PDEForm&>(object);
    form.SetFlagsChecked(form.flags() | kPDEFormNamedByWriter);
  }
  if (const auto found = naming.objects.find(&object); found != naming.objects.end()) {
    return found->second.second;
  }
  const CosValue obj = object.GetCosObjForDoc(doc);
  // Nothing is recorded for a null object, so a later call asks for its Cos object again.
  if (obj.IsNull()) return KSAtomNull;
  KSAtom name;
  // Two objects that stand for one Cos object share a name, even though each has its own entry in
  // the first map.
  if (const auto found = naming.cos_objects.find(obj.handle()); found != naming.cos_objects.end()) {
    name = found->second;
  } else {
    const int kind = ResourceKind(object);
    const KindName& kind_name = KindOf(kind);
    CosDict category = resources.FindDict(kind_name.category);
    if (!category) {
      // A missing category is made in the document of the resources and entered at once, so naming
      // changes the caller's dictionary.
      category = CosDict::New(resources.Doc());
      resources.Put(kind_name.category, category);
    }
    const CosValue value = ResourceValue(obj, category);
    // A caller's dictionary may hold the generated name for something else already: that
    // name would make its users draw this object, so the counter goes on past it.
    for (;;) {
      char text[32];
      // The counter moves on with each try. If it is at 0 and Fm0 belongs to another form, the
      // loop tries Fm0, then takes Fm1 and leaves the counter at 2.
      std::snprintf(text, sizeof text, "%s%lu", kind_name.prefix,
                    static_cast<unsigned long>(content.resource_counters[kind]++));
      name = Intern(text);
      const CosValue present = category.Get(name);
      if (present.IsNull()) {
        // What the dictionary holds under a name of its own keeps that name: a second name
        // for it would make the dictionary grow with each write.
        if (const KSAtom held = HeldName(category, obj); held != KSAtomNull) {
          // The generated name is given up here, though its number stays used.
          name = held;
        } else {
          category.Put(name, value);
        }
        break;
      }
      // A name that already leads to this object is reused and nothing is put.
      if (present == obj || present == value) break;
    }
    naming.cos_objects[obj.handle()] = name;
  }
  // The reference keeps the object alive while its address is a key; otherwise a new object at the
  // same address would be given the old one's name.
  naming.objects[&object] = {Ref(&object), name};
  return name;
}

KSAtom PDEContentLookupResourceName(const _t_PDEContent& content, const _t_PDEObject& object) {
  // Gives no new names: the null atom means that naming is not under way or that the object has
  // not been named.
  if (!content.naming) return KSAtomNull;
  const auto found = content.naming->objects.find(&object);
  return found == content.naming->objects.end() ? KSAtomNull : found->second.second;
}

void PDEContentCopyResourceCounters(const _t_PDEContent& source, _t_PDEContent& target) {
  // Lets the target carry on the numbering: if the source's form counter is at 3, the target's
  // next form tries Fm3 first.
  std::copy(std::begin(source.resource_counters), std::end(source.resource_counters),
            std::begin(target.resource_counters));
}

void PDEContentCopyResourceCountersEntry(PDEContent source, PDEContent target) {
  Guard([&] {
    PDEContentCopyResourceCounters(CheckedAs<_t_PDEContent>(source),
                                   CheckedAs<_t_PDEContent>(target));
  });
}

}  // namespace zolf

// --- Exports ---

int32_t PDEContentGetResources(PDEContent content, int32_t kind, PDEObject* resources) {
  return Guard([&] {
    _t_PDEContent& checked = CheckedAs<_t_PDEContent>(content);
    static constexpr PDEType kWanted[] = {kPDEFont, kPDEXObject, kPDEColorSpace};
    // Checked before kWanted is indexed: 0 asks for fonts, 1 for XObjects and 2 for colour spaces.
    Require(kind >= 0 && kind < 3);
    Vector<_t_PDEObject*> objects;
    HashSet<const void*> seen;
    struct Walk {
      Vector<_t_PDEObject*>* objects;
      HashSet<const void*>* seen;
      PDEType wanted;
    } walk{&objects, &seen, kWanted[kind]};
    checked.EnumResources(
        [](_t_PDEObject* resource, _t_PDEObject*, void* data) {
          auto& w = *static_cast<Walk*>(data);
          // The insertion runs first and for each kind of resource, so one that several elements
          // use is listed once.
          if (w.seen->insert(resource).second && resource->GetType() == w.wanted) {
            w.objects->push_back(resource);
          }
          return true;
        },
        &walk);
    // No size is passed in, so the caller asks with null first and then brings an array for that
    // many pointers. No reference is taken on what is listed.
    if (resources) std::copy(objects.begin(), objects.end(), resources);
    return static_cast<int32_t>(objects.size());
  });
}

void PDEMergeResourcesDict(const CosObj* destination, CosDoc doc, const CosObj* source) {
  Guard([&] {
    Require(destination && source);
    const CosDict into(*destination);
    const CosDict from(*source);
    // What the merge added, so that a failure part way leaves the destination as it was.
    Vector<std::pair<CosDict, CosName>> added_keys;
    Vector<std::pair<CosArray, int32_t>> grown_arrays;
    try {
      for (const CosEntry& entry : from.Entries()) {
        const bool is_procset = entry.key == CosName(atoms::ProcSet);
        // A category of the wrong kind, on either side, is left as it stands.
        if (is_procset ? !entry.value.IsArray() : !entry.value.AsDict()) continue;
        // What the destination already holds wins: present keys keep their values, and only
        // missing ones are added.
        if (!into.Has(entry.key)) {
          into.Put(entry.key, is_procset ? CosValue(CosArray::New(doc)) : CosDict::New(doc));
          added_keys.emplace_back(into, entry.key);
        }
        if (is_procset) {
          const CosArray names = into.FindArray(entry.key);
          if (!names) continue;
          // The size is noted before the first append, so that the undo can cut the array back to
          // it. An array of 2 that grew to 4 is resized to 2.
          grown_arrays.emplace_back(names, names.size());
          for (const CosValue name : entry.value.AsArray()) {
            if (name.IsName() && !names.IndexOf(name)) names.Append(name);
          }
          continue;
        }
        const KSAtom key = entry.key.Atom();
        const bool known = key == atoms::Font || key == atoms::XObject || key == atoms::ExtGState ||
                           key == atoms::ColorSpace || key == atoms::Pattern ||
                           key == atoms::Shading || key == atoms::Properties;
        if (!known) {
          KSAssertFailed(__FILE__, __LINE__, "a resource category");
          continue;
        }
        const CosDict category = into.FindDict(entry.key);
        if (!category) continue;
        for (const CosEntry& resource : entry.value.AsDict().Entries()) {
          if (!category.Has(resource.key)) {
            category.Put(resource.key, ResourceValue(resource.value, category));
            added_keys.emplace_back(category, resource.key);
          }
        }
      }
    } catch (...) {
      // Runs backwards, so resources leave a category before the category itself is removed.
      for (auto it = added_keys.rbegin(); it != added_keys.rend(); ++it)
        it->first.Remove(it->second);
      for (auto it = grown_arrays.rbegin(); it != grown_arrays.rend(); ++it) {
        it->first.Resize(it->second);
      }
      // Passed on after the undo, so that Guard still sees the failure.
      throw;
    }
  });
}
