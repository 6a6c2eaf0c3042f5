// The HTML translation of one tagged document: the converter that a dynamic view makes, which
// writes the package's index page (on the calling thread, or on a worker while a reader follows
// the page) and announces every other file of the package to its client.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "description/document_wrapper.h"
#include "description/structure/structure_nodes.h"
#include "dynamic_view/html/dom_node.h"
#include "dynamic_view/html/html_writer.h"
#include "dynamic_view/html/page_rasterizer.h"
#include "dynamic_view/html/run_text.h"
#include "zolf/document.h"
#include "zolf/file_sys.h"
#include "zolf/stream.h"

namespace zolf::dynamic_view {

class DVResourceLocator;

// What the converter tells its client; the data is the dynamic view.
struct Structure2HTMLClient {
  // Takes the locator over.
  void (*add_resource)(DVResourceLocator* locator, void* data) = nullptr;
  // Only its presence counts: it turns the head resources on.
  void (*head_count)(void* unused, uint32_t* count, void* data) = nullptr;
  // True when a head resource of that index exists and its name was stored.
  bool (*head_name)(std::string& name, uint32_t index, void* data) = nullptr;
  // An asynchronous run failed.
  void (*abort)(void* data) = nullptr;
  void* data = nullptr;
};

class Structure2HTML : public std::enable_shared_from_this<Structure2HTML> {
 public:
  Structure2HTML(PDDoc doc, uint32_t number, bool async, const Structure2HTMLClient& client);
  ~Structure2HTML();
  Structure2HTML(const Structure2HTML&) = delete;
  Structure2HTML& operator=(const Structure2HTML&) = delete;

  // A read stream over the index page, the caller's to close; null when the page cannot be
  // opened. The first call translates (or starts a worker that does); later ones only read.
  KSStm Start();
  // Returns once no worker run is going on.
  void Wait();
  // Waits for the worker thread itself to have ended, unless it is the calling thread.
  void JoinWorker();
  // Before the first start: only the elements from `first` to `last`, in their parent's order,
  // are to be translated in place of the whole tree; with either null, the whole tree.
  void SetRange(std::shared_ptr<description::CPDFStructureElement> first,
                std::shared_ptr<description::CPDFStructureElement> last);

  // "DV0001-images-3.png" for "images/3.png": the package file's path in the RAM file system;
  // null when it cannot be made.
  KSPathName MakePath(const std::string& name) const;
  const std::string& id() const { return id_; }
  bool async() const { return async_; }
  bool aborted() const { return aborted_; }
  static std::string FormatId(uint32_t number);

  // For the element translation.
  PDDoc doc() const { return document_.Doc(); }
  HTMLWriter& writer() { return *writer_; }
  const std::shared_ptr<description::CPDFStructureRoot>& root() const { return root_; }
  bool head_resources() const { return head_resources_; }
  bool right_to_left() const { return right_to_left_; }
  void set_right_to_left() { right_to_left_ = true; }
  bool math_written() const { return math_written_; }
  void set_math_written() { math_written_ = true; }
  // Writes `bytes` as the package file `name` and announces it.
  void AddFileResource(const std::string& name, std::string_view bytes);
  // Announces the Cos object (a file specification) as the package file `name`.
  void AddObjectResource(const std::string& name, CosObj object);
  uint32_t TakeImageNumber() { return image_counter_++; }
  // "images/N.EXT" with the next image number.
  std::string NextImageName(const char* extension);
  // Hands the locator to the client, which takes it over; without a client it goes at once.
  void AddLocator(DVResourceLocator* locator);
  // The raster resolution preference (RasterDPI), as images state it.
  uint32_t raster_dpi() const { return raster_dpi_; }
  GraphicsContextRecord* render_context() { return &render_context_; }
  // Reads the text of every text element that the translation meets.
  RunTextReader& run_text() { return run_text_; }
  // The MIME type of a lower-case extension; empty for one outside the map.
  std::string MimeType(const std::string& extension) const;

 private:
  enum class PageReader { kWhole, kStreaming, kSoFar };
  // A read stream over the page, which keeps the page open while it lives.
  KSStm OpenPageReader(PageReader kind) const;
  KSStm WriteIndex();
  void AddHeadResources();
  void WriteStyles();
  void Run();
  void Translate();
  void EndWorkerRun();

  description::CPDFDoc document_;
  KSFile index_file_ = nullptr;
  std::shared_ptr<const void> page_;  // closes index_file_ once no reader needs it
  std::unique_ptr<HTMLWriter> writer_;
  std::shared_ptr<description::CPDFStructureRoot> root_;
  std::shared_ptr<description::CPDFStructureElement> first_element_;
  std::shared_ptr<description::CPDFStructureElement> last_element_;
  uint32_t image_counter_ = 0;
  uint32_t raster_dpi_ = 0;
  GraphicsContextRecord render_context_;
  RunTextReader run_text_;
  bool math_written_ = false;
  bool right_to_left_ = false;
  bool head_resources_ = false;
  const bool async_;
  bool running_ = false;
  bool aborted_ = false;
  KSFileSys file_sys_;
  Structure2HTMLClient client_;
  std::mutex work_lock_;
  std::mutex state_lock_;
  std::condition_variable done_;
  std::thread worker_;
  dom::NodePtr body_;
  dom::NodePtr head_;
  std::string id_;
  std::map<std::string, std::string> mime_types_;
};

// The formula script's address and integrity hash, both empty unless a host set both.
std::pair<std::string, std::string> FormulaScript();

// The text after the last "." of a file name; empty when it has no "." or ends in one.
std::string FileExtension(std::string_view name);

// Logs a failure that a handler takes, in the document's log.
void LogHandler(PDDoc doc, KSErrorCode code, int line, const char* file = __builtin_FILE());

}  // namespace zolf::dynamic_view
