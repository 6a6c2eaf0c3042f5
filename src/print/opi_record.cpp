/*
 * Builds the records that describe an OPI image, in version 1.3 or 2.0, from either of two
 * sources, and frees them. `OPIParseDict` reads a dictionary of the PDF file strictly: a value of
 * the wrong type or range raises, and `presence` notes which entries were given.
 * `OPIRecordFromSessionDict` reads the print session's dictionary more leniently, truncating,
 * clamping or skipping values, and leaves `presence` at 0. In both, a `Building` guard owns the
 * version record while it is filled, so an error midway frees what was made. The version number, 0
 * for 1.3 and 1 for 2.0, decides which layout the freeing code assumes, so it must stay paired
 * with its record.
 */
#include "print/opi_record.h"

#include <cmath>
#include <cstring>
#include <new>

#include "cos/objects/object_services.h"
#include "document/security/access.h"
#include "graphics/print/print_values.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/warnings.h"
#include "zolf/errors.h"
#include "zolf/file_spec.h"
#include "zolf/file_sys.h"
#include "zolf/memory.h"
#include "zolf/permissions.h"

namespace zolf::print {
namespace {

// Records and their strings are the library's memory, zero-filled, so that a host frees nothing
// of them itself and a partly built one frees cleanly.
template <class T>
T* NewZeroed(size_t count = 1) {
  // Running out of memory raises here, so callers never test the result for null.
  void* block = KSmalloc(sizeof(T) * count);
  if (!block) Raise(kErrNoMemory);
  std::memset(block, 0, sizeof(T) * count);
  return static_cast<T*>(block);
}

// The extra byte is already zero and ends the string: "ab" takes three bytes, and empty text still
// gets a block of one.
char* CopyText(std::string_view text) {
  char* copy = NewZeroed<char>(text.size() + 1);
  std::memcpy(copy, text.data(), text.size());
  return copy;
}

// Frees a linked list, each node after what it owns.
template <class Node, class FreeOwned>
void FreeList(Node* node, FreeOwned free_owned) {
  while (node) {
    // The link is read before the node is freed, as it is gone afterwards.
    Node* next = node->next;
    free_owned(*node);
    KSfree(node);
    node = next;
  }
}

void FreeStrings(OPIString* string) {
  FreeList(string, [](OPIString& node) { KSfree(node.value); });
}

void FreeTags(OPITag* tag) {
  FreeList(tag, [](OPITag& node) { FreeStrings(node.values); });
}

void FreeInks(OPIInk* ink) {
  FreeList(ink, [](OPIInk& node) { KSfree(node.name); });
}

// Version 0 is freed as an `OPI13Record` and any other number as an `OPI20Record`; a wrong number
// would free fields of the wrong layout. The file specification in `file` is not released here.
void FreeVersion(uint32_t version, void* record) {
  if (!record) return;
  if (version == 0) {
    auto* r = static_cast<OPI13Record*>(record);
    FreeTags(r->tags);
    KSfree(r->colorName);
    KSfree(r->id);
    KSfree(r->comments);
    KSfree(r->grayMap);
  } else {
    auto* r = static_cast<OPI20Record*>(record);
    // Only a monochrome record has an ink list. Both builders set `inksKind` before they link the
    // first ink, so a list that is cut short by an error is still found here.
    if (r->inksKind == kOPIInksMonochrome) FreeInks(r->inks);
    KSfree(r->mainImage);
    FreeTags(r->tags);
  }
  KSfree(record);
}

// A version record that is freed unless it is handed on.
template <class T>
struct Building {
  // Must match `T`: 0 with `OPI13Record`, 1 with `OPI20Record`. After `Release` the pointer is
  // null and the destructor does nothing.
  uint32_t version;
  T* record = NewZeroed<T>();
  ~Building() { FreeVersion(version, record); }
  T* Release() { return std::exchange(record, nullptr); }
};

// The record keeps the specification as two 32-bit words in memory order. Copying bytes avoids a
// pointer cast, and the assertion stops the build if the sizes ever differ.
void PutFile(uint32_t (&file)[2], PDFileSpec spec) {
  static_assert(sizeof(PDFileSpec) == sizeof file);
  std::memcpy(file, &spec, sizeof file);
}

// Copies `text` into a new node in front of `next`. If the copy raises, only the new node is
// freed; `next` stays the caller's.
OPIString* NewString(std::string_view text, OPIString* next) {
  auto* node = NewZeroed<OPIString>();
  node->next = next;
  node->value = nullptr;
  try {
    node->value = CopyText(text);
  } catch (...) {
    KSfree(node);
    throw;
  }
  return node;
}

// Puts a tag in front of `tags`, with the strings that `fill(values)` puts in front of its
// values. When that raises, the strings it made are freed; the caller frees `tags`.
template <typename Fill>
void PushTag(OPITag*& tags, int32_t number, Fill fill) {
  OPIString* values = nullptr;
  try {
    fill(values);
    auto* tag = NewZeroed<OPITag>();
    tag->number = number;
    tag->values = values;
    tag->next = tags;
    // The caller's list changes only in this last step, after everything that can raise, so after
    // an error it is as it was before.
    tags = tag;
  } catch (...) {
    FreeStrings(values);
    throw;
  }
}

// ---- The file's dictionaries.

double Number(CosValue value) {
  const std::optional<double> number = value.AsNumber();
  Require(number.has_value(), kErrExpectedOperandType);
  return *number;
}

int32_t Integer(CosValue value) {
  const std::optional<int32_t> number = value.AsInt();
  Require(number.has_value(), kErrExpectedOperandType);
  return *number;
}

// Returns a view and not a copy, so text that goes into a record has to pass through `CopyText`.
std::string_view Text(CosValue value) {
  const std::optional<std::string_view> text = value.AsString();
  Require(text.has_value(), kErrExpectedOperandType);
  return *text;
}

bool Boolean(CosValue value) {
  const std::optional<bool> flag = value.AsBool();
  Require(flag.has_value(), kErrExpectedOperandType);
  return *flag;
}

// An absent entry is no array either, so the required "Size" and "Position" of version 1.3 raise
// here when they are missing.
CosArray Array(CosValue value) {
  Require(value.IsArray(), kErrExpectedOperandType);
  return value.AsArray();
}

// An array of exactly `count` numbers; `length_error` for another length.
template <size_t N>
void Numbers(CosValue value, float (&out)[N], KSErrorCode length_error) {
  // N comes from the field's declared length, so changing a field's size in the record also
  // changes the length demanded of the file.
  const CosArray array = Array(value);
  Require(array.size() == static_cast<int32_t>(N), length_error);
  for (size_t i = 0; i < N; ++i) out[i] = static_cast<float>(Number(array[i]));
}

// Integers that may not be negative; `negative` is raised for one that is.
template <size_t N>
void Counts(CosArray array, int32_t (&out)[N], KSErrorCode negative) {
  // Reads the first N elements and does not look at the array's length; "Size" and "ImageType" are
  // checked for two elements before they get here.
  for (size_t i = 0; i < N; ++i) {
    out[i] = Integer(array[i]);
    Require(out[i] >= 0, negative);
  }
}

PDFileSpec FileOf(CosValue value) {
  const PDFileSpec spec = PDFileSpecFromCosObj(value.handle());
  return spec;
}

// Pairs of a tag number and its value, put in front of the list one after the other.
OPITag* TagsOf(CosValue value, bool second_version) {
  const CosArray array = Array(value);
  // The elements must pair up and there must be at least one pair: an empty array raises, as does
  // one of three elements.
  Require(array.size() > 0 && array.size() % 2 == 0, kErrBadArrayLength);
  // Each pair goes in front, so the list runs backwards: [1 (a) 2 (b)] gives tag 2, then tag 1.
  OPITag* tags = nullptr;
  try {
    for (int32_t i = 0; i < array.size(); i += 2) {
      const int32_t number = Integer(array[i]);
      const CosValue given = array[i + 1];
      PushTag(tags, number, [&](OPIString*& values) {
        // Version 1.3 allows a single string and raises for anything else. In 2.0 an array gives
        // several strings, also in reverse order, and a value of another type leaves the tag
        // without strings.
        if (!second_version) {
          values = NewString(Text(given), nullptr);
        } else if (given.IsString()) {
          values = NewString(*given.AsString(), nullptr);
        } else if (given.IsArray()) {
          const CosArray strings = given.AsArray();
          for (int32_t k = 0; k < strings.size(); ++k) values = NewString(Text(strings[k]), values);
        }
      });
    }
  } catch (...) {
    FreeTags(tags);
    throw;
  }
  return tags;
}

void ReportEmptySize(CosDict opi) {
  if (!KSExternalWarningHasHandlers()) return;
  uint32_t details[2] = {1, 0};
  const CosObj object = opi.handle();
  // The dictionary of an image or form is mostly direct, and then has no number of its own.
  const FileObjNumAndGen place =
      opi.IsIndirect() ? CosObjGetIDAndGeneration(object) : FileObjNumAndGen{0, 0};
  KSExternalWarningReport(kKSWarningMetadata, 1, CosObjGetDoc(object), place.number,
                          place.generation, details);
}

// Fills a 1.3 record, setting a bit of `presence` for each optional entry found. An absent one
// leaves zeros in its field, so the bit is what tells it from a zero that was given.
OPI13Record* Parse13(CosDict dict) {
  Building<OPI13Record> b{0};
  OPI13Record& r = *b.record;
  if (const CosValue tags = dict.Get(atoms::Tags); !tags.IsNull()) {
    r.tags = TagsOf(tags, false);
    r.presence |= 0x1;
  }
  if (const CosValue color = dict.Get("Color"); !color.IsNull()) {
    const CosArray array = Array(color);
    // Four numbers and then the colour's name: [0 1 1 0 (Red)] stores 0, 1, 1, 0 in `color` and
    // "Red" in `colorName`.
    Require(array.size() == 5, kErrBadArrayLength);
    for (int i = 0; i < 4; ++i) r.color[i] = static_cast<float>(Number(array[i]));
    r.colorName = CopyText(Text(array[4]));
    r.presence |= 0x2;
  }
  if (const CosValue type = dict.Get("ColorType"); !type.IsNull()) {
    const std::optional<CosName> name = type.AsCosName();
    Require(name.has_value(), kErrExpectedOperandType);
    static constexpr std::string_view kTypes[] = {"Spot", "Process", "Separation", "Intrinsic"};
    const auto found = std::ranges::find(kTypes, name->Text());
    Require(found != std::end(kTypes), kErrValueOutOfRange);
    // The position in the list is the stored number, "Separation" being 2, so the order of
    // `kTypes` must not change on its own.
    r.colorType = static_cast<uint32_t>(found - std::begin(kTypes));
    r.presence |= 0x4;
  }
  if (const CosValue crop = dict.Get("CropFixed"); !crop.IsNull()) {
    Numbers(crop, r.cropFixed, kErrArrayBounds);
    r.presence |= 0x8;
  }
  if (const CosValue crop = dict.Get(atoms::CropRect); !crop.IsNull()) {
    Counts(Array(crop), r.cropRect, kErrValueOutOfRange);
    r.presence |= 0x10;
  }
  const CosArray size = Array(dict.Get(atoms::Size));
  Require(size.size() == 2, kErrBadArrayLength);
  Counts(size, r.size, kErrValueOutOfRange);
  PutFile(r.file, FileOf(dict.Get(atoms::F)));
  r.presence |= 0x40;
  if (const CosValue map = dict.Get("GrayMap"); !map.IsNull()) {
    const CosArray array = Array(map);
    const int32_t count = array.size();
    Require(count == 2 || count == 16 || count == 256, kErrValueOutOfRange);
    // The map belongs to the record before its values are read, so a bad value halfway through
    // still frees it. The length check above also makes the count fit 16 bits.
    r.grayMap = NewZeroed<uint16_t>(static_cast<size_t>(count));
    r.grayMapCount = static_cast<uint16_t>(count);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t value = Integer(array[i]);
      Require(value >= 0 && value <= 65535, kErrValueOutOfRange);
      r.grayMap[i] = static_cast<uint16_t>(value);
    }
    r.presence |= 0x80;
  }
  if (const CosValue id = dict.Get("ID"); !id.IsNull()) {
    r.id = CopyText(Text(id));
    r.presence |= 0x100;
  }
  if (const CosValue overprint = dict.Get("Overprint"); !overprint.IsNull()) {
    r.overprint = Boolean(overprint);
    r.presence |= 0x200;
  }
  Numbers(dict.Get("Position"), r.position, kErrArrayBounds);
  r.presence |= 0x400;
  if (const CosValue resolution = dict.Get("Resolution"); !resolution.IsNull()) {
    Numbers(resolution, r.resolution, kErrArrayBounds);
    r.presence |= 0x800;
  }
  if (const CosValue tint = dict.Get("Tint"); !tint.IsNull()) {
    r.tint = static_cast<float>(Number(tint));
    r.presence |= 0x1000;
  }
  if (const CosValue transparency = dict.Get("Transparency"); !transparency.IsNull()) {
    r.transparency = Boolean(transparency);
    r.presence |= 0x2000;
  }
  if (const CosValue type = dict.Get("ImageType"); !type.IsNull()) {
    const CosArray array = Array(type);
    Require(array.size() == 2, kErrBadArrayLength);
    Counts(array, r.imageType, kErrCosNumberOutOfRange);
    r.presence |= 0x4000;
  }
  if (const CosValue comments = dict.Get("Comments"); !comments.IsNull()) {
    r.comments = CopyText(Text(comments));
    r.presence |= 0x8000;
  }
  return b.Release();
}

OPI20Record* Parse20(CosDict dict) {
  Building<OPI20Record> b{1};
  OPI20Record& r = *b.record;
  if (const CosValue crop = dict.Get(atoms::CropRect); !crop.IsNull()) {
    Numbers(crop, r.cropRect, kErrArrayBounds);
    const float* c = r.cropRect;
    // The sides are left, top, right, bottom. An empty crop is refused: 0 0 100 50 passes, 10 0 10
    // 50 raises.
    Require(c[0] >= 0 && c[2] > c[0] && c[1] >= 0 && c[3] > c[1], kErrValueOutOfRange);
    r.presence |= 0x1;
  }
  if (const CosValue size = dict.Get(atoms::Size); !size.IsNull()) {
    // A size of another length is out of range, as a negative one is.
    Numbers(size, r.size, kErrValueOutOfRange);
    Require(r.size[0] >= 0 && r.size[1] >= 0, kErrValueOutOfRange);
    r.presence |= 0x2;
  }
  // The two can be compared only when both were given. The crop's far corner must lie within the
  // size: a crop of 0 0 100 50 needs at least 100 by 50, and exactly that passes.
  if ((r.presence & 0x3) == 0x3) {
    Require(r.size[0] >= r.cropRect[2] && r.size[1] >= r.cropRect[3], kErrValueOutOfRange);
  }
  PutFile(r.file, FileOf(dict.Get(atoms::F)));
  r.presence |= 0x4;
  if (const CosValue inks = dict.Get("Inks"); !inks.IsNull()) {
    if (const std::optional<CosName> name = inks.AsCosName()) {
      if (name->Text() == "full_color") {
        r.inksKind = kOPIInksFullColor;
      } else {
        Require(name->Text() == "registration", kErrValueOutOfRange);
        r.inksKind = kOPIInksRegistration;
      }
    } else {
      const CosArray array = Array(inks);
      const std::optional<CosName> first = array[0].AsCosName();
      Require(first && first->Text() == "monochrome", kErrValueOutOfRange);
      // The leading name plus pairs of colorant and tint make an odd count: one ink gives 3
      // elements, two give 5.
      Require(array.size() >= 3 && array.size() % 2 == 1, kErrBadArrayLength);
      r.inksKind = kOPIInksMonochrome;
      for (int32_t i = 1; i < array.size(); i += 2) {
        const std::optional<CosName> colorant = array[i].AsCosName();
        const std::string_view ink = colorant ? colorant->Text() : Text(array[i]);
        const double tint = Number(array[i + 1]);
        Require(tint >= 0 && tint <= 1, kErrValueOutOfRange);
        auto* node = NewZeroed<OPIInk>();
        node->next = r.inks;
        // The node joins the list before its name is copied, so that an error in the copy frees it
        // with the record. Inks therefore end up in reverse order.
        r.inks = node;
        node->tint = static_cast<float>(tint);
        node->name = CopyText(ink);
      }
    }
    r.presence |= 0x8;
  }
  if (const CosValue overprint = dict.Get("Overprint"); !overprint.IsNull()) {
    r.overprint = Boolean(overprint);
    r.presence |= 0x10;
  }
  if (const CosValue dims = dict.Get("IncludedImageDimensions"); !dims.IsNull()) {
    Counts(Array(dims), r.includedImageDimensions, kErrValueOutOfRange);
    r.presence |= 0x20;
  }
  if (const CosValue quality = dict.Get("IncludedImageQuality"); !quality.IsNull()) {
    r.includedImageQuality = static_cast<float>(Number(quality));
    r.presence |= 0x40;
  }
  if (const CosValue image = dict.Get("MainImage"); !image.IsNull()) {
    r.mainImage = CopyText(Text(image));
    r.presence |= 0x80;
  }
  if (const CosValue tags = dict.Get(atoms::Tags); !tags.IsNull()) {
    r.tags = TagsOf(tags, true);
    r.presence |= 0x100;
  }
  return b.Release();
}

// ---- The session's dictionaries.

using vexel::PrintGet;
using vexel::PrintGetAt;
using vexel::PrintGetNumber;
using vexel::Value;
using vexel::ValueArray;
using vexel::ValueDict;

// The element must be held as a number; text that spells one raises.
double At(const ValueArray& array, size_t index) {
  const Value& value = PrintGetAt(array, index);
  const double* number = std::get_if<double>(&value);
  if (!number) vexel::RaisePrintValueError(vexel::PrintValueError::kNotNumber);
  return *number;
}

// Text given as a string, a name or binary data.
std::optional<std::string_view> TextOf(const Value& value) {
  // The result is a view into the value's own storage, good only while the value lives and is
  // unchanged.
  if (const auto* text = std::get_if<String>(&value)) return *text;
  if (const auto* name = std::get_if<vexel::Name>(&value)) return name->text;
  if (const auto* object = std::get_if<Ref<const RefCounted>>(&value)) {
    if (const auto* binary = dynamic_cast<const vexel::PrintBinary*>(object->get())) {
      return AsChars(ByteSpan(binary->data));
    }
  }
  return std::nullopt;
}

std::string_view TextAt(const ValueDict& dict, std::string_view key) {
  const std::optional<std::string_view> text = TextOf(*PrintGet(dict, key));
  if (!text) vexel::RaisePrintValueError(vexel::PrintValueError::kNotString);
  return *text;
}

const ValueArray& ArrayAt(const ValueDict& dict, std::string_view key) {
  return *vexel::PrintGetArray(dict, key);
}

// Only exactly 1 is on; 0.5 or 2 reads as off.
bool SwitchAt(const ValueDict& dict, std::string_view key) {
  return *PrintGetNumber(dict, key) == 1;
}

// Cuts towards zero: 12.9 gives 12 and -3.7 gives -3. Numbers too large for the type, such as
// 3000000000, give 0, and so does NaN, which is why the test is written as a negated comparison;
// casting either would be undefined.
int32_t Truncated(double number) {
  if (!(std::fabs(number) < 2147483647.0)) return 0;
  return static_cast<int32_t>(number);
}

// A path of the default file system, made into a specification of the document's.
PDFileSpec SessionFile(const ValueDict& dict, PDDoc doc) {
  // "F" is either the path itself or a dictionary whose own "F" is the path; only one such level
  // is followed. No text at the end of it raises.
  const Value* given = PrintGet(dict, "F", true);
  if (const auto* inner = given ? std::get_if<Ref<const ValueDict>>(given) : nullptr) {
    given = PrintGet(**inner, "F", true);
  }
  const std::optional<std::string_view> path = given ? TextOf(*given) : std::nullopt;
  Require(path.has_value(), kErrBadParameter);
  // The view need not end in a zero byte, so a terminated copy is made for the C call.
  const String terminated(*path);
  const KSFileSys fs = KSGetDefaultFileSys();
  const KSPathName name = KSFileSysCreatePathName(fs, atoms::Cstring, terminated.c_str(), nullptr);
  Require(name != nullptr, kErrBadParameter);
  PDFileSpec spec = 0;
  // The error is held back until the path name has been released, then raised again. The
  // permission check stands inside for the same reason, and before the specification is made, so
  // that a refusal creates nothing in the document.
  const KSErrorCode error = Try([&] {
    PDDocRequirePermission(doc, kPDPermObjDoc, kPDPermOpPrintHigh);
    spec = PDFileSpecNewFromKSPath(doc, fs, name, nullptr);
  });
  KSFileSysReleasePathName(fs, name);
  RaiseIfError(error);
  return spec;
}

// The tags of a record: pairs of a number and its value, which in version 1.3 is one string and in
// 2.0 may also be a list of strings.
OPITag* SessionTags(const ValueArray& array, bool lists) {
  OPITag* tags = nullptr;
  try {
    // A number left over at the end without a value is ignored, and an empty array gives no tags,
    // where `TagsOf` raises for both.
    for (size_t i = 0; i + 1 < array.items.size(); i += 2) {
      const double* number = std::get_if<double>(&array.items[i]);
      if (!number) vexel::RaisePrintValueError(vexel::PrintValueError::kNotNumber);
      const Value& given = array.items[i + 1];
      PushTag(tags, Truncated(*number), [&](OPIString*& values) {
        if (const std::optional<std::string_view> text = TextOf(given)) {
          values = NewString(*text, nullptr);
        } else if (!lists) {
          vexel::RaisePrintValueError(vexel::PrintValueError::kNotBinary);
        } else if (const auto* list = std::get_if<Ref<const ValueArray>>(&given)) {
          for (const Value& item : (*list)->items) {
            // Items of a list that are not text are skipped without an error.
            if (const std::optional<std::string_view> text = TextOf(item)) {
              values = NewString(*text, values);
            }
          }
        }
      });
    }
  } catch (...) {
    FreeTags(tags);
    throw;
  }
  return tags;
}

OPI13Record* Session13(const ValueDict& d, PDDoc doc) {
  Building<OPI13Record> b{0};
  OPI13Record& r = *b.record;
  PutFile(r.file, SessionFile(d, doc));
  const ValueArray& size = ArrayAt(d, "Size");
  r.size[0] = Truncated(At(size, 0));
  r.size[1] = Truncated(At(size, 1));
  const ValueArray& crop = ArrayAt(d, "CropRect");
  for (size_t i = 0; i < 4; ++i) r.cropRect[i] = Truncated(At(crop, i));
  const ValueArray& position = ArrayAt(d, "Position");
  for (size_t i = 0; i < 8; ++i) r.position[i] = static_cast<float>(At(position, i));
  // "ID" and "Comments" may be missing, in which case their pointers stay null.
  if (PrintGet(d, "ID", true)) r.id = CopyText(TextAt(d, "ID"));
  if (PrintGet(d, "Comments", true)) r.comments = CopyText(TextAt(d, "Comments"));
  const ValueArray& fixed = ArrayAt(d, "CropFixed");
  for (size_t i = 0; i < 4; ++i) r.cropFixed[i] = static_cast<float>(At(fixed, i));
  const ValueArray& resolution = ArrayAt(d, "Resolution");
  for (size_t i = 0; i < 2; ++i) r.resolution[i] = static_cast<float>(At(resolution, i));
  const std::string_view type = TextAt(d, "ColorType");
  // Any other text becomes a spot colour, where `Parse13` would raise.
  r.colorType = type == "Process"      ? kOPIColorProcess
                : type == "Intrinsic"  ? kOPIColorIntrinsic
                : type == "Separation" ? kOPIColorSeparation
                                       : kOPIColorSpot;
  const ValueArray& color = ArrayAt(d, "Color");
  for (size_t i = 0; i < 4; ++i) r.color[i] = static_cast<float>(At(color, i));
  const std::optional<std::string_view> color_name = TextOf(PrintGetAt(color, 4));
  if (!color_name) vexel::RaisePrintValueError(vexel::PrintValueError::kNotString);
  r.colorName = CopyText(*color_name);
  r.tint = static_cast<float>(*PrintGetNumber(d, "Tint"));
  r.overprint = SwitchAt(d, "Overprint");
  const ValueArray& image_type = ArrayAt(d, "ImageType");
  r.imageType[0] = Truncated(At(image_type, 0));
  r.imageType[1] = Truncated(At(image_type, 1));
  const ValueArray& map = ArrayAt(d, "GrayMap");
  // `grayMapCount` has 16 bits, so elements past 65535 are dropped.
  const size_t count = std::min<size_t>(map.items.size(), 65535);
  r.grayMapCount = static_cast<uint16_t>(count);
  // At least one element is asked for, because a request for zero bytes may return null, which
  // `NewZeroed` would take for a lack of memory.
  r.grayMap = NewZeroed<uint16_t>(std::max<size_t>(count, 1));
  for (size_t i = 0; i < count; ++i) {
    // 70000 becomes 65535 and -5 becomes 0, but a number beyond the 32-bit range has already
    // become 0 in `Truncated`.
    r.grayMap[i] = static_cast<uint16_t>(std::clamp(Truncated(At(map, i)), 0, 65535));
  }
  r.transparency = SwitchAt(d, "Transparency");
  r.tags = SessionTags(ArrayAt(d, "Tags"), false);
  return b.Release();
}

OPI20Record* Session20(const ValueDict& d, PDDoc doc) {
  Building<OPI20Record> b{1};
  OPI20Record& r = *b.record;
  PutFile(r.file, SessionFile(d, doc));
  r.mainImage = CopyText(TextAt(d, "MainImage"));
  const ValueArray& crop = ArrayAt(d, "CropRect");
  for (size_t i = 0; i < 4; ++i) r.cropRect[i] = static_cast<float>(At(crop, i));
  const ValueArray& size = ArrayAt(d, "Size");
  for (size_t i = 0; i < 2; ++i) r.size[i] = static_cast<float>(At(size, i));
  const ValueArray& dims = ArrayAt(d, "IncludedImageDimensions");
  for (size_t i = 0; i < 2; ++i) r.includedImageDimensions[i] = Truncated(At(dims, i));
  r.includedImageQuality = static_cast<float>(*PrintGetNumber(d, "IncludedImageQuality"));
  const Value& inks = *PrintGet(d, "Inks");
  if (const std::optional<std::string_view> name = TextOf(inks)) {
    // Text other than "full_color" counts as registration. An array that does not begin with
    // "monochrome" leaves `inksKind` at its zero fill.
    r.inksKind = *name == "full_color" ? kOPIInksFullColor : kOPIInksRegistration;
  } else if (const auto* list = std::get_if<Ref<const ValueArray>>(&inks)) {
    const Vector<Value>& items = (*list)->items;
    if (!items.empty() && TextOf(items[0]) == "monochrome") {
      r.inksKind = kOPIInksMonochrome;
      for (size_t i = 1; i + 1 < items.size(); i += 2) {
        const std::optional<std::string_view> ink = TextOf(items[i]);
        const double* tint = std::get_if<double>(&items[i + 1]);
        // A pair without a readable name or a numeric tint is passed over and the rest are still
        // read; the tint's range is not checked here.
        if (!ink || !tint) continue;
        auto* node = NewZeroed<OPIInk>();
        node->next = r.inks;
        r.inks = node;
        node->tint = static_cast<float>(*tint);
        node->name = CopyText(*ink);
      }
    }
  }
  r.overprint = SwitchAt(d, "Overprint");
  r.tags = SessionTags(ArrayAt(d, "Tags"), true);
  return b.Release();
}

// The dictionary of one version. An entry that is there is that version's, so one that is not a
// dictionary is refused rather than passed over for the other version.
CosDict VersionDict(CosValue entry) {
  Require(entry.IsDict(), kErrExpectedOperandType);
  return entry.AsDict();
}

}  // namespace

