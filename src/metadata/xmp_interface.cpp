/*
 * Reads and writes XMP at three levels: whole packets of a document, packets hung on a dictionary
 * or page content container, and single properties, array items and keywords of the document's XMP
 * object. The functions outside the namespace run their work inside Guard, while those inside it
 * leave errors to their callers unless they catch them themselves. Document-level calls share the
 * one object that PDDocGetXMPMeta returns, so a property set here is seen by the next getter.
 * Dictionary and container calls bypass that object and deal with Metadata streams directly.
 */
#include "metadata/xmp_interface.h"

#include <cstring>
#include <optional>

#include "document/document.h"
#include "document/security/next_save.h"
#include "metadata/document_xmp.h"
#include "metadata/info_sync.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "runtime/notifications.h"
#include "values/text/text_ptr.h"
#include "xmp/namespaces.h"
#include "xmp/options.h"
#include "zolf/content_elements.h"
#include "zolf/permissions.h"

using namespace zolf;
using xmp::XmpMeta;
namespace names = zolf::format_names;

namespace zolf {
namespace {

bool MayWrite(PDDoc doc) {
  return PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpModify, nullptr) == kPDPermGranted;
}

KSText NewText(std::string_view utf8) { return TextFromUtf8(utf8).release(); }

String Utf8(KSText text) {
  Require(text);
  return Utf8Of(text);
}

// The property getters answer empty for any failure of the look-up.
template <class Step>
String Quietly(Step&& step) {
  // Only toolkit errors turn into an empty string; any other exception passes through to the
  // caller.
  try {
    return step();
  } catch (const xmp::XmpError&) {
    return String();
  }
}

// The prefix is a suggestion: the one that RegisterNamespace returns is ignored, because the calls
// that follow address the property by its URI.
void RegisterSuggested(const String& uri, const String& prefix) {
  WithToolkit(kErrNotXmp, [&] { xmp::RegisterNamespace(uri, prefix); });
}

// The path test drops the node of the property itself, bare or prefixed, and keeps its items:
// "p:Keywords" goes, "p:Keywords[1]" stays. An empty array or a plain value therefore adds no
// entry.
Vector<String> Leaves(const XmpMeta& meta, const char* uri, std::string_view name) {
  Vector<String> leaves;
  for (const auto& node : meta.Iterate(uri, name, xmp::kIterateLeavesOnly))
    if (node.path != name && !node.path.ends_with(String(":") + String(name)))
      leaves.push_back(node.value);
  return leaves;
}

// Weighs the PDF schema's single Keywords string against the XMP basic schema's array without
// changing the document, since splitting and joining happen in scratch objects. A missing string
// counts as empty.
String MergedKeywords(PDDoc doc) {
  const XmpMeta& meta = PDDocGetXMPMeta(doc);
  return WithToolkit(kErrXmpInternal, [&] {
    const auto stored = meta.GetProperty(names::kPdfSchemaNamespace, "Keywords");
    const String pdf = stored ? stored->value : String();
    XmpMeta split;
    split.SplitArrayItems(names::kXmpBasicNamespace, "Keywords", 0, pdf);
    const Vector<String> split_items = Leaves(split, names::kXmpBasicNamespace, "Keywords");
    const Vector<String> xmp_items = Leaves(meta, names::kXmpBasicNamespace, "Keywords");
    // Compared as sets, so order and repeats make no difference, and when both sides agree the
    // stored string is returned exactly as it was written.
    if (Set<String>(split_items.begin(), split_items.end()) ==
        Set<String>(xmp_items.begin(), xmp_items.end()))
      return pdf;
    XmpMeta merged;
    // The whole string goes in as one item, not as its split parts. With "a; b" in the string and
    // b, c in the array, the items to join are "a; b", "b" and "c".
    if (!pdf.empty())
      merged.AppendArrayItem(names::kXmpBasicNamespace, "Keywords", xmp::kPropValueIsArray, pdf);
    for (const String& item : xmp_items)
      merged.AppendArrayItem(names::kXmpBasicNamespace, "Keywords", xmp::kPropValueIsArray, item);
    return merged.JoinArrayItems(names::kXmpBasicNamespace, "Keywords", "; ", "\"");
  });
}

// A null `out` is skipped, so a caller can ask for only some of the texts.
void CopyOutText(KSText out, std::string_view utf8) {
  if (out) KSTextCopy(out, TextFromUtf8(utf8).get());
}

char* NewCString(std::string_view text) {
  char* copy = static_cast<char*>(KSmallocOrRaise(text.size() + 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// The packet that `doc` lets be written, checked to parse; nothing when the document refuses.
std::optional<String> WritablePacket(PDDoc doc, KSText packet) {
  // Permission comes first, so a refusal is silent even when the packet is malformed. The result
  // of XMPValidatePacket is not used: a bad packet has to leave by an exception, before anything
  // is written.
  if (!MayWrite(doc)) return std::nullopt;
  String text = Utf8(packet);
  XMPValidatePacket(text);
  return text;
}

void WriteMetadataStream(PDDoc doc, CosObj dict, const String& text) {
  const CosStream stream =
      PDDocWriteMetadataStream(doc, CosStream(), text, false, 0, PDDocSkipsMetadataEncryption(doc));
  CosDict(dict).Put(atoms::Metadata, stream);
}

void CosDictWriteXAPMetadata(CosObj dict, KSText packet) {
  // The document is found through the dictionary, so it is the dictionary's owner whose
  // permissions are asked.
  const PDDoc doc = PDDocFromCosDoc(CosObjGetDoc(dict));
  if (const auto text = WritablePacket(doc, packet)) WriteMetadataStream(doc, dict, *text);
}

}  // namespace

// All three properties must be present on both sides and equal. A property missing from both is a
// mismatch, and so is a form whose packet cannot be parsed.
bool ReferenceMetadataMatches(PDDoc target, CosObj form) {
  const CosStream stream = CosDict(form).FindStream(atoms::Metadata);
  if (!stream) return false;
  const XmpMeta& theirs = PDDocGetXMPMeta(target);
  try {
    const XmpMeta ours = XmpMeta::Parse(CosStreamReadAll(stream));
    for (const char* name : {"DocumentID", "VersionID", "RenditionClass"}) {
      const auto a = ours.GetProperty(names::kXmpMediaNamespace, name);
      const auto b = theirs.GetProperty(names::kXmpMediaNamespace, name);
      if (!a || !b || a->value != b->value) return false;
    }
    return true;
  } catch (const xmp::XmpError&) {
    return false;
  }
}

String PDDocMetadataProperty(PDDoc doc, std::string_view uri, std::string_view name) {
  const XmpMeta& meta = PDDocGetXMPMeta(doc);
  return Quietly([&] {
    const auto property = meta.GetProperty(uri, name);
    // Arrays and structures count as having no value here, unlike in PDDocGetXAPMetadataProperty,
    // which returns the value whatever the options say.
    return property && !(property->options & xmp::kPropCompositeMask) ? property->value : String();
  });
}

KSBool PDDocGetPDFAConformance(PDDoc doc, KSText conformance, KSText part, KSText amendment) {
  bool claimed = false;
  Try([&] {
    // The registry may answer with a prefix other than the suggested one, so the property names
    // are built from what it returns.
    const String prefix = WithToolkit(
        kErrXmpInternal, [] { return xmp::RegisterNamespace(names::kPdfANamespace, "pdfaid:"); });
    const String level = PDDocMetadataProperty(doc, names::kPdfANamespace, prefix + "conformance");
    // The conformance level alone decides the answer; without it the part and amendment are not
    // looked up and the output texts stay untouched.
    claimed = !level.empty();
    if (!claimed) return;
    CopyOutText(conformance, level);
    CopyOutText(part, PDDocMetadataProperty(doc, names::kPdfANamespace, prefix + "part"));
    CopyOutText(amendment, PDDocMetadataProperty(doc, names::kPdfANamespace, prefix + "amd"));
  });
  return claimed;
}

void PDDocUpdateMetadataForSaveEntry(PDDoc doc, KSBool writable, int32_t padding,
                                     KSBool unencrypted) {
  PDDocUpdateMetadataForSave(doc, writable, padding, unencrypted);
}

void PDDocReleaseXMPMetaEntry(PDDoc doc) { PDDocReleaseXMPMeta(doc); }

// There are two kinds of false: after a toolkit error the outputs are not touched, but when no
// text is found they receive newly allocated empty strings and options 0, which still have to be
// freed.
KSBool PDDocGetXAPMetadataLocalizedText(PDDoc doc, KSText name_space, KSText name,
                                        KSText generic_language, KSText specific_language,
                                        char** language, char** value, uint32_t* options) {
  const XmpMeta& meta = PDDocGetXMPMeta(doc);
  std::optional<xmp::LocalizedText> found;
  try {
    found = meta.GetLocalizedText(Utf8(name_space), Utf8(name), Utf8(generic_language),
                                  Utf8(specific_language));
  } catch (const xmp::XmpError&) {
    return false;
  }
  if (language) *language = NewCString(found ? std::string_view(found->language) : "");
  if (value) *value = NewCString(found ? std::string_view(found->value) : "");
  if (options) *options = found ? found->options : 0;
  return found.has_value();
}

int32_t PDDocSetXAPMetadataLocalizedText(PDDoc doc, KSText name_space, KSText name,
                                         KSText generic_language, KSText specific_language,
                                         KSText value, uint32_t options) {
  // The answer itself is kept, rather than using MayWrite, because the caller is told which kind
  // of refusal it was.
  const PDPermAnswer answer = PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpModify, nullptr);
  if (answer != kPDPermGranted) return answer;
  XmpMeta& meta = PDDocGetXMPMeta(doc);
  WithToolkit(kErrNotXmp, [&] {
    meta.SetLocalizedText(Utf8(name_space), Utf8(name), Utf8(generic_language),
                          Utf8(specific_language), Utf8(value), options);
  });
  return kPDPermGranted;
}

}  // namespace zolf

KSText PDDocGetXAPMetadata(PDDoc doc) {
  return Guard([&] { return NewText(XMPSerializeForClient(PDDocGetXMPMeta(doc))); });
}

// Everything that can reject the packet, from permission to parsing, happens before the document
// changes. Then the new object is installed, Info is rebuilt from it, and listeners are told last,
// when both sides have been updated.
void PDDocSetXAPMetadata(PDDoc doc, KSText packet) {
  Guard([&] {
    if (!MayWrite(&Checked(doc))) return;
    // A catalog Metadata entry of the wrong type is refused before Info is touched.
    PDDocGetMetadataStream(doc);
    String text;
    // Running out of memory while converting the text is reported as a representation error; other
    // codes keep their meaning.
    const KSErrorCode copied = Try([&] { text = Utf8(packet); });
    if (copied != kNoError) Raise(copied == kErrNoMemory ? kErrXmpRepresentation : copied);
    XmpMeta parsed = [&] {
      try {
        return XmpMeta::Parse(text);
      } catch (const xmp::XmpError& error) {
        // Error ids in the range from bad XML to bad XMP mean that the text is not XMP; the rest
        // are reported as a representation failure.
        Raise(error.id >= xmp::kXmpErrBadXml && error.id <= xmp::kXmpErrBadXmp
                  ? kErrNotXmp
                  : kErrXmpRepresentation);
      }
    }();
    const KSErrorCode error = Try([&] {
      XMPToolkitStart();
      RegisterConformanceNamespaces();
      PDDocInstallXMPMeta(doc, std::move(parsed));
      // Info is emptied before the sync, or entries that the new packet does not carry would
      // survive beside it.
      CosDocSetInfoDict(doc->cos, kCosNullObj);
      PDDocSyncInfoFromXMP(doc);
      Broadcast(kPDDocXAPMetadataDidChange, doc, static_cast<void*>(packet));
    });
    if (error != kNoError) Raise(kErrXmpRepresentation);
  });
}

// With a null `out` this only tells whether a Metadata stream exists, without reading or parsing
// it. Otherwise the caller gets the packet serialized afresh, without its wrapper, rather than the
// stored bytes.
KSBool CosDictGetXAPMetadata(CosObj dict, KSText* out) {
  return Guard([&]() -> KSBool {
    const CosDict holder(dict);
    if (!holder.IsDict() && !holder.IsStream()) return false;
    const CosStream stream = holder.FindStream(atoms::Metadata);
    if (!stream) return false;
    if (!out) return true;
    const String packet = CosStreamReadAll(stream);
    const String text = WithToolkit(kErrXmpRepresentation, [&] {
      return XmpMeta::Parse(packet).Serialize(
          xmp::kSerializeOmitPacketWrapper | xmp::kSerializeCompact, 0, "\r\n");
    });
    *out = NewText(text);
    return true;
  });
}

void CosDictSetXAPMetadata(CosObj dict, KSText packet) {
  Guard([&] {
    CosDictWriteXAPMetadata(dict, packet);
    Broadcast(kCosDictXAPMetadataDidChange, dict, static_cast<void*>(packet));
  });
}

// A container without a dictionary, or whose dictionary has no Metadata entry, answers false and
// leaves `out` alone.
KSBool PDEContainerGetXAPMetadata(PDEContainer container, KSText* out) {
  return Guard([&]() -> KSBool {
    CosObj dict = kCosNullObj;
    if (!PDEContainerGetDict(container, &dict, nullptr)) return false;
    if (!CosDict(dict).Has(atoms::Metadata)) return false;
    return CosDictGetXAPMetadata(dict, out);
  });
}

void PDEContainerSetXAPMetadata(PDEContainer container, PDDoc doc, KSText packet) {
  Guard([&] {
    CosObj dict = kCosNullObj;
    KSBool is_inline = false;
    if (!PDEContainerGetDict(container, &dict, &is_inline)) {
      // A refused write or a packet that does not parse leaves the container as it was.
      const auto text = WritablePacket(&Checked(doc), packet);
      if (!text) return;
      // A dictionary of its own, named among the resources: a packet is a stream, which an
      // inline dictionary cannot refer to.
      dict = CosNewDict(PDDocGetCosDoc(doc), false, 1);
      PDEContainerSetDict(container, &dict, false);
      WriteMetadataStream(doc, dict, *text);
      return;
    }
    // The write may be refused and add nothing, which is why the entry is looked for before the
    // dictionary is moved.
    CosDictWriteXAPMetadata(dict, packet);
    // A dictionary that was inline moves to the resources once it refers to a packet.
    if (is_inline && CosDict(dict).Has(atoms::Metadata))
      PDEContainerSetDict(container, &dict, false);
  });
}

void PDDocCalculateImplicitMetadata(PDDoc doc) {
  // The work is left to whoever listens for this notification; nothing is computed here.
  Guard([&] { Broadcast(kPDDocCalculateMetadata, &Checked(doc)); });
}

KSText PDDocGetXAPMetadataProperty(PDDoc doc, KSText name_space, KSText path) {
  return Guard([&] {
    const XmpMeta& meta = PDDocGetXMPMeta(doc);
    // The arguments are converted outside Quietly, so a failure there is not mistaken for a
    // missing property.
    const String uri = Utf8(name_space), name = Utf8(path);
    return NewText(Quietly([&] {
      const auto property = meta.GetProperty(uri, name);
      return property ? property->value : String();
    }));
  });
}

void PDDocSetXAPMetadataProperty(PDDoc doc, KSText name_space, KSText prefix, KSText path,
                                 KSText value) {
  Guard([&] {
    if (!MayWrite(&Checked(doc))) return;
    XmpMeta& meta = PDDocGetXMPMeta(doc);
    // All texts are converted before the namespace is registered, so an argument that fails to
    // convert changes nothing.
    const String uri = Utf8(name_space), name = Utf8(path), text = Utf8(value);
    RegisterSuggested(uri, Utf8(prefix));
    WithToolkit(kErrNotXmp, [&] {
      // An empty value removes the property instead of storing an empty one.
      text.empty() ? meta.DeleteProperty(uri, name) : meta.SetProperty(uri, name, text);
    });
  });
}

KSText PDDocGetXAPMetadataArrayItem(PDDoc doc, KSText name_space, KSText array, int32_t index) {
  return Guard([&] {
    const XmpMeta& meta = PDDocGetXMPMeta(doc);
    const String uri = Utf8(name_space), name = Utf8(array);
    return NewText(Quietly([&] {
      const auto item = meta.GetArrayItem(uri, name, index);
      return item ? item->value : String();
    }));
  });
}

void PDDocSetXAPMetadataArrayItem(PDDoc doc, KSText name_space, KSText prefix, KSText array,
                                  int32_t index, KSText value) {
  Guard([&] {
    if (!MayWrite(&Checked(doc))) return;
    XmpMeta& meta = PDDocGetXMPMeta(doc);
    const String uri = Utf8(name_space), name = Utf8(array), text = Utf8(value);
    RegisterSuggested(uri, Utf8(prefix));
    WithToolkit(kErrNotXmp, [&] {
      if (text.empty()) {
        meta.DeleteProperty(uri, name);
      } else if (index < 1) {
        meta.AppendArrayItem(uri, name, xmp::kPropValueIsArray | xmp::kPropArrayIsOrdered, text);
      } else {
        meta.SetArrayItem(uri, name, index, text);
      }
    });
  });
}

int32_t PDDocCountXAPMetadataArrayItems(PDDoc doc, KSText name_space, KSText array) {
  return Guard([&] {
    const XmpMeta& meta = PDDocGetXMPMeta(doc);
    const String uri = Utf8(name_space), name = Utf8(array);
    try {
      return meta.CountArrayItems(uri, name);
    } catch (const xmp::XmpError& error) {
      // A namespace the toolkit rejects is told apart as -1; any other toolkit error counts as an
      // empty array.
      return error.id == xmp::kXmpErrBadSchema ? -1 : 0;
    }
  });
}

KSText PDDocGetMergedXAPKeywords(PDDoc doc) {
  return Guard([&] { return NewText(MergedKeywords(doc)); });
}

// Rewrites both keyword properties from one merged string, so that they hold the same items and a
// second merge finds them equal and leaves the string unchanged.
void PDDocMergeXAPKeywords(PDDoc doc) {
  Guard([&] {
    // Must be computed before the deletion below, which removes one of its two sources.
    const String merged = MergedKeywords(doc);
    XmpMeta& meta = PDDocGetXMPMeta(doc);
    WithToolkit(kErrXmpInternal, [&] {
      meta.DeleteProperty(names::kXmpBasicNamespace, "Keywords");
      // With no keywords on either side, both properties are removed rather than left empty.
      if (merged.empty()) {
        meta.DeleteProperty(names::kPdfSchemaNamespace, "Keywords");
        return;
      }
      XmpMeta split;
      split.SplitArrayItems(names::kXmpBasicNamespace, "Keywords", 0, merged);
      for (const String& item : Leaves(split, names::kXmpBasicNamespace, "Keywords"))
        meta.AppendArrayItem(names::kXmpBasicNamespace, "Keywords", xmp::kPropValueIsArray, item);
      meta.SetProperty(names::kPdfSchemaNamespace, "Keywords", merged);
    });
  });
}
