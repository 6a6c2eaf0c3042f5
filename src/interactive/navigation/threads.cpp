#include "interactive/navigation/threads.h"

#include "document/document.h"
#include "document/security/access.h"
#include "document/text_strings.h"
#include "runtime/error.h"
#include "runtime/notifications.h"

using namespace zolf;

namespace zolf {
namespace {

CosArray ThreadsOf(PDDoc doc) { return doc->catalog.FindArray(atoms::Threads); }

template <typename Visit>
void ForEachBead(PDDoc doc, Visit visit) {
  TryNoted(doc, [&] {
    for (const CosDict thread : ThreadsOf(doc)) {
      for (const CosDict bead : BeadRing(thread.FindDict(atoms::F))) visit(thread, bead);
    }
  });
}

void RemoveThread(PDDoc doc, int32_t index) {
  const CosArray threads = ThreadsOf(doc);
  Require(index >= 0 && index < threads.size());
  const CosDict thread = threads[index];
  for (const CosDict bead : BeadRing(thread.FindDict(atoms::F))) {
    // A damaged ring may run into another thread, or into what is no bead.
    const CosDict owner = bead.FindDict(atoms::T);
    if (!PDBeadIsValid(bead) || (owner && owner != thread)) break;
    PDBeadDestroy(bead);
  }
  threads.RemoveAt(index);
  if (thread.IsIndirect()) CosObjDestroy(thread);
  if (threads.empty()) doc->catalog.Remove(atoms::Threads);
}

std::optional<std::string_view> FindInfo(CosDict thread, std::string_view key) {
  return thread.FindDict(atoms::I).FindString(key);
}

// The name under which a text key stands in the information dictionary: its bytes in the Roman
// script's encoding when that script holds it best, else its UTF-8 bytes. A name cannot hold a
// zero byte, so UTF-16 would cut most keys short and join different keys into one.
String InfoKey(KSText key) {
  if (KSTextGetBestScript(key, kKSScriptRoman) == kKSScriptRoman)
    return String(KSTextGetScriptText(key, kKSScriptRoman));
  return Utf8Of(key);
}

void SetInfo(CosDict thread, std::string_view key, std::string_view value) {
  thread.EnsureDict(atoms::I, CosKind::kIndirect).PutString(key, value);
  Broadcast(kPDThreadDidChange, thread.handle());
}

}  // namespace

void PDDocThreadsSetBeadThreads(PDDoc doc) {
  ForEachBead(doc, [](CosDict thread, CosDict bead) {
    if (!bead.Has(atoms::T)) bead.Put(atoms::T, thread);
  });
}

bool PDDocThreadsNeedPageBeads(PDDoc doc) {
  if (doc->flags & kPDDocIsLinearized) return false;
  // A thread that cannot be read needs the beads, unless the user stopped the reading.
  bool needed = true;
  const KSErrorCode code = Try([&] {
    const CosDict first = ThreadsOf(doc)[0];
    needed = first && !first.FindDict(atoms::F).FindDict(atoms::P).Has(atoms::B);
  });
  if (code == kErrUserStop) Raise(code);
  if (code) PDDocLogHandled(doc, code, __FILE_NAME__, __LINE__);
  return needed;
}

void PDDocThreadsAddPageBeads(PDDoc doc) {
  ForEachBead(doc, [](CosDict, CosDict bead) {
    const CosDict page = bead.FindDict(atoms::P);
    if (page && !page.FindArray(atoms::B).IndexOf(bead)) page.EnsureArray(atoms::B).Append(bead);
  });
}

}  // namespace zolf

int32_t PDDocGetNumThreads(PDDoc doc) {
  int32_t count = 0;
  TryNoted(doc, [&] { count = ThreadsOf(&Checked(doc)).size(); });
  return count;
}

PDThread PDDocGetThread(PDDoc doc, int32_t index) {
  PDThread thread = kCosNullObj;
  // What is no thread, also past the end, is reported as such.
  TryNoted(doc, [&] { thread = PDThreadFromCosObj(ThreadsOf(&Checked(doc))[index].handle()); });
  return thread;
}

