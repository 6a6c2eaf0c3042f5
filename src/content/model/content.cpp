/*
 * Keeps an ordered list of page elements and lets callers edit, copy, measure, dump and walk it.
 * Insert and Remove hold a reference to the element, raise a process-wide edit count and notify
 * the element, so that an index built earlier can be recognised as stale. Walks that may enter
 * nested contents first open a ContentDepth, which counts levels per thread and raises at a limit.
 * Measuring also carries a running count of line advances through nested containers. The exported
 * functions check their handles and then call these methods inside Guard.
 */
#include "content/model/content.h"

#include <atomic>
#include <cstdio>
#include <tuple>

#include "content/model/document_record.h"
#include "content/model/text.h"
#include "content/reader/parse_content.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

using namespace zolf;

namespace zolf {
namespace {

struct ContentWalk {
  static constexpr Layer kLayer = Layer::kContent;
  int depth = 0;
  // A count rather than a flag, because readers can nest: with two alive it is 2, and when the
  // inner one ends it is 1, so edits stay uncounted until the outer one ends too.
  int reading = 0;
};

// Shared by every thread: an edit on one only makes another's indexes be built again.
std::atomic<uint64_t> content_edits{0};

}  // namespace

// Relaxed order is enough because the number publishes no other data; it is only compared with a
// count kept earlier.
uint64_t ContentEditCount() { return content_edits.load(std::memory_order_relaxed); }

void NoteContentEdit() {
  if (ThreadSlot<ContentWalk>().reading == 0) content_edits.fetch_add(1, std::memory_order_relaxed);
}

ReadingContent::ReadingContent() { ++ThreadSlot<ContentWalk>().reading; }

ReadingContent::~ReadingContent() { --ThreadSlot<ContentWalk>().reading; }

// A refused level is not counted: the destructor of an object whose constructor raised never runs.
ContentDepth::ContentDepth() {
  int& depth = ThreadSlot<ContentWalk>().depth;
  // depth holds the levels already open, so exactly as many levels as the limit can be open at
  // once and the next one raises.
  Require(depth < limits::kContentNesting, kErrTooComplex);
  ++depth;
}

ContentDepth::~ContentDepth() { --ThreadSlot<ContentWalk>().depth; }

}  // namespace zolf

_t_PDEContent::_t_PDEContent() = default;

_t_PDEContent::~_t_PDEContent() {
  // Each record of the chain lets go of the content in turn; one that stays first ends it.
  while (mc_info_) {
    // Detach is given mc_info_ itself and may replace it, so this second reference keeps the
    // record alive until its call has returned.
    const Ref<PEMCInfoRec> record = mc_info_;
    // A destructor must not let an exception out, as that would end the program.
    Try([&] { record->Detach(mc_info_); });
    // The same record still in front means that no progress was made, and another round could go
    // on for ever.
    if (mc_info_ == record) break;
  }
  // A long chain of nested contents ends here; past the bound the rest is still freed, only
  // deeper on the stack.
  elements_.clear();
}

void _t_PDEContent::Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) {
  _t_PDEObject::Dump(level, proc, client_data);
  std::string flags;
  if (attrs_.flags & kPDEContentHasCacheDevice) flags += "cachedevice ";
  if (attrs_.flags & kPDEContentHasCharWidth) flags += "charwidth ";
  if (attrs_.flags & kPDEContentHasFormMatrix) flags += "form matrix ";
  if (flags.empty()) flags = "none";
  char line[128];
  // With all three flags set, the text before the number is 62 characters long, so the line fits
  // the buffer whatever the count.
  std::snprintf(line, sizeof line, "Content flags: %s\tNum mElems: %d", flags.c_str(), size());
  proc(nullptr, line, client_data);
  // Opened only after the content's own line is out, so a content at the nesting limit is still
  // reported before the walk raises.
  const ContentDepth depth;
  for (const Ref<_t_PDEElement>& element : elements_) element->Dump(level + 1, proc, client_data);
}

bool _t_PDEContent::EnumResources(ResourceProc proc, void* client_data) {
  const ContentDepth depth;
  // Walks a copy of the list, because proc is the caller's code and may edit the content. The
  // copy's references keep each element alive, and elements added meanwhile are not visited.
  for (const Ref<_t_PDEElement>& element : Vector<Ref<_t_PDEElement>>(elements_)) {
    if (!element->EnumResources(proc, client_data)) return false;
  }
  return true;
}

namespace {

// A text measured run by run: a run after line advances that the text inherits stands lower by
// as many advances as the content has counted so far, at the difference between the advance
// it is drawn with and the one it was read with.
KSFixedRect MeasureText(_t_PDEText& text, int32_t& running, double shift) {
  KSFixedRect result = kEmptyBox;
  for (int32_t i = 0; i < text.num_runs(); ++i) {
    _t_PDETextItem& run = text.Run(i);
    KSFixedRect part;
    if (run.GetLineCount() != 0 && run.GetLineFlag() == 0) {
      // Counted even when shift is 0, since the enclosing content needs the total either way.
      running += run.GetLineCount();
      const KSDoublePoint delta = run.GetDelta();
      // Example: read with an advance of -12 and drawn with -14, shift is -2. If running was 2 and
      // this run counts 1, running is now 3 and the run is measured 6 lower.
      if (shift != 0) run.SetDelta({delta.h, running * shift + delta.v});
      part = text.GetRunBBox(kPDETextByRun | kPDETextGlyphBounds, i, false);
      if (shift != 0) run.SetDelta(delta);
    } else {
      // A run without line advances, or with its line flag set, is measured where it stands and
      // leaves the count alone.
      part = text.GetRunBBox(kPDETextByRun | kPDETextGlyphBounds, i, false);
    }
    result = UnionOfBoxes(result, part);
  }
  return result;
}

}  // namespace

