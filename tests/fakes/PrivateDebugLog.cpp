// Every test program sends its diagnostic lines to a port of its own from
// its first line on: the end-to-end and window tests that run beside it count
// the lines arriving on the machine's 514, and must see only their own
// program's.
#include "fakes/DebugLogListener.h"

namespace {

const int kPrivateLogSocket = balvek::testing::DebugLogListener::Socket();

}  // namespace
