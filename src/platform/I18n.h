#pragma once
// The short names of the translation calls for texts the client adds to its
// window (marked for xgettext as _ and N_). The system's own fixed texts
// never pass through here.
#include "platform/Translate.h"

#define _(text) ::balvek::platform::Translate(text)
#define N_(text) text
