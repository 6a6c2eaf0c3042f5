/* Exception frames. A function that fails raises an error code, which goes to the nearest frame of
 * the calling thread; so a host keeps a frame around its calls into the library. */
#ifndef ZOLF_EXCEPTION_H_
#define ZOLF_EXCEPTION_H_

#include <setjmp.h>

#include "zolf/base.h"

typedef struct KSExceptionFrame KSExceptionFrame;

/* Takes a raise that reached its frame, which is still linked. It must not return. */
typedef void (*KSExceptionHandler)(KSExceptionFrame* frame, KSErrorCode code, void* data);

struct KSExceptionFrame {
  KSExceptionFrame* next;
  KSExceptionHandler handler; /* NULL: a raise unlinks the frame, fills it in and jumps */
  /* The raise's data: NULL for every raise that a library function passes on, which carries
   * its code alone. A failure's details, such as a missing module, go to the document's log. */
  void* errorData;
  KSErrorCode errorCode;
  jmp_buf jumpBuffer;
};

/* Links the caller's frame on top of this thread's chain. */
ZOLF_API void KSPushExceptionFrame(KSExceptionFrame* frame, KSExceptionHandler handler);

/* Unlinks the top frame, if there is one. */
ZOLF_API void KSPopExceptionFrame(void);

/* Sends an error code to the top frame. With no frame, as on a thread that has not started the
 * library, it throws _miExceptionInfo. */
ZOLF_API ZOLF_NORETURN void KSRaise(KSErrorCode code);

/* Links a frame that the library keeps. A raise calls restore(context), which must not return;
 * the frame stays linked until KCPopExceptionFrame. Raises kErrNoMemory. */
ZOLF_API void KCPushExceptionFrame(void* context, void (*restore)(void* context));

/* Unlinks the frame of the last KCPushExceptionFrame. */
ZOLF_API void KCPopExceptionFrame(void);

/* The code of the last raise that reached such a frame, or found no frame at all. */
ZOLF_API KSErrorCode KCGetExceptionErrorCode(void);

/* Jumps, with the value 1, to the buffer that `locate` leads to. */
ZOLF_API ZOLF_NORETURN void RestorePlugInFrame(jmp_buf** (*locate)(void));

/* Writes a code's message, cut to fit, and gives `buffer`. A code without a message leaves the
 * buffer as it was. NULL for no buffer, or on a thread that has not started the library. */
ZOLF_API const char* KSGetErrorString(KSErrorCode code, char* buffer, int32_t size);

/* Makes a new error code with a message (bytes, or UTF-16 after a byte-order mark) that this
 * thread can look up until it stops. A message that begins FE FF or FF FE is read as UTF-16 up
 * to its first zero unit, so it must end in two zero bytes; that holds for a message that
 * KSRegisterErrorStringKSText makes. Raises kErrNoMemory. */
ZOLF_API KSErrorCode KSRegisterErrorString(uint16_t severity, const char* message);

/* For C hosts:
 *
 *   KS_TRY { doc = PDDocOpen(...); }
 *   KS_HANDLER { report(KS_ERROR_CODE, KS_ERROR_DATA); }
 *   KS_END_TRY
 *
 * Do not leave the first block by return, break or goto. A local variable that it changes and the
 * handler reads must be volatile. */
#define KS_TRY                              \
  {                                         \
    KSExceptionFrame ks_frame_;             \
    KSPushExceptionFrame(&ks_frame_, NULL); \
    if (setjmp(ks_frame_.jumpBuffer) == 0) {
#define KS_HANDLER       \
  KSPopExceptionFrame(); \
  }                      \
  else {
#define KS_END_TRY \
  }                \
  }
#define KS_ERROR_CODE (*(volatile KSErrorCode*)&ks_frame_.errorCode)
#define KS_ERROR_DATA (*(void* volatile*)&ks_frame_.errorData)

#ifdef __cplusplus

/* Thrown out of the library by a raise that finds no frame. */
struct __attribute__((visibility("default"))) _miExceptionInfo {};

/* Thrown by a raise while a KSScopedFrame is on top. */
struct KSException {
  KSErrorCode code;
};

/* For C++ hosts: while one lives, a raise becomes a thrown KSException. */
class KSScopedFrame {
 public:
  KSScopedFrame() { KSPushExceptionFrame(&frame_, &Throw); }
  ~KSScopedFrame() { KSPopExceptionFrame(); }
  KSScopedFrame(const KSScopedFrame&) = delete;
  KSScopedFrame& operator=(const KSScopedFrame&) = delete;

 private:
  static void Throw(KSExceptionFrame*, KSErrorCode code, void*) { throw KSException{code}; }

  KSExceptionFrame frame_;
};

#endif /* __cplusplus */

#endif /* ZOLF_EXCEPTION_H_ */
