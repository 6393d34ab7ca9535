// The interface language the user has chosen (View -> Language), kept between runs in the
// per-user settings (section [view], key language: "ja" or "en"). It takes effect at the next
// start; --lang wins for one run and is never written there.
#pragma once

#include "texts/Texts.h"

// The remembered language; Japanese when none is remembered or the value is not a known one,
// whatever the system's locale.
Language LoadLanguageSetting();
// Remembers the language for the next start.
void SaveLanguageSetting(Language language);
