// Strings that public standards fix, as real files carry them. Each is spelled only here.
#pragma once

namespace zolf::format_names {

// The catalog's key for the interactive form dictionary (ISO 32000-1, Table 28).
inline constexpr char kFormKey[] = "AcroForm";

// The Registry of the predefined CJK character collections (ISO 32000-1, 9.7.5.2).
inline constexpr char kRegistry[] = "Adobe";

// The developer prefix under which files state their extension level (ISO 32000-1, 7.12).
inline constexpr char kExtensionPrefix[] = "ADBE";

// The identifier of a JPEG APP14 segment (ITU-T T.872, 6.5.3).
inline constexpr char kApp14Id[] = "Adobe";

// The XMP identification schemas of ISO 19005, 24517, 14289, 16612-2 and 15930.
inline constexpr char kPdfANamespace[] = "http://www.aiim.org/pdfa/ns/id/";
inline constexpr char kPdfENamespace[] = "http://www.aiim.org/pdfe/ns/id/";
inline constexpr char kPdfUaNamespace[] = "http://www.aiim.org/pdfua/ns/id/";
inline constexpr char kPdfVtNamespace[] = "http://www.npes.org/pdfvt/ns/id/";
inline constexpr char kPdfXNamespace[] = "http://www.npes.org/pdfx/ns/id/";

// The namespaces of rich-text strings (ISO 32000-1, 12.7.3.4).
inline constexpr char kXhtmlNamespace[] = "http://www.w3.org/1999/xhtml";
inline constexpr char kXfaDataNamespace[] = "http://www.xfa.org/schema/xfa-data/1.0/";

}  // namespace zolf::format_names
