/*
 * Derives a GEO measure dictionary from the georeference inside a JPEG 2000 image.
 * PDGeoCreateMeasureFromJPXImage opens the image's raw stream and takes one of two routes: GML
 * goes through expat, whose callbacks fill a GeoGMLState that becomes a coordinate system and two
 * reference points, while a GeoJP2 box is written to a temporary TIFF and passed to a handler. GML
 * wins whenever it is present, even if it proves unusable. The handler lives in a thread slot, so
 * it has to be set on the thread that later converts images.
 */
#include "geospatial/jpx_georef.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "codecs/jpx/image.h"
#include "cos/objects/views.h"
#include "cos/xml/xml_engine.h"
#include "document/document.h"
#include "geospatial/engine.h"
#include "geospatial/measure.h"
#include "geospatial/registry.h"
#include "platform/file.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "runtime/slots.h"
#include "values/c_strings.h"
#include "values/numbers/number_text.h"
#include "zolf/errors.h"
#include "zolf/memory.h"
#include "zolf/page.h"

namespace zolf::geo {
namespace {

// The host's reader of GeoTIFF boxes, set for the thread.
struct GeoTIFFReader {
  static constexpr Layer kLayer = Layer::kGeospatial;
  GeoTIFFHandler handler = nullptr;
};

constexpr std::size_t kChunk = 1024;

// Reads a number as "%lf" does in the C locale: the bytes taken, or 0 when there is none. Unlike
// strtod, scanf takes in an exponent mark that has no digits, and fails on "0x" without digits
// and on a cut "infinity".
std::size_t ScanNumber(std::string_view text, double& value) {
  std::size_t used = 0;
  const double read = KSCheckedStrtod(text, &used);
  if (used == 0) return 0;
  // From here on only the unsigned body of the number is looked at. For "0x" the body is "0" with
  // 'x' next, and for "infi" it is "inf" with 'i' next; both count as no number.
  std::string_view number = text.substr(0, used);
  while (KSisspace(number.front())) number.remove_prefix(1);
  if (number.front() == '-' || number.front() == '+') number.remove_prefix(1);
  const char next = KStolower(used < text.size() ? text[used] : '\0');
  if (number == "0" && next == 'x') return 0;
  if (number.size() == 3 && KStolower(number[0]) == 'i' && next == 'i') return 0;
  const bool hex = number.size() > 1 && KStolower(number[1]) == 'x';
  const char last = KStolower(number.back());
  const bool digits_end = KSisdigit(last) || last == '.' || (hex && last >= 'a' && last <= 'f');
  // A dangling exponent mark, with its sign, is counted as taken though it does not change the
  // value. In "1e 2" the first number is 1 and uses two bytes, so the next scan starts at " 2" and
  // not at "e 2", which would fail.
  if (next == (hex ? 'p' : 'e') && digits_end) {
    ++used;
    if (used < text.size() && (text[used] == '+' || text[used] == '-')) ++used;
  }
  value = read;
  return used;
}

// Reads the text of a gml:pos, two numbers, into the origin.
void ReadPosition(GeoGMLState& state) {
  // Both numbers have to be read before the state is touched, so a position with a single number
  // leaves an earlier origin in place.
  double x = 0, y = 0;
  const std::string_view text(state.text);
  const std::size_t used = ScanNumber(text, x);
  if (used && ScanNumber(text.substr(used), y)) {
    state.origin = {x, y};
    state.has_position = true;
  }
}

// Reads the first number of the text of a gml:offsetVector into the offset.
void ReadOffset(GeoGMLState& state) {
  double offset = 0;
  if (ScanNumber(state.text, offset)) {
    state.offset = offset;
    state.has_offset = true;
  }
}

// The parser is created without namespace handling, so elements are matched by their literal
// "gml:" prefix. Clearing the text here keeps the digits of one element out of the next. A later
// offsetVector with a srsName replaces the code of an earlier one, even with 0.
void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  GeoGMLState& state = *static_cast<GeoGMLState*>(data);
  if (std::strcmp(name, "gml:offsetVector") == 0) {
    state.in_offset_vector = 1;
    state.text.clear();
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
      if (std::strcmp(attributes[i], "srsName") == 0) {
        state.epsg = GeoParseEPSGCode(attributes[i + 1]);
      }
    }
  } else if (std::strcmp(name, "gml:pos") == 0) {
    state.in_position = 1;
    state.text.clear();
  }
}

