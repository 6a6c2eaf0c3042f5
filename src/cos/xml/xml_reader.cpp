/*
 * Pushes a stream through expat in blocks and turns its callbacks into element starts, batches of
 * text and element ends. Each event goes to the client handlers first, and to the object maker if
 * none of them claims it. An element is on the stack from the time its start is dealt with until
 * its last text is handed on. A failure at a start ends the read, while one in handing on text is
 * recorded and passed over.
 */
#include "cos/xml/xml_reader.h"

#include <expat.h>

#include <memory>

#include "cos/xml/handler_list.h"
#include "cos/xml/xml_object_maker.h"
#include "io/streams/stream.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// Clients see text in pieces of this size or a little more: the stream is read in small blocks, so
// that pending text passes the threshold by less than one block.
constexpr size_t kTextBatchSize = 512;
constexpr int32_t kBlockSize = 256;

struct TextDestroyer {
  void operator()(KSText text) const { KSTextDestroy(text); }
};

struct ParserFreer {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

struct XML2CosReader : KSAlloc {
  struct Element {
    String name;
    // Made when a handler first asks for it and freed with the element, so a text handed out lasts
    // until the element is popped.
    std::unique_ptr<std::remove_pointer_t<KSText>, TextDestroyer> name_as_text;
  };

  struct Context {
    CosObj obj;
    int32_t value;
  };

  KSErrorCode Read(KSStm in);
  void Feed(KSStm in);
  void StartElement(const char* name, const char** attributes);
  void AddText(std::string_view text);
  void EndElement();
  void HandOnText(bool at_end);
  bool Succeeds(FunctionRef<void()> step);

  HandlerList<XMLElementStartProc> element_start;
  HandlerList<XMLTextProc> text;
  HandlerList<XMLFragmentStartProc> fragment_start;
  HandlerList<XMLDocumentStartProc> document_start;
  HandlerList<XMLDestroyProc> destroy;
  cos_xml::ObjectMaker maker;

  Vector<Context> contexts;
  Vector<Element> elements;
  String pending_text;
  XML_Parser parser = nullptr;
  bool stopped = false;
  KSErrorCode first_failure = kNoError;
};

namespace {

// No raise may pass through expat, so one stops the parser instead.
template <typename Step>
void RunStep(void* data, Step step) {
  XML2CosReader& reader = *static_cast<XML2CosReader*>(data);
  // Expat may still deliver a callback after it is stopped, such as the end of an empty element,
  // and it is dropped here.
  if (reader.stopped || reader.Succeeds([&] { step(reader); })) return;
  reader.stopped = true;
  // This makes XML_Parse return an error, for which Feed raises kErrCosSyntax; the step's own
  // error was recorded earlier and is the one Read returns.
  XML_StopParser(reader.parser, XML_FALSE);
}

void OnStart(void* data, const char* name, const char** attributes) {
  RunStep(data, [&](XML2CosReader& reader) { reader.StartElement(name, attributes); });
}

void OnEnd(void* data, const char* /*name*/) {
  RunStep(data, [](XML2CosReader& reader) { reader.EndElement(); });
}

void OnText(void* data, const char* text, int length) {
  RunStep(data, [&](XML2CosReader& reader) {
    reader.AddText({text, static_cast<size_t>(length)});
  });
}

XML2CosReader& Checked(XML2CosReader* reader) {
  Require(reader);
  return *reader;
}

template <typename T>
T& At(Vector<T>& stack, int32_t index) {
  // A negative index fails here too, since the cast turns -1 into the largest size_t.
  Require(static_cast<size_t>(index) < stack.size());
  return stack[index];
}

}  // namespace

bool XML2CosReader::Succeeds(FunctionRef<void()> step) {
  const KSErrorCode error = Try(step);
  if (first_failure == kNoError) first_failure = error;
  return error == kNoError;
}

KSErrorCode XML2CosReader::Read(KSStm in) {
  Require(parser == nullptr, kErrTooComplex);
  first_failure = kNoError;
  stopped = false;
  Succeeds([&] { Feed(in); });
  // A read that stopped early leaves open elements and text behind, which would shift the depths
  // of the next one.
  elements.clear();
  pending_text.clear();
  return first_failure;
}

void XML2CosReader::Feed(KSStm in) {
  static constexpr XML_Memory_Handling_Suite kMemory = {KSmalloc, KSrealloc, KSfree};
  const std::unique_ptr<XML_ParserStruct, ParserFreer> owned(
      XML_ParserCreate_MM(nullptr, &kMemory, ""));
  Require(owned, kErrNoMemory);
  const ScopedValue running(parser, owned.get());
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnText);

  char block[kBlockSize];
  for (int32_t count = kBlockSize; count > 0;) {
    // An empty read marks the end and is still passed on, as expat's final call, so that elements
    // left open are reported. A stream of 600 bytes read in full blocks goes in as 256, 256, 88
    // and 0 bytes.
    count = KSStmRead(block, 1, kBlockSize, in);
    Require(count >= 0 && XML_Parse(parser, block, count, count == 0) == XML_STATUS_OK,
            kErrCosSyntax);
  }
}

