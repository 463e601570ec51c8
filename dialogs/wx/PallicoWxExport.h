#pragma once
// The PallicoWx library is compiled with hidden visibility, and PALLICOWX_API
// on a declaration makes it visible to the link (scripts/apply-export-macros
// puts the macro on every class and function its headers declare at namespace
// scope). What the shared library then exports is narrower: only the
// declarations its face names (dialogs/wx/PallicoWxFace.map), what the windows
// above call.
#define PALLICOWX_API __attribute__((visibility("default")))
