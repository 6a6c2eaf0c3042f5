/*
 * Binds PDF fonts to fonts of the font library and keeps the bindings in a table that belongs to
 * the thread. Binding searches for a font, chooses its encoding, takes a glyph source shared by
 * all bindings of that font, and files the result under a new handle; releasing undoes these
 * steps. Lookups by name go through the per-user cache, which is first compared with the font set
 * whenever its flag says it may be stale. Changes to the cache are saved only while a cache path
 * is set.
 */
#include "fonts/server/server.h"

#include "document/document.h"
#include "fonts/font_table.h"
#include "fonts/printing/print_fonts.h"
#include "fonts/server/cache_refresh.h"
#include "fonts/server/embedded.h"
#include "fonts/server/font_encodings.h"
#include "fonts/server/font_search.h"
#include "io/plain_files.h"
#include "platform/file.h"
#include "runtime/error.h"
#include "runtime/setup.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

struct FontServer {
  // Below the documents, whose fonts give their bindings back when they close.
  static constexpr Layer kLayer = Layer::kGraphics;

  FontServer() {
    for (const String& folder : CurrentSetup().working_folders) fonts->AddDirectory(folder);
    for (const ResourceFolder& folder : CurrentSetup().resource_folders) {
      // The system's own fonts are among the installed ones.
      if (!folder.is_default) fonts->AddDirectory(folder.path);
      // A host's second place for a folder's fonts is looked in with it.
      if (!folder.secondary.empty()) fonts->AddDirectory(folder.secondary);
    }
  }

  // Bitmaps are cached by source, so all bindings of one font share theirs.
  struct SharedSource {
    Ref<const vexel::GlyphSource> source;
    size_t bindings = 0;
  };

  Ref<GXFontSet> fonts = MakeRef<GXFontSet>();
  HashMap<uint32_t, Ref<GXBoundFont>> bindings;
  HashMap<uint64_t, SharedSource> sources;  // By font.
  uint32_t last_handle = 0;

  PDUserCache cache;
  // False at the start, after a folder is added and after a cache file is read, so that the next
  // lookup by name compares the cache with the font set.
  bool cache_is_current = false;
  String cache_path;
};

FontServer& Server() { return ThreadSlot<FontServer>(); }

Ref<GXEncoding> ChooseEncoding(PDFont font, const FontChoice& choice) {
  // Both draw host codes: a substitute's number is one.
  const PDFontRealizeKind kind = PDFontGetRealizeKind(font);
  if (kind == PDFontRealizeKind::kBuiltInSubstitute || kind == PDFontRealizeKind::kHostCodes) {
    return GXEncoding::NewFromGlyphNames(EncodingGlyphNames(NamedEncoding::kWinAnsi));
  }
  // An embedded program or a Type 3 font has glyphs of its own to be addressed; any other choice
  // is reached through the encoding meant for a foreign font.
  const bool own = choice.program || choice.font->AsType3();
  return GetFontEncoding(font, own ? GlyphOrigin::kOwnProgram : GlyphOrigin::kOtherFont);
}

// Fonts that are bound already stay so: one of them may be drawing just now.
void BringCacheUpToDate(FontServer& server) {
  if (server.cache_is_current) return;
  const bool rebuilt = RefreshFontCache(server.cache, *server.fonts);
  // The flag is set before the documents are told, so a lookup made while they react returns at
  // the first check and does not start a second refresh.
  server.cache_is_current = true;
  if (!rebuilt) return;
  PDUserCacheSave();
  const auto announce = [](PDDoc doc, void*) -> KSBool {
    PDDocAnnounceLocalFonts(doc);
    return true;
  };
  PDEnumDocs(announce, nullptr);
}

}  // namespace

