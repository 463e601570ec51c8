#pragma once
// The FennixWx library is compiled with hidden visibility, and FENNIXWX_API on
// a declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (control/wx/FennixWx.headers) declare, each class whole; the rest stays
// inside it. Its tests and probes link FennixWxInternal and reach the rest.
#define FENNIXWX_API __attribute__((visibility("default")))
