/*
 * Reads the tree of form fields both ways: up along Parent for names and inherited entries, down
 * along Kids to list a form's fields. ExtendName builds full names from the root down for both
 * FullName and the lister. FieldAndAncestors raises when a chain reaches kFieldDepth, whereas
 * InheritedEntry and the lister just stop there.
 */
#include "interactive/forms/fields.h"

#include <algorithm>
#include <array>

#include "interactive/forms/field_table.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/encoding/pdf_text.h"

namespace zolf {
namespace {

// Files each field under the bucket of its full name. A widget without a name takes its parent's
// and so shares its bucket, where the reversal puts it before the parent.
class FieldLister {
 public:
  void Visit(CosArray fields, const std::optional<U16String>& parent_name, size_t depth) {
    if (depth >= limits::kFieldDepth) return;
    for (const CosDict field : fields) {
      // A field met again is skipped with its kids, which also ends loops; it keeps its first
      // place.
      if (!field.IsDict() || !seen_.insert(field).second) continue;
      const std::optional<U16String> name = ExtendName(parent_name, field);
      if (name) buckets_[FormFieldTable::BucketOf(EncodePdfText(*name))].push_back(field);
      Visit(field.FindArray(atoms::Kids), name, depth + 1);
    }
  }

  // The last bucket comes first, and in each the last field.
  Vector<CosDict> Fields() const {
    Vector<CosDict> fields;
    for (const Vector<CosDict>& bucket : buckets_)
      fields.insert(fields.end(), bucket.begin(), bucket.end());
    // Fields a, b in bucket 0 and c in bucket 22 come out as c, b, a.
    std::ranges::reverse(fields);
    return fields;
  }

 private:
  std::array<Vector<CosDict>, FormFieldTable::kBuckets> buckets_;
  CosObjSet seen_;
};

}  // namespace

bool IsWidget(CosDict dict) { return dict.IsDict() && dict.HasName(atoms::Subtype, atoms::Widget); }

Vector<CosDict> FieldAndAncestors(CosDict field) {
  Vector<CosDict> chain;
  for (; field.IsDict(); field = field.Get(atoms::Parent)) {
    Require(chain.size() < limits::kFieldDepth, kErrBadObject);
    chain.push_back(field);
  }
  return chain;
}

CosDict NamedField(CosDict field_or_widget) {
  for (const CosDict field : FieldAndAncestors(field_or_widget)) {
    if (field.Get(atoms::T).IsString()) return field;
  }
  // Without a name on the whole chain, the result is the argument itself, not its root.
  return field_or_widget;
}

CosValue InheritedEntry(CosDict field, KSAtom key) {
  for (size_t depth = 0; field && depth < limits::kFieldDepth; ++depth) {
    if (const std::optional<CosValue> value = field.Find(key)) return *value;
    field = field.FindDict(atoms::Parent);
  }
  return {};
}

std::optional<U16String> PartialName(CosDict field) {
  const std::optional<std::string_view> bytes = field.FindString(atoms::T);
  if (!bytes) return std::nullopt;
  U16String name = DecodePdfText(*bytes);
  // Some writers store a terminator, and a period at the end separates nothing.
  while (name.ends_with(u'\0') || name.ends_with(u'.')) name.pop_back();
  return name;
}

std::optional<U16String> ExtendName(const std::optional<U16String>& parent, CosDict field) {
  const std::optional<U16String> own = PartialName(field);
  // Parent "a" and own "b" give "a.b"; an own name that is present but empty still counts and
  // gives "a.".
  if (!parent || !own) return own ? own : parent;
  Require(parent->size() <= limits::kFieldPathLength, kErrBadObject);
  return *parent + u'.' + *own;
}

std::optional<U16String> FullName(CosDict field) {
  const Vector<CosDict> chain = FieldAndAncestors(field);
  std::optional<U16String> name;
  for (auto part = chain.rbegin(); part != chain.rend(); ++part) name = ExtendName(name, *part);
  return name;
}

Vector<CosDict> ListFields(CosDict form) {
  FieldLister lister;
  lister.Visit(form.FindArray(atoms::Fields), std::nullopt, 0);
  return lister.Fields();
}

}  // namespace zolf
