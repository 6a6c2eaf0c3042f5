// Changing a portfolio's folders: moving, renaming, dates and descriptions.
#include <string>

#include "attachments/collection.h"
#include "attachments/embedded_file.h"
#include "attachments/rich_text.h"
#include "document/document.h"
#include "document/security/access.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "values/time/pdf_date.h"
#include "zolf/memory.h"

namespace zolf::attachments {
namespace {

PDDoc DocOf(CosDict folder) { return PDDocFromCosDoc(folder.Doc()); }

// The folder's change of `key` between its notifications; a failure is raised after them.
template <class Body>
void BracketFolderChange(CosDict folder, KSAtom key, Body&& body) {
  // The error is held by Try so that clients who heard the first notification also get the second,
  // with the code in it, before the caller sees the failure.
  Broadcast(Notification(kPDFolderWillChange), CosObj(folder), key);
  const KSErrorCode code = Try(body);
  Broadcast(Notification(kPDFolderDidChange), CosObj(folder), key, static_cast<int32_t>(code));
  RaiseIfError(code);
}

// The folder and its ancestors, the folder first. A chain too long for any file raises.
Vector<CosDict> Ancestry(CosDict folder) {
  Vector<CosDict> chain;
  // The walk ends at the first Parent that is not a folder, which makes the last element the
  // topmost folder. A loop in the Parent links ends at the limit instead of running forever.
  for (CosValue at = folder; IsFolder(at); at = CosDict(at).Get(K().parent)) {
    chain.push_back(CosDict(at));
    Require(chain.size() < static_cast<size_t>(limits::kFolderParentChain), kErrUserCanceled);
  }
  return chain;
}

// Siblings form a linked list headed by the parent's Child entry. In a list A, B, C, removing B
// sets A's Next to C, and removing A sets the parent's Child to B. The folder's own Parent and
// Next go last, because Next is still needed for the relinking. A folder without a parent is left
// as it is.
void Unlink(CosDict folder) {
  const CosDict parent = folder.FindDict(K().parent);
  if (!parent) return;
  CosObjSet seen;
  const Vector<CosDict> children = ChildrenOf(parent, seen);
  for (size_t i = 0; i < children.size(); ++i) {
    if (CosObj(children[i]) != CosObj(folder)) continue;
    const CosValue next = folder.Get(K().next);
    if (i == 0) {
      parent.Put(K().child, next);
    } else {
      children[i - 1].Put(K().next, next);
    }
  }
  folder.Remove(K().parent);
  folder.Remove(K().next);
}

// When the new parent already has a child of the folder's name, nothing is relinked and only the
// sort runs. That covers a folder that is already in place.
void Move(CosDict folder, CosDict parent) {
  PDDocRequirePermission(DocOf(folder), kPDPermObjEmbeddedFile, kPDPermOpModify);
  Require(CosObj(folder) != CosObj(parent) && IsFolder(folder) && IsFolder(parent));
  // A folder cannot go below itself: it would be cut off from the root.
  for (const CosDict above : Ancestry(parent)) Require(CosObj(above) != CosObj(folder));
  if (!FindChild(parent, NameOfFolder(folder))) {
    // The clients hear of the move as a removal and an addition.
    const CosDict collection = CollectionOf(DocOf(folder));
    // A folder that hangs below no other has nothing to be removed from, so clients hear only of
    // the addition.
    if (IsFolder(folder.Get(K().parent))) UnlinkFolder(collection, folder);
    AddFolder(collection, parent, folder);
  }
  SortChildren(parent);
}

void Rename(CosDict folder, KSText name) {
  PDDocRequirePermission(DocOf(folder), kPDPermObjEmbeddedFile, kPDPermOpModify);
  Require(name != nullptr);
  const std::u16string_view text = Utf16Of(name);
  CheckFolderName(text);
  const CosDict parent = folder.FindDict(K().parent);
  const bool has_parent = IsFolder(parent);
  // The clash is checked before the bracket opens, so a refused name causes no notifications.
  Require(!has_parent || !FindChild(parent, text), kErrFileExists);
  BracketFolderChange(folder, K().name, [&] {
    folder.Put(K().name, CosValue::NewString(folder.Doc(), PdfStringOf(name)));
    // The children are ordered again since the new name may change the folder's place among them.
    if (has_parent) SortChildren(parent);
  });
}

void SetDate(CosDict folder, KSAtom key, const KSTimeRec* date) {
  Require(IsFolder(folder), kErrBadFileSpec);
  Require(date != nullptr);
  const PDDoc doc = DocOf(folder);
  // A new modification date needs less than an edit: replacing will do.
  if (key != K().mod_date || !IsPermitted(doc, kPDPermObjEmbeddedFile, kPDPermOpReplace)) {
    PDDocRequirePermission(doc, kPDPermObjEmbeddedFile, kPDPermOpModify);
  }
  BracketFolderChange(folder, key, [&] {
    folder.Put(key, CosValue::NewString(folder.Doc(), PDTimeRecToDateString(*date)));
  });
}

}  // namespace

// The ID is read before the unlinking because the second notification carries it in place of the
// folder; a folder without one is reported as 0. That notification goes out on failure too, and
// the error is raised after it.
void UnlinkFolder(CosDict collection, CosDict folder) {
  Broadcast(Notification(kPDCollectionWillRemoveFolder), CosObj(collection), CosObj(folder));
  const int32_t id = folder.FindInt(K().id).value_or(0);
  const KSErrorCode code = Try([&] { Unlink(folder); });
  Broadcast(Notification(kPDCollectionDidRemoveFolder), CosObj(collection), id);
  RaiseIfError(code);
}

}  // namespace zolf::attachments

