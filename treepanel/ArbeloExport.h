#pragma once
// The Arbelo library is compiled with hidden visibility, and ARBELO_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (treepanel/Arbelo.headers) declare, each class whole; the rest stays inside
// it. Its tests and probes link ArbeloInternal and reach the rest.
#define ARBELO_API __attribute__((visibility("default")))
