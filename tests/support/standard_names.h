// Test fixtures spell the strings that public standards fix through placeholders, so that each is
// written once, in the library's format names.
#pragma once

#include <string>
#include <string_view>

namespace zolf::test {

// `text` with each placeholder replaced by the standard's string:
//   {x}         the namespace of x:xmpmeta, {rdf} RDF's, {dc} Dublin Core's
//   {packet}    the id of the XMP packet wrapper; {pdfaid} the PDF/A identification schema
//   {xmp}, {mm}, {rights}, {stEvt}, {stRef}   the XMP core schemas
//   {pdf}, {pdfx}  the PDF and PDF/X schemas of XMP
//   {dsc}, {eps}   the first line of a DSC and of an EPS file
//   {ppd}       the keyword that opens a printer description file
std::string WithStandardNames(std::string_view text);

}  // namespace zolf::test
