/* Preloaded into a window program by the start-up benchmark: at the program's first buffer swap it waits
 * for the frame to be drawn (glFinish), writes the monotonic clock's time to the file descriptor named by
 * HM_FIRST_FRAME_FD ("seconds.nanoseconds\n") and ends the process at once, so what the program does after
 * its first frame costs nothing and the same moment is taken in every program, whatever its own code. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;

void SDL_GL_SwapWindow(SDL_Window* window) {
  void (*swap)(SDL_Window*) = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  void (*finish)(void) = (void (*)(void))dlsym(RTLD_DEFAULT, "glFinish");
  if (swap) swap(window);
  if (finish) finish();
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* fd = getenv("HM_FIRST_FRAME_FD");
  if (fd) {
    char line[64];
    int n = snprintf(line, sizeof line, "%lld.%09ld\n", (long long)now.tv_sec, now.tv_nsec);
    if (write(atoi(fd), line, (size_t)n) != n) _exit(3);
  }
  _exit(0);
}
