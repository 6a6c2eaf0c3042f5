// Marked content (BMC, BDC, EMC, MP, DP), the contents of containers and groups, and property
// dictionaries written inline in PDF syntax.

#include <string>

#include "content/model/containers.h"
#include "content/writer/emit_state.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

// Writes marked-content operators and walks the contents they enclose. EmitContainer puts a begin
// and an end operator around its members, EmitGroup writes its members with no operators of its
// own, and EmitPlace writes a single point. A property dictionary goes out either in full, through
// the recursive writer here, or as a resource name. ElementMarksPage and ContentMarksPage call
// each other down the tree to tell EmitContainer whether an open text object must end first.
void EmitCosObjAt(PEStmRec& out, CosValue obj, int depth) {
  // Depth starts at 0 in PDEEmitCosObj and grows by one for each array or dictionary, so deep or
  // circular nesting ends in an error and not in a stack overflow.
  Require(depth < limits::kObjectNesting, kErrTooComplex);
  switch (obj.Type()) {
    case kCosNull:
      PEStmPutCString(out, "null ");
      return;
    case kCosInteger:
      PEStmPutCString(out, std::to_string(*obj.AsInt64()));
      // The space keeps neighbours apart: an array of 1 and 2 comes out as [1 2 ].
      PEStmPutSpace(out);
      return;
    case kCosReal:
      PEStmPutFloat(out, static_cast<float>(*obj.AsNumber()), 4);
      return;
    case kCosBoolean:
      PEStmPutCString(out, *obj.AsBool() ? "true " : "false ");
      return;
    case kCosName:
      PEStmPutNameSp(out, *obj.AsName());
      return;
    case kCosString: {
      const ByteSpan bytes = AsBytes(*obj.AsString());
      if (CosStringGetHexFlag(obj)) {
        PEStmPutHexString(out, bytes);
      } else {
        PEStmPutLiteralString(out, bytes, true);
      }
      return;
    }
    case kCosArray:
      PEStmPutChar(out, '[');
      for (const CosValue element : CosArray(obj)) EmitCosObjAt(out, element, depth + 1);
      PEStmPutChar(out, ']');
      return;
    case kCosDict:
      PEStmPutCString(out, "<<");
      for (const CosEntry& entry : CosDict(obj).Entries()) {
        PEStmPutNameSp(out, entry.key.Atom());
        EmitCosObjAt(out, entry.value, depth + 1);
      }
      PEStmPutCString(out, ">>");
      return;
    // Other types, such as streams, cannot be written inline in a content stream.
    default:
      Raise(kErrBadParameter);
  }
}

// The cast is unchecked, so the caller must pass an element of a marked type.
_t_PDEMarkedElement& Marked(_t_PDEElement& element) {
  return static_cast<_t_PDEMarkedElement&>(element);
}

}  // namespace

void PDEEmitCosObj(PEStmRec& out, CosValue obj) { EmitCosObjAt(out, obj, 0); }

// Gives one of three forms: tag BMC, tag with an inline dictionary and BDC, or tag with a resource
// name and BDC. The name matters only for the last.
void EmitState::EmitBeginMarked(KSAtom tag, bool is_inline, bool has_dict, CosValue dict,
                                KSAtom name) {
  FlushText();
  PEStmPutNameSp(out(), tag);
  if (has_dict) {
    if (is_inline) {
      PDEEmitCosObj(out(), dict);
    } else {
      if (name == KSAtomNull) KSAssertFailed(__FILE_NAME__, __LINE__, "dictName != KSAtomNull");
      PEStmPutNameSp(out(), name);
    }
    Put("BDC ");
  } else {
    Put("BMC ");
  }
  Sep();
}

void EmitState::EmitEndMarked() {
  FlushText();
  Op("EMC ");
}

namespace {

// The resource name of a marked element's dictionary, when it is named.
KSAtom DictName(EmitState& state, _t_PDEMarkedElement& element, bool has_dict) {
  // ResourceName is called only for a dictionary that will be written by name.
  if (!has_dict || element.is_inline) return KSAtomNull;
  return state.ResourceName(element);
}

}  // namespace

