// Reading a content stream token by token, without interpreting it.
#ifndef ZOLF_CONTENT_STREAM_H_
#define ZOLF_CONTENT_STREAM_H_

#include "zolf/base.h"
#include "zolf/cos.h"
#include "zolf/stream.h"

enum {
  kPDPageStmEnd = 0,
  kPDPageStmInteger = 1,
  kPDPageStmReal = 2,
  kPDPageStmKeyword = 4,  // also a delimiter, a comment, or a name with its "/"
  kPDPageStmString = 5
};

// For the `flags` of PDPageStmGetToken, and those of a token.
enum { kPDPageStmSkipComments = 1 };
enum { kPDPageStmTokenIsHex = 1 };

typedef struct PDPageStmToken {
  uint64_t size;  // of this record; the caller sets it
  uint32_t type;
  uint32_t flags;
  int32_t value;    // an integer, or a real as a KSFixed
  char text[256];   // a keyword, cut to fit with its NUL, or the bytes of a string
  uint64_t length;  // of the text
} PDPageStmToken;

typedef void (*PDPageStmStringProc)(const char* bytes, size_t length, void* client_data);

// Reads one token and returns the bytes consumed. A string of 256 bytes or more goes to
// `string_proc` and leaves the text empty; without a procedure it is cut. Raises
// kErrUnknownContentToken or kErrNumberOutOfRange for an integer or a real that does not fit.
ZOLF_API uint32_t PDPageStmGetToken(KSStm stm, uint32_t flags, PDPageStmStringProc string_proc,
                                    void* client_data, PDPageStmToken* token);

typedef void (*PDPageStmImageDataProc)(const uint8_t* samples, size_t length, void* client_data);

// Reads an inline image from just after its "BI" through its "EI", and returns the bytes consumed.
// `resources` has the colour spaces that it may name. The outputs are where its encoded data lies
// in the stream, and its dictionary, which the caller destroys; `data_proc` gets the decoded
// samples. Each of these may be null. `flags` is reserved. Raises for an image that is not valid.
ZOLF_API uint32_t PDPageStmGetInlineImage(KSStm stm, uint32_t flags, CosDoc cos_doc,
                                          CosObj resources, uint32_t* data_start,
                                          uint32_t* data_length, CosObj* image_dict,
                                          PDPageStmImageDataProc data_proc, void* client_data);

#endif  // ZOLF_CONTENT_STREAM_H_