// Reads "1.3" when it is there and then does not look at "2.0"; with neither it raises. The caller
// owns the result and frees it with `OPIRecordFree`.
OPIRecord* OPIParseDict(CosDict opi) {
  uint32_t version = 0;
  void* record = nullptr;
  if (const CosValue first = opi.Get("1.3"); !first.IsNull()) {
    OPI13Record* r = Parse13(VersionDict(first));
    record = r;
    if ((r->size[0] == 0 || r->size[1] == 0)) {
      // No guard holds the record at this point, so an error that escaped from the report would
      // leak it; `Try` keeps it in, and the parse succeeds regardless.
      Try([&] { ReportEmptySize(opi); });
    }
  } else if (const CosValue second = opi.Get("2.0"); !second.IsNull()) {
    version = 1;
    OPI20Record* r = Parse20(VersionDict(second));
    record = r;
    // "Size" is optional in 2.0, so its bit is tested first; otherwise the zero fill of an absent
    // size would be reported as an empty one.
    if ((r->presence & 0x2) && (r->size[0] == 0 || r->size[1] == 0)) {
      Try([&] { ReportEmptySize(opi); });
    }
  } else {
    Raise(kErrExpectedOperandType);
  }
  OPIRecord* wrapper = static_cast<OPIRecord*>(KSmalloc(sizeof(OPIRecord)));
  if (!wrapper) {
    // Nothing else refers to the record yet, so it has to be freed before the error is raised.
    FreeVersion(version, record);
    Raise(kErrNoMemory);
  }
  wrapper->version = version;
  wrapper->record = record;
  return wrapper;
}