void _t_PDEContent::GetBBox(KSFixedRect* box) {
  Require(box != nullptr);
  const ContentDepth depth;
  KSFixedRect result = kEmptyBox;
  // Starts from what the enclosing content lent, or from 0 for a content that stands alone.
  int32_t running = line_count;
  const double shift = line_advance - read_line_advance;
  for (const Ref<_t_PDEElement>& element : elements_) {
    KSFixedRect part;
    switch (element->GetType()) {
      case kPDEText:
        part = MeasureText(static_cast<_t_PDEText&>(*element), running, shift);
        break;
      case kPDEContainer:
        if (const Ref<_t_PDEContent> inner = element->GetContent()) {
          // The nested content goes on from the count carried in, which it counts once.
          const auto saved =
              std::tuple(inner->line_advance, inner->read_line_advance, inner->line_count);
          // The three values are only lent for this call. They are put back on both the normal and
          // the raising path, since a leftover count would shift the inner content when it is next
          // measured alone.
          inner->line_advance = line_advance;
          inner->read_line_advance = read_line_advance;
          inner->line_count = running;
          try {
            element->GetBBox(&part);
          } catch (...) {
            std::tie(inner->line_advance, inner->read_line_advance, inner->line_count) = saved;
            throw;
          }
          // If running was 2 and the nested texts count 3 more, the inner content leaves 5 here,
          // and the elements after the container go on from 5.
          running = inner->measured_line_count;
          std::tie(inner->line_advance, inner->read_line_advance, inner->line_count) = saved;
          break;
        }
        // Reached by a container without a content; its group then gives the empty box and the
        // count does not move.
        element->GetBBox(&part);
        break;
      default:
        element->GetBBox(&part);
        break;
    }
    result = UnionOfBoxes(result, part);
  }
  // The enclosing GetBBox reads this right after the call. It and the box are written last, so a
  // walk that raises changes neither.
  measured_line_count = running;
  *box = result;
}

// The pointer is borrowed: the list's reference keeps the element alive, so a caller who needs it
// after a removal must hold its own.
_t_PDEElement* _t_PDEContent::Get(int32_t index) const {
  return index >= 0 && index < size() ? elements_[index].get() : nullptr;
}

// The index names the element to insert after. In a list of three, -1 gives position 0, 0 gives 1,
// and 2 or 100 gives 3. Adding 1 in 64 bits keeps the largest index from overflowing. The element
// must not be null.
void _t_PDEContent::Insert(int32_t index, _t_PDEElement* element) {
  Ref<_t_PDEElement> held(element);
  const int32_t at =
      index < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(int64_t{index} + 1, size()));
  elements_.insert(elements_.begin() + at, held);
  NoteContentEdit();
  element->DidAddToContent(this);
}

void _t_PDEContent::Remove(int32_t index) {
  if (index < 0 || index >= size()) return;
  // Keeps the element alive through the notice and the erasure, even if the list held the last
  // reference.
  const Ref<_t_PDEElement> element = elements_[index];
  NoteContentEdit();
  element->WillRemoveFromContent(this);
  // The record may have changed the list meanwhile.
  if (index < size() && elements_[index] == element) {
    // The slot itself is tried first because an element can be in the list twice, and a search
    // would then take out the earlier one.
    elements_.erase(elements_.begin() + index);
  } else if (const auto found = std::find(elements_.begin(), elements_.end(), element);
             found != elements_.end()) {
    elements_.erase(found);
  }
}

// Attributes, default colour spaces, structure records and the drawn line advance are not taken
// over; they start at their defaults. The copies go straight into the new list, so this method
// notes no edit and sends no insertion notice.
Ref<_t_PDEContent> _t_PDEContent::Copy(uint32_t flags) const {
  const ContentDepth depth;
  auto copy = MakeRef<_t_PDEContent>();
  // The copied runs keep their placements, and with them the advance they were read with.
  copy->read_line_advance = read_line_advance;
  copy->elements_.reserve(elements_.size());
  for (const Ref<_t_PDEElement>& element : elements_) {
    copy->elements_.push_back(element->Copy(flags));
  }
  return copy;
}

bool _t_PDEContent::FlattenedEnum(_t_PDEElement::ElementProc proc) {
  const ContentDepth depth;
  // A copy of the list again, so that proc may edit the content during the walk; a false from any
  // element ends the walk at every level above it.
  for (const Ref<_t_PDEElement>& element : Vector<Ref<_t_PDEElement>>(elements_)) {
    if (!element->FlattenedEnum(proc)) return false;
  }
  return true;
}

