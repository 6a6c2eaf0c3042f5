// The element loop: text elements that share a clip and a matrix share one text object, a
// container that cannot stay inside one is written again on its own, and every other element
// goes through the dispatch by type.

#include "content/model/containers.h"
#include "content/model/path.h"
#include "content/model/text.h"
#include "content/writer/emit_state.h"

namespace zolf {
namespace {

// Counts entries, not members of the loop's list: a container with three members takes five, for
// itself, its members and its closing null.
constexpr size_t kMaxGroupEntries = 400;

// One entry of a text group: an element (null closes a container) and where it stands in the
// list of the loop, for the members of the list itself.
struct GroupEntry {
  _t_PDEElement* element;
  int32_t index;  // -1 inside a container
};

bool IsText(const _t_PDEElement* element) { return element && element->GetType() == kPDEText; }

// Text under a clip that holds more than paths is left to WriteElement, on its own.
bool TextStartsGroup(_t_PDEElement& element) {
  _t_PDEClip* clip = element.clip();
  return !clip || clip->AllPaths();
}

// The index of the end marker that closes the begin marker at `begin`, or the list's end.
int32_t MatchingEnd(_t_PDEContent& content, int32_t begin) {
  int32_t open = 0;
  for (int32_t i = begin + 1; i < content.size(); ++i) {
    const PDEType type = content.Get(i)->GetType();
    if (type == kPDEBeginContainer) ++open;
    // Begin markers in between raise `open`, and their end markers lower it again. For begin,
    // begin, end, end from index 0, the end at 2 closes the inner one and the end at 3 is
    // returned.
    if (type == kPDEEndContainer && open-- == 0) return i;
  }
  return content.size();
}

bool RangeMarksPage(_t_PDEContent& content, int32_t from, int32_t to) {
  // `to` is not included, and an empty range marks nothing.
  for (int32_t i = from; i < to; ++i) {
    if (ElementMarksPage(*content.Get(i))) return true;
  }
  return false;
}

}  // namespace

// Walks one content's list. Run hands runs of compatible text to WriteGroup, which may take
// several members at once and says where to go on, and gives the rest to WriteElement singly. The
// caller gets `base_matrix` and `placement_pending` back as they were.
class ElementLoop {
 public:
  ElementLoop(EmitState& state, _t_PDEContent& content) : s_(state), content_(content) {}

  void Run() {
    const bool saved_pending = s_.placement_pending;
    if (!s_.base_matrix_set) {
      std::copy(std::begin(kIdentity), std::end(kIdentity), s_.base_matrix);
      s_.base_matrix_set = true;
    }
    double saved_base[6];
    // Saved after the identity has been filled in, so the restore at the end never brings back
    // unset numbers.
    std::copy(s_.base_matrix, s_.base_matrix + 6, saved_base);
    if (content_.size() > 0) {
      s_.placement_pending = false;
      // While this content is written, the base is the matrix in force as it starts.
      std::copy(s_.level().ctm, s_.level().ctm + 6, s_.base_matrix);
    }
    // No step in the loop head: a group moves the index by as much as it wrote.
    for (int32_t i = 0; i < content_.size();) {
      _t_PDEElement& element = *content_.Get(i);
      if (StartsGroup(element)) {
        i = WriteGroup(i);
        continue;
      }
      if (element.GetType() == kPDEBeginContainer) {
        // The matching end marker ends the text object before it closes the marked content. If
        // something between the two draws, the begin marker must therefore stand outside the text
        // object too.
        if (s_.in_text() && RangeMarksPage(content_, i + 1, MatchingEnd(content_, i))) {
          s_.EndText();
        }
      }
      s_.WriteElement(element);
      ++i;
    }
    if (s_.placement_pending && !s_.placement_disallowed) {
      // The text object goes first, because Q may not stand inside one.
      s_.EndText();
      s_.PopQ();
      s_.placement_pending = false;
    }
    s_.placement_pending = saved_pending;
    std::copy(saved_base, saved_base + 6, s_.base_matrix);
  }

 private:
  bool StartsGroup(_t_PDEElement& element) {
    if (IsText(&element)) return TextStartsGroup(element);
    if (element.GetType() != kPDEContainer) return false;
    _t_PDEClip* clip = element.clip();
    if (clip && !clip->AllPaths()) return false;
    const double* matrix = FirstTextMatrix(element);
    // The group is still empty, hence the size of 0. The container is measured against its own
    // clip and the matrix of its first text.
    return matrix && ContainerMayJoin(s_, element, clip, matrix, 0);
  }

  // The matrix of a container's first member, which must be text.
  static const double* FirstTextMatrix(_t_PDEElement& container) {
    const Ref<_t_PDEContent> content = container.GetContent();
    // Null also tells StartsGroup that this container cannot open a group.
    if (!content || content->size() == 0 || !IsText(content->Get(0))) return nullptr;
    return content->Get(0)->GetMatrix();
  }