void XMLCALL EndElement(void* data, const XML_Char* name) {
  GeoGMLState& state = *static_cast<GeoGMLState*>(data);
  if (std::strcmp(name, "gml:offsetVector") == 0) {
    if (state.in_offset_vector) ReadOffset(state);
    state.in_offset_vector = 0;
  } else if (std::strcmp(name, "gml:pos") == 0) {
    if (state.in_position) ReadPosition(state);
    state.in_position = 0;
  }
}

// A number may come in two pieces, so the pieces are gathered until the element ends.
void XMLCALL CharData(void* data, const XML_Char* text, int length) {
  GeoGMLState& state = *static_cast<GeoGMLState*>(data);
  if (!state.in_position && !state.in_offset_vector) return;
  // Text beyond the limit is dropped silently. Taking the smaller of size and limit first keeps
  // the unsigned subtraction from wrapping.
  const std::size_t room =
      limits::kGmlNumberText - std::min(state.text.size(), limits::kGmlNumberText);
  state.text.append(text, std::min(room, static_cast<std::size_t>(std::max(length, 0))));
}

std::optional<int32_t> IntegerEntry(CosDict dict, const char* key) {
  const CosValue value = dict.Get(key);
  return value.IsInteger() ? value.AsInt() : std::nullopt;
}

}  // namespace

// "urn:ogc:def:crs:EPSG::32633" gives 32633. A form with a version between the colons lacks the
// mark and gives 0. Five digits at most keep the code below 100000, so it cannot overflow.
int32_t GeoParseEPSGCode(std::string_view text) {
  constexpr std::string_view kMark = "EPSG::";
  const std::size_t at = text.find(kMark);
  if (at == std::string_view::npos) return 0;
  const std::string_view digits = text.substr(at + kMark.size(), 5);
  int32_t code = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') break;
    code = code * 10 + (c - '0');
  }
  return code;
}

// When the engine or the parser cannot be had, the state keeps its defaults, which
// GeoMeasureFromGridOrigin turns into the null object.
void GeoParseGML(std::span<const uint8_t> gml, GeoGMLState& state) {
  if (!XMLEngineAcquire()) return;
  const XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) return;
  // Only the text itself is read: no external entity or DTD is fetched.
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, StartElement, EndElement);
  XML_SetCharacterDataHandler(parser, CharData);
  bool failed = false;
  for (std::size_t at = 0; at < gml.size() && !failed; at += kChunk) {
    const std::size_t size = std::min(kChunk, gml.size() - at);
    failed = XML_Parse(parser, reinterpret_cast<const char*>(gml.data() + at),
                       static_cast<int>(size), XML_FALSE) == XML_STATUS_ERROR;
  }
  // The empty final call tells expat that the document is complete; it is left out once a chunk
  // has failed.
  if (!failed) XML_Parse(parser, nullptr, 0, XML_TRUE);
  XML_ParserFree(parser);
}

CosObj GeoMeasureFromGridOrigin(PDPage page, const GeoGMLState& state, int32_t width,
                                int32_t height) {
  // The GML is usable when it placed the grid, sized its cells and named its system.
  if (!state.has_position || !state.has_offset || state.epsg == 0) return kCosNullObj;
  const PDDoc doc = PDPageGetDoc(page);
  const PDProjectedCS* cs = PDGeoGetProjectedCSFromEPSG(doc, static_cast<uint32_t>(state.epsg));
  if (!cs || !cs->GetGeographicCS()) return kCosNullObj;
  // The grid is described by its origin and the corner diagonally across. With an offset of 10, a
  // grid of 100 x 50 cells puts the second point 1000 and 500 units from the origin. After
  // conversion these two points are paired with (0, 0) and (1, 1) of the unit square.
  const GeoPoint grid[2] = {
      state.origin,
      {state.origin.x + width * state.offset, state.origin.y + height * state.offset}};
  GeoPoint geographic[2];
  cs->ConvertPoints(*cs->GetGeographicCS(), grid, geographic);
  const double bounds[] = {0, 0, 1, 0, 1, 1, 0, 1};
  const double points[] = {geographic[0].x, geographic[0].y, geographic[1].x, geographic[1].y};
  const double local[] = {0, 0, 1, 1};
  const GeoMeasureParams params{
      .size = sizeof(GeoMeasureParams),
      .gcs = cs,
      .dcs = nullptr,
      .linear_unit = 0,
      .area_unit = 2,
      .angular_unit = 0,
      .bounds_count = 4,
      .bounds = bounds,
      .point_count = 2,
      .geographic_points = points,
      .local_points = local,
  };
  return PDGeoCreateMeasureDict(doc, params);
}

