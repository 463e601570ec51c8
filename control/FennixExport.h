#pragma once
// What the Fennix library shows other libraries, programs and tests. The
// library is compiled with hidden visibility, and FENNIX_API on a declaration
// makes it visible. scripts/apply-export-macros puts the macro on every
// class and function its headers declare at namespace scope, used outside
// or not: the exported face is every header, not a chosen list.
#define FENNIX_API __attribute__((visibility("default")))
