// lumovar-icon: writes the application icon at build time, so that no
// picture of it is kept as a binary file in the sources.
//   lumovar-icon SIZE OUT.png          one size as a PNG with alpha
//   lumovar-icon --ico OUT.ico SIZE... several sizes in one Windows icon file
//   lumovar-icon --cardinals SIZE      one size as X11's _NET_WM_ICON numbers
//                                      (width, height, pixels), as xprop prints them
//   lumovar-icon --maskable SIZE OUT.png  a web app's maskable icon: the star
//                                      inside the middle circle of 80 % of the
//                                      edge that every mask keeps, on the
//                                      game's background green to the edges
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "screen/app_icon.h"
#include "screen/icon/ico.h"
#include "screen/png.h"

namespace {

int Usage() {
  std::cerr << "usage: lumovar-icon SIZE OUT.png | --ico OUT.ico SIZE... | --cardinals SIZE | "
               "--maskable SIZE OUT.png\n";
  return 2;
}

bool ParseSize(const std::string& text, int max, int* size) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *size = std::atoi(text.c_str());
  return *size >= 1 && *size <= max;
}

// One size of a picture of the icon as a PNG with alpha.
int WriteIconPng(const std::string& sizeText, const std::string& path,
                 std::vector<std::uint32_t> (*draw)(int size)) {
  int size = 0;
  if (!ParseSize(sizeText, lumovar::kMaxAppIconSize, &size)) {
    std::cerr << "lumovar-icon: bad icon size '" << sizeText << "' (1.." << lumovar::kMaxAppIconSize
              << ")\n";
    return 2;
  }
  const std::vector<std::uint32_t> pixels = draw(size);
  std::string error;
  if (!lumovar::WritePng(path, pixels.data(), size, size, true, &error)) {
    std::cerr << "lumovar-icon: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  if (args.size() >= 3 && args[0] == "--ico") {
    std::vector<lumovar::IcoImage> images;
    for (std::size_t i = 2; i < args.size(); ++i) {
      int size = 0;
      if (!ParseSize(args[i], 256, &size)) {
        std::cerr << "lumovar-icon: bad icon size '" << args[i] << "' (1..256)\n";
        return 2;
      }
      images.push_back({size, lumovar::DrawAppIcon(size)});
    }
    if (!lumovar::WriteBytes(args[1], lumovar::EncodeIco(images), &error)) {
      std::cerr << "lumovar-icon: " << error << "\n";
      return 1;
    }
    return 0;
  }
  if (args.size() == 2 && args[0] == "--cardinals") {
    int size = 0;
    if (!ParseSize(args[1], lumovar::kMaxAppIconSize, &size)) {
      std::cerr << "lumovar-icon: bad icon size '" << args[1] << "'\n";
      return 2;
    }
    std::cout << size << ", " << size;
    for (std::uint32_t p : lumovar::DrawAppIcon(size)) std::cout << ", " << p;
    std::cout << "\n";
    return 0;
  }
  if (args.size() == 3 && args[0] == "--maskable")
    return WriteIconPng(args[1], args[2], lumovar::DrawMaskableAppIcon);
  if (args.size() == 2 && args[0].rfind("--", 0) != 0)
    return WriteIconPng(args[0], args[1], lumovar::DrawAppIcon);
  return Usage();
}
