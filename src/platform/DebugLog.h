#pragma once
// The process-wide diagnostic channel: each call formats one line (printf
// conversions; callers end most lines with "\r\n") and sends it at once as
// one UDP datagram to 127.0.0.1:514, the text and a zero byte, 1024 bytes at
// most. Nothing is kept; without a listener the line is lost.

namespace balvek::platform {

// Returns 0 always. A null format touches nothing; an empty text sends
// nothing; a longer text is cut to its first 1023 bytes.
int DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The channel's port, 514 unless a test chose another (a port out of
// 1..65535 chooses 514 again): each test process then reads its own lines on
// a port of its own, never the machine's 514. The web extension takes its UI
// process's port; programs never set it.
int DebugLogPort();
void SetDebugLogPort(int port);

}  // namespace balvek::platform
