#pragma once
// Texts the client adds to its window, translated through the "balvek"
// gettext domain. The system's own fixed texts never pass through here.
#include <libintl.h>

#define _(text) dgettext("balvek", text)
#define N_(text) text
