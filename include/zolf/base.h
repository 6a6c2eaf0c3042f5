/* The basic types and macros that every other public header uses. */
#ifndef ZOLF_BASE_H_
#define ZOLF_BASE_H_

#include <stddef.h>
#include <stdint.h>

#include "zolf/errors.h"

#ifdef __cplusplus
#define ZOLF_BEGIN_DECLS extern "C" {
#define ZOLF_END_DECLS }
#define ZOLF_API extern "C" __attribute__((visibility("default")))
#else
#include <uchar.h>
#define ZOLF_BEGIN_DECLS
#define ZOLF_END_DECLS
#define ZOLF_API extern __attribute__((visibility("default")))
#endif
#define ZOLF_NORETURN __attribute__((noreturn))

/* A truth value: zero is false, anything else is true. */
typedef uint16_t KSBool;

/* A failure, as zolf/errors.h names them; zero is success. */
typedef uint32_t KSErrorCode;

/* One UTF-16 code unit. */
typedef char16_t KSUTF16;

/* The number of an interned string, the same on every thread. Atom 0 is the empty string. */
typedef uint32_t KSAtom;
#define KSAtomNull 0xFFFFFFFFu

/* The host or one of its plug-ins. */
typedef struct _t_KSExtension* KSExtension;

#endif /* ZOLF_BASE_H_ */
