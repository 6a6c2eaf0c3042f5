// A bookmark's title, open state, action, colour and style.
#include <algorithm>

#include "document/flags.h"
#include "document/text_strings.h"
#include "interactive/actions/action.h"
#include "interactive/navigation/outline.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "values/color_value.h"
#include "values/geometry/fixed.h"

using namespace zolf;

namespace zolf {
namespace {

constexpr PDColorValue kBlack = {kPDDeviceRGB, {}};
constexpr int kRgbComponents = 3;

// The title up to its terminating zero: a zero byte, or a zero unit in UTF-16.
std::string_view TitleOf(CosDict bookmark) {
  const std::string_view title = bookmark.FindString(atoms::Title).value_or("");
  if (!HasByteOrderMark(title)) return title.substr(0, title.find('\0'));
  size_t length = 0;
  while (length + 1 < title.size() && (title[length] || title[length + 1])) length += 2;
  return title.substr(0, length);
}

int32_t CopyOutUtf16(std::string_view title, char* buffer, int32_t buffer_size) {
  constexpr int32_t kTerminatorSize = 2;
  if (buffer_size < kTerminatorSize) return CopyOut({}, buffer, buffer_size);
  const size_t length = title.copy(buffer, buffer_size - kTerminatorSize);
  std::fill_n(buffer + length, kTerminatorSize, '\0');
  if (title.starts_with("\xFF\xFE")) {
    for (size_t i = 0; i + 1 < length; i += 2) std::swap(buffer[i], buffer[i + 1]);
  }
  return static_cast<int32_t>(length);
}

// A title that cannot be stored is not announced as changed.
void SetTitle(CosDict bookmark, std::string_view title) {
  if (bookmark.FindString(atoms::Title) == title) return;
  Broadcast(kPDBookmarkWillChange, bookmark.handle(), atoms::Title);
  bookmark.PutString(atoms::Title, title);
  Broadcast(kPDBookmarkDidChange, bookmark.handle(), atoms::Title, KSErrorCode{0});
}

// Titles match as texts, whatever form each is stored in.
CosDict FindByTitle(CosDict root, std::string_view title, int32_t max_depth) {
  const TextPtr wanted = TextFromPdfString(title);
  for (OutlineWalker walker(root, max_depth); walker.Next();) {
    if (walker.is_leaving()) continue;
    const TextPtr own = TextFromPdfString(TitleOf(walker.item()));
    if (Utf16Of(own.get()) == Utf16Of(wanted.get())) return walker.item();
  }
  return {};
}

}  // namespace

KSErrorCode TryBookmarkChange(PDBookmark bookmark, KSAtom key, FunctionRef<void()> change) {
  Broadcast(kPDBookmarkWillChange, bookmark, key);
  const KSErrorCode error = Try(change);
  Broadcast(kPDBookmarkDidChange, bookmark, key, error);
  return error;
}

void ChangeBookmark(PDBookmark bookmark, KSAtom key, FunctionRef<void()> change) {
  RaiseIfError(TryBookmarkChange(bookmark, key, change));
}

String TitleBytes(KSText title) { return title ? PdfStringOf(title) : String(); }

}  // namespace zolf

int32_t PDBookmarkGetTitle(PDBookmark bookmark, char* buffer, int32_t buffer_size) {
  return Guard([&] {
    const std::string_view title = TitleOf(bookmark);
    return buffer && HasByteOrderMark(title) ? CopyOutUtf16(title, buffer, buffer_size)
                                             : CopyOut(title, buffer, buffer_size);
  });
}

void PDBookmarkGetTitleKSText(PDBookmark bookmark, KSText title) {
  Guard([&] { KSTextCopy(title, TextFromPdfString(TitleOf(bookmark)).get()); });
}

void PDBookmarkSetTitle(PDBookmark bookmark, const char* title, int32_t length) {
  Guard([&] { SetTitle(bookmark, CheckedBytes(title, length)); });
}

void PDBookmarkSetTitleKSText(PDBookmark bookmark, KSText title) {
  // Stored without a terminating zero, which other readers would show as a character.
  Guard([&] { SetTitle(bookmark, TitleBytes(title)); });
}