  void Collect(int32_t first_index) {
    _t_PDEElement& first = *content_.Get(first_index);
    clip_ = first.clip();
    const double* first_matrix = IsText(&first) ? first.GetMatrix() : FirstTextMatrix(first);
    // Copied, since the pointer leads into an element; later members are compared with this copy.
    std::copy(first_matrix, first_matrix + 6, matrix_);
    entries_.clear();
    Add(first, first_index);
    for (int32_t i = first_index + 1; i < content_.size(); ++i) {
      _t_PDEElement& next = *content_.Get(i);
      // Clips are compared by address, so equal clips that are separate objects end the group.
      if (next.clip() != clip_ || entries_.size() >= kMaxGroupEntries) break;
      if (IsText(&next)) {
        if (!MatrixEqual(next.GetMatrix(), matrix_)) break;
        // Such a text can only be the first of a group, never join one.
        if (static_cast<_t_PDEText&>(next).flag == 0) break;
      } else if (next.GetType() != kPDEContainer ||
                 !ContainerMayJoin(s_, next, clip_, matrix_, entries_.size())) {
        break;
      }
      Add(next, i);
    }
  }

  void Add(_t_PDEElement& element, int32_t index) {
    entries_.push_back({&element, index});
    if (element.GetType() != kPDEContainer) return;
    const Ref<_t_PDEContent> content = element.GetContent();
    // Flattens the container by one level. One at index 7 with two texts becomes the entries 7,
    // -1, -1 and the closing null, so WriteGroup can walk a single list.
    for (int32_t m = 0; m < content->size(); ++m) entries_.push_back({content->Get(m), -1});
    entries_.push_back({nullptr, -1});
  }

  // Writes the group that starts at `first_index`; gives the index where the loop goes on.
  int32_t WriteGroup(int32_t first_index) {
    Collect(first_index);
    _t_PDEElement& first = *entries_.front().element;
    // If the group opens with a container, StartsGroup has already made sure that its first
    // member, entry 1, is text.
    _t_PDEElement* first_text = IsText(&first) ? &first : entries_[1].element;
    // Done before the text object begins, because the repair uses Q and q, which may not stand
    // inside one.
    if (s_.is_form() && s_.explicit_state() &&
        TextFirstRunMismatch(s_, static_cast<_t_PDEText&>(*first_text))) {
      s_.RepairMismatch();
    }
    const bool disallowed = s_.placement_disallowed;
    s_.placement_disallowed = true;
    // Clip and matrix come before BeginText: their operators are not allowed in a text object. A
    // text object still open is carried on.
    s_.EmitClip(clip_);
    s_.placement_disallowed = disallowed;
    s_.EmitMatrix(matrix_, true);
    if (!s_.in_text()) s_.BeginText();

    // The state just before the latest container of the group, for RollBack. It has meaning only
    // while `in_group_container` is set.
    struct Saved {
      uint64_t position;
      EmitLevel level;
      size_t depth;
      bool in_text;
      size_t entry;
    } saved{};
    for (size_t k = 0; k < entries_.size(); ++k) {
      _t_PDEElement* element = entries_[k].element;
      if (!element) {
        s_.EmitEndMarked();
        s_.in_group_container = false;
        continue;
      }
      if (IsText(element)) {
        auto& text = static_cast<_t_PDEText&>(*element);
        try {
          // Texts already written stay. If the group holds 4, 5 and 6 and this happens at 5, the
          // loop goes on at 5 and collects anew from there.
          if (!s_.EmitText(text, !s_.in_group_container, false)) {
            // The state was repaired with Q q: this element starts a new group.
            const int32_t again = entries_[k].index >= 0 ? entries_[k].index : first_index;
            entries_.clear();
            return again;
          }
        } catch (...) {
          // Only the request to roll back, raised inside a container, is handled here; any other
          // error goes up to the caller.
          if (!s_.in_group_container || CaughtErrorCode() != kErrRollBackTextGroup) throw;
          return RollBack(saved.position, saved.level, saved.depth, saved.in_text,
                          entries_[saved.entry]);
        }
        continue;
      }
      // A container of the group.
      saved = {s_.out().Tell(), s_.level(), s_.depth(), s_.in_text(), k};
      s_.in_group_container = true;
      EmitMarkedBegin(s_, *element);
    }
    // The last entry is a list member or the null that closes a container. In the second case the
    // container's own index has to be searched for.
    const int32_t next = entries_.back().index >= 0 ? entries_.back().index + 1 : LastIndex() + 1;
    entries_.clear();
    s_.EndText();
    return next;
  }

