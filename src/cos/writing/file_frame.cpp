/*
 * Writes the text around a file's objects into the save's output, and notes in the context's
 * layout what was written. CosSavePrepareVersion has to run before the header and the catalog are
 * written, as it can change what both state. Given a table, CosWriteTrailer links back to the
 * previous section and then makes the table the last one, whose offset CosWriteStartXref puts into
 * the end lines.
 */
#include "cos/writing/file_frame.h"

#include <algorithm>

#include "cos/reading/file_header.h"
#include "cos/reading/warnings.h"
#include "syntax/spelling.h"

namespace zolf {
namespace {

// The leading carriage return ends the header line, so the text before it needs no line end of its
// own.
constexpr std::string_view kBinaryComment = "\r%\xE2\xE3\xCF\xD3\r\n";

// A value that is not a dictionary leaves out the key as well, so a document without encryption
// gets no /Encrypt.
void WriteRootEntry(ObjectWriter& writer, std::string_view key, CosValue value) {
  if (!value.IsDict()) return;
  writer.Name(key);
  writer.WriteValue(value);
}

}  // namespace

void CosSavePrepareVersion(SaveContext& context) {
  CosDoc doc = context.doc;
  if (doc->version < PdfVersion{1, 0, 0}) {
    doc->version = kUnknownPdfVersion;
    Warn(doc, StructureWarning::kVersionReplaced);
  }

  const CosDict catalog = doc->root;
  const bool is_full = context.HasFlag(kCosSaveFullSave);
  // If the header says 1.4 and the document is now 1.7, an incremental save adds /Version to the
  // catalog. An automatic save does so only with kCosSaveUpdateVersion, and a full save not at
  // all.
  if (!catalog.Has(atoms::Version)) {
    // An update cannot change the header. An update file states its version in its own header.
    const bool differs = !HaveSameNumbers(doc->version, doc->file_version) ||
                         !HaveSameNumbers(doc->version, context.source.layout.header_version);
    const bool is_update =
        context.HasFlag(kCosSaveUpdateVersion) || !context.HasFlag(kCosSaveAutomatic);
    if (!is_full && is_update && differs) CosDocWriteCatalogVersion(doc);
  } else if (is_full && context.request.header.find("%FDF-") == std::string_view::npos) {
    // An empty request header leads here too, as the search then finds nothing.
    catalog.Remove(atoms::Version);
  } else if (const auto stated = CosDocGetCatalogVersion(doc); stated && *stated != doc->version) {
    // A stated version that already matches, or that cannot be read, is left alone.
    CosDocWriteCatalogVersion(doc);
  }
}

void CosWriteFileHeader(SaveContext& context) {
  String& text = context.output.text();
  if (context.request.header.empty()) {
    const PdfVersion version = CosDocVersionForHeader(context.doc);
    text += kPdfHeaderPrefix;
    AppendInteger(text, version.major);
    text += '.';
    AppendInteger(text, version.minor);
  } else {
    text += context.request.header;
  }
  text += kBinaryComment;
  context.layout.header_version = context.doc->version;
}

void CosWriteTrailerRefs(SaveContext& context, ObjectWriter& writer, TrailerKeys keys) {
  CosDoc doc = context.doc;
  if (keys != TrailerKeys::kMinimal) {
    writer.Name("Root");
    writer.WriteValue(doc->root);
  }
  WriteRootEntry(writer, "Encrypt", context.crypt.encrypt_dict);
  if (keys == TrailerKeys::kShort) return;
  if (keys == TrailerKeys::kAll) WriteRootEntry(writer, "Info", doc->info);
  // If just one of the two is empty, it is still written, so that the array keeps its two entries.
  if (doc->permanent_id.empty() && doc->instance_id.empty()) return;
  writer.Delimiter("/ID[");
  writer.HexString(doc->permanent_id);
  writer.HexString(doc->instance_id);
  writer.Delimiter("]");
}

void CosWriteTrailer(SaveContext& context, const WrittenTable* table, TrailerKeys keys) {
  ObjectWriter writer(context, context.output);
  writer.Delimiter("trailer\r\n<<");
  if (table) {
    if (!table->checksum.empty()) {
      writer.Name("CheckSum");
      writer.HexString(table->checksum);
    }
    // /Size covers the whole file, not just this table: if an update lists numbers up to 12 and
    // the highest known is 40, it is 41.
    const uint32_t highest =
        std::max(table->highest_number, context.last_section ? context.objects.highest() : 0);
    writer.IntegerEntry("Size", int64_t{highest} + 1);
  }
  CosWriteTrailerRefs(context, writer, keys);
  // This is still the previous section; the new table takes its place only after the trailer is
  // written.
  if (context.last_section)
    writer.IntegerEntry("Prev", static_cast<int64_t>(*context.last_section));
  if (table && table->hybrid_stream) {
    writer.IntegerEntry("XRefStm", static_cast<int64_t>(*table->hybrid_stream));
    context.layout.hybrid = true;
  }
  writer.Delimiter(">>\r\n");
  if (!table) return;
  context.last_section = table->offset;
  context.layout.newest_is_stream = false;
}

// Needs last_section to be set, as CosWriteTrailer does when it gets a table.
void CosWriteStartXref(SaveContext& context) {
  CosWriteStartXrefAt(context, *context.last_section);
}

void CosWriteStartXrefAt(SaveContext& context, uint64_t offset) {
  SaveOutput& output = context.output;
  const uint64_t position = output.Tell();
  output.text() += "startxref\r\n";
  AppendUnsigned(output.text(), offset);
  output.text() += "\r\n%%EOF\r\n";
  // For offset 8200 written at position 9000, the marker holds 9000, 8200 and 9024, the position
  // after the last line end.
  if (offset != 0) context.layout.last_marker = {position, offset, output.Tell()};
}

}  // namespace zolf
