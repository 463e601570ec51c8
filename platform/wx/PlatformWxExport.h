#pragma once
// The PlatformWx library is compiled with hidden visibility, and
// PLATFORMWX_API on a declaration makes it visible to the link (scripts/apply-
// export-macros puts the macro on every class and function its headers declare
// at namespace scope). What the shared library exports is what its installed
// headers (platform/wx/PlatformWx.headers) declare, each class whole; the rest
// stays inside it.
#define PLATFORMWX_API __attribute__((visibility("default")))