uint32_t GXFntSvrBindFont(PDFont font, bool for_embedding) {
  FontChoice choice = SearchForFont(font);
  // Gives the embedded font back if a later step raises. It holds its own copy of
  // `choice.embedded`, because `choice` is moved into the binding further down.
  ScopeExit give_back([font, made = choice.embedded] { ReleaseEmbeddedFont(font, made); });
  if (!(choice.flags & kBindFallback)) {
    // The 64-bit handle is stored as two 32-bit halves, low half first: 0x0000000100000002 gives 2
    // in A and 1 in B.
    choice.font->SetValue("Zolf_FontObjA", static_cast<uint32_t>(font->dict.handle()));
    choice.font->SetValue("Zolf_FontObjB", static_cast<uint32_t>(font->dict.handle() >> 32));
    if (for_embedding) font->Set(kFontBoundForEmbedding);
  }
  if (font->encoding_index != kPDBuiltInEncoding) choice.flags |= kBindHasEncoding;
  if (PDFontHasEmbeddedCMap(font)) choice.flags |= kBindEmbeddedCMap;
  font->applied_style = choice.applied_style;

  Ref<GXEncoding> encoding = ChooseEncoding(font, choice);
  // Runs before the server's tables are touched, so they stay as they were if it raises.
  CheckTrueTypeEncoding(font, *choice.font, *encoding);
  FontServer& server = Server();
  FontServer::SharedSource& shared = server.sources[choice.font->id()];
  if (!shared.source) shared.source = NewGlyphSource(choice.font);
  auto binding = MakeRef<GXBoundFont>(font, std::move(choice), std::move(encoding), shared.source);
  server.bindings.emplace(++server.last_handle, std::move(binding));
  ++shared.bindings;
  // From here on the binding answers for the embedded font, and GXFntSvrReleaseFont gives it back.
  give_back.Dismiss();
  return server.last_handle;
}

void GXFntSvrReleaseFont(uint32_t handle, PDFont font) {
  FontServer* server = FindThreadSlot<FontServer>();
  if (!server) return;
  // Taking the node out of the table keeps the binding alive to the end of the function, since its
  // font, encoding and choice are still needed below. A second release of the same handle finds
  // nothing.
  const auto node = server->bindings.extract(handle);
  if (!node) return;
  const GXBoundFont& binding = *node.mapped();
  if (auto* made = FindThreadSlot<PrintFonts>())
    made->Release(*binding.font(), *binding.encoding());
  ReleaseEmbeddedFont(font, binding.choice().embedded);
  const auto shared = server->sources.find(binding.font()->id());
  // With three bindings of one font, the first two releases leave the shared source in place and
  // the third drops it.
  if (--shared->second.bindings == 0) server->sources.erase(shared);
}

Ref<GXBoundFont> GXFntSvrLookupFont(uint32_t handle) {
  const auto& bindings = Server().bindings;
  const auto found = bindings.find(handle);
  return found == bindings.end() ? nullptr : found->second;
}

const Ref<GXFontSet>& GXFntSvrAcquireContext() { return Server().fonts; }

DocumentFontSet& GXFntSvrAcquireDocFontSet(PDFont font) {
  return font->resources.server.registered_fonts;
}

bool GXFntSvrAddFontFolder(const String& folder) {
  if (!platform::IsFolder(folder.c_str())) return false;
  Server().fonts->AddDirectory(folder);
  Server().cache_is_current = false;
  return true;
}

void GXFntSvrEnumCachedFonts(FunctionRef<void(GXFontDict&)> visit) {
  FontServer& server = Server();
  BringCacheUpToDate(server);
  // Walks a copy of the list, so `visit` may change the cache. Identities that the font set cannot
  // find are passed over.
  for (const String& identity : Vector<String>(server.cache.identities())) {
    if (const Ref<GXFontDict> font = server.fonts->FindFontByID(identity)) visit(*font);
  }
}

PDUserCache& GXFntSvrGetUserCache() { return Server().cache; }

void GXFntSvrRefreshUserCache() { BringCacheUpToDate(Server()); }

void GXFntSvrSetCacheFile(String path) {
  FontServer& server = Server();
  if (!path.empty()) {
    const auto file = ReadPlainFile(path);
    // On the first run there is no file yet; one that is there and cannot be read is a fault.
    if (!file && !IsMissingPath(path)) {
      KSAssertFailed(__FILE_NAME__, __LINE__, "the cache file opens");
    }
    // The file may be older than the fonts now installed, so its names are compared with the font
    // set before the next lookup.
    if (file && server.cache.Read(AsChars(*file))) server.cache_is_current = false;
  }
  server.cache_path = std::move(path);
}

void PDUserCacheSave() {
  const FontServer& server = Server();
  if (!server.cache_path.empty()) WritePlainFile(server.cache_path, AsBytes(server.cache.Write()));
}

void PDUserCacheSetBlob(size_t slot, ByteSpan data) {
  Server().cache.SetBlob(slot, data);
  PDUserCacheSave();
}

Ref<GXFontDict> GXFntSvrFindFontByName(std::string_view name, FontTechnology kind) {
  FontServer& server = Server();
  BringCacheUpToDate(server);
  // The pointer leads into the cache's own list, so the refresh has to come before it is taken.
  const String* identity = name.empty() ? nullptr : server.cache.GetFontID(name, kind);
  return identity ? server.fonts->FindFontByID(*identity) : nullptr;
}

}  // namespace zolf
