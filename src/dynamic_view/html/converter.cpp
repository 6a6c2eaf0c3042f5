#include "dynamic_view/html/converter.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "document/error_log.h"
#include "dynamic_view/html/locators.h"
#include "dynamic_view/html/translate.h"
#include "dynamic_view/keys.h"
#include "io/files/streaming.h"
#include "io/streams/file_streams.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/thread.h"
#include "zolf/dynamic_view.h"
#include "zolf/file.h"

namespace zolf::dynamic_view {
namespace {

constexpr uint16_t kIndexBuffer = 4096;
constexpr KSFileMode kIndexMode = kKSFileRead | kKSFileWrite | kKSFileCreate | kKSFileDeleteOnClose;
constexpr KSFileMode kWriteMode = kKSFileWrite | kKSFileCreate;

// Writes a whole file into the file system; false when it cannot be opened or written.
bool WriteWholeFile(KSFileSys fs, KSPathName path, std::string_view bytes) {
  KSFile file = nullptr;
  if (KSFileSysOpenFile(fs, path, kWriteMode, &file) != kNoError || !file) return false;
  const int32_t written =
      bytes.empty() ? 0 : KSFileWrite(file, bytes.data(), static_cast<int32_t>(bytes.size()));
  const bool closed = KSFileClose(file) == kNoError;
  return closed && written == static_cast<int32_t>(bytes.size());
}

std::mutex formula_script_lock;
// Made on first use, so that loading the library runs none of this file's code.
std::pair<std::string, std::string>& StoredFormulaScript() {
  static std::pair<std::string, std::string> formula_script;
  return formula_script;
}

}  // namespace

std::pair<std::string, std::string> FormulaScript() {
  const std::lock_guard hold(formula_script_lock);
  return StoredFormulaScript();
}

std::string FileExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

void LogHandler(PDDoc doc, KSErrorCode code, int line, const char* file) {
  // The path from the source folder on, as the project names its files.
  const std::string_view path(file);
  const size_t source = path.rfind("src/");
  PDDocLogHandled(doc, code, source == std::string_view::npos ? file : file + source, line);
}

std::string Structure2HTML::FormatId(uint32_t number) {
  char id[15];
  std::snprintf(id, sizeof id, "DV%.4x", number);
  return id;
}

Structure2HTML::Structure2HTML(PDDoc doc, uint32_t number, bool async,
                               const Structure2HTMLClient& client)
    : document_(doc),
      async_(async),
      file_sys_(KSGetRamFileSys()),
      client_(client),
      id_(FormatId(number)),
      mime_types_{{"css", "text/css"},     {"js", "application/javascript"}, {"gif", "image/gif"},
                  {"jpg", "image/jpeg"},   {"jpeg", "image/jpeg"},           {"png", "image/png"},
                  {"svg", "image/svg+xml"}} {
  SetTempFileSys(file_sys_);
  raster_dpi_ = CPDFPageRenderOptions(&render_context_).resolution;
}

std::string Structure2HTML::NextImageName(const char* extension) {
  return "images/" + std::to_string(TakeImageNumber()) + "." + extension;
}

void Structure2HTML::AddLocator(DVResourceLocator* locator) {
  if (!locator) return;
  if (client_.add_resource) {
    client_.add_resource(locator, client_.data);
  } else {
    delete locator;
  }
}

Structure2HTML::~Structure2HTML() {
  if (worker_.joinable()) {
    if (worker_.get_id() == std::this_thread::get_id()) {
      worker_.detach();
    } else {
      worker_.join();
    }
  }
  writer_.reset();
  page_.reset();
}

std::string Structure2HTML::MimeType(const std::string& extension) const {
  const auto found = mime_types_.find(extension);
  return found == mime_types_.end() ? std::string() : found->second;
}

KSPathName Structure2HTML::MakePath(const std::string& name) const {
  std::string path = id_ + "-" + name;
  for (char& c : path) {
    if (c == '/') c = '-';
  }
  KSPathName made = nullptr;
  const KSErrorCode code = Try([&] {
    made = KSFileSysCreatePathName(file_sys_, KSAtomFromString("Cstring"), path.c_str(), nullptr);
  });
  if (code != kNoError) LogHandler(doc(), code, __LINE__);
  return made;
}

void Structure2HTML::AddFileResource(const std::string& name, std::string_view bytes) {
  KSPathName path = MakePath(name);
  if (!path) return;
  const bool written = WriteWholeFile(file_sys_, path, bytes);
  if (written && client_.add_resource) {
    client_.add_resource(new DVResourceLocatorTempFile(name, path), client_.data);
  }
  KSFileSysReleasePathName(file_sys_, path);
}

void Structure2HTML::AddObjectResource(const std::string& name, CosObj object) {
  KSPathName path = MakePath(name);
  if (!path) return;
  if (client_.add_resource) {
    client_.add_resource(new DVResourceLocatorObj(name, path, object), client_.data);
  }
  KSFileSysReleasePathName(file_sys_, path);
}

KSStm Structure2HTML::Start() {
  // A start whose page could not be opened left none, and the next one tries again.
  if (index_file_) {
    // The page's streaming pair allows no other reader of the file, finished or not: another
    // start reads from the first byte what the page holds at each read, while a worker may
    // still be writing it.
    return OpenPageReader(async_ ? PageReader::kSoFar : PageReader::kWhole);
  }
  if (!async_) {
    KSStm stream = WriteIndex();
    // Without a page there is nothing to translate into: no body, and no resource announced.
    if (!stream) return nullptr;
    Run();
    writer_->Finish(false);
    return stream;
  }
  // The page is set up before the worker exists, so that an error reaches the caller and no
  // worker ever runs without a writer.
  std::unique_lock hold(work_lock_);
  KSStm stream = WriteIndex();
  if (!stream) return nullptr;
  KSThreadContext* context = KSThreadContextCapture();
  {
    const std::lock_guard state(state_lock_);
    running_ = true;
  }
  try {
    std::shared_ptr<Structure2HTML> self = shared_from_this();
    worker_ = std::thread([self, context]() mutable {
      const KSErrorCode applied = Try([&] { KSThreadContextApply(context); });
      if (applied == kNoError) {
        self->Run();
      } else {
        self->aborted_ = true;
      }
      self->EndWorkerRun();
      self.reset();
      KSThreadContextFree(context);
    });
  } catch (const std::system_error&) {
    KSThreadContextFree(context);
    {
      const std::lock_guard state(state_lock_);
      running_ = false;
    }
    hold.unlock();
    KSStmClose(stream);
    Raise(kErrNoMemory);
  }
  return stream;
}

void Structure2HTML::EndWorkerRun() {
  std::unique_lock hold(state_lock_);
  running_ = false;
  const bool aborted = aborted_;
  if (aborted) {
    if (client_.abort) client_.abort(client_.data);
  }
  Try([&] { writer_->Finish(aborted); });
  done_.notify_all();
}

void Structure2HTML::Wait() {
  std::unique_lock hold(state_lock_);
  done_.wait(hold, [&] { return !running_; });
}

void Structure2HTML::JoinWorker() {
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void Structure2HTML::SetRange(std::shared_ptr<description::CPDFStructureElement> first,
                              std::shared_ptr<description::CPDFStructureElement> last) {
  first_element_ = std::move(first);
  last_element_ = std::move(last);
}

KSStm Structure2HTML::OpenPageReader(PageReader kind) const {
  // Each reader holds the page open: a host may read it to its end after the view is gone.
  switch (kind) {
    case PageReader::kWhole:
      return OpenFileReader(index_file_, {.buffer_size = kIndexBuffer, .keep_alive = page_})
          .release();
    case PageReader::kStreaming:
      return KSFileStmRdOpenMT(index_file_, kIndexBuffer, page_);
    case PageReader::kSoFar:
      return KSFileStmRdOpenSoFar(index_file_, kIndexBuffer, page_);
  }
  return nullptr;
}

KSStm Structure2HTML::WriteIndex() {
  KSPathName path = MakePath("index.html");
  KSStm stream = nullptr;
  if (path) {
    Try([&] {
      KSFile old = nullptr;
      if (KSFileSysOpenFile(file_sys_, path, kKSFileRead, &old) == kNoError && old) {
        KSFileClose(old);
        KSFileSysRemove(file_sys_, path);
      }
      KSFile file = nullptr;
      if (KSFileSysOpenFile(file_sys_, path, kIndexMode, &file) != kNoError || !file) return;
      index_file_ = file;
      page_ = std::shared_ptr<_t_KSFile>(file, [](KSFile page) { KSFileClose(page); });
      stream = OpenPageReader(async_ ? PageReader::kStreaming : PageReader::kWhole);
    });
    KSFileSysReleasePathName(file_sys_, path);
  }
  // A page that could not be opened stops nothing: the writer is made without it, the head
  // resources are added and the style sheet is written all the same. The result is then null, and
  // the next start sets the page up again.
  // A set-up that fails leaves no reader and no page behind: the writer ends as aborted, the
  // stream and the file close, and a later start begins again.
  ScopeExit drop_reader([&] {
    if (writer_) writer_->Finish(true);
    if (stream) KSStmClose(stream);
    writer_.reset();
    body_.reset();
    head_.reset();
    head_resources_ = false;
    index_file_ = nullptr;
    page_.reset();
  });
  std::string title = document_.GetInfo("Title");
  if (title.empty()) {
    KSFile file = PDDocGetFile(doc());
    Require(file != nullptr, kErrFileIO);
    title = description::CKSPathName(file).GetFileName();
  }
  std::string language = document_.GetLanguage();
  if (language.empty()) language = "en-US";
  // Without a page no worker runs, and the writer on the calling thread drops every write.
  if (async_ && index_file_) {
    writer_ = std::make_unique<HTMLWriterAsync>(std::move(title), language, index_file_);
  } else {
    writer_ = std::make_unique<HTMLWriterSync>(std::move(title), language, index_file_);
  }
  body_ = writer_->AddBody();
  head_ = writer_->head();
  if (client_.head_count) {
    head_resources_ = true;
    AddHeadResources();
  }
  WriteStyles();
  drop_reader.Dismiss();
  return stream;
}

void Structure2HTML::AddHeadResources() {
  std::string name;
  for (uint32_t index = 0; client_.head_name; ++index) {
    name.clear();
    if (!client_.head_name(name, index, client_.data)) break;
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    Expect(name.find(extension) == 0, "ValidateHeadResourceName(res)");
    // Its address in the page: folders are separated by "/" there.
    std::string url = name;
    std::replace(url.begin(), url.end(), '\\', '/');
    if (extension == "css") {
      Expect(name.find("css") == 0, "inURI.find(\"css\") == 0");
      const dom::NodePtr link = dom::Node::AppendChild(head_, "link", "\t");
      link->SetAttribute("rel", "stylesheet");
      link->SetAttribute("type", "text/css");
      link->SetAttribute("href", url);
    } else if (extension == "js") {
      Expect(name.find("js") == 0, "inURI.find(\"js\") == 0");
      const dom::NodePtr script = dom::Node::AppendChild(head_, "script", "\t");
      script->SetAttribute("type", "application/javascript");
      script->SetAttribute("src", url);
    } else {
      Expect(false, "false");
    }
  }
}

void Structure2HTML::WriteStyles() {
  AddDocumentStyles(*this);
  std::string path;
  const std::string sheet = writer_->StyleSheetText(&path);
  if (!sheet.empty()) writer_->AddStyleSheetLink();
  AddFileResource(path, sheet);
}

void Structure2HTML::Run() {
  const std::lock_guard hold(work_lock_);
  const KSErrorCode code = Try([&] { Translate(); });
  if (code != kNoError) {
    LogHandler(doc(), code, __LINE__);
    aborted_ = true;
    std::fputs("!!!! Background Thread Aborted  !!!!\n", stdout);
    std::fflush(stdout);
  }
}

void Structure2HTML::Translate() {
  writer_->WriteElement(head_);
  writer_->WriteStartTag(body_);
  writer_->WriteText(body_);
  // The form that holds the fields is part of the translated structure: an untagged document,
  // with fields or without, gets an empty body.
  if (document_.HasStructureTree()) {
    root_ = std::make_shared<description::CPDFStructureRoot>(doc());
    // A form dictionary without a field list holds no fields: the document is translated whole.
    bool has_fields = false;
    if (const KSErrorCode code = Try([&] { has_fields = document_.HasFormFields(); })) {
      LogHandler(doc(), code, __LINE__);
    }
    dom::NodePtr form;
    if (has_fields) {
      form = dom::Node::AppendChild(body_, "FORM", "");
      form->SetAttribute("class", "main");
      form->SetAttribute("name", "kestform");
      writer_->WriteStartTag(form);
      writer_->WriteText(form);
    }
    const dom::NodePtr& parent = form ? form : body_;
    if (first_element_ && last_element_) {
      TranslateRange(*this, first_element_, last_element_, parent);
    } else {
      TranslateNode(*this, root_, parent, false, false, false);
    }
    if (form) writer_->WriteEndTag(form);
  }
  writer_->WriteEndTag(body_);
}

}  // namespace zolf::dynamic_view

void DVSetFormulaScript(const char* address, const char* integrity) {
  zolf::Guard([&] {
    using namespace zolf::dynamic_view;
    const bool both = address && *address && integrity && *integrity;
    const std::lock_guard hold(formula_script_lock);
    StoredFormulaScript() = both ? std::pair<std::string, std::string>(address, integrity)
                                 : std::pair<std::string, std::string>();
  });
}
