/*
 * Describes the coordinate systems of a document as XML text and hands it to nodes of the 3D run
 * time. PD3DGeoWriteGCSSection walks the zones of all pages and writes each distinct system once,
 * under a label, while the buffer's registry remembers which key got which label.
 * PD3DGeoWriteNodeGeo later looks the systems up in that registry, so it needs the same buffer
 * after the section has been written. Texts grow in bounded steps: a piece fits a line, pieces
 * fill an element, and elements fill the document.
 */
#include "geospatial/geo_info.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cos/objects/views.h"
#include "geospatial/page_control.h"
#include "geospatial/zone_geography.h"
#include "runtime/error.h"
#include "zolf/document.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

// Node attributes of the run time that carry geo-information texts.
constexpr uint32_t kXyvoNodeGeoInfo = 51;
constexpr uint32_t kXyvoNodeGeo = 54;
// Read rather than set: it tells how long a text the node accepts.
constexpr uint32_t kXyvoNodeTextCapacity = 55;

// The length is that of the whole zero-padded block, not of the text in it.
struct GeoTextValue {
  uint32_t length;
  const char* text;
};

constexpr std::size_t kTagSize = 64;
constexpr std::size_t kEscapeLimit = 1020;

// A piece of at most a line: a longer one is empty.
__attribute__((format(printf, 1, 2))) std::string Piece(const char* format, ...) {
  char line[kGeoInfoLineSize];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  // The result of vsnprintf is the length that the full text needs, so a value of the line size or
  // more means that the text was cut.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof line) return {};
  return std::string(line, static_cast<std::size_t>(length));
}

// As "%f" writes it, with a point whatever the host's locale: the largest double takes 316 bytes.
std::string Fixed(double value) {
  char text[320];
  return {text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr};
}

// False when target with its terminator would pass limit.
bool Append(std::string& target, std::size_t limit, const std::string& piece) {
  // With a limit of 10, nine characters fit and ten do not. On failure target is unchanged.
  if (target.size() + piece.size() + 1 > limit) return false;
  target += piece;
  return true;
}

bool AppendElement(PD3DGeoInfoBuffer& buffer, const std::string& piece) {
  return Append(buffer.element, kGeoInfoElementSize, piece);
}

// Writes the label counter as it stands; the caller must register the system under the same number
// before raising the counter.
bool AppendLabelAndOrigin(PD3DGeoInfoBuffer& buffer, const double origin[3]) {
  const char* q = buffer.quote.c_str();
  return AppendElement(buffer, Piece("<Label ID=%s%d%s/>", q, buffer.label_counter, q)) &&
         AppendElement(buffer,
                       Piece("<Origin x=%s%s%s y=%s%s%s z=%s%s%s/>", q, Fixed(origin[0]).c_str(), q,
                             q, Fixed(origin[1]).c_str(), q, q, Fixed(origin[2]).c_str(), q));
}

bool AppendWkt(PD3DGeoInfoBuffer& buffer, std::string_view wkt) {
  // A WKT that reaches the line size is replaced by an empty text. One that outgrows the line only
  // through escaping and its tags makes an empty piece, and the element goes on without it.
  std::string text = wkt.size() < kGeoInfoLineSize ? std::string(wkt) : std::string();
  PD3DGeoEscapeXML(text, kEscapeLimit);
  return AppendElement(buffer, Piece("<WKT>%s</WKT>", text.c_str()));
}

std::string Cut(std::string_view text, std::size_t size) {
  return std::string(text.substr(0, size));
}

// The key by which a zone's system is recognised. Without a WKT the text is a single space, and
// without a code the EPSG is -1, so such systems differ only in what remains. The text is the raw
// WKT, not the escaped form that goes into the element.
PD3DGeoCSKey ZoneKey(const std::optional<GeoZoneCSInfo>& info, bool projected) {
  PD3DGeoCSKey key;
  key.text = info && info->wkt ? Cut(*info->wkt, kGeoInfoLineSize) : std::string(" ");
  key.tag = projected ? "<ProjCS>" : "<GeogCS>";
  key.unit = "0";
  key.factor = 1.0;
  key.epsg = info && info->epsg >= 0 ? info->epsg : -1;
  return key;
}

