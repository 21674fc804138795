// Text from the command line (script, paths) quoted in a one-line message: whole UTF-8
// characters as they are, control bytes, invisible format characters and broken UTF-8 as escapes.
#pragma once

#include <cstddef>
#include <string>

namespace tinct::cli {

// Bytes of the UTF-8 character starting at text[pos]: 2 to 4 for a well-formed multi-byte
// character, else 1.
size_t Utf8Length(const std::string& text, size_t pos);

// \n, \r, \t and \xNN for control bytes (C0, DEL, C1) and for bytes that are not well-formed
// UTF-8; \uXXXX (\UXXXXXXXX) for invisible format characters such as U+202E, the right-to-left
// override; everything else unchanged.
std::string Printable(const std::string& text);

}  // namespace tinct::cli