GeoTempFile GeoWriteTempTIFF(std::span<const uint8_t> data) {
  const KSFileSys fs = KSGetDefaultFileSys();
  const KSPathName temp = KSFileSysGetTempPathName(fs, nullptr);
  char* text = temp ? KSFileSysDisplayStringFromPath(fs, temp) : nullptr;
  // The path is released before the text is checked, so a failed conversion to text does not leak
  // it.
  KSFileSysReleasePathName(fs, temp);
  Require(text != nullptr, kErrInternal);
  const std::string path = std::string(text) + ".tif";
  KSfree(text);
  // Made new for its owner alone, in the process's own temporary folder.
  RaiseIfError(platform::CreateNewFile(path.c_str()) == 0 ? kNoError : kErrFileOpenFailed);
  platform::OpenFile file;
  bool written = file.Open(path.c_str(), platform::OpenFile::Access::kWrite) == 0;
  std::size_t done = 0;
  written = written && file.Write(0, data, done) == 0 && done == data.size();
  // Close stands left of the && so that it runs even after a failed write; a failure to close also
  // counts as a failed write.
  written = file.Close() == 0 && written;
  if (!written) {
    platform::RemoveFile(path.c_str());
    Raise(kErrFileIO);
  }
  const KSPathName made = KSPathFromPlatformPath(path.c_str());
  if (!made) {
    platform::RemoveFile(path.c_str());
    Raise(kErrInternal);
  }
  return {fs, made};
}

CosObj PDGeoCreateMeasureFromJPXImage(PDPage page, CosObj image_obj) {
  GeoEnsureInitialized();
  if (!GeoEngineIsAvailable()) return kCosNullObj;
  // The filter has to be the bare name JPXDecode, since the undecoded stream is handed straight to
  // the JPEG 2000 reader below.
  const CosStream image(image_obj);
  if (!image || !image.Get("Subtype").IsName(CosName::FromText(image.Doc(), "Image")) ||
      !image.Get("Filter").IsName(CosName::FromText(image.Doc(), "JPXDecode"))) {
    return kCosNullObj;
  }
  const int32_t width = IntegerEntry(image, "Width").value_or(0);
  const int32_t height = IntegerEntry(image, "Height").value_or(0);
  std::optional<jpx::Image> opened;
  // An error raised while reading or opening the image is turned into the null object here and
  // does not reach the caller.
  if (Try([&] { opened.emplace(image.ReadAll(kCosOpenUnfiltered)); }) != kNoError) {
    return kCosNullObj;
  }
  if (jpx::JPXImageHasGMLData(*opened)) {
    GeoGMLState state;
    GeoParseGML(jpx::JPXImageGetGMLData(*opened), state);
    return GeoMeasureFromGridOrigin(page, state, width, height);
  }
  const GeoTIFFReader* reader = FindThreadSlot<GeoTIFFReader>();
  const GeoTIFFHandler handler = reader ? reader->handler : nullptr;
  if (!handler) return kCosNullObj;
  ByteSpan box;
  jpx::JPXImageGetGeoJP2Box(*opened, &box);
  if (box.empty()) return kCosNullObj;
  const GeoTempFile file = GeoWriteTempTIFF(box);
  // The path is released on leaving the scope, after the handler has returned. Only the path
  // object is freed; the file on disk is left to the handler.
  struct Release {
    GeoTempFile file;
    ~Release() { KSFileSysReleasePathName(file.fs, file.path); }
  } release{file};
  return handler(file.fs, file.path, page, width, height);
}

void PDGeoSetGeoTIFFHandler(GeoTIFFHandler handler) {
  ThreadSlot<GeoTIFFReader>().handler = handler;
}

}  // namespace zolf::geo
