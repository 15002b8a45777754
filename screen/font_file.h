// How the cell font opens its files: the one part of reading a font that
// differs between platforms.
#pragma once

#include <cstdio>
#include <string>

namespace lumovar {

// Opens a file for binary reading from a UTF-8 path; nullptr when it cannot.
std::FILE* OpenFontFile(const std::string& utf8Path);

}  // namespace lumovar