// A null dictionary value means no properties, which selects BMC.
void EmitMarkedBegin(EmitState& state, _t_PDEElement& element) {
  _t_PDEMarkedElement& marked = Marked(element);
  const CosValue dict = marked.GetCosObjValue();
  const bool has_dict = !dict.IsNull();
  state.EmitBeginMarked(marked.tag, marked.is_inline, has_dict, dict,
                        DictName(state, marked, has_dict));
}

// DP goes with properties and MP without. A point encloses nothing, so no EMC follows.
void EmitState::EmitPlace(_t_PDEElement& place) {
  FlushText();
  _t_PDEMarkedElement& marked = Marked(place);
  const CosValue dict = marked.GetCosObjValue();
  PEStmPutNameSp(out(), marked.tag);
  if (!dict.IsNull()) {
    if (marked.is_inline) {
      PDEEmitCosObj(out(), dict);
    } else {
      const KSAtom name = ResourceName(marked);
      if (name == KSAtomNull) KSAssertFailed(__FILE_NAME__, __LINE__, "dictName != KSAtomNull");
      PEStmPutNameSp(out(), name);
    }
    Put("DP");
  } else {
    Put("MP");
  }
  Sep();
}

void EmitState::EmitContainer(_t_PDEElement& container) {
  const Ref<_t_PDEContent> content = container.GetContent();
  _t_PDEContent* outer = current();
  const bool outer_keep = keep_text_open;
  const bool text_before = in_text();
  // Members that paint nothing, such as places, let the text object stay open around the whole
  // sequence. With keep_text_open set, nested containers skip this test.
  if (in_text() && !keep_text_open) {
    if (content && ContentMarksPage(*content)) {
      EndText();
    } else {
      keep_text_open = true;
    }
  }
  try {
    EmitMarkedBegin(*this, container);
    // Clips that the members open are closed before the sequence ends: q and Q nest inside it.
    const Ref<_t_PDEClip> clip_before = clip_;
    if (content) {
      set_current(content.get());
      const ContentDepth depth;
      WriteElements(*content);
    }
    // If the outer clip is [A] and a member used [A, B], this writes one Q before EMC.
    if (clip_.get() != clip_before.get()) EmitClip(clip_before.get());
    if (!text_before && in_text()) EndText();
    EmitEndMarked();
  } catch (...) {
    // current() holds a plain pointer to content whose local reference ends here, so it must go
    // back to the outer content on failure too.
    set_current(outer);
    keep_text_open = outer_keep;
    throw;
  }
  set_current(outer);
  keep_text_open = outer_keep;
}

// A group without content writes nothing. The outer content is restored on both ways out.
void EmitState::EmitGroup(_t_PDEElement& group) {
  const Ref<_t_PDEContent> content = group.GetContent();
  if (!content) return;
  _t_PDEContent* outer = current();
  try {
    set_current(content.get());
    const ContentDepth depth;
    WriteElements(*content);
  } catch (...) {
    set_current(outer);
    throw;
  }
  set_current(outer);
}

bool ElementMarksPage(_t_PDEElement& element) {
  switch (element.GetType()) {
    case kPDEText:
    case kPDEPath:
    case kPDEImage:
    case kPDEForm:
    case kPDEPS:
    case kPDEShading:
      return true;
    case kPDEContainer:
    case kPDEGroup: {
      const Ref<_t_PDEContent> content = element.GetContent();
      if (!content) return false;
      const ContentDepth depth;
      return ContentMarksPage(*content);
    }
    // Places and other types not listed paint nothing.
    default:
      return false;
  }
}

// Stops at the first element that paints; empty content gives false.
bool ContentMarksPage(_t_PDEContent& content) {
  for (int32_t i = 0; i < content.size(); ++i) {
    if (ElementMarksPage(*content.Get(i))) return true;
  }
  return false;
}

}  // namespace zolf
