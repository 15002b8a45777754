// Writes the game's first picture, as its window and its web page first
// show it, in runs (screen/picture_runs.h): the web page shows it while its
// program is still on its way.
//   lumovar-first-picture FONT OUTPUT
// FONT is the face the page brings (its cell-font.ttf), so that the picture
// is drawn from the same glyphs as the page's program draws.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "game/kov_main.h"
#include "platform/host.h"
#include "screen/font.h"
#include "screen/picture_runs.h"

int main(int argc, char** argv) {
  using namespace lumovar;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT OUTPUT\n", argv[0]);
    return 2;
  }
  try {
    std::unique_ptr<CellFont> font = CellFont::LoadFile(argv[1]);
    TfrmKovMain form(*font);
    form.Create();
    FormHost host(form, [] { return std::int64_t{0}; });
    std::vector<std::uint32_t> client;
    host.ComposeClient(client);
    const std::vector<std::uint8_t> bytes = EncodeRuns(client, 768, 512);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumovar-first-picture: %s\n", e.what());
    return 1;
  }
  return 0;
}