  int32_t LastIndex() const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->index >= 0) return it->index;
    }
    return 0;
  }

  // Takes back what a container wrote inside the text object, and writes it on its own.
  int32_t RollBack(uint64_t position, const EmitLevel& level, size_t depth, bool in_text,
                   GroupEntry container) {
    // `container` was passed by value because this clears the list that it came from.
    entries_.clear();
    s_.in_group_container = false;
    s_.ResetText();
    // Cut the output, so that no byte of the abandoned text outlives it.
    PEStmSetLength(s_.out(), position);
    // Cutting the length alone is not enough: the next write must start at the cut.
    PEStmSeek(s_.out(), position);
    // The order matters: the stack returns to its old depth first, so that `level()` is the one
    // that was saved. Then the text object that was open before the container is ended, and the
    // saved level is put back over whatever that changed.
    s_.TruncateLevels(depth);
    s_.SetInText(in_text);
    s_.EndText();
    s_.level() = level;
    s_.level().td_leading = 0;
    s_.WriteElement(*container.element);
    // Members after the container are collected again: for text 3, container 4 and text 5, the
    // loop goes on at 5 with a new group.
    return container.index + 1;
  }

  EmitState& s_;
  _t_PDEContent& content_;
  _t_PDEClip* clip_ = nullptr;
  double matrix_[6] = {1, 0, 0, 1, 0, 0};
  Vector<GroupEntry> entries_;
};

void EmitState::WriteElements(_t_PDEContent& content) { ElementLoop(*this, content).Run(); }

void EmitState::EmitElementClip(_t_PDEElement& element) {
  switch (element.GetType()) {
    case kPDEPath:
    case kPDEForm:
      // WriteElement writes the clip of these two itself, after a possible repair.
      return;
    case kPDEPS:
      if (element.clip()) KSAssertFailed(__FILE_NAME__, __LINE__, "!clip.IsValid()");
      return;
    case kPDEPlace:
    case kPDEContainer:
    case kPDEGroup:
    case kPDEBeginContainer:
    case kPDEEndContainer:
    case kPDEBeginGroup:
    case kPDEEndGroup: {
      _t_PDEClip* clip = element.clip();
      // Markers and containers without a clip leave the current one in force, whereas the default
      // case passes even a null clip on to EmitClip.
      if (!clip || clip->size() == 0) return;
      const bool disallowed = placement_disallowed;
      placement_disallowed = true;
      EmitClip(clip);
      placement_disallowed = disallowed;
      return;
    }
    default:
      EmitClip(element.clip());
  }
}

void EmitState::WriteElement(_t_PDEElement& element) {
  EmitElementClip(element);
  const auto repair = [&] {
    // Applies only to forms that write their state explicitly. The cast holds because only the
    // path and form cases call this.
    if (is_form() && explicit_state() &&
        IsStateMismatch(static_cast<_t_PDEGraphicElement&>(element).gstate(), nullptr)) {
      RepairMismatch();
      if (IsStateMismatch(static_cast<_t_PDEGraphicElement&>(element).gstate(), nullptr)) {
        KSAssertFailed(__FILE_NAME__, __LINE__, "!IsStateMismatch(elem)");
      }
    }
  };
  switch (element.GetType()) {
    case kPDEText: {
      auto& text = static_cast<_t_PDEText&>(element);
      const bool disallowed = placement_disallowed;
      placement_disallowed = true;
      _t_PDEExtGState* egs = TextOneRunExtGState(text);
      // A transparent graphics state other than that of the last text must not begin inside an
      // open text object. Texts without a single state leave the remembered one alone.
      if (egs != last_text_egs() && egs && ExtGStateIsTransparent(*egs)) EndText();
      if (egs) last_text_egs() = egs;
      // False means that the state was repaired with Q and q. That undid the clip, so it is
      // written again before the second and last attempt.
      if (!EmitText(text, true, false)) {
        EmitClip(element.clip());
        EmitText(text, false, false);
      }
      EndText();
      placement_disallowed = disallowed;
      return;
    }
    case kPDEPath:
      EndText();
      // Between EndText and EmitClip on purpose: Q may not stand in a text object, and it would
      // take back a clip written before it.
      repair();
      EmitClip(element.clip());
      EmitPath(static_cast<_t_PDEPath&>(element));
      return;
    case kPDEImage:
      EndText();
      EmitImage(element);
      return;
    case kPDEForm:
      EndText();
      repair();
      EmitClip(element.clip());
      EmitForm(element);
      return;
    case kPDEPS:
      EndText();
      EmitXObject(element);
      return;
    case kPDEPlace:
      EmitPlace(element);
      return;
    case kPDEContainer:
      ClosePlacement();
      EmitContainer(element);
      return;
    case kPDEShading:
      EndText();
      EmitShading(element);
      return;
    case kPDEGroup:
      ClosePlacement();
      EmitGroup(element);
      return;
    case kPDEBeginContainer:
      // No EndText here: Run has already ended the text object where the range needs it.
      EmitMarkedBegin(*this, element);
      return;
    case kPDEEndContainer:
      EndText();
      EmitEndMarked();
      return;
    default:
      // Group markers and unknown types write nothing beyond the clip handled above.
      return;
  }
}

}  // namespace zolf