using namespace zolf;
using namespace zolf::attachments;

void PDFolderMove(PDFolder folder, PDFolder parent) {
  Guard([&] { Move(CosDict(folder), CosDict(parent)); });
}

void PDFolderSetName(PDFolder folder, KSText name) {
  Guard([&] { Rename(CosDict(folder), name); });
}

void PDFolderGetPath(PDFolder folder, KSText path) {
  Guard([&] {
    Require(path != nullptr && IsFolder(folder));
    const Vector<CosDict> chain = Ancestry(CosDict(folder));
    std::u16string text = u"/";
    // The chain runs from the folder up, so it is read backwards, and the topmost folder is
    // skipped because the leading slash stands for it. For B in A in the root, the size is 3, i
    // takes 1 and then 0, and the text is "/A/B/". The root alone gives "/". The IsFolder check
    // above keeps the chain from being empty, where size() - 1 would wrap.
    for (size_t i = chain.size() - 1; i-- > 0;) text += NameOfFolder(chain[i]) + u"/";
    // The length is in bytes, two for each UTF-16 unit.
    KSTextSetSizedUnicode(path, text.data(), kKSUTF16HostEndian,
                          static_cast<int32_t>(text.size() * 2));
  });
}

void PDFolderSetModDate(PDFolder folder, const KSTimeRec* date) {
  Guard([&] { SetDate(CosDict(folder), K().mod_date, date); });
}

void PDFolderSetCreationDate(PDFolder folder, const KSTimeRec* date) {
  Guard([&] { SetDate(CosDict(folder), K().creation_date, date); });
}

// The result tells whether a description was found; when none was, `desc` is emptied and not left
// with its old text.
KSBool PDFolderGetDesc(PDFolder folder, KSText desc) {
  return Guard([&] {
    Require(IsFolder(folder), kErrBadFileSpec);
    Require(desc != nullptr);
    const auto bytes = CosDict(folder).FindString(K().desc);
    KSTextSetSizedPDText(desc, bytes ? bytes->data() : "",
                         bytes ? static_cast<int32_t>(bytes->size()) : 0);
    return bytes.has_value();
  });
}

void PDFolderSetDesc(PDFolder folder, KSText desc) {
  Guard([&] {
    Require(IsFolder(folder), kErrBadFileSpec);
    Require(desc != nullptr);
    const CosDict dict(folder);
    PDDocRequirePermission(DocOf(dict), kPDPermObjEmbeddedFile, kPDPermOpModify);
    // Noted before the change, because the entry is gone by the time the notifications below need
    // to know.
    const bool had_rich = dict.Has(K().rich_desc);
    Broadcast(Notification(kPDFolderWillChange), CosObj(dict), K().desc);
    const KSErrorCode code = Try([&] {
      // An empty text stores null, which in a PDF dictionary equals having no entry.
      dict.Put(K().desc, Utf16Of(desc).empty()
                             ? CosValue()
                             : CosValue::NewString(dict.Doc(), PdfStringOf(desc)));
      // The rich form would still show the old wording, so it is dropped along with the plain text
      // it matched.
      dict.Remove(K().rich_desc);
    });
    Broadcast(Notification(kPDFolderDidChange), CosObj(dict), K().desc, static_cast<int32_t>(code));
    if (had_rich) {
      Broadcast(Notification(kPDFolderDidChange), CosObj(dict), K().rich_desc,
                static_cast<int32_t>(code));
    }
    RaiseIfError(code);
  });
}

// Returns 1 whenever it completes, so the result does not tell whether the folder has a rich
// description.
KSBool PDFolderGetRichDesc(PDFolder folder, KSText rich) {
  return Guard([&]() -> KSBool {
    Require(IsFolder(folder), kErrBadFileSpec);
    Require(rich != nullptr);
    KSTextCopy(rich, GetRichText(CosValue(folder), K().desc, K().rich_desc).get());
    return 1;
  });
}

void PDFolderSetRichDesc(PDFolder folder, KSText rich) {
  Guard([&] {
    Require(IsFolder(folder), kErrBadFileSpec);
    Require(rich != nullptr);
    const CosDict dict(folder);
    PDDocRequirePermission(DocOf(dict), kPDPermObjEmbeddedFile, kPDPermOpModify);
    Broadcast(Notification(kPDFolderWillChange), CosObj(dict), K().desc);
    Broadcast(Notification(kPDFolderWillChange), CosObj(dict), K().rich_desc);
    // The plain description is derived from the rich one, so that both say the same. Both writes
    // share one error code: if the second fails, the rich text is already stored, and both
    // notifications report the failure.
    const KSErrorCode code = Try([&] {
      dict.Put(K().rich_desc, CosValue::NewString(dict.Doc(), PdfStringOf(rich)));
      dict.Put(K().desc, CosValue::NewString(dict.Doc(), PdfStringOf(RichTextToPlain(rich).get())));
    });
    Broadcast(Notification(kPDFolderDidChange), CosObj(dict), K().desc, static_cast<int32_t>(code));
    Broadcast(Notification(kPDFolderDidChange), CosObj(dict), K().rich_desc,
              static_cast<int32_t>(code));
    RaiseIfError(code);
  });
}