// Tells two cases apart: no value when the zone has no type, and an empty string when the type is
// not a name. PD3DGeoWriteZoneCS passes over the first and fails on the second.
std::optional<std::string> TypeName(const PD3DGeoZoneContext& context) {
  const std::optional<CosObj> type = PDGeoGetZoneCSType(context.page, context.zone, true);
  if (!type) return std::nullopt;
  const auto name = CosValue(*type).AsCosName();
  return name ? std::optional<std::string>(std::string(name->Text())) : std::string();
}

// Hands a text to a node under selector, when the node takes texts of capacity bytes.
bool HandOver(XyvoInstance* instance, void* node, uint32_t selector, const std::string& text,
              uint32_t capacity) {
  // Starts at zero, so a capacity that the run time does not fill in counts as too small.
  uint32_t available = 0;
  if (instance->GetNodeAttribute(node, kXyvoNodeTextCapacity, &available) == 1 ||
      available < capacity) {
    return false;
  }
  // Sends a block of the full capacity, padded with zeros. At most capacity - 1 characters are
  // copied, which keeps a terminator. The block lives only until this function returns.
  std::vector<char> block(capacity, '\0');
  std::copy(text.begin(), text.begin() + std::min<std::size_t>(text.size(), capacity - 1),
            block.begin());
  const GeoTextValue value{capacity, block.data()};
  return instance->SetNodeAttribute(node, selector, &value) != 1;
}

}  // namespace

// Looks through the entries in the order they were added, from the first whose offset reaches
// start; a start of 0 takes in all of them. The first match wins.
std::optional<GeoRegistered> PD3DGeoCSRegistryFind(const PD3DGeoCSRegistry& registry,
                                                   uint32_t start, const PD3DGeoCSKey& key) {
  bool started = false;
  for (const PD3DGeoCSEntry& entry : registry.entries) {
    started = started || entry.offset >= start;
    if (!started) continue;
    // The key is cut to the same sizes as when it was stored, or a longer text would never match
    // its own entry.
    if (entry.key.text == Cut(key.text, kGeoInfoLineSize) &&
        entry.key.tag == Cut(key.tag, kTagSize) && entry.key.unit == Cut(key.unit, kTagSize) &&
        entry.key.factor == key.factor && entry.key.epsg == key.epsg) {
      return GeoRegistered{entry.label, entry.offset};
    }
  }
  return std::nullopt;
}

// Does not look for duplicates: callers ask PD3DGeoCSRegistryFind first.
bool PD3DGeoCSRegistryAdd(PD3DGeoCSRegistry& registry, uint32_t label, const PD3DGeoCSKey& key,
                          uint32_t offset) {
  if (static_cast<int32_t>(registry.entries.size()) == registry.capacity) {
    registry.capacity += kGeoInfoRegistryStep;
    registry.entries.reserve(static_cast<std::size_t>(registry.capacity));
  }
  registry.entries.push_back({{Cut(key.text, kGeoInfoLineSize), Cut(key.tag, kTagSize),
                               Cut(key.unit, kTagSize), key.factor, key.epsg},
                              label,
                              offset});
  return true;
}

// The key of the built-in WGS 84 system. Its text is the same on every call, so a later look-up
// finds the stored entry. Numbers take six decimals: 298.257223563 becomes 298.257224. The quotes
// are already entities.
PD3DGeoCSKey GeoBuiltInKey() {
  PD3DGeoCSKey key;
  key.text = Piece(
      "GEOGCS[&quot;%s&quot;,DATUM[&quot;%s&quot;,SPHEROID[&quot;%s&quot;,%s,%s]],PRIMEM[&quot;%s&"
      "quot;,%s],UNIT[&quot;%s&quot;,%s]]",
      "GCS_gsat_WGS_1984", "D_gsat_Greenwich", "gsat_WGS_1984", Fixed(6378137.0).c_str(),
      Fixed(298.257223563).c_str(), "gsat_Greenwich", Fixed(0.0).c_str(), "degree",
      Fixed(1.0).c_str());
  key.tag = "<GeogCS>";
  key.unit = "degree";
  key.factor = 1.0;
  key.epsg = 4326;
  return key;
}

