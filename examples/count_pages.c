/* Prints the number of pages of a PDF file: the least that a host does. */
#include <stdio.h>
#include <zolf/atom.h>
#include <zolf/document.h>
#include <zolf/exception.h>
#include <zolf/file_sys.h>
#include <zolf/init.h>

int main(int argc, char** argv) {
  ZolfInitData data = {.size = sizeof data};
  if (argc != 2 || ZolfInit(&data) != 0) return 2;

  volatile int status = 1;
  volatile KSPathName path = NULL;
  KS_TRY {
    path = KSFileSysCreatePathName(NULL, KSAtomFromString("Cstring"), argv[1], NULL);
    PDDoc doc = PDDocOpen(path, NULL, NULL, /*repair=*/1);
    printf("pages: %d\n", PDDocGetNumPages(doc));
    PDDocClose(doc);
    status = 0;
  }
  KS_HANDLER {
    char message[256] = "";
    fprintf(stderr, "%s\n", KSGetErrorString(KS_ERROR_CODE, message, sizeof message));
  }
  KS_END_TRY

  if (path) KSFileSysReleasePathName(NULL, path);
  ZolfTerm();
  return status;
}
