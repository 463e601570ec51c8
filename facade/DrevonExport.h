#pragma once
// What the Drevon library shows other libraries, programs and tests. The
// library is compiled with hidden visibility, and DREVON_API on a declaration
// makes it visible. scripts/apply-export-macros puts the macro on every
// class and function its headers declare at namespace scope, used outside
// or not: the exported face is every header, not a chosen list.
#define DREVON_API __attribute__((visibility("default")))