// Replaces the five XML special characters in place and keeps the text within limit. With "a<b",
// the "<" at index 1 becomes four characters and the walk goes on at index 5, the "b", so the new
// ampersand is not escaped again.
void PD3DGeoEscapeXML(std::string& text, std::size_t limit) {
  if (limit < 3) return;
  std::size_t i = 0;
  while (i < text.size() && i < limit) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '"':
        entity = "&quot;";
        break;
      case '&':
        entity = "&amp;";
        break;
      case '\'':
        entity = "&apos;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      default:
        break;
    }
    const std::size_t length = entity ? std::strlen(entity) : 1;
    // A replacement must end before the point where the next step cuts the text, so that no entity
    // is split. A special character too close to the limit stays as it is.
    if (!entity || i + length - 1 > limit - 3) {
      ++i;
      continue;
    }
    text.replace(i, 1, entity);
    if (text.size() > limit - 1) text.resize(limit - 1);
    i += length;
  }
  // Reached with a longer text only when nothing was replaced, since a replacement already
  // shortens it to limit - 1.
  if (text.size() > limit) {
    std::size_t cut = limit;
    // If the cut would fall on a non-ASCII byte, it moves back over the whole run of such bytes,
    // so no UTF-8 character is split: with a limit of 1020 and a run starting at 1018, the cut is
    // at 1018.
    if (static_cast<unsigned char>(text[limit]) & 0x80) {
      while (cut > 0 && (static_cast<unsigned char>(text[cut - 1]) & 0x80)) --cut;
    }
    text.resize(cut);
  }
}

bool PD3DGeoWriteZoneCS(const PD3DGeoZoneContext& context, PD3DGeoInfoBuffer& buffer,
                        const double origin[3]) {
  buffer.element.clear();
  const std::optional<std::string> type = TypeName(context);
  // A zone without a type has nothing to write, which is a success. So is a system that is already
  // registered.
  if (!type) return true;
  const bool projected = *type == "PROJCS";
  if (!projected && *type != "GEOGCS") return false;
  const std::optional<GeoZoneCSInfo> info = PDGeoGetZoneCSInfo(context.page, context.zone, true);
  // A geographic system is read before the registry is asked, a projected one after.
  if (!projected && !info) return false;
  const PD3DGeoCSKey key = ZoneKey(info, projected);
  if (PD3DGeoCSRegistryFind(buffer.registry, 0, key)) return true;
  // Reached without info only by a projected zone whose key is not registered yet.
  if (!info) return false;
  bool written;
  if (projected) {
    written = AppendElement(buffer, "<ProjCS>") && AppendLabelAndOrigin(buffer, origin) &&
              (info->epsg < 0 || AppendElement(buffer, Piece("<EPSG>%d</EPSG>", info->epsg))) &&
              (!info->wkt || AppendWkt(buffer, *info->wkt)) && AppendElement(buffer, "</ProjCS>");
  } else {
    // Unlike the projected form, this one writes the code even when it is missing, as -1.
    written = AppendElement(buffer, "<GeogCS>") && AppendLabelAndOrigin(buffer, origin) &&
              AppendElement(buffer, Piece("<EPSG>%d</EPSG>", key.epsg)) &&
              (!info->wkt || AppendWkt(buffer, *info->wkt)) && AppendElement(buffer, "</GeogCS>");
  }
  if (!written) return false;
  // The offset is the document's size before the element is appended, which is where the element
  // will start.
  const bool registered = PD3DGeoCSRegistryAdd(buffer.registry, buffer.label_counter, key,
                                               static_cast<uint32_t>(buffer.document.size()));
  ++buffer.label_counter;
  if (projected && !registered) return false;
  // An element that no longer fits is dropped; its label stays registered.
  Append(buffer.document, kGeoInfoDocumentSize, buffer.element);
  return true;
}

// Leaves the finished element in buffer.element and does not append it; the caller does so when
// present comes back false.
bool PD3DGeoWriteDefaultGeogCS(PD3DGeoInfoBuffer& buffer, const double origin[3], bool& present) {
  const PD3DGeoCSKey key = GeoBuiltInKey();
  // A zone's own entry never matches: its key has the unit "0" and this one "degree". So a
  // document that uses EPSG 4326 itself still gets the built-in system under a label of its own.
  present = PD3DGeoCSRegistryFind(buffer.registry, 0, key).has_value();
  if (present) return true;
  buffer.element.clear();
  // The key's text goes in as it is, because AppendWkt would turn the ampersands of its entities
  // into new ones.
  const bool written = AppendElement(buffer, "<GeogCS>") && AppendLabelAndOrigin(buffer, origin) &&
                       AppendElement(buffer, Piece("<EPSG>%d</EPSG>", 4326)) &&
                       AppendElement(buffer, Piece("<WKT>%s</WKT>", key.text.c_str())) &&
                       AppendElement(buffer, "</GeogCS>");
  if (!written) return false;
  PD3DGeoCSRegistryAdd(buffer.registry, buffer.label_counter, key,
                       static_cast<uint32_t>(buffer.document.size()));
  ++buffer.label_counter;
  return true;
}

