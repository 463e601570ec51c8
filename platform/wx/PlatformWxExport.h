#pragma once
// The PlatformWx library is compiled with hidden visibility, and
// PLATFORMWX_API on a declaration makes it visible to the link
// (scripts/apply-export-macros puts the macro on every class and function its
// headers declare at namespace scope). What the shared library then exports
// is narrower: only the declarations its face names
// (platform/wx/PlatformWxFace.map), what the windows above call.
#define PLATFORMWX_API __attribute__((visibility("default")))