PDBookmark PDBookmarkGetByTitle(PDBookmark bookmark, const char* title, int32_t length,
                                int32_t max_depth) {
  return Guard(
      [&] { return FindByTitle(bookmark, CheckedBytes(title, length), max_depth).handle(); });
}

PDBookmark PDBookmarkGetByTitleKSText(PDBookmark bookmark, KSText title, int32_t max_depth) {
  return Guard([&] { return FindByTitle(bookmark, TitleBytes(title), max_depth).handle(); });
}

KSBool PDBookmarkIsOpen(PDBookmark bookmark) {
  return !PDBookmarkHasChildren(bookmark) || PDBookmarkGetCount(bookmark) > 0;
}

void PDBookmarkSetOpen(PDBookmark bookmark, KSBool open) {
  Guard([&] {
    const CosDict item = bookmark;
    const int64_t count = SignedCount(item);
    if (open ? count >= 0 : count <= 0) return;
    const ScopeExit announce([&] { Broadcast(kPDBookmarkDidChangeOpenState, bookmark, open); });
    ChangeBookmark(bookmark, atoms::Count, [&] {
      Broadcast(kPDBookmarkWillChangeOpenState, bookmark, open);
      const IncidentalChange incidental(item.Doc());
      // The ancestors first, so that a count that cannot be kept changes nothing.
      Require(-count <= INT32_MAX, kErrNumberOutOfRange);
      PDBookmarkAdjustCounts(item.FindDict(atoms::Parent), -count);
      item.PutInt(atoms::Count, -count);
    });
  });
}

PDAction PDBookmarkGetAction(PDBookmark bookmark) { return Guarded<PDItemGetAction>(bookmark); }

void PDBookmarkSetAction(PDBookmark bookmark, PDAction action) {
  Guard([&] { ChangeBookmark(bookmark, atoms::A, [&] { PDItemSetAction(bookmark, action); }); });
}

void PDBookmarkRemoveAction(PDBookmark bookmark) {
  Guard([&] { ChangeBookmark(bookmark, atoms::A, [&] { PDItemRemoveAction(bookmark); }); });
}

KSBool PDBookmarkGetColor(PDBookmark bookmark, PDColorValue* color) {
  return Guard([&] {
    Require(color);
    *color = kBlack;
    double components[kRgbComponents];
    if (!CosDict(bookmark).FindArray(atoms::C).ReadNumbers(components)) return false;
    std::transform(std::begin(components), std::end(components), color->value, KSDoubleToFixed);
    return true;
  });
}

void PDBookmarkSetColor(PDBookmark bookmark, const PDColorValue* color) {
  Guard([&] {
    Require(color);
    Require(color->space == kPDDeviceRGB, kErrBadRoot);
    PDColorValue old;
    PDBookmarkGetColor(bookmark, &old);
    if (PDColorValueNearlyEqual(old, *color, kColorTolerance)) return;
    ChangeBookmark(bookmark, atoms::C, [&] {
      const CosDict item = bookmark;
      if (PDColorValueNearlyEqual(kBlack, *color, kColorTolerance)) return item.Remove(atoms::C);
      double components[kRgbComponents];
      std::transform(color->value, color->value + kRgbComponents, components, KSFixedToDouble);
      // The bookmark's own array takes the colour; one that is an object of its own may be
      // other bookmarks' colour too, so it gets a new one.
      const CosArray own = item.FindArray(atoms::C);
      if (!own || own.IsIndirect()) {
        return item.Put(atoms::C, CosArray::NewNumbers(item.Doc(), components));
      }
      for (int32_t i = 0; i < kRgbComponents; ++i) own.Put(i, CosValue::Real(components[i]));
    });
  });
}

int32_t PDBookmarkGetFlags(PDBookmark bookmark) {
  return Guard([&] { return CosDict(bookmark).FindInt(atoms::F).value_or(0); });
}

void PDBookmarkSetFlags(PDBookmark bookmark, int32_t flags) {
  Guard([&] {
    if (flags == PDBookmarkGetFlags(bookmark)) return;
    ChangeBookmark(bookmark, atoms::F, [&] {
      CosDict(bookmark).Put(atoms::F, flags ? CosValue::Int(flags) : CosValue());
    });
  });
}
