#pragma once
// The Brannic library is compiled with hidden visibility, and BRANNIC_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library then exports is narrower: only the
// declarations its face names (utilities/BrannicFace.map); the utilities'
// tests link BrannicInternal and reach the rest.
#define BRANNIC_API __attribute__((visibility("default")))
