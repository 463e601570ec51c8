#pragma once
// The ArbeloWx library is compiled with hidden visibility, and ARBELOWX_API on
// a declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (views/treepanel/ArbeloWx.headers) declare, each class whole; the rest stays
// inside it. Its tests and probes link ArbeloWxInternal and reach the rest.
#define ARBELOWX_API __attribute__((visibility("default")))
