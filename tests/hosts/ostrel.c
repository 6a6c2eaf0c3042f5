/* A stand-in for the optional module Ostrel. The client it is started with is a record of the test
 * that says whether to refuse and counts the calls of the stop entry. */
#include <stdint.h>

typedef struct StandInClient {
  int32_t refuses;
  int32_t stops;
} StandInClient;

static StandInClient* client;

__attribute__((visibility("default"))) int32_t Ostrel_Initialize(void* given) {
  client = (StandInClient*)given;
  return !client->refuses;
}

__attribute__((visibility("default"))) void Ostrel_Terminate(void) { ++client->stops; }
