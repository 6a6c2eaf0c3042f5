/*
 * Interns the spellings used for alternate renditions into a table held per thread, and passes
 * failed expectations on to the assert hook.
 */
#include "dynamic_view/keys.h"

#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf::dynamic_view {

// PDF names are case-sensitive and the atoms come from these exact spellings, so the capital in
// "Type" and the small letters in "print" both matter.
Keys::Keys()
    : alternates(Intern("Alternates")),
      alternate(Intern("Alternate")),
      kids(Intern("Kids")),
      type(Intern("Type")),
      subtype(Intern("Subtype")),
      name(Intern("Name")),
      media_queries(Intern("MediaQueries")),
      media_query(Intern("MediaQuery")),
      media_type(Intern("MediaType")),
      features(Intern("Features")),
      embedded_file(Intern("EmbeddedFile")),
      alt_params(Intern("AltParams")),
      ap_params(Intern("APParams")),
      resources(Intern("Resources")),
      sections(Intern("Sections")),
      start(Intern("Start")),
      end(Intern("End")),
      resource(Intern("Resource")),
      pdf(Intern("PDF")),
      html(Intern("HTML")),
      filespec(Intern("Filespec")),
      xobject(Intern("XObject")),
      font(Intern("Font")),
      ef(Intern("EF")),
      f(Intern("F")),
      all(Intern("all")),
      print(Intern("print")),
      screen(Intern("screen")),
      speech(Intern("speech")),
      compat(Intern("VRNL_PAVL_Compat")),
      compat_08(Intern("0.8")) {}

const Keys& K() { return ThreadSlot<Keys>(); }

// Control comes back after the hook is told, so the caller still has to return a result of its
// own, as the default cases of the media queries do.
void Expect(bool holds, const char* expression, const char* file, int line) {
  if (!holds) KSAssertFailed(file, line, expression);
}

}  // namespace zolf::dynamic_view