int32_t PDDocGetThreadIndex(PDDoc doc, PDThread thread) {
  return Guard([&] {
    PDThreadFromCosObj(thread);
    // A damaged entry before the thread is reported, not passed over.
    int32_t index = 0;
    for (const CosValue entry : ThreadsOf(&Checked(doc))) {
      if (CosObjEqual(PDThreadFromCosObj(entry.handle()), thread)) return index;
      ++index;
    }
    return int32_t{-1};
  });
}

void PDDocAddThread(PDDoc doc, int32_t after, PDThread thread) {
  Guard([&] {
    RequireEditPermission(&Checked(doc));
    const ScopeExit announce([&] { Broadcast(kPDDocDidAddThread, doc, thread); });
    // A place before the first is the list's own refusal, met before the list is made. What is
    // no dictionary would stop every later look-up in the list, so it never joins it.
    Require(after >= kPDLastThread, kErrArrayBoundsClass4);
    Require(PDThreadIsValid(thread), kErrBadThread);
    const CosArray threads = doc->catalog.EnsureArray(atoms::Threads, CosKind::kIndirect);
    const bool at_end = after == kPDLastThread || after >= threads.size();
    threads.Insert(at_end ? threads.size() : after + 1, thread);
  });
}

void PDDocRemoveThread(PDDoc doc, int32_t index) {
  Guard([&] {
    Broadcast(kPDDocWillRemoveThread, &Checked(doc), index);
    RequireEditPermission(doc);
    const ScopeExit announce([&] { Broadcast(kPDDocDidRemoveThread, doc, index); });
    RemoveThread(doc, index);
  });
}

PDThread PDThreadNew(PDDoc doc) {
  return Guard([&] {
    RequireEditPermission(&Checked(doc));
    return CosDict::New(doc->cos, CosKind::kIndirect).handle();
  });
}

void PDThreadDestroy(PDThread thread) { CosObjDestroy(thread); }

KSBool PDThreadIsValid(PDThread thread) {
  return Guard([&] { return CosValue(thread).IsDict(); });
}

CosObj PDThreadGetCosObj(PDThread thread) { return PDThreadIsValid(thread) ? thread : kCosNullObj; }

PDThread PDThreadFromCosObj(CosObj obj) {
  return Guard([&] {
    Require(PDThreadIsValid(obj), kErrBadThread);
    return obj;
  });
}

PDBead PDThreadGetFirstBead(PDThread thread) {
  return Guard([&] { return CosDict(PDThreadFromCosObj(thread)).Get(atoms::F).handle(); });
}

void PDThreadSetFirstBead(PDThread thread, PDBead bead) {
  Guard([&] {
    const CosDict old = PDThreadGetFirstBead(thread);
    if (PDBeadIsValid(old)) old.Remove(atoms::T);
    CosDict(thread).Put(atoms::F, bead);
    if (PDBeadIsValid(bead)) CosDict(bead).Put(atoms::T, thread);
  });
}

int32_t PDThreadGetInfo(PDThread thread, const char* key, char* buffer, int32_t buffer_size) {
  return Guard([&] {
    Require(key);
    const std::optional<std::string_view> value = FindInfo(thread, key);
    return value ? CopyOut(*value, buffer, buffer_size) : 0;
  });
}

void PDThreadSetInfo(PDThread thread, const char* key, const char* value, int32_t length) {
  Guard([&] {
    Require(key);
    SetInfo(thread, key, CheckedBytes(value, length));
  });
}

void PDThreadGetInfoKSText(PDThread thread, KSText key, KSText value) {
  Guard([&] {
    KSTextCopy(value, TextFromPdfString(FindInfo(thread, InfoKey(key)).value_or("")).get());
  });
}

void PDThreadSetInfoKSText(PDThread thread, KSText key, KSText value) {
  Guard([&] { SetInfo(thread, InfoKey(key), value ? PdfStringOf(value) : String()); });
}
