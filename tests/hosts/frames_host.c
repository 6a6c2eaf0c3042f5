/* A plain C host of libzolf.so: jump frames, nested and reached from inside callbacks. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zolf/atom.h"
#include "zolf/exception.h"
#include "zolf/hft.h"
#include "zolf/init.h"
#include "zolf/notifications.h"

/* Unlike assert, this evaluates its condition even under NDEBUG, so calls placed inside it, such
   as ZolfInit, still run. */
#define CHECK(condition) ((condition) ? (void)0 : Fail(#condition, __LINE__))

static void Fail(const char* condition, int line) {
  fprintf(stderr, "frames_host.c:%d: %s\n", line, condition);
  exit(1);
}

static HFT Provide(HFTServer server, uint32_t version, void* data) {
  (void)server, (void)version, (void)data;
  /* Control leaves by a jump to the handler in AskForRaisingTable, so no HFT is returned. */
  KSRaise(kErrUserCanceled);
}

static KSErrorCode AskForRaisingTable(void) {
  volatile KSErrorCode code = kNoError;
  KS_TRY { KSGetHFTByNameAndVersion(KSAtomFromString("Raising"), 0); }
  KS_HANDLER { code = KS_ERROR_CODE; }
  KS_END_TRY
  return code;
}

static void NestedFramesPassARaiseOn(void) {
  /* Volatile because the inner handler changes it after the outer frame is set; a jump back could
     otherwise leave its value indeterminate. */
  volatile int handlers_run = 0;
  /* The -1 raises in the inner frame, whose handler counts 1 and raises the same code again; the
     outer handler counts 2. */
  KS_TRY{KS_TRY{KVExtensionMgrRegisterNotification(-1, NULL, NestedFramesPassARaiseOn, NULL);
}
KS_HANDLER {
  ++handlers_run;
  KSRaise(KS_ERROR_CODE);
}
KS_END_TRY
}
KS_HANDLER {
  char message[64];
  CHECK(strcmp(KSGetErrorString(KS_ERROR_CODE, message, sizeof message), "Bad parameter.") == 0);
  ++handlers_run;
}
KS_END_TRY
CHECK(handlers_run == 2);
}

int main(void) {
  ZolfInitData data = {.size = sizeof data};
  CHECK(ZolfInit(&data) == kNoError);
  NestedFramesPassARaiseOn();

  /* The cast must match the signature of entry 6, as the compiler cannot check it. */
  typedef HFTServer (*ServerNewProc)(const char*, HFTServerProvideProc, HFTServerDestroyProc,
                                     void*);
  const HFT support = KSGetHFTByNameAndVersion(KSAtomFromString("KestSupport"), 0);
  ((ServerNewProc)support[6])("Raising", Provide, NULL, NULL);
  for (int i = 0; i < 100000; ++i) CHECK(AskForRaisingTable() == kErrUserCanceled);

  ZolfTerm();
  return 0;
}
