// The fields of a document that the form upkeep has met, by full name.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "zolf/document.h"

namespace zolf {

// The keys that fields inherit, by their bits in a node's mask.
enum FormFieldKey : uint32_t {
  kFormFieldDV = 1,
  kFormFieldV = 2,
  kFormFieldDA = 4,
  kFormFieldOH = 8,
  kFormFieldDR = 16,
  kFormFieldQ = 32,
  kFormFieldVT = 64,
};

// The states of a node.
enum FormFieldState : uint32_t {
  kFormFieldDetached = 1,    // not linked into the tree: it answers nothing
  kFormFieldSharedName = 8,  // other nodes have its name
  kFormFieldNeedsAppearance = 16,
  kFormFieldReadingKids = 32,
  kFormFieldNotTerminal = 64,  // it has kids with names of their own
};

struct FormFieldName;

struct FormFieldNode {
  FormFieldNode* parent = nullptr;
  std::deque<FormFieldNode*> kids;  // the last linked first
  FormFieldName* name = nullptr;
  CosDict dict;
  uint32_t keys = 0;  // the FormFieldKey bits of the entries that the dictionary has itself
  uint32_t annot_flags = 0;
  uint32_t field_flags = 0;
  uint32_t state = kFormFieldDetached;
  KSAtom type = KSAtomNull;
};

struct FormFieldName {
  U16String name;
  String bytes;                      // as a file spells it, which decides its bucket
  std::deque<FormFieldNode*> nodes;  // a field before its widgets
};

// One per Cos document, on the thread that looked at it.
class FormFieldTable {
 public:
  static constexpr uint32_t kBuckets = 23;
  static uint32_t BucketOf(std::string_view name);

  FormFieldTable(CosDoc doc, uint32_t serial) : doc_(doc), serial_(serial) {}
  CosDoc Doc() const { return doc_; }
  // That of the document that owns the Cos document, 0 if none does.
  uint32_t Serial() const { return serial_; }
  bool IsClosed() const { return closed_; }

  FormFieldName* Find(std::u16string_view name) const;
  // Makes the entry if there is none. A new entry comes first in its bucket.
  FormFieldName& Enter(std::u16string_view name);
  FormFieldNode* NodeOf(CosDict dict) const;
  FormFieldNode& MakeNode(CosDict dict);
  void Link(FormFieldNode& node, FormFieldName& name);
  // Takes it out of the tree; it keeps its name and dictionary.
  void Detach(FormFieldNode& node);
  void Drop(bool mark_closed);

  // From the last bucket to the first, each from its newest name.
  void Enumerate(bool skip_with_kids, bool first_of_name_only,
                 const std::function<bool(FormFieldNode&)>& proc) const;

  FormFieldNode* cached = nullptr;

 private:
  CosDoc doc_;
  uint32_t serial_;
  std::array<std::list<FormFieldName>, kBuckets> buckets_;
  HashMap<U16String, FormFieldName*> by_name_;
  CosObjMap<std::unique_ptr<FormFieldNode>> by_dict_;
  bool closed_ = false;
};

// The table of the document on this thread; made on first use.
FormFieldTable& FormFieldTableOf(CosDoc doc);

// Nothing if it has no name, or one too long for the table. Raises kErrBadObject for a kid whose
// own name has a period.
std::optional<U16String> FormFieldFullName(CosDict dict);
// The node of a field or widget, entering it and its ancestors as needed. Null if it has no name
// or its ancestors cannot be entered.
FormFieldNode* FormFieldLookup(CosDict dict);
FormFieldNode* FormFieldLookupByName(CosDoc doc, std::u16string_view name);
// Makes the name's entry before its nodes come, so that it keeps its place among the others.
void FormFieldEnterName(CosDoc doc, std::u16string_view name);

void FormFieldEnumNodes(CosDoc doc, bool skip_with_kids, bool first_of_name_only,
                        const std::function<bool(FormFieldNode&)>& proc);

bool FormFieldIsValid(const FormFieldNode* node);
// Whether its kids are only its widgets.
bool FormFieldIsTerminal(FormFieldNode* node);
// The value that the node has or inherits for one FormFieldKey bit.
CosValue FormFieldGetValue(const FormFieldNode* node, uint32_t key);

// Forgets what the table knew of a document, and frees the tables of closed documents.
void FormFieldDropDocument(CosDoc doc, bool mark_closed);
void FormFieldFreeClosed();

}  // namespace zolf
