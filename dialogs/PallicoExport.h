#pragma once
// The Pallico library is compiled with hidden visibility, and PALLICO_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library then exports is narrower: only the
// declarations its face names (dialogs/PallicoFace.map); the dialogs' tests
// link PallicoInternal and reach the rest.
#define PALLICO_API __attribute__((visibility("default")))
