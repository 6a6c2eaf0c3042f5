/*
 * Builds an output intent dictionary around a profile's data and files it in the catalog's
 * OutputIntents array. The profile's space is checked before anything is created in the document,
 * so a refused profile leaves no trace. The profile's description serves as both identifier and
 * info text, with a fixed text when it comes out empty.
 */
#include "color_conversion/output_intent.h"

#include "color_conversion/handles.h"
#include "document/document.h"
#include "runtime/atoms.h"

namespace zolf::color_conversion {
namespace {

constexpr std::string_view kPdfxSubtype = "GTS_PDFX";
constexpr std::string_view kUnknownProfile = "Unknown Profile";
// The buffer in Description is one byte longer, for the terminating zero.
constexpr size_t kMaxDescription = 255;

// The description as ASCII, as the engine's strings give it.
String Description(const kce::Profile& profile) {
  const KCEString text = color_interface::NewString(profile.description());
  // Gives back the reference from NewString on every way out, including when building the returned
  // String raises.
  const ScopeExit release([&] { KCUnReferenceString(text); });
  char buffer[kMaxDescription + 1] = {};
  // The result code is not examined: the buffer starts as zeros, so if nothing is written its
  // first byte is 0 and the fixed text is used.
  KCStringASCII(text, buffer, nullptr, sizeof buffer);
  return buffer[0] ? String(buffer) : String(kUnknownProfile);
}

}  // namespace

void EmbedOutputIntent(PDDoc doc, KCEProfile profile) {
  const auto* object = color_interface::Object<const kce::Profile>(profile);
  Require(doc && object, kErrBadParameter);
  int32_t components = 0;
  switch (object->space()) {
    case kce::ProfileSpace::kGray:
      components = 1;
      break;
    case kce::ProfileSpace::kRgb:
      components = 3;
      break;
    case kce::ProfileSpace::kCmyk:
      components = 4;
      break;
    default:
      // No reader takes a profile stream of N 0.
      Raise(kErrBadColorSpace);
  }
  const CosDoc cos = PDDocGetCosDoc(doc);
  const String description = Description(*object);
  const CosName subtype = CosName::FromText(cos, kPdfxSubtype);

  const CosDict profile_dict = CosDict::New(cos);
  // N must equal the number of components of the profile, which is why it comes from the profile's
  // own space.
  profile_dict.PutInt(atoms::N, components);
  const CosDict intent = CosDict::New(cos);
  intent.Put(atoms::Type, CosValue::Name(atoms::OutputIntent));
  intent.Put(atoms::S, CosValue::Name(subtype));
  intent.Put("OutputConditionIdentifier", CosValue::NewString(cos, description));
  intent.Put("Info", CosValue::NewString(cos, description));
  intent.Put(atoms::DestOutputProfile, CosStream::New(cos, object->Data(), profile_dict));

  const CosDict catalog = doc->catalog;
  const CosArray intents = catalog.FindArray(atoms::OutputIntents);
  if (!intents) {
    catalog.Put(atoms::OutputIntents, CosArray::New(cos, {intent}));
    return;
  }
  for (int32_t i = 0; i < intents.size(); ++i) {
    // Only the first entry of this subtype is replaced, at its own index; later ones and those of
    // other subtypes keep their places.
    if (intents[i].AsDict().HasName(atoms::S, subtype)) {
      intents.Put(i, intent);
      return;
    }
  }
  intents.Append(intent);
}

}  // namespace zolf::color_conversion
