/* A stand-in for the flattener's port module. It is started with a record of the test that gives
 * the answer of the start entry and counts the calls of the stop entry. */
#include <stdint.h>

typedef struct StandInPort {
  uint32_t answer;
  int32_t stops;
} StandInPort;

static StandInPort* port;

__attribute__((visibility("default"))) uint32_t PlexanInitialize(void* given, void* tables) {
  (void)tables;
  port = (StandInPort*)given;
  return port->answer;
}

__attribute__((visibility("default"))) void PlexanTerminate(void) { ++port->stops; }