// `wrapper` says whether `record` itself came from `KSmalloc` and goes too; pass false for one
// that lives inside something else. Clearing the inner pointer lets such a record be freed again
// without effect.
void OPIRecordFree(OPIRecord* record, bool wrapper) {
  if (!record) return;
  FreeVersion(record->version, record->record);
  record->record = nullptr;
  if (wrapper) KSfree(record);
}

// Copies the wrapper alone: both then point to the same version record, so its contents may be
// freed through only one of them.
OPIRecord* OPIRecordCopy(const OPIRecord& record) {
  auto* copy = static_cast<OPIRecord*>(KSmalloc(sizeof(OPIRecord)));
  if (!copy) Raise(kErrNoMemory);
  *copy = record;
  return copy;
}

// Fills `record` only for type "OPI" and a known version, and otherwise leaves it as it was.
// Earlier contents are overwritten without being freed.
void OPIRecordFromSessionDict(const ValueDict& opi, OPIRecord& record, PDDoc doc) {
  if (TextAt(opi, "Type") != "OPI") return;
  const double version = *PrintGetNumber(opi, "Version");
  // Versions are told apart in single precision.
  constexpr float kTolerance = 0.001f;
  if (std::fabs(version - 1.3) <= kTolerance) {
    // The pointer is assigned only once the whole record is built, so an error leaves `record`
    // unchanged.
    record.record = Session13(opi, doc);
    record.version = 0;
  } else if (std::fabs(version - 2.0) <= kTolerance) {
    record.record = Session20(opi, doc);
    record.version = 1;
  }
}

}  // namespace zolf::print
