// The cell font's lookup on Windows, where there is no fontconfig: the
// system's own Japanese gothic first, else the face shipped with the game.
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "screen/font.h"
#include "screen/font_file.h"

namespace lumovar {

namespace {

std::string Utf8(const wchar_t* text, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  const int length = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring out(size > 0 ? static_cast<std::size_t>(size) : 0, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), size);
  return out;
}

std::string SystemFontFolder() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "C:\\Windows\\Fonts";
  return Utf8(buffer, static_cast<int>(length)) + "\\Fonts";
}

std::string ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return ".";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // a long path: ask again with room for it
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return ".";
  return Utf8(path.data(), static_cast<int>(slash));
}

}  // namespace

// FreeType's own fopen takes the ANSI code page; paths here may hold any
// character, so the file is opened by its UTF-16 name.
std::FILE* OpenFontFile(const std::string& utf8Path) {
  return _wfopen(Wide(utf8Path).c_str(), L"rb");
}

std::unique_ptr<CellFont> CellFont::Load() {
  const std::string system = SystemFontFolder() + "\\msgothic.ttc";
  const std::string shipped = ExecutableFolder() + "\\ipag.ttf";
  return LoadFirstOf({{system, "MS Gothic"}, {shipped, "IPAGothic"}},
                     "no Japanese gothic font found: neither MS Gothic in " + system +
                         " nor IPAGothic in " + shipped +
                         "; put the ipag.ttf that comes with Lumovar back beside lumovar.exe");
}

}  // namespace lumovar
