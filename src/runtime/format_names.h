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

// The XMP data model of ISO 16684-1: the packet wrapper's id, x:xmpmeta, and its core schemas.
inline constexpr char kXmpPacketId[] = "W5M0MpCehiHzreSzNTczkc9d";
inline constexpr char kXmpMetaNamespace[] = "adobe:ns:meta/";
inline constexpr char kDublinCoreNamespace[] = "http://purl.org/dc/elements/1.1/";
inline constexpr char kXmpBasicNamespace[] = "http://ns.adobe.com/xap/1.0/";
inline constexpr char kXmpMediaNamespace[] = "http://ns.adobe.com/xap/1.0/mm/";
inline constexpr char kXmpRightsNamespace[] = "http://ns.adobe.com/xap/1.0/rights/";
inline constexpr char kXmpResourceEventNamespace[] =
    "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#";
inline constexpr char kXmpResourceRefNamespace[] = "http://ns.adobe.com/xap/1.0/sType/ResourceRef#";
// RDF/XML and XML itself (W3C).
inline constexpr char kRdfNamespace[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr char kXmlNamespace[] = "http://www.w3.org/XML/1998/namespace";
// The PDF schema of ISO 19005-1, 6.7, and the schema in which PDF/X files keep other Info keys.
inline constexpr char kPdfSchemaNamespace[] = "http://ns.adobe.com/pdf/1.3/";
inline constexpr char kPdfXSchemaNamespace[] = "http://ns.adobe.com/pdfx/1.3/";
// Flow text, the rich text of portfolio fields and folder descriptions.
inline constexpr char kTextFlowNamespace[] = "http://ns.adobe.com/textLayout/2008";
// The standard structure namespaces of PDF 1.7 and of PDF 2.0 (ISO 32000-2, 14.8.6), and the
// structure namespace of the reflowed view's own types.
inline constexpr char kStructure17Namespace[] = "http://iso.org/pdf/ssn";
inline constexpr char kStructure20Namespace[] = "http://iso.org/pdf2/ssn";
inline constexpr char kReflowStructureNamespace[] = "https://zolf.dev/ns/reflow/1.0";

// SVG 1.1 (W3C, Second Edition, 1.3 and Appendix A): the DTD's system identifier, and the
// namespaces of SVG and XLink.
inline constexpr char kSvg11SystemId[] = "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd";
inline constexpr char kSvgNamespace[] = "http://www.w3.org/2000/svg";
inline constexpr char kXlinkNamespace[] = "http://www.w3.org/1999/xlink";

// The first line of a PostScript document that conforms to the Document Structuring Conventions
// 3.0, and that of an Encapsulated PostScript file (EPSF 3.0).
inline constexpr char kDscHeader[] = "%!PS-Adobe-3.0";
inline constexpr char kDscEpsHeader[] = "%!PS-Adobe-3.0 EPSF-3.0";

}  // namespace zolf::format_names
