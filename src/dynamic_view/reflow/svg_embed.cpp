// A container of page content embedded into its document as an SVG file, for producers that
// give the reflowed view a drawing in place of the content.

#include "content/model/containers.h"
#include "content/svg/svg_content.h"
#include "runtime/error.h"
#include "zolf/atom.h"
#include "zolf/attachments.h"
#include "zolf/cos.h"
#include "zolf/dynamic_view.h"
#include "zolf/file.h"
#include "zolf/host_text.h"
#include "zolf/page.h"
#include "zolf/text.h"

using namespace zolf;

CosObj DVEmbedContainerAsSVG(PDEObject object, PDPage page, KSText name) {
  return Guard([&]() -> CosObj {
    CosObj embedded = CosNewNull();
    (void)Try([&] {
      if (!object || !page || !name || PDEObjectGetType(object) != kPDEContainer) return;
      Ref<_t_PDESVGContent> svg =
          PDEElementToSVGContent(*static_cast<_t_PDEContainer*>(object), nullptr);
      if (!svg) return;
      // The file lives only in memory, and only for the embedding.
      const KSFileSys ram = KSGetRamFileSys();
      const char* bytes = KSTextGetEncoded(name, PDGetHostEncoding());
      const KSPathName path =
          KSFileSysCreatePathName(ram, KSAtomFromString("Cstring"), bytes ? bytes : "", nullptr);
      if (!path) return;
      const ScopeExit release_path([&] { KSFileSysReleasePathName(ram, path); });
      KSFile file = nullptr;
      const KSFileMode writing = kKSFileDeleteOnClose | kKSFileCreate | kKSFileWrite;
      if (KSFileSysOpenFile(ram, path, writing, &file) != kNoError || !file) return;
      const ScopeExit close([&] { KSFileClose(file); });
      const int32_t written = PDESVGContentWriteToFile(*svg, file, 0);
      svg = nullptr;
      if (written != 0) return;
      if (KSFileReopen(file, kKSFileDeleteOnClose | kKSFileRead) != kNoError) return;
      embedded = PDFileAttachmentNewFromFile(PDDocGetCosDoc(PDPageGetDoc(page)), file, nullptr, 0,
                                             CosNewNull(), nullptr, nullptr, nullptr);
    });
    return embedded;
  });
}
