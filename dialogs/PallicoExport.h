#pragma once
// The Pallico library is compiled with hidden visibility, and PALLICO_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (dialogs/Pallico.headers) declare, each class whole; the rest stays inside
// it. The dialogs' tests link PallicoInternal and reach the rest.
#define PALLICO_API __attribute__((visibility("default")))
