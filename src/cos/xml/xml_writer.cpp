/*
 * Walks objects depth first and writes each one as XML, unless a client handler claims that piece
 * of output. Enter writes a scalar or a reference at once, and opens a container by pushing a
 * level with its members; Walk then enters these in turn, and Leave closes the container. The set
 * of indirect objects already written lasts as long as the writer, so a later walk refers to what
 * an earlier one wrote.
 */
#include "cos/xml/xml_writer.h"

#include <memory>

#include "cos/objects/views.h"
#include "cos/xml/handler_list.h"
#include "cos/xml/xml_elements.h"
#include "runtime/error.h"
#include "zolf/cos_doc.h"

namespace zolf {

using cos_xml::Occurrence;

// The walk keeps its own stack, since a chain of bookmarks can be of any length.
struct CosXMLWriter : KSAlloc {
  // `started` counts the members begun, so the one at hand is members[started - 1], and only while
  // `in_member` is true.
  struct Level {
    CosValue container;
    Vector<Occurrence> members = {};
    size_t started = 0;
    bool in_member = false;
  };

  void Walk(CosValue top);
  void Enter(Occurrence object);
  void Leave();

  KSStm out = nullptr;
  CosObjSet written;
  Vector<Level> path;
  HandlerList<CosXMLWriteProc> begin_container, end_container, stream_data, scalar;
  HandlerList<CosXMLWriteProc> object_start, finish;
};

namespace {

Vector<Occurrence> MembersOf(CosValue container) {
  Vector<Occurrence> members;
  for (const CosEntry& entry : CosDict(container).Entries()) {
    members.push_back({entry.value, entry.key});
  }
  for (const CosValue element : CosArray(container)) members.push_back({element, std::nullopt});
  return members;
}

CosXMLWriter& Checked(CosXMLWriter* writer) {
  Require(writer);
  return *writer;
}

const CosXMLWriter::Level& LevelAt(CosXMLWriter* writer, int32_t index) {
  Require(static_cast<size_t>(index) < Checked(writer).path.size());
  return writer->path[index];
}

}  // namespace

void CosXMLWriter::Walk(CosValue top) {
  object_start.Call(top.handle(), false, out);
  // Not 0 when a handler starts a walk inside another. The loop then stops at this walk's own
  // bottom level, and the exit removes whatever this walk has pushed, also after a raise.
  const size_t outside = path.size();
  ScopeExit unwind([&] { path.resize(outside); });
  path.emplace_back();
  Enter({top, std::nullopt});
  while (path.size() > outside + 1) {
    Level& level = path.back();
    level.in_member = level.started < level.members.size();
    if (level.in_member) {
      // Passed by value, because Enter may push a level, and that can move the levels and their
      // members in memory.
      Enter(level.members[level.started++]);
    } else {
      Leave();
    }
  }
}

void CosXMLWriter::Enter(Occurrence object) {
  const CosObj handle = object.value;
  // The first meeting inserts the object and writes it in full; each later one is a reference.
  // Marking it before its members are entered is what ends a cycle, such as a dictionary that
  // holds itself.
  object.is_reference = object.value.IsIndirect() && !written.insert(handle).second;
  // Rests on the order of the types: those up to kCosString have no members.
  if (object.value.Type() <= kCosString) {
    if (!scalar.Call(handle, object.is_reference, out)) cos_xml::WriteScalar(out, object);
    return;
  }
  // Settles a wrong /Length before the entries are written.
  if (object.value.IsStream()) Try([&] { CosStreamLength64(handle); });
  if (!begin_container.Call(handle, object.is_reference, out)) cos_xml::WriteStartTag(out, object);
  if (object.is_reference) {
    // The result is not needed, since a reference has no end tag to hold back.
    end_container.Call(handle, true, out);
  } else {
    path.push_back({object.value, MembersOf(object.value)});
  }
}

void CosXMLWriter::Leave() {
  const CosValue container = path.back().container;
  // Popped before the handlers run, so they see the same path as at the container's beginning,
  // with its own key in the parent's level.
  path.pop_back();
  if (container.IsStream() && !stream_data.Call(container.handle(), false, out)) {
    cos_xml::WriteStreamData(out, container);
  }
  if (!end_container.Call(container.handle(), false, out)) cos_xml::WriteEndTag(out, container);
}

CosXMLWriter* CosXMLWriterNew() { return new CosXMLWriter; }

void CosXMLWriterDestroy(CosXMLWriter* writer) {
  const std::unique_ptr<CosXMLWriter> doomed(writer);
  if (doomed) doomed->finish.Call(kCosNullObj, false, doomed->out);
}

void CosXMLWriterSetStream(CosXMLWriter* writer, KSStm out) { Checked(writer).out = out; }

void CosXMLWriteObject(CosXMLWriter* writer, CosObj obj) { Checked(writer).Walk(obj); }

void CosXMLWriteDocument(CosXMLWriter* writer, CosDoc doc) {
  const CosObj catalog = CosDocGetRoot(doc);
  cos_xml::Write(Checked(writer).out, "<PDF>\n<CATALOG>\n");
  // Walked first, so an object that both trees share is defined here and referred to under INFO.
  // The object start handlers run once for each walk.
  writer->Walk(catalog);
  cos_xml::Write(writer->out, "</CATALOG>\n<INFO>\n");
  writer->Walk(CosDocGetInfoDict(doc));
  cos_xml::Write(writer->out, "</INFO>\n</PDF>\n");
}

void CosXMLWriterAddBeginContainerProc(CosXMLWriter* writer, CosXMLWriteProc proc, void* data) {
  Checked(writer).begin_container.Add(proc, data);
}

void CosXMLWriterAddEndContainerProc(CosXMLWriter* writer, CosXMLWriteProc proc, void* data) {
  Checked(writer).end_container.Add(proc, data);
}

void CosXMLWriterAddStreamDataProc(CosXMLWriter* writer, CosXMLWriteProc proc, void* data) {
  Checked(writer).stream_data.Add(proc, data);
}

void CosXMLWriterAddScalarProc(CosXMLWriter* writer, CosXMLWriteProc proc, void* data) {
  Checked(writer).scalar.Add(proc, data);
}

void CosXMLWriterAddObjectStartProc(CosXMLWriter* writer, CosXMLWriteProc proc, void* data) {
  Checked(writer).object_start.Add(proc, data);
}

void CosXMLWriterAddFinishProc(CosXMLWriter* writer, CosXMLWriteProc proc, void* data) {
  Checked(writer).finish.Add(proc, data);
}

int32_t CosXMLWriterGetDepth(CosXMLWriter* writer) {
  return static_cast<int32_t>(Checked(writer).path.size()) - 1;
}

int32_t CosXMLWriterGetKey(CosXMLWriter* writer, int32_t index) {
  const CosXMLWriter::Level& level = LevelAt(writer, index);
  if (!level.in_member) return -1;
  const Occurrence& member = level.members[level.started - 1];
  if (member.key) return static_cast<int32_t>(member.key->Atom());
  // An element's index is not kept during the walk, so it is looked up in the array; -1 means it
  // was not found.
  return CosArray(level.container).IndexOf(member.value).value_or(-1);
}

CosObj CosXMLWriterGetContainer(CosXMLWriter* writer, int32_t index) {
  return LevelAt(writer, index).container;
}

int32_t CosXMLPrevIndex(void* /*handle*/, int32_t index) { return index > 0 ? index - 1 : 0; }

}  // namespace zolf
