// Reads page content into elements and writes it back: operators, operands, marked content, clips,
// inline images and the resources they name. Each input must let go of every object of page
// content that it made.
//
// An input that begins with "<<" is the body of object 1, a content stream, and may go on with
// "endobj 2 0 obj" to give its resources as object 2; any other input is the content itself.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "content/model/object.h"
#include "content/reader/parse_content.h"
#include "runtime/error.h"
#include "support/target.h"
#include "zolf/content_writer.h"
#include "zolf/cos.h"
#include "zolf/cos_doc.h"

namespace zolf::fuzz {
namespace {

void ReadAndWrite(ByteSpan input) {
  Bytes body;
  if (AsChars(input).starts_with("<<")) {
    body.Append(input);
  } else {
    body.Append("<</Length " + std::to_string(input.size()) + ">>stream\n");
    body.Append(input);
    body.Append("\nendstream");
  }
  const OpenDocument doc(FileAroundObject(body));
  if (!static_cast<PDDoc>(doc)) return;
  const CosDoc cos = PDDocGetCosDoc(doc);
  const CosObj contents = CosDocGetObjByID(cos, 1);
  const CosObj resources = CosDocGetObjByID(cos, 2);
  Try([&] {
    const Ref<_t_PDEContent> content =
        PDEParseContent(contents, &resources, nullptr, kReaderDefaultTextState);
    CosObj written, written_resources;
    PDEContentToCosObj(reinterpret_cast<PDEContent>(content.get()), 0, nullptr, 0, cos, nullptr,
                       &written, &written_resources);
  });
}

}  // namespace

void Run(ByteSpan input) {
  // What the process keeps on first use is made once; what an input leaks, it leaks again.
  const int64_t before = _t_PDEObject::LiveCount();
  ReadAndWrite(input);
  const int64_t after = _t_PDEObject::LiveCount();
  if (after == before) return;
  ReadAndWrite(input);
  if (const int64_t again = _t_PDEObject::LiveCount(); again != after) {
    std::fprintf(stderr, "%lld objects of page content leaked\n",
                 static_cast<long long>(again - after));
    std::abort();
  }
}

}  // namespace zolf::fuzz