bool PD3DGeoWriteGCSSection(PD3DGeoInfoBuffer& buffer, PDDoc doc, XyvoInstance* instance,
                            void* root) {
  const char* q = buffer.quote.c_str();
  buffer.document = Piece("<VarnelGeoInfo Version = %s1.0%s>", q, q);
  // Empties the document text, so that no half-written section is left behind.
  const auto fail = [&] {
    buffer.document.clear();
    return false;
  };
  if (!doc || !instance || PDDocGetNumPages(doc) <= 0) return fail();
  if (!Append(buffer.document, kGeoInfoDocumentSize, "<GCS>")) return fail();
  const double origin[3] = {0, 0, 0};
  for (int32_t i = 0; i < PDDocGetNumPages(doc); ++i) {
    bool ok = true;
    const KSErrorCode raised = Try([&] {
      PDPage page = PDDocAcquirePage(doc, i);
      struct Release {
        PDPage page;
        ~Release() { PDPageRelease(page); }
      } release{page};
      const PDPageGeoControl& control = PDPageGetGeoControl(page);
      const int32_t count = PDGeoZoneCount(page);
      for (int32_t j = 0; j < count && ok; ++j) {
        const CosObj zone = PDGeoGetZone(page, j);
        // A null zone or one without a rectangle fails the whole section, whereas an unusable zone
        // with a rectangle is just skipped.
        if (zone == kCosNullObj || !GeoZoneRect(control, zone)) {
          ok = false;
          break;
        }
        if (!GeoZoneUsable(control, zone)) continue;
        PD3DGeoZoneContext context;
        context.doc = doc;
        context.page = page;
        context.page_number = i;
        context.zone = zone;
        ok = PD3DGeoWriteZoneCS(context, buffer, origin);
      }
    });
    // The page has been let go by now, since its holder ended with the body above.
    if (raised != kNoError || !ok) return fail();
  }
  bool present = false;
  if (!PD3DGeoWriteDefaultGeogCS(buffer, origin, present)) return fail();
  // The result is not looked at: an element that does not fit is left out, and the section fails
  // only if the closing tags do not fit either.
  if (!present) Append(buffer.document, kGeoInfoDocumentSize, buffer.element);
  if (!Append(buffer.document, kGeoInfoDocumentSize, "</GCS>") ||
      !Append(buffer.document, kGeoInfoDocumentSize, "</VarnelGeoInfo>")) {
    return fail();
  }
  // Without a root the text simply stays in the buffer, and handed_over stays as it was.
  if (!root || buffer.document.empty()) return true;
  if (!HandOver(instance, root, kXyvoNodeGeoInfo, buffer.document, kGeoInfoDocumentSize)) {
    return false;
  }
  buffer.handed_over = true;
  return true;
}

bool PD3DGeoWriteNodeGeo(const PD3DGeoZoneContext& context, PD3DGeoInfoBuffer& buffer,
                         XyvoInstance* instance, void* node) {
  // A mesh without a geography, such as the whole-page patch, gets no geo text, and that is a
  // success.
  if (!context.zone_system) return true;
  const std::optional<std::string> type = TypeName(context);
  if (!type || (*type != "PROJCS" && *type != "GEOGCS")) return false;
  const std::optional<GeoZoneCSInfo> info = PDGeoGetZoneCSInfo(context.page, context.zone, true);
  // The zone's own system must have been registered by the section, but its label is not used: the
  // element names the label of the built-in system.
  if (!PD3DGeoCSRegistryFind(buffer.registry, 0, ZoneKey(info, *type == "PROJCS"))) return false;
  const std::optional<GeoRegistered> stored =
      PD3DGeoCSRegistryFind(buffer.registry, 0, GeoBuiltInKey());
  if (!stored) return false;
  const char* q = buffer.quote.c_str();
  buffer.element.clear();
  if (!AppendElement(buffer, "<Geo") ||
      !AppendElement(buffer, Piece(" StoreCS=%s%d%s", q, stored->label, q)) ||
      !AppendElement(buffer, " />")) {
    return false;
  }
  if (!instance || !node) return false;
  return HandOver(instance, node, kXyvoNodeGeo, buffer.element, kGeoInfoElementSize);
}

}  // namespace zolf::geo
