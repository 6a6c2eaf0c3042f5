// The descriptions of page-content elements, and the graphics states, text states, colours and
// groups they hold.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <span>

#include "cos/graph/copy.h"
#include "cos/objects/views.h"
#include "description/cos_values.h"
#include "description/element_depth.h"
#include "description/elements.h"
#include "description/error_records.h"
#include "description/font_description.h"
#include "description/run_keys.h"
#include "render/objects/color_family.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/memory.h"
#include "runtime/slots.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_ext_gstate.h"
#include "zolf/content_fonts.h"
#include "zolf/content_forms.h"
#include "zolf/content_images.h"
#include "zolf/content_path.h"
#include "zolf/content_text.h"
#include "zolf/content_transparency.h"
#include "zolf/memory.h"
#include "zolf/text.h"

namespace zolf::description {

namespace {

// The new object is direct, so it belongs to whoever made it until it is put into a container. The
// 10 is room set aside at the start, not a limit on the entries.
CosObj NewDict(CosDoc doc) { return CosNewDict(doc, false, 10); }
CosObj NewArray(CosDoc doc) { return CosNewArray(doc, false, 10); }
// A stand-in stays empty, so it is made with no room for entries.
CosObj NewStandIn(CosDoc doc) { return CosNewDict(doc, false, 0); }

// The text as a PDF text string, empty when there is none.
void PutTextString(CosObj dict, KSAtom key, const CKSText& text, CosDoc doc) {
  const CosObj string = CKSTextToCosString(text, doc, false);
  CosDictPut(dict, key, string != kCosNullObj ? string : CosValue::NewString(doc, {}).handle());
}

void PutTextString(CosObj dict, const char* key, const CKSText& text, CosDoc doc) {
  PutTextString(dict, KSAtomFromString(key), text, doc);
}

// Leaves the key out when there is no description, which is what the describers answer when they
// are given no document.
void PutDescription(CosObj dict, KSAtom key, CosObj value) {
  if (value != kCosNullObj) CosDictPut(dict, key, value);
}

void PutDescription(CosObj dict, const char* key, CosObj value) {
  if (value != kCosNullObj) CosDictPut(dict, KSAtomFromString(key), value);
}

// Filter names as inline images abbreviate them, written out.
const char* FullFilterName(const char* name) {
  // A name outside the table comes back as the same pointer, so "Fl" gives "FlateDecode" while
  // "FlateDecode" or an unknown name passes through. The result therefore lives no longer than the
  // text passed in.
  static const std::pair<const char*, const char*> kNames[] = {
      {"Fl", "FlateDecode"},     {"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"},
      {"CCF", "CCITTFaxDecode"}, {"DCT", "DCTDecode"},      {"LZW", "LZWDecode"},
      {"RL", "RunLengthDecode"}};
  for (const auto& [abbreviation, full] : kNames) {
    if (std::string_view(name) == abbreviation) return full;
  }
  return name;
}

// A null atom gives an empty text, so callers can build a string_view or compare without testing
// for a null pointer.
const char* AtomText(KSAtom atom) {
  const char* text = atom == KSAtomNull ? nullptr : KSAtomGetString(atom);
  return text ? text : "";
}

}  // namespace

// ---- a description run

namespace {

// A copy in `doc` of a font's description (direct dictionaries, arrays and scalars a few levels
// deep), made member by member: it goes into every run, and needs none of a general copy's
// bookkeeping. A reference stays one, as in CosObjCopy.
CosValue CopyDirect(CosValue source, CosDoc doc) {
  // An indirect object belongs to one document, so a reference into another document cannot be
  // carried over and becomes an empty value.
  if (source.IsIndirect()) return source.Doc() == doc ? source : CosValue();
  if (source.Doc() == doc) return CosCopyDirectTree(source);
  // The shell of an array or dictionary comes without its members, which the branches below add
  // one by one; for a scalar the shell is already the whole copy. The recursion has no depth limit
  // of its own and relies on its source being shallow and direct.
  const CosValue copy = CosCopyShell(source, doc);
  if (source.IsArray()) {
    const CosArray target(copy);
    for (const CosValue element : CosArray(source)) target.Append(CopyDirect(element, doc));
  } else if (source.AsDict() && !source.IsStream()) {
    const CosDict target(copy);
    for (const CosEntry entry : CosDict(source))
      target.Put(entry.key, CopyDirect(entry.value, doc));
  }
  return copy;
}

}  // namespace

namespace {

// Holds the outermost run of the current thread. The pointer does not own the run; the run sets it
// on construction and clears it on destruction.
struct ActiveRun {
  static constexpr Layer kLayer = Layer::kDescription;
  DescriptionRun* run = nullptr;
};

}  // namespace

// Returned by reference so that the constructor and destructor can write the slot itself.
DescriptionRun*& DescriptionRun::Active() { return ThreadSlot<ActiveRun>().run; }

bool DescriptionRun::Sharing() {
  const DescriptionRun* active = Active();
  return active && active->stand_ins_;
}

// The first run on a thread becomes the active one, and runs opened inside it do nothing but live.
// Functions can thus open a run of their own without knowing whether a caller already did, and all
// share the outer run's caches. mine_ is settled before the slot is written, and runs must end in
// the reverse order of their start, as locals do.
DescriptionRun::DescriptionRun() : mine_(Active() == nullptr) {
  if (mine_) Active() = this;
}

DescriptionRun::DescriptionRun(CosTextStandIns* stand_ins) : DescriptionRun() {
  if (mine_) stand_ins_ = stand_ins;
}

DescriptionRun::~DescriptionRun() {
  if (!mine_) return;
  Active() = nullptr;
  for (auto& entry : fonts_) {
    const CosObj described = entry.second.described;
    if (described != kCosNullObj) Try([&] { CosObjDestroy(described); });
  }
  for (const auto& entry : shared_) Try([&] { CosObjDestroy(entry.second); });
}

DescriptionRun::Font& DescriptionRun::Find(PDEFont font) {
  DescriptionRun* const active = Active();
  Require(active != nullptr, kErrInternal);
  // The cache is keyed by the font's dictionary and not by the PDEFont, so two font objects over
  // one dictionary share a single CPDFFont.
  const CosObj dict = CPDFFont::DictOf(font);
  Fonts& fonts = active->fonts_;
  auto found = fonts.find(dict);
  if (found == fonts.end()) {
    // The description starts out null and is made when DescribeForText first needs it; callers of
    // Get that want just names or weight never pay for it. The unique_ptr keeps the CPDFFont at
    // one address for the whole run, which the CSS key relies on.
    found = fonts.emplace(dict, Font{std::make_unique<CPDFFont>(dict), kCosNullObj}).first;
  }
  return found->second;
}

// The reference is good until the active run ends, so a caller must hold a run open for as long as
// it uses the font.
const CPDFFont& DescriptionRun::Get(PDEFont font) { return *Find(font).font; }

// Destroys a description that nobody took over. An indirect object is left alone because it
// belongs to its document, and a kept one because the run destroys it.
Described::~Described() {
  if (owned_ && obj_ != kCosNullObj && !CosValue(obj_).IsIndirect()) {
    Try([&] { CosObjDestroy(obj_); });
  }
}

// Tells the builder which descriptions belong to the run and may come up again, as opposed to
// those made for this one place.
void Described::WriteTo(CosTextBuilder& text) const {
  if (kept_) {
    text.Shared(obj_);
  } else {
    text.Object(obj_);
  }
}

// Turns a description into something that can be put into a tree. A made one is handed over with
// its ownership. A kept one stays with the run, since one direct object cannot sit in several
// containers, so an empty dictionary takes its place and the pair is recorded for the text writer.
// Active() and its stand_ins_ are not null there, because descriptions become kept only when both
// exist.
CosObj DescriptionRun::StandIn(Described described, CosDoc doc) {
  if (!described.IsKept()) return described.Release();
  const CosObj stand_in = NewStandIn(doc);
  Active()->stand_ins_->Add(stand_in, described.Get());
  return stand_in;
}

Described DescriptionRun::DescribeForText(PDEFont font, CosDoc doc) {
  Font& found = Find(font);
  // Described once per font and run. A null result is not remembered as such, so the next call
  // tries again.
  if (found.described == kCosNullObj) {
    CCosObj described;
    found.font->Describe(described);
    found.described = described.GetCosObj();
  }
  if (found.described == kCosNullObj) return {};
  const CosValue described(found.described);
  if (Active()->stand_ins_ && !described.IsIndirect() && described.Doc() == doc &&
      described.IsDict()) {
    return Described::Kept(found.described);
  }
  return Described::Made(CopyDirect(described, doc).handle());
}

CosObj DescriptionRun::Describe(PDEFont font, CosDoc doc) {
  return StandIn(DescribeForText(font, doc), doc);
}

// The bytes a shared description is looked up by, kept on the stack; one that would not fit is
// not shared.
class ShareKey {
 public:
  // The kind comes first so that keys of graphic states ("gs"), text states ("ts") and CSS ("css")
  // cannot meet in the one map they share.
  explicit ShareKey(std::string_view kind) { Append(kind.data(), kind.size()); }
  void Append(const void* bytes, size_t size) {
    // size_ never exceeds 192, so the subtraction cannot wrap. With 188 bytes held, an 8-byte
    // value is refused because 8 > 4. A later 4-byte value would still be copied, but fits_ stays
    // false, so a key must be checked with Fits before its View is used.
    if (size > sizeof bytes_ - size_) {
      fits_ = false;
      return;
    }
    std::memcpy(bytes_ + size_, bytes, size);
    size_ += size;
  }
  bool Fits() const { return fits_; }
  std::string_view View() const { return {bytes_, size_}; }

