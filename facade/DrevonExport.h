#pragma once
// The Drevon library is compiled with hidden visibility, and DREVON_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (facade/Drevon.headers) declare, each class whole; the rest stays inside it.
// The facade's own tests link DrevonInternal and reach the rest.
#define DREVON_API __attribute__((visibility("default")))
