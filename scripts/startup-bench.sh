#!/usr/bin/env bash
# How fast and how light the game's first window is, next to a bare SDL2
# program that shows a 768 x 512 window: both are started alternately under
# Xvfb, a small X client times each from its start to the X server mapping its
# window, then reads its resident memory and CPU time at idle.
#   scripts/startup-bench.sh [GAME [RUNS]]
# defaults: build/game/lumovar, 9 runs of each. Prints every run and the
# medians. A benchmark: timings vary with the machine's load.
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-build/game/lumovar}
runs=${2:-9}
[ -x "$game" ] || { echo "startup-bench: no game at $game (build it first)" >&2; exit 1; }
game=$(cd "$(dirname "$game")" && pwd)/$(basename "$game")
for tool in xvfb-run xauth cc pkg-config; do
  command -v "$tool" >/dev/null || { echo "startup-bench: $tool is missing (scripts/deps.sh test installs it)" >&2; exit 1; }
done

if [ -z "${LUMOVAR_BENCH_IN_XVFB:-}" ]; then
  export LUMOVAR_BENCH_IN_XVFB=1 MESA_SHADER_CACHE_DISABLE=true
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$game" "$runs"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The watcher: starts a program, waits for its 768 x 512 top-level window to
# be mapped, waits a second, then prints
#   <ms to the map> <resident KiB> <CPU ms used in the next two idle seconds>
# and ends the program.
cat >"$work/mapwatch.c" <<'C'
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static long ResidentKiB(pid_t pid) {
  char path[64], line[256];
  long kib = -1;
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  while (fgets(line, sizeof line, f))
    if (strncmp(line, "VmRSS:", 6) == 0) kib = strtol(line + 6, NULL, 10);
  fclose(f);
  return kib;
}

static double CpuMs(pid_t pid) {
  char path[64], buf[1024];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f || !fgets(buf, sizeof buf, f)) {
    if (f) fclose(f);
    return -1;
  }
  fclose(f);
  /* utime and stime are fields 14 and 15; the name (field 2) may hold spaces. */
  char* p = strrchr(buf, ')');
  unsigned long utime = 0, stime = 0;
  if (!p || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
  return (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  const double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    close(ConnectionNumber(d));
    execv(argv[1], argv + 1);
    _exit(127);
  }
  double mapped = -1;
  while (mapped < 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != MapNotify || e.xmap.event != root || e.xmap.override_redirect) continue;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, e.xmap.window, &a) && a.width == 768 && a.height == 512) mapped = Now();
  }
  sleep(1);
  const long rss = ResidentKiB(pid);
  const double cpu0 = CpuMs(pid);
  sleep(2);
  const double cpu1 = CpuMs(pid);
  printf("%.1f %ld %.0f\n", mapped - start, rss, cpu1 - cpu0);
  kill(pid, SIGTERM);
  const struct timespec tenth = {0, 100000000};
  for (int i = 0; i < 50 && waitpid(pid, NULL, WNOHANG) == 0; ++i) nanosleep(&tenth, NULL);
  if (waitpid(pid, NULL, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
  }
  XCloseDisplay(d);
  return 0;
}
C

# The bare window: SDL2 showing a filled 768 x 512 window surface, nothing else.
cat >"$work/bare.c" <<'C'
#include <SDL.h>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 768, 512, 0);
  if (!w) return 1;
  SDL_Surface* s = SDL_GetWindowSurface(w);
  if (s) SDL_FillRect(s, NULL, SDL_MapRGB(s->format, 0, 82, 0));
  SDL_UpdateWindowSurface(w);
  SDL_Event e;
  while (SDL_WaitEvent(&e) && e.type != SDL_QUIT) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(w);
  }
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}
C

# shellcheck disable=SC2046
cc -O2 -o "$work/mapwatch" "$work/mapwatch.c" $(pkg-config --cflags --libs x11)
# shellcheck disable=SC2046
cc -O2 -o "$work/bare" "$work/bare.c" $(pkg-config --cflags --libs sdl2)

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One unmeasured start of each fills the file cache.
"$work/mapwatch" "$work/bare" >/dev/null
"$work/mapwatch" "$game" >/dev/null

echo "run  bare: ms  RSS MiB  idle CPU ms | game: ms  RSS MiB  idle CPU ms"
: >"$work/bare.txt"
: >"$work/game.txt"
for i in $(seq "$runs"); do
  # Alternate which goes first, so a drift in the load hits both alike.
  if [ $((i % 2)) = 1 ]; then
    "$work/mapwatch" "$work/bare" >>"$work/bare.txt"
    "$work/mapwatch" "$game" >>"$work/game.txt"
  else
    "$work/mapwatch" "$game" >>"$work/game.txt"
    "$work/mapwatch" "$work/bare" >>"$work/bare.txt"
  fi
  paste -d' ' <(tail -1 "$work/bare.txt") <(tail -1 "$work/game.txt") |
    awk -v i="$i" '{printf "%3d  %8.1f %8.1f %12d | %8.1f %8.1f %12d\n", i, $1, $2 / 1024, $3, $4, $5 / 1024, $6}'
done

bare_ms=$(cut -d' ' -f1 "$work/bare.txt" | median)
game_ms=$(cut -d' ' -f1 "$work/game.txt" | median)
bare_kib=$(cut -d' ' -f2 "$work/bare.txt" | median)
game_kib=$(cut -d' ' -f2 "$work/game.txt" | median)
game_cpu=$(cut -d' ' -f3 "$work/game.txt" | sort -n | tail -1)
awk -v bm="$bare_ms" -v gm="$game_ms" -v bk="$bare_kib" -v gk="$game_kib" -v gc="$game_cpu" -v n="$runs" 'BEGIN {
  printf "medians of %d alternating runs:\n", n
  printf "  time to a mapped window: bare %.1f ms, game %.1f ms, ratio %.2f\n", bm, gm, gm / bm
  printf "  resident memory at idle: bare %.1f MiB, game %.1f MiB, difference %.1f MiB\n", bk / 1024, gk / 1024, (gk - bk) / 1024
  printf "  game CPU time over two idle seconds: at most %d ms\n", gc
}'