 private:
  char bytes_[192];
  size_t size_ = 0;
  bool fits_ = true;
};

namespace {

// Copies the raw bytes of one value. Fields are passed singly rather than as whole structures,
// whose padding could make equal states give different keys.
template <class T>
void AppendBytes(ShareKey& key, const T& value) {
  key.Append(&value, sizeof value);
}

}  // namespace

// Writes into the key what DescribeGraphicState reads, and answers false for a state whose
// description depends on more than that. An entry added to that description must be added here as
// well, or two different states would share one description.
bool DescriptionRun::KeyOf(const PDEGraphicState& state, ShareKey& key) {
  const uint32_t set = state.was_set;
  // An extended state feeds many settings into the description that the key does not hold. The bit
  // without an object adds nothing to the description, so such a state can still be shared.
  if ((set & 2048) && state.ext_gstate) return false;
  // These bits add up to 2047, that is, all below 2048. They go first because they tell which of
  // the fields further on are present, so a line width cannot be taken for a miter limit. The dash
  // needs just its bit, since the description says no more than that there is one.
  AppendBytes(key, set & (3 | 12 | 16 | 32 | 64 | 128 | 256 | 512 | 1024));
  for (const PDEColorSpec* color : {&state.fill, &state.stroke}) {
    if (!(set & (color == &state.fill ? 3 : 12))) continue;
    const PDEColorSpace space = color->space;
    const KSAtom name = space ? PDEColorSpaceGetName(space) : KSAtomNull;
    // A space without a name would read as no space at all.
    if (space && name == KSAtomNull) return false;
    // The description of a Separation space also names its colorant. The key does not, so two inks
    // with the same tint would be taken for one.
    if (name == atoms::Separation) return false;
    AppendBytes(key, name);
    // The cap of 7 matches the one in DescribeColor. Writing the count before the values keeps the
    // end of the fill colour apart from the start of the stroke colour.
    const int32_t count = std::min(GetComponentCount(space), 7);
    AppendBytes(key, count);
    for (int32_t n = 0; n < count; ++n) AppendBytes(key, color->value.color[n]);
  }
  if (set & 32) AppendBytes(key, state.line_width);
  if (set & 64) AppendBytes(key, state.miter_limit);
  if (set & 128) AppendBytes(key, state.flatness);
  if (set & 256) AppendBytes(key, state.line_cap);
  if (set & 512) AppendBytes(key, state.line_join);
  if (set & 1024) AppendBytes(key, state.rendering_intent);
  return true;
}

CosObj DescriptionRun::Shared(std::string_view key, CosDoc doc,
                              const std::function<CosObj()>& make) {
  return StandIn(SharedForText(key, doc, make), doc);
}

// Looks the description up by its key and makes it on the first call. The key must hold everything
// that make reads, and the document too, because the kept object belongs to that document.
Described DescriptionRun::SharedForText(std::string_view key, CosDoc doc,
                                        const std::function<CosObj()>& make) {
  DescriptionRun* const active = Active();
  CosTextStandIns* stand_ins = active ? active->stand_ins_ : nullptr;
  if (!doc || !stand_ins) return Described::Made(make());
  auto found = active->shared_.find(key);
  if (found == active->shared_.end()) {
    // A description whose making reported an error is made again each time, so that each
    // report is made.
    const CPDFErrorCollector* collector = CosDocGetErrorCollector(doc);
    // Counted before and after the making: 2 errors before and 3 after mean this description
    // reported one, so it goes to the caller unshared.
    const size_t errors = collector ? collector->errors.size() : 0;
    const CosObj described = make();
    if (described == kCosNullObj || (collector && collector->errors.size() != errors)) {
      return Described::Made(described);
    }
    found = active->shared_.emplace(key, described).first;
  }
  return Described::Kept(found->second);
}

CosObj DescriptionRun::DescribeState(const PDEGraphicState& state, CosDoc doc) {
  return StandIn(DescribeStateForText(state, doc), doc);
}

Described DescriptionRun::DescribeStateForText(const PDEGraphicState& state, CosDoc doc) {
  // Tested before the key is built, so a run that shares nothing does not pay for it.
  if (!Sharing()) return Described::Made(DescribeGraphicState(state, doc));
  ShareKey key("gs");
  // The address of the document is part of the key, so equal states in two documents get separate
  // descriptions.
  AppendBytes(key, doc);
  // KeyOf is asked first, as it fills the key that Fits then judges. A state that cannot be keyed,
  // or whose key is too long, is described on its own.
  if (!KeyOf(state, key) || !key.Fits()) return Described::Made(DescribeGraphicState(state, doc));
  return SharedForText(key.View(), doc, [&] { return DescribeGraphicState(state, doc); });
}

CosObj DescriptionRun::DescribeTextState(const PDETextState& state, CosDoc doc) {
  return StandIn(DescribeTextStateForText(state, doc), doc);
}

Described DescriptionRun::DescribeTextStateForText(const PDETextState& state, CosDoc doc) {
  // The qualifier reaches the free function; the unqualified name would find this class's member
  // of the same name.
  const auto make = [&] { return description::DescribeTextState(state, doc); };
  if (!Sharing()) return Described::Made(make());
  ShareKey key("ts");
  AppendBytes(key, doc);
  // The five bits tell which of the conditional fields follow, and the order of those fields must
  // stay the same for all keys.
  AppendBytes(key, state.flags & 31);
  if (state.flags & 8) AppendBytes(key, state.font_size);
  if (state.flags & 1) AppendBytes(key, state.char_spacing);
  if (state.flags & 2) AppendBytes(key, state.word_spacing);
  if (state.flags & 4) AppendBytes(key, state.render_mode);
  if (state.flags & 16) AppendBytes(key, state.h_scale);
  // The rise has no flag: it is described whenever it is not zero, so its value goes into every
  // key.
  AppendBytes(key, state.text_rise);
  return key.Fits() ? SharedForText(key.View(), doc, make) : Described::Made(make());
}

// ---- value describers

bool HasOverprint(const PDEGraphicState& state) {
  // One of the two being exactly 1 is enough; other values count as not overprinting. Whether the
  // extended state was set at all is for the caller to test through was_set.
  return state.ext_gstate && (PDEExtGStateGetOPFill(state.ext_gstate) == 1 ||
                              PDEExtGStateGetOPStroke(state.ext_gstate) == 1);
}

bool HasTransparency(const PDEGraphicState& state) {
  // 0x10000 is 1.0 in 16.16 fixed point, so 0x8000, half opaque, counts as transparent. The blend
  // mode and soft mask have no say here.
  return state.ext_gstate && (PDEExtGStateGetOpacityFill(state.ext_gstate) != 0x10000 ||
                              PDEExtGStateGetOpacityStroke(state.ext_gstate) != 0x10000);
}

// A null space has 0 components, which DescribeColor takes to mean that there are no values to
// list.
int32_t GetComponentCount(PDEColorSpace space) {
  if (!space) return 0;
  // Atoms are compared, not their texts: this is asked for each run of text.
  const KSAtom family = PDEColorSpaceGetName(space);
  // An ICC-based space carries its own count, as the profile may be grey, RGB or CMYK; for the
  // other families the name decides.
  return family == atoms::ICCBased ? PDEColorSpaceGetNumComps(space) : ComponentsOfFamily(family);
}

std::string GetSeparationName(PDEColorSpace space) {
  if (!space || PDEColorSpaceGetName(space) != atoms::Separation) return {};
  CosObj obj = kCosNullObj;
  PDEColorSpaceGetCosObj(space, &obj);
  // A Separation space is an array of the family name, the colorant name, the alternate space and
  // the tint transform, so the colorant is element 1.
  const CosValue colorant = CosArray(CosValue(obj).AsArray()).Get(1);
  if (colorant.Type() != kCosName) return {};
  std::string text;
  CCosObj(colorant.handle()).GetValueText(text);
  // The value text of a name can start with its slash: "/Gold" becomes "Gold".
  if (!text.empty() && text[0] == '/') text.erase(0, 1);
  return text;
}

// A null space still gives a dictionary, an empty one, so a caller can tell it from the null
// object that a missing document gives.
CosObj DescribeColorSpace(PDEColorSpace space, CosDoc doc) {
  if (!doc) return kCosNullObj;
  const CosObj dict = NewDict(doc);
  const KSErrorCode code = Try([&] {
    if (!space) return;
    const char* name = AtomText(PDEColorSpaceGetName(space));
    CosDictPutString(dict, "Name", name);
    if (std::string_view(name) == "Separation") {
      CosDictPutString(dict, "Separation Name", GetSeparationName(space));
    }
  });
  // The report has a Try of its own, so that failing to report does not raise out of the
  // describer. The dictionary is still returned with the entries made before the failure.
  if (code) Try([&] { ReportError(doc, CPDFError(code, {}, {}, -1, -1, 1)); });
  return dict;
}

CosObj DescribeColor(const PDEColorSpec& color, CosDoc doc) {
  if (!doc) return kCosNullObj;
  // The colour's values are added to the dictionary of its space, so name and values stand side by
  // side.
  const CosObj dict = DescribeColorSpace(color.space, doc);
  const KSErrorCode code = Try([&] {
    // At most seven values are listed: a count of 3 lists three, and a count of 10 would list
    // seven. With 0 the "Values" key is left out.
    const int32_t n = std::min(GetComponentCount(color.space), 7);
    if (n == 0) return;
    NewDirect values(NewArray(doc));
    for (int32_t i = 0; i < n; ++i) CosArrayAppendFixed(values, color.value.color[i]);
    // Put in once it is complete, so a failure among the values leaves the key out instead of a
    // shortened array.
    values.PutInto(dict, "Values");
  });
  if (code) Try([&] { ReportError(doc, CPDFError(code, {}, {}, -1, -1, 1)); });
  return dict;
}

// Describes what was_set marks as set, so a missing key means the content never set that
// parameter, not that its value is zero. A failure is reported in the document's collector and the
// entries made so far are returned.
CosObj DescribeGraphicState(const PDEGraphicState& state, CosDoc doc) {
  if (!doc) return kCosNullObj;
  const CosObj dict = NewDict(doc);
  const KSErrorCode code = Try([&] {
    const uint32_t set = state.was_set;
    // Each colour has two bits, and either one is enough for the whole colour to be described; a
    // state with bit 1 or bit 2 alone gets a "FillColor".
    if (set & 3) PutDescription(dict, "FillColor", DescribeColor(state.fill, doc));
    if (set & 12) PutDescription(dict, "StrokeColor", DescribeColor(state.stroke, doc));
    if (set & 16) CosDictPutBoolean(dict, "Dash", true);
    if (set & 32) CosDictPutFixed(dict, "LineWidth", state.line_width);
    if (set & 256) CosDictPutInteger(dict, "LineCap", state.line_cap);
    if (set & 512) CosDictPutInteger(dict, "LineJoin", state.line_join);
    if (set & 64) CosDictPutFixed(dict, "MiterLimit", state.miter_limit);
    if (set & 128) CosDictPutFixed(dict, "Flatness", state.flatness);
    if (set & 1024) CosDictPutName(dict, "RenderingIntent", state.rendering_intent);
    // Leaves the lambda, not the function. Everything below reads the extended state and needs
    // both its bit and a pointer that is not null.
    if (!(set & 2048) || !state.ext_gstate) return;
    const PDEExtGState ext = state.ext_gstate;
    if (HasOverprint(state)) {
      NewDirect overprint(NewDict(doc));
      CosDictPutInteger(overprint, "Mode", PDEExtGStateGetOPM(ext));
      CosDictPutBoolean(overprint, "Fill", PDEExtGStateGetOPFill(ext) == 1);
      CosDictPutBoolean(overprint, "Stroke", PDEExtGStateGetOPStroke(ext) == 1);
      overprint.PutInto(dict, "Overprinting");
    }
    // The blend mode, soft mask and the other entries of this dictionary are written when one of
    // the opacities differs from 1.0.
    if (HasTransparency(state)) {
      NewDirect transparency(NewDict(doc));
      CosDictPutFixed(transparency, "Fill", PDEExtGStateGetOpacityFill(ext));
      CosDictPutFixed(transparency, "Stroke", PDEExtGStateGetOpacityStroke(ext));
      CosDictPutName(transparency, "Blend Mode", PDEExtGStateGetBlendMode(ext));
      // These three are written when they are on and never as false, so readers must take a
      // missing key as off.
      if (PDEExtGStateGetAIS(ext) == 1) CosDictPutBoolean(transparency, "Alpha is Shape", true);
      if (PDEExtGStateHasSoftMask(ext) == 1) CosDictPutBoolean(transparency, "SoftMask", true);
      if (PDEExtGStateGetTK(ext) == 1) CosDictPutBoolean(transparency, "Text Knockout", true);
      transparency.PutInto(dict, "Transparency");
    }
    if (PDEExtGStateGetSA(ext) == 1) CosDictPutBoolean(dict, "Stroke Adjust", true);
  });
  if (code) {
    Try([&] {
      ReportError(doc,
                  CPDFError(code, "Error getting properties for graphic state: %s", {}, -1, -1, 1));
    });
  }
  return dict;
}

// Four of the five flagged fields and the size follow their bits in state.flags, while the rise
// goes by its value. What is read here must also be in the key of DescribeTextStateForText.
CosObj DescribeTextState(const PDETextState& state, CosDoc doc) {
  if (!doc) return kCosNullObj;
  const CosObj dict = NewDict(doc);
  const KSErrorCode code = Try([&] {
    if (state.flags & 8) CosDictPutFixed(dict, "size", state.font_size);
    if (state.flags & 1) CosDictPutFixed(dict, "char_spacing", state.char_spacing);
    if (state.flags & 2) CosDictPutFixed(dict, "word_spacing", state.word_spacing);
    if (state.flags & 4) CosDictPutInteger(dict, "render_mode", state.render_mode);
    if (state.flags & 16) CosDictPutFixed(dict, "horizontal_scale", state.h_scale);
    if (state.text_rise != 0) CosDictPutFixed(dict, "text_rise", state.text_rise);
  });
  if (code) {
    Try([&] {
      ReportError(
          doc, CPDFError(code, "Error ('%s') getting properties for CPDETextState", {}, -1, -1, 1));
    });
  }
  return dict;
}

// Has no Try of its own, so a failure reaches the element that holds the group and is recorded
// there.
CosObj DescribeTransparencyGroup(PDEXGroup group, CosDoc doc) {
  if (!doc) return kCosNullObj;
  NewDirect dict(NewDict(doc));
  CosDictPutBoolean(dict, "knockout", PDEXGroupGetKnockout(group) != 0);
  CosDictPutBoolean(dict, "isolated", PDEXGroupGetIsolated(group) != 0);
  if (PDEColorSpace space = PDEXGroupAcquireColorSpace(group)) {
    // The space was acquired above, so it is released on each way out, including a raise while it
    // is being described.
    const ScopeExit release([&] { PDERelease(reinterpret_cast<PDEObject>(space)); });
    PutDescription(dict, "colorspace", DescribeColorSpace(space, doc));
  }
  return dict.Release();
}

// ---- elements

CosObj CPDFElement::DescribeToCosObj(CosDoc doc) const {
  CosDoc target = doc;
  // An element on a page is described in that page's document, whatever document was passed; the
  // argument serves elements without a page.
  if (page_) target = GetCosDoc();
  if (!target) return kCosNullObj;
  const DescentGuard guard;
  // Opened here so that the elements nested below share one font cache. If a caller already has a
  // run open, that one is used.
  const DescriptionRun fonts;
  const CosObj dict = NewDict(target);
  // At the nesting limit the element becomes an empty dictionary, which stops the descent without
  // an error.
  if (guard.Entered()) {
    CCosDict d(dict);
    Describe(d);
  }
  return dict;
}

// Chooses the wrapper for the element's type and catches what it lets out. Containers and paths
// record failures of their own describing under their own messages, while those of text, images,
// forms and groups arrive here. Either way d keeps the entries made before the failure.
void CPDFElement::Describe(const CCosDict& d) const {
  const KSErrorCode code = Try([&] {
    switch (type_) {
      case kPDEText:
        CPDFTextElement(*this).Describe(d);
        break;
      case kPDEPath:
        CPDFPathElement(reinterpret_cast<PDEPath>(element_), page_).Describe(d);
        break;
      case kPDEImage:
        CPDFImageElement(*this).Describe(d);
        break;
      case kPDEForm:
        CPDFFormElement(*this).Describe(d);
        break;
      case kPDEContainer:
        CPDFContainerElement(*this).Describe(d);
        break;
      case kPDEGroup:
        CPDFGroupElement(reinterpret_cast<PDEGroup>(element_), page_).Describe(d);
        break;
      case kPDEUnknown:
        DescribeCommon(d);
        CosDictPutName(d.GetCosObj(), "Unknown_Operator",
                       PDEUnknownGetOpName(reinterpret_cast<PDEUnknown>(element_)));
        break;
      case kPDEXGroup:
        DescribeCommon(d);
        PutDescription(
            d.GetCosObj(), "TransparencyGroup",
            DescribeTransparencyGroup(reinterpret_cast<PDEXGroup>(element_), GetCosDoc()));
        break;
      default:
        // A shading, a marked-content point or a PostScript fragment is an empty dictionary.
        break;
    }
  });
  if (code) {
    RecordElementFailure(code, "Error ('%s') getting properties for CPDFElement #%d");
  }
}

// Writes the entries shared by the element types that call it. Those callers do so first, so the
// entries are there even when the part specific to a type fails later.
void CPDFElement::DescribeCommon(const CCosDict& d) const {
  const CosObj dict = d.GetCosObj();
  const CosDoc doc = GetCosDoc();
  CosDictPutNameFromString(dict, "Type", GetTypeName());
  CosDictPutInteger(dict, "Index", static_cast<int32_t>(index_));
  CosDictPut(dict, KSAtomFromString("Bounds"), CosNewRectArray(doc, false, bounds_));
  KSFixedMatrix matrix{};
  PDEElementGetMatrix(element_, &matrix);
  CosDictPut(dict, KSAtomFromString("Matrix"), CosNewMatrixArray(doc, false, matrix));
  if (page_) CosDictPutInteger(dict, "Page", PDPageGetNumber(page_));
  PDEGraphicState state{};
  if (PDEElementHasGState(element_, &state, sizeof state)) {
    PutDescription(dict, "GraphicState", DescriptionRun::DescribeState(state, doc));
  }
  // Clip elements are wrapped with the page, so an element without one gets no "Clip". With a clip
  // and a page the array is written even when it has no members.
  if (const PDEClip clip = PDEElementGetClip(element_); clip && page_) {
    const CPDFElementGroup members(clip, page_);
    NewDirect array(NewArray(doc));
    members.DescribeMembers(CCosArray(array.Get()));
    array.PutInto(dict, "Clip");
  }
}

void CPDFContainerElement::Describe(const CCosDict& d) const {
  const KSErrorCode code = Try([&] {
    DescribeCommon(d);
    const CosDoc doc = GetCosDoc();
    NewDirect c(NewDict(doc));
    CosDictPutName(c, "tag", GetMCTag());
    // -1 stands for no MCID. 0 is a valid identifier and is written.
    if (const int32_t mcid = GetMCID(); mcid != -1) CosDictPutInteger(c, "MCID", mcid);
    CCosObj properties;
    if (GetPropertyDictInto(properties)) {
      // The dictionary may lie in a page's resources or in the content: an indirect one goes in
      // by reference, a direct one as a copy of the description's own.
      const CosObj dict = properties.GetCosObj();
      CosDictPut(c, KSAtomFromString("tags"),
                 CosValue(dict).IsIndirect() ? dict : CosObjCopy(dict, doc, false));
    }
    const CKSText actual = GetActualText();
    if (!KSTextIsEmpty(actual.GetKSText())) CCosDict(c.Get()).PutText("replacement_text", actual);
    NewDirect elements(NewArray(doc));
    GetElements()->DescribeMembers(CCosArray(elements.Get()));
    elements.PutInto(c, "Elements");
    // The container's dictionary is attached last, so a failure on the way leaves the common
    // entries without a half-filled "Container".
    c.PutInto(d.GetCosObj(), "Container");
  });
  if (code) {
    RecordElementFailure(code, "Error ('%s') getting properties for CPDFContainerElement #%d");
  }
}

void CPDFFormElement::Describe(const CCosDict& d) const {
  DescribeCommon(d);
  const CosDoc doc = GetCosDoc();
  CosDictPutBoolean(d.GetCosObj(), "has_OPI", HasOPI());
  CosDictPutBoolean(d.GetCosObj(), "has_private_data", HasPrivateData());
  NewDirect f(NewDict(doc));
  // Asked first because the group is acquired and must be released again. The release comes at the
  // end of this block, once the group has been described.
  if (PDEFormHasXGroup(form_)) {
    const PDEXGroup group = PDEFormAcquireXGroup(form_);
    const ScopeExit release([&] {
      if (group) PDERelease(reinterpret_cast<PDEObject>(group));
    });
    if (group) PutDescription(f, "transparency_group", DescribeTransparencyGroup(group, doc));
  }
  NewDirect elements(NewArray(doc));
  // The form's stream identifies it. A form met inside itself skips the descent below but still
  // gets its "Elements" key, with an empty array.
  const FormScope entered(GetCosObj());
  if (entered.Entered()) {
    KSFixedMatrix matrix;
    GetFormMatrix(form_, &matrix);
    // The form's matrix applies while its members are described and is taken back at the end of
    // the block. The form's own common entries above are made outside it.
    const PlacementScope placed(matrix);
    GetElements()->DescribeMembers(CCosArray(elements.Get()));
  }
  elements.PutInto(f, "Elements");
  f.PutInto(d.GetCosObj(), "Form");
}

void CPDFGroupElement::Describe(const CCosDict& d) const {
  DescribeCommon(d);
  const CosDoc doc = GetCosDoc();
  NewDirect g(NewDict(doc));
  NewDirect elements(NewArray(doc));
  // The group's content is wrapped with the same page as the group, so its members are described
  // in the same document.
  CPDFElementGroup(GetContent(), page_).DescribeMembers(CCosArray(elements.Get()));
  elements.PutInto(g, "Elements");
  g.PutInto(d.GetCosObj(), "Group");
}

// Writes the operands and then the operator, as a content stream does. The segments follow one
// another in one flat array, so a segment with two operands adds two numbers and a string, and a
// reader finds its end at the string.
void CPDFPathSegment::AppendTo(const CCosArray& array) const {
  for (const KSFixed operand : operands) array.AppendFixed(operand);
  array.AppendString(OperatorName(op));
}

void CPDFPathElement::Describe(const CCosDict& d) const {
  const KSErrorCode code = Try([&] {
    DescribeCommon(d);
    const CosDoc doc = GetCosDoc();
    NewDirect p(NewDict(doc));
    CosDictPutString(p, "Operation", GetOperationText());
    // Room is taken from the size of the path data rather than the number of segments, because a
    // segment adds an entry for each operand and one for its operator.
    NewDirect segments(CosNewArray(doc, false, static_cast<int32_t>(data_.size())));
    const CCosArray array(segments.Get());
    for (const CPDFPathSegment& segment : segments_) segment.AppendTo(array);
    segments.PutInto(p, "segments");
    p.PutInto(d.GetCosObj(), "Path");
  });
  if (code) {
    RecordElementFailure(code, "Error ('%s') getting properties for CPDFPathElement #%d");
  }
}

CosObj CPDFImageElement::DescribeFilters() const {
  const CosObj array = NewArray(GetCosDoc());
  // Called without a record, it answers the number of filters, from which the record below gets
  // its size.
  const int32_t count = PDEImageGetFilterArray(image_, nullptr);
  if (count <= 0) return array;
  const size_t bytes =
      offsetof(PDEFilterArray, spec) + sizeof(PDEFilterSpec) * static_cast<size_t>(count);
  // The record comes from the library's allocator; without it the filters go undescribed.
  const Block<PDEFilterArray> storage(static_cast<PDEFilterArray*>(KSmalloc(bytes)));
  PDEFilterArray* filters = storage.get();
  if (!filters) return array;
  filters->count = count;
  if (PDEImageGetFilterArray(image_, filters) == 0) return array;
  // The smaller count bounds the loop, so it never reads past the entries allocated even if the
  // second call changes the count.
  for (int32_t i = 0; i < std::min(count, filters->count); ++i) {
    CosArrayAppendString(array, FullFilterName(AtomText(filters->spec[i].name)));
  }
  return array;
}

void CPDFImageElement::Describe(const CCosDict& d) const {
  DescribeCommon(d);
  const CosDoc doc = GetCosDoc();
  const PDEImageAttrs attrs = GetAttrs();
  NewDirect i(NewDict(doc));
  CosDictPutInteger(i, "width", attrs.width);
  CosDictPutInteger(i, "height", attrs.height);
  CosDictPutInteger(i, "bits_per_component", attrs.bits_per_component);
  CosDictPutString(i, "rendering_intent", AtomText(attrs.intent));
  CosDictPutBoolean(i, "has_softmask", HasSoftMask());
  float horizontal = 0, vertical = 0;
  GetResolution(horizontal, vertical);
  CosDictPutFloat(i, "resolution_horizontal", horizontal);
  CosDictPutFloat(i, "resolution_vertical", vertical);
  CosDictPutInteger(i, "data_length", GetDataLength());
  CosDictPutBoolean(i, "has_OPI", HasOPI());
  CosDictPutBoolean(i, "has_private_data", HasPrivateData());
  // The position in the list is the bit number, so the order must follow the flag values: flags of
  // 5, bits 0 and 2, list "PDEImageExternal" and "PDEImageInterpolate".
  static const char* const kFlags[] = {
      "PDEImageExternal",  "PDEImageIsMask",           "PDEImageInterpolate",  "PDEImageHaveDecode",
      "PDEImageIsIndexed", "PDEImageMaskedByPosition", "PDEImageMaskedByColor"};
  NewDirect flags(NewArray(doc));
  for (size_t bit = 0; bit < std::size(kFlags); ++bit) {
    if (attrs.flags & (1u << bit)) CosArrayAppendString(flags, kFlags[bit]);
  }
  flags.PutInto(i, "flags");
  NewDirect filters(DescribeFilters());
  filters.PutInto(i, "filters");
  // An image without a colour space still gets this key, with an empty dictionary.
  PutDescription(i, "colorspace", DescribeColorSpace(GetColorSpace(), doc));
  if (attrs.flags & kPDEImageAttrHasDecode) {
    const int32_t count = PDEImageGetDecodeArray(image_, nullptr, 0);
    // Values that find no buffer are left out, and the rest is described.
    const Block<KSFixed> values(
        count > 0 ? static_cast<KSFixed*>(KSmalloc(sizeof(KSFixed) * static_cast<size_t>(count)))
                  : nullptr);
    // Null when the count is zero or negative as well as when the allocation failed; the
    // "decode_array" key is then left out.
    if (values) {
      PDEImageGetDecodeArray(image_, values.get(), count);
      NewDirect decode(NewArray(doc));
      for (const KSFixed value : std::span(values.get(), static_cast<size_t>(count)))
        CosArrayAppendFixed(decode, value);
      decode.PutInto(i, "decode_array");
    }
  }
  i.PutInto(d.GetCosObj(), "Image");
}

void CPDFTextElement::DescribeRunCSS(const CCosDict& css, int32_t run, const CPDETextStateEx& state,
                                     const PDEGraphicState& gstate) const {
  const CosObj dict = css.GetCosObj();
  const KSErrorCode code = Try([&] {
    // Makes Get work for a caller without a run, such as GetRunCSS. Inside Describe the outer
    // run's fonts are used.
    const DescriptionRun fonts;
    // The run's state already holds its font.
    const CPDFFont& font = DescriptionRun::Get(state.font ? state.font : GetRunFont(run));
    CosDictPutString(dict, "font-family", font.FamilyName());
    CosDictPutInteger(dict, "font-weight", font.Weight());
    if (font.Italic()) CosDictPutString(dict, "font-style", "italic");
    // Three decimals with a point whatever the host's locale.
    char size[32];
    // The last three bytes of the buffer are kept back for "pt" and its terminator. A size of 12
    // gives "12.000pt".
    char* end = std::to_chars(size, size + sizeof size - 3,
                              static_cast<double>(KSFixedToFloat(state.state.font_size)),
                              std::chars_format::fixed, 3)
                    .ptr;
    // Three bytes, so the terminating zero is copied too; to_chars writes none.
    std::memcpy(end, "pt", 3);
    CosDictPutString(dict, "font-size", size);
    // A run whose fill colour was never set gets no "color" key.
    if (gstate.was_set & 3) CosDictPutString(dict, "color", GetCSSColor(gstate.fill));
  });
  if (code) {
    RecordElementFailure(code, "Error ('%s') getting RunCSS on CPDFTextElement #%d");
  }
}

CosObj CPDFTextElement::DescribeSharedRunCSS(int32_t run, const CPDETextStateEx& state,
                                             const PDEGraphicState& gstate) const {
  return DescriptionRun::StandIn(DescribeSharedRunCSSForText(run, state, gstate), GetCosDoc());
}

Described CPDFTextElement::DescribeSharedRunCSSForText(int32_t run, const CPDETextStateEx& state,
                                                       const PDEGraphicState& gstate) const {
  const CosDoc doc = GetCosDoc();
  const auto make = [&] {
    NewDirect css(NewDict(doc));
    DescribeRunCSS(CCosDict(css.Get()), run, state, gstate);
    return css.Release();
  };
  if (!DescriptionRun::Sharing()) return Described::Made(make());
  // The CSS reads the font's names, the size and the colour as sRGB.
  ShareKey key("css");
  // Finding the font or the colour can raise. The CSS is then made unshared, and DescribeRunCSS
  // records the failure if it meets it again.
  const KSErrorCode code = Try([&] {
    AppendBytes(key, doc);
    // The address of the cached CPDFFont stands for the font: it is the same for every run of text
    // over one font dictionary and stays valid as long as the description run that holds the key.
    AppendBytes(key, &DescriptionRun::Get(state.font ? state.font : GetRunFont(run)));
    AppendBytes(key, state.state.font_size);
    if (gstate.was_set & 3) {
      const std::string color = GetCSSColor(gstate.fill);
      // The colour is the one part of varying length and comes last, so it needs no length before
      // it.
      key.Append(color.data(), color.size());
    }
  });
  if (code || !key.Fits()) return Described::Made(make());
  return DescriptionRun::SharedForText(key.View(), doc, make);
}

CosObj CPDFTextElement::GetRunCSS(int32_t run) const {
  const CosObj css = NewDict(GetCosDoc());
  DescribeRunCSS(CCosDict(css), run, GetRunTextStateEx(run), GetRunGState(run));
  return css;
}

// The first run speaks for the whole element. The document passed is not used; the dictionary is
// made in the element's own document.
CosObj CPDFTextElement::GetCSS(CosDoc) const {
  CosObj css = kCosNullObj;
  const KSErrorCode code = Try([&] { css = GetRunCSS(0); });
  if (code) {
    RecordElementFailure(code, "Error ('%s') getting CSS for CPDFTextElement #%d");
    return kCosNullObj;
  }
  return css;
}

void CPDFTextElement::Describe(const CCosDict& d) const {
  // Opened before the common entries so that they and all the runs of text share one set of fonts
  // and kept descriptions, even when this is called without an outer run.
  const DescriptionRun fonts;
  DescribeCommon(d);
  const CosObj dict = d.GetCosObj();
  const CosDoc doc = GetCosDoc();
  NewDirect ta(NewDict(doc));
  CosDictPut(ta, KSAtomFromString("text_matrix"), CosNewMatrixArray(doc, false, GetTextMatrix()));
  // Asked once and passed on to each run's text state below.
  const bool vertical = IsVertical();
  CosDictPutBoolean(ta, "is_vertical", vertical);
  // Each run's text is made once, for the whole text and for its run.
  const int32_t runs = GetNumRuns();
  CKSText all;
  // Fills `all` with the whole text and returns one text for each run; the loop indexes the result
  // by run and relies on that.
  const std::vector<CKSText> texts = GetRunTexts(all);
  PutTextString(dict, "text", all, doc);
  CosDictPutInteger(ta, "number_of_runs", runs);
  CosDictPutInteger(ta, "number_of_chars", GetNumChars());
  NewDirect list(CosNewArray(doc, false, std::max(runs, 1)));
  const RunKeys& keys = RunK();
  for (int32_t run = 0; run < runs; ++run) {
    NewDirect rd(NewDict(doc));
    CosDictPutInteger(rd, keys.index, run);
    CosDictPut(rd, keys.bounds, CosNewRectArray(doc, false, GetRunBounds(run)));
    // Fetched once, since both the run's graphic state and the colour in its CSS come from it.
    const PDEGraphicState gstate = GetRunGState(run);
    PutDescription(rd, keys.graphic_state, DescriptionRun::DescribeState(gstate, doc));
    PutTextString(rd, keys.text, texts[static_cast<size_t>(run)], doc);
    const PDEFont font = GetRunFont(run);
    { PutDescription(rd, keys.font, DescriptionRun::Describe(font, doc)); }
    const CPDETextStateEx state = GetRunTextStateEx(run, vertical);
    PutDescription(rd, keys.text_state, DescriptionRun::DescribeTextState(state.state, doc));
    CosDictPut(rd, keys.text_matrix, CosNewMatrixArray(doc, false, state.matrix));
    CosDictPutFixed(rd, keys.skew, state.skew);
    CosDictPutFixed(rd, keys.angle, state.angle);
    PutDescription(rd, keys.css, DescribeSharedRunCSS(run, state, gstate));
    // Release gives the finished dictionary to the list, which owns it from here on.
    CosArrayAppend(list, rd.Release());
  }
  // The runs go beside "text" in the element's dictionary and not into "TextAttrs". Both are
  // attached after the loop, so a failure in one run leaves the whole text in place without either
  // key.
  list.PutInto(dict, "text_runs");
  ta.PutInto(dict, "TextAttrs");
}

}  // namespace zolf::description