void _t_PDEContent::SetAttrs(const void* attrs, size_t size) {
  PDESizedCopy(&attrs_, sizeof attrs_, attrs, size);
}

Ref<_t_PDEObject>* _t_PDEContent::DefaultSlot(KSAtom key) {
  if (key == atoms::DefaultGray) return &default_spaces_[0];
  if (key == atoms::DefaultCMYK) return &default_spaces_[1];
  if (key == atoms::DefaultRGB) return &default_spaces_[2];
  return nullptr;
}

_t_PDEObject* _t_PDEContent::DefaultColorSpace(KSAtom key) const {
  // The cast only lets both accessors share one lookup; nothing is written through it.
  const Ref<_t_PDEObject>* slot = const_cast<_t_PDEContent*>(this)->DefaultSlot(key);
  return slot ? slot->get() : nullptr;
}

void _t_PDEContent::SetDefaultColorSpace(KSAtom key, _t_PDEObject* space) {
  // A null space clears the slot, and a key other than the three is ignored without an error.
  if (Ref<_t_PDEObject>* slot = DefaultSlot(key)) *slot = Ref(space);
}

// --- Exports ---

PDEContent PDEContentCreate(void) {
  // Leak passes the first reference to the caller; otherwise the content would be freed on return.
  return Guard([] { return MakeRef<_t_PDEContent>().Leak(); });
}

int32_t PDEContentGetNumElems(PDEContent content) {
  return Guard([&] { return CheckedAs<_t_PDEContent>(content).size(); });
}

PDEElement PDEContentGetElem(PDEContent content, int32_t index) {
  return Guard([&] { return CheckedAs<_t_PDEContent>(content).Get(index); });
}

void PDEContentAddElem(PDEContent content, int32_t index, PDEElement element) {
  Guard([&] {
    // A null element is ignored before the content handle is even checked.
    if (!element) return;
    _t_PDEContent& checked = CheckedAs<_t_PDEContent>(content);
    checked.Insert(index, &CheckedElement(element));
  });
}

void PDEContentRemoveElem(PDEContent content, int32_t index) {
  Guard([&] { CheckedAs<_t_PDEContent>(content).Remove(index); });
}

void PDEContentGetAttrs(PDEContent content, PDEContentAttrs* attrs, uint32_t size) {
  Guard([&] {
    const _t_PDEContent& checked = CheckedAs<_t_PDEContent>(content);
    // A null target is accepted only with size 0, when there is nothing to write.
    Require(attrs != nullptr || size == 0);
    PDESizedCopy(attrs, size, &checked.attrs(), sizeof(PDEContentAttrs));
  });
}

PDEColorSpace PDEContentGetDefaultColorSpace(PDEContent content, KSAtom key) {
  return Guard([&] {
    return reinterpret_cast<PDEColorSpace>(
        CheckedAs<_t_PDEContent>(content).DefaultColorSpace(key));
  });
}

void PDEContentSetDefaultColorSpace(PDEContent content, KSAtom key, PDEColorSpace space) {
  Guard([&] {
    _t_PDEContent& checked = CheckedAs<_t_PDEContent>(content);
    _t_PDEObject* object = space ? &CheckedType(space, kPDEColorSpace) : nullptr;
    checked.SetDefaultColorSpace(key, object);
  });
}

void PDEContentSetPage(PDEContent content, CosObj page) {
  Guard([&] {
    // Only the first record of the chain is told, and a content without records ignores the call.
    if (PEMCInfoRec* record = CheckedAs<_t_PDEContent>(content).mc_info()) record->SetPage(page);
  });
}

void PDEContentSetContainingStream(PDEContent content, CosObj stream) {
  Guard([&] {
    _t_PDEContent& checked = CheckedAs<_t_PDEContent>(content);
    if (PEMCInfoRec* record = checked.mc_info()) record->SetStream(stream);
  });
}

void PDEContentSetStreamOwner(PDEContent content, CosObj owner) {
  Guard([&] {
    _t_PDEContent& checked = CheckedAs<_t_PDEContent>(content);
    if (PEMCInfoRec* record = checked.mc_info()) record->SetStreamOwner(owner);
  });
}

PDEContent PDEContentCreateFromCosObj(const CosObj* contents, const CosObj* resources) {
  return Guard([&] {
    Require(contents != nullptr);
    return PDEParseContent(*contents, resources, nullptr, kReaderDefaultTextState).Leak();
  });
}

void PDEEnumElements(const CosObj* contents, const CosObj* resources, uint32_t,
                     PDEElementEnumProc proc, void* client_data) {
  Guard([&] {
    Require(contents != nullptr && proc != nullptr);
    const Ref<_t_PDEContent> content =
        PDEParseContent(*contents, resources, nullptr, kReaderDefaultTextState);
    // Visits top-level elements only. Size and element are fetched anew each round, so proc may
    // edit the list. The content is released at the end, so an element kept longer needs its own
    // reference.
    for (int32_t i = 0; i < content->size(); ++i) {
      if (!proc(content->Get(i), client_data)) break;
    }
  });
}
