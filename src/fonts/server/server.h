// The font server: it finds, for each PDF font, a font of the font library that can draw it. Its
// state is per thread, and is made on first use.
#pragma once

#include <cstdint>

#include "fonts/server/bound_font.h"
#include "fonts/server/document_state.h"
#include "fonts/server/user_cache.h"
#include "glyphs/font_set.h"

namespace zolf {

// Gives the binding's handle. Handles count from 1, and are never used again on the thread.
uint32_t GXFntSvrBindFont(PDFont font, bool for_embedding);
// Ignores an unknown handle.
void GXFntSvrReleaseFont(uint32_t handle, PDFont font);
// Null for an unknown handle.
Ref<GXBoundFont> GXFntSvrLookupFont(uint32_t handle);

// The thread's main font set: the fonts of its resource folders, and the installed ones.
const Ref<GXFontSet>& GXFntSvrAcquireContext();
// The fonts made from the programs of the font's document; see ServerDocumentState.
DocumentFontSet& GXFntSvrAcquireDocFontSet(PDFont font);
// False when there is no such folder.
bool GXFntSvrAddFontFolder(const String& folder);
// Calls `visit` with each font that the per-user cache knows.
void GXFntSvrEnumCachedFonts(FunctionRef<void(GXFontDict&)> visit);

// The thread's per-user cache. Its names may be out of date; see GXFntSvrFindFontByName.
PDUserCache& GXFntSvrGetUserCache();
// Fills the cache from this file, if it is sound, and saves to it from now on.
void GXFntSvrSetCacheFile(String path);
// Rebuilds the cache when the installed fonts have changed since it was last made; once a thread
// until fonts are added, and saved when it changed.
void GXFntSvrRefreshUserCache();
// Failures are silent.
void PDUserCacheSave();
void PDUserCacheSetBlob(size_t slot, ByteSpan data);

// An installed font by any of the names that documents know it by; null when there is none. The
// first call on a thread brings the cache up to date, which may need the list of installed fonts.
Ref<GXFontDict> GXFntSvrFindFontByName(std::string_view name, FontTechnology kind);

}  // namespace zolf
