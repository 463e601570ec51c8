#pragma once
// The PallicoWx library is compiled with hidden visibility, and PALLICOWX_API
// on a declaration makes it visible to the link (scripts/apply-export-macros
// puts the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (views/dialogs/PallicoWx.headers) declare, each class whole; the rest stays
// inside it.
#define PALLICOWX_API __attribute__((visibility("default")))
