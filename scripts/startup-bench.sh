#!/usr/bin/env bash
# How fast and how light the game's first window is, next to a bare SDL2
# program that shows a 768 x 512 window: the programs are started in turn
# under Xvfb, a small X client times each from its start to the X server
# mapping its window, then reads its resident memory and CPU time at idle.
#   scripts/startup-bench.sh [--runs N] [GAME...]
# defaults: 9 runs, build/game/lumovar. Several games (say, two builds) are
# measured in the same runs, for a fair comparison. Prints every run and the
# medians. A benchmark: timings vary with the machine's load.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=9
if [ "${1:-}" = --runs ]; then
  runs=${2:?--runs needs a number}
  shift 2
fi
[ $# -gt 0 ] || set -- build/game/lumovar
games=()
for game in "$@"; do
  [ -x "$game" ] || { echo "startup-bench: no game at $game (build it first)" >&2; exit 1; }
  games+=("$(cd "$(dirname "$game")" && pwd)/$(basename "$game")")
done
for tool in xvfb-run xauth cc pkg-config; do
  command -v "$tool" >/dev/null || { echo "startup-bench: $tool is missing (scripts/deps.sh test installs it)" >&2; exit 1; }
done

if [ -z "${LUMOVAR_BENCH_IN_XVFB:-}" ]; then
  export LUMOVAR_BENCH_IN_XVFB=1 MESA_SHADER_CACHE_DISABLE=true
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --runs "$runs" "${games[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The watcher: starts a program, waits for its 768 x 512 top-level window to
# be mapped and then for a pixel near its top-left corner to be drawn (not
# black; both programs paint it green), waits a second, then prints
#   <ms to the map> <resident KiB> <CPU ms used in the next two idle seconds>
#   <ms to the first picture>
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
    dup2(2, 1); /* standard output carries the figures */
    execv(argv[1], argv + 1);
    _exit(127);
  }
  double mapped = -1;
  Window window = None;
  while (mapped < 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != MapNotify || e.xmap.event != root || e.xmap.override_redirect) continue;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, e.xmap.window, &a) && a.width == 768 && a.height == 512) {
      mapped = Now();
      window = e.xmap.window;
    }
  }
  /* The first picture: polled every quarter millisecond, for at most 5 s. */
  double drawn = -1;
  const struct timespec quarter = {0, 250000};
  while (drawn < 0 && Now() - mapped < 5000) {
    XImage* pixel = XGetImage(d, window, 4, 4, 1, 1, AllPlanes, ZPixmap);
    if (pixel) {
      if (XGetPixel(pixel, 0, 0) != 0) drawn = Now();
      XDestroyImage(pixel);
    }
    if (drawn < 0) nanosleep(&quarter, NULL);
  }
  sleep(1);
  const long rss = ResidentKiB(pid);
  const double cpu0 = CpuMs(pid);
  sleep(2);
  const double cpu1 = CpuMs(pid);
  printf("%.1f %ld %.0f %.1f\n", mapped - start, rss, cpu1 - cpu0, drawn < 0 ? -1.0 : drawn - start);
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

programs=("$work/bare" "${games[@]}")
count=${#programs[@]}
# One unmeasured start of each fills the file cache.
for p in "${programs[@]}"; do "$work/mapwatch" "$p" >/dev/null; done

echo "program 0 is the bare window; programs 1 and on:"
for i in "${!games[@]}"; do echo "  $((i + 1)): ${games[$i]}"; done
echo "run program  ms to map  ms to picture  RSS MiB  idle CPU ms"
for run in $(seq "$runs"); do
  # Each run starts with a different program, so a drift in the load hits
  # them all alike.
  for k in $(seq 0 $((count - 1))); do
    i=$(((run + k) % count))
    "$work/mapwatch" "${programs[$i]}" >>"$work/$i.txt"
    tail -1 "$work/$i.txt" | awk -v r="$run" -v i="$i" '{printf "%3d %7d %10.1f %14.1f %8.1f %12d\n", r, i, $1, $4, $2 / 1024, $3}'
  done
done

echo "medians of $runs runs:"
bare_ms=$(cut -d' ' -f1 "$work/0.txt" | median)
bare_kib=$(cut -d' ' -f2 "$work/0.txt" | median)
bare_pic=$(cut -d' ' -f4 "$work/0.txt" | median)
printf '  bare window: %.1f ms to a mapped window, %.1f ms to its first picture, %.1f MiB resident at idle\n' "$bare_ms" "$bare_pic" "$(awk -v k="$bare_kib" 'BEGIN {print k / 1024}')"
for i in $(seq 1 $((count - 1))); do
  ms=$(cut -d' ' -f1 "$work/$i.txt" | median)
  kib=$(cut -d' ' -f2 "$work/$i.txt" | median)
  cpu=$(cut -d' ' -f3 "$work/$i.txt" | sort -n | tail -1)
  pic=$(cut -d' ' -f4 "$work/$i.txt" | median)
  awk -v i="$i" -v bm="$bare_ms" -v m="$ms" -v bk="$bare_kib" -v k="$kib" -v c="$cpu" -v bp="$bare_pic" -v p="$pic" 'BEGIN {
    printf "  game %d: %.1f ms to a mapped window (%.2f x the bare window), %.1f ms to its first picture (%.2f x), %.1f MiB resident at idle (%+.1f MiB), at most %d ms CPU in two idle seconds\n", i, m, m / bm, p, p / bp, k / 1024, (k - bk) / 1024, c
  }'
done
