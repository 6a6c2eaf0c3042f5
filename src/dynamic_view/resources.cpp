/*
 * Turns resource dictionaries into MIME types and streams, and finds resources in a name tree by a
 * forgiving comparison of names. OpenResourceData picks a route by /Type: embedded files are
 * opened here, while images and fonts go through hooks that must be connected first.
 * LookupResourceInTree decodes each key with KeyText and puts both sides through
 * NormalizedResourceName before it compares them. Nothing is kept between calls.
 */
#include "dynamic_view/resources.h"

#include "attachments/embedded_file.h"
#include "document/trees/walker.h"
#include "dynamic_view/keys.h"
#include "runtime/error.h"
#include "values/text/text_ptr.h"
#include "zolf/attachments.h"

namespace zolf::dynamic_view {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kFontType = "application/font-woff";
constexpr size_t kMostLeadingSlashes = 4;

void SetText(KSText text, std::string_view utf8) {
  if (text) KSTextCopy(text, TextFromUtf8(utf8).get());
}

// Whether the bytes are well-formed UTF-8 (RFC 3629), without overlong forms or surrogates.
bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    size_t more = 4;  // not a lead byte
    if (lead < 0x80) {
      more = 0;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      more = 1;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      more = 2;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      more = 3;
    }
    // For a single byte more is 0 and the bounds test cannot fail. A sequence cut off by the end
    // is refused: 0xC3 as the last of three bytes gives 2 + 1 >= 3.
    if (more == 4 || i + more >= bytes.size()) return false;
    // The mask drops the length bits of the lead byte: for 0xE2, more is 2, the mask is 0x1F and
    // 0x02 remains.
    uint32_t code = lead & (0x7F >> more);
    for (size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Two-byte forms need no check here, because leads 0xC0 and 0xC1 were already turned away.
    if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
        (more == 3 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    i += more + 1;
  }
  return true;
}

// Keys are stored as the UTF-8 bytes of the name; a key in the form of a PDF text string, with a
// byte-order mark or in PDFDocEncoding, is read as one.
TextPtr KeyText(std::string_view key) {
  // The EF BB BF mark is itself valid UTF-8, so IsUtf8 alone would send such a key down the wrong
  // branch.
  const bool marked = key.starts_with("\xFE\xFF") || key.starts_with("\xEF\xBB\xBF");
  return !marked && IsUtf8(key) ? TextFromUtf8(key) : TextFromPdfString(key);
}

std::string_view SubtypeText(CosValue obj) {
  const std::optional<CosName> name = CosDict(obj).Get(K().subtype).AsCosName();
  return name ? name->Text() : std::string_view();
}

}  // namespace

String ResourceMimeType(CosValue resource) {
  String type(kOctetStream);
  const CosDict dict(resource);
  // Later assignments win, which puts the embedded file's subtype ahead of the dictionary's own. A
  // /Subtype that is present but not a name gives an empty type, not the default.
  if (dict.Has(K().subtype)) type = SubtypeText(dict);
  const CosValue data = dict.FindDict(K().ef).Get(K().f);
  if (!data.IsNull() && CosDict(data).Has(K().subtype)) type = SubtypeText(data);
  return type;
}

std::string_view CanonicalMimeType(std::string_view type) {
  if (type == "text/javascript" || type == "application/x-javascript") {
    return "application/javascript";
  }
  if (type == "image/x-png") return "image/png";
  return type;
}

KSStm OpenResourceData(CosValue resource, KSText name, KSText mime_type) {
  Expect(!resource.IsNull(), "CosObjValid(resObj)");
  const CosDict dict(resource);
  const std::optional<KSAtom> type = dict.FindName(K().type);
  // A file specification may leave out its /Type; its embedded files still say what it is.
  if (type == K().filespec || (!type && dict.Has(K().ef))) {
    return PDFileAttachmentOpenStream(attachments::CheckEmbeddedFile(dict));
  }
  if (type == K().xobject) {
    Require(static_cast<bool>(hooks::open_image_data), kErrUnfilledSelector);
    return hooks::open_image_data(resource, name, mime_type);
  }
  if (type == K().font) {
    Require(static_cast<bool>(hooks::open_font_data), kErrUnfilledSelector);
    KSStm data = hooks::open_font_data(resource);
    // When the hook yields no stream, the type is cleared so that the caller does not see a font
    // type without data.
    SetText(mime_type, data ? kFontType : "");
    return data;
  }
  return nullptr;
}

bool HasSubtype(CosValue obj) {
  bool has = false;
  // If reading the object raises, the assignment does not happen and the answer stays false.
  Try([&] { has = obj.IsDict() && CosDict(obj).Get(K().subtype).IsName(); });
  return has;
}

String NormalizedResourceName(KSText name) {
  const TextPtr lower(KSTextNew());
  KSTextCopy(lower.get(), name);
  KSTextFilter(lower.get(), kKSTextFilterLowerCase);
  String utf8 = Utf8Of(lower.get());
  // The limit means that five leading slashes leave one: "/////a" becomes "/a".
  size_t slashes = 0;
  while (slashes < kMostLeadingSlashes && slashes < utf8.size() && utf8[slashes] == '/') ++slashes;
  utf8.erase(0, slashes);
  return utf8;
}

CosValue LookupResourceInTree(CosValue tree, KSText name) {
  if (!tree.IsDict()) return {};
  const String wanted = NormalizedResourceName(name);
  // The walk is linear because lower-casing and stripping slashes can break the order in which the
  // tree sorts its keys. The first match in tree order wins.
  for (PDNameTreeWalker walker(tree); walker.HasCurrent(); walker.Advance()) {
    const std::optional<std::string_view> key = walker.key().AsString();
    if (!key) continue;
    if (NormalizedResourceName(KeyText(*key).get()) == wanted) return walker.value();
  }
  return {};
}

}  // namespace zolf::dynamic_view