void XML2CosReader::StartElement(const char* name, const char** attributes) {
  if (!pending_text.empty()) HandOnText(false);
  // Start handlers still see the parent as the innermost element, since the new one is pushed
  // last. Hence the 1 added below: the root gets depth 1, as it does in HandOnText.
  if (!element_start.Call(name, attributes)) {
    maker.StartElement(elements.size() + 1, name, attributes);
  }
  elements.push_back({name, nullptr});
}

void XML2CosReader::AddText(std::string_view more) {
  pending_text += more;
  if (pending_text.size() >= kTextBatchSize) HandOnText(false);
}

void XML2CosReader::EndElement() {
  // Done even without text, since the end itself has to be told, and before the pop, since it
  // needs the element's name and depth.
  HandOnText(true);
  elements.pop_back();
}

// A failure here costs one object, and the read goes on.
void XML2CosReader::HandOnText(bool at_end) {
  Succeeds([&] {
    const char* element = elements.empty() ? nullptr : elements.back().name.c_str();
    const char* chars = pending_text.empty() ? nullptr : pending_text.c_str();
    // A handler that claims the last piece also keeps the element's end from the maker.
    if (text.Call(element, chars, static_cast<int32_t>(pending_text.size()), at_end)) return;
    maker.AddText(elements.size(), pending_text);
    if (at_end) maker.EndElement(elements.size());
  });
  // Outside the step, so that text whose handling failed is not given again with the next piece.
  pending_text.clear();
}

XML2CosReader* XML2CosNewReader() { return new XML2CosReader; }

void XML2CosDestroyReader(XML2CosReader* reader) {
  const std::unique_ptr<XML2CosReader> doomed(reader);
  if (doomed) doomed->destroy.Call();
}

KSErrorCode XML2CosReadStream(XML2CosReader* reader, KSStm in, CosDoc doc) {
  if (!Checked(reader).document_start.Call(in, doc)) reader->maker.StartDocument(doc);
  return reader->Read(in);
}

KSErrorCode XML2CosReadFragment(XML2CosReader* reader, KSStm in, CosObj container) {
  // Pushed before the start handlers run, so they find the container on top. The exit takes off
  // whatever is on top by then, so handlers have to pop what they push.
  XML2CosPushContext(reader, container, -1);
  ScopeExit pop([&] { XML2CosPopContext(reader); });
  if (!reader->fragment_start.Call(in, container)) reader->maker.StartFragment(container);
  return reader->Read(in);
}

void XML2CosAddElementStartProc(XML2CosReader* reader, XMLElementStartProc proc, void* data) {
  Checked(reader).element_start.Add(proc, data);
}

void XML2CosAddTextProc(XML2CosReader* reader, XMLTextProc proc, void* data) {
  Checked(reader).text.Add(proc, data);
}

void XML2CosAddFragmentStartProc(XML2CosReader* reader, XMLFragmentStartProc proc, void* data) {
  Checked(reader).fragment_start.Add(proc, data);
}

void XML2CosAddDocumentStartProc(XML2CosReader* reader, XMLDocumentStartProc proc, void* data) {
  Checked(reader).document_start.Add(proc, data);
}

void XML2CosAddDestroyProc(XML2CosReader* reader, XMLDestroyProc proc, void* data) {
  Checked(reader).destroy.Add(proc, data);
}

int32_t XML2CosGetElementDepth(XML2CosReader* reader) {
  // The index of the innermost element: 0 for the root, -1 when none is open.
  return static_cast<int32_t>(Checked(reader).elements.size()) - 1;
}

KSText XML2CosGetElementName(XML2CosReader* reader, int32_t index) {
  XML2CosReader::Element& element = At(Checked(reader).elements, index);
  if (!element.name_as_text) {
    element.name_as_text.reset(KSTextFromUnicode(element.name.c_str(), kKSUTF8));
  }
  return element.name_as_text.get();
}

int32_t XML2CosGetContextDepth(XML2CosReader* reader) {
  return static_cast<int32_t>(Checked(reader).contexts.size()) - 1;
}

int32_t XML2CosGetContextValue(XML2CosReader* reader, int32_t index) {
  return At(Checked(reader).contexts, index).value;
}

CosObj XML2CosGetContextObject(XML2CosReader* reader, int32_t index) {
  return At(Checked(reader).contexts, index).obj;
}

void XML2CosPushContext(XML2CosReader* reader, CosObj obj, int32_t value) {
  Checked(reader).contexts.push_back({obj, value});
}

void XML2CosPopContext(XML2CosReader* reader) {
  if (!Checked(reader).contexts.empty()) reader->contexts.pop_back();
}

}  // namespace zolf
