#pragma once
// The Brannic library is compiled with hidden visibility, and BRANNIC_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (utilities/Brannic.headers) declare, each class whole; the rest stays inside
// it. The utilities' tests link BrannicInternal and reach the rest.
#define BRANNIC_API __attribute__((visibility("default")))
