// How long the game takes to show its first frame, beside its anchor, side by side in one run:
//   - the window (hollowmere --offscreen) against a bare SDL and GL ES 2 window (bench-BareWindow), both on
//     SDL's offscreen driver and the machine's GL (Mesa's software rasteriser here); target at most 1.5x;
//   - the headless app (hollowmere-headless --frames 1, no sound asked for), from the start of the process
//     to its exit, so its first frame and all it does after it; target at most 20 ms.
// Each program is started --runs times, in turns, so a busy machine slows all of them alike. A window
// program's first frame is the moment its first swap has drawn: FirstFrameProbe, preloaded into it, takes
// the time there and ends the process. Times run from just before the process is spawned; cpu is the
// process's own CPU time up to then (all its threads: the GL driver rasterises on threads of its own).
// An untimed start of each comes first: the timed ones find the GL driver's shader cache warm, as any
// start but a player's very first does (a cold cache costs the game's first frame ~100 ms more).
//   bench-StartupBench [--runs N] [--bin DIR] [--probe FILE]
// Pin it to cores as any benchmark (taskset -c 4 for one core): the programs it starts inherit that.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Sample {
  double wallMs = 0, cpuMs = 0;
  bool ok = false;
};

struct Program {
  std::string name;
  std::vector<std::string> args;  ///< argv, the program first
  bool probed = false;            ///< a window program: timed at its first swap
  std::vector<Sample> samples;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts `p` once: its output goes to `log`; a probed one reports its first frame through a pipe.
Sample RunOnce(const Program& p, const std::string& probe, const std::string& log) {
  Sample s;
  int fds[2] = {-1, -1};
  if (p.probed && pipe(fds) != 0) return s;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "HM_FIRST_FRAME_FD=", 18) != 0 &&
        std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0)
      env.emplace_back(*e);
  env.emplace_back("SDL_VIDEODRIVER=offscreen");
  if (p.probed) {
    env.emplace_back("LD_PRELOAD=" + probe);
    env.emplace_back("HM_FIRST_FRAME_FD=" + std::to_string(fds[1]));
  }
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = p.args;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (p.probed) posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const double start = Now();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (p.probed) close(fds[1]);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
    if (p.probed) close(fds[0]);
    return s;
  }
  double frameAt = 0;
  if (p.probed) {
    char line[64] = {};
    size_t got = 0;
    for (ssize_t n; got + 1 < sizeof line && (n = read(fds[0], line + got, sizeof line - 1 - got)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      got += static_cast<size_t>(n);
    }
    close(fds[0]);
    if (got > 0) frameAt = std::strtod(line, nullptr);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double end = Now();
  s.cpuMs = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3);
  s.wallMs = ((p.probed ? frameAt : end) - start) * 1e3;
  s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && (!p.probed || frameAt > 0);
  if (!s.ok)
    std::fprintf(stderr, "%s failed (status %d)%s:\n%s\n", p.name.c_str(), status,
                 p.probed && frameAt == 0 ? ", no frame drawn" : "", ReadAll(log).c_str());
  return s;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
}

std::vector<double> Field(const Program& p, double Sample::*field) {
  std::vector<double> v;
  for (const Sample& s : p.samples)
    if (s.ok) v.push_back(s.*field);
  return v;
}

void PrintRow(const Program& p) {
  const std::vector<double> wall = Field(p, &Sample::wallMs), cpu = Field(p, &Sample::cpuMs);
  std::printf("%-22s", p.name.c_str());
  for (double w : wall) std::printf(" %6.1f", w);
  if (wall.empty()) std::printf(" (no run finished)");
  else
    std::printf("   median %6.1f ms (%.1f-%.1f), cpu %6.1f ms\n", Median(wall), *std::min_element(wall.begin(), wall.end()),
                *std::max_element(wall.begin(), wall.end()), Median(cpu));
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  std::string bin = HM_BIN_DIR, probe = HM_FIRST_FRAME_PROBE;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--bin" && i + 1 < argc) bin = argv[++i];
    else if (a == "--probe" && i + 1 < argc) probe = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--runs N] [--bin DIR] [--probe FILE]\n", argv[0]);
      return 2;
    }
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/hm-startup-XXXXXX";
  if (!mkdtemp(root.data())) {
    std::fprintf(stderr, "no temporary folder (%s)\n", root.c_str());
    return 1;
  }

  Program bare{"bare SDL+GL window", {bin + "/bench-BareWindow"}, true, {}};
  Program window{"hollowmere --offscreen", {bin + "/hollowmere", "--offscreen"}, true, {}};
  Program headless{"hollowmere-headless", {bin + "/hollowmere-headless", "--frames", "1"}, false, {}};
  Program* order[] = {&bare, &window, &headless};
  bool failed = false;
  // One untimed start of each, to the end of a few frames: the GL driver's shader cache and the file
  // cache then hold what every start of an installed game finds there.
  {
    Program warm = window;
    warm.probed = false;
    warm.args.insert(warm.args.end(), {"--frames", "10", "--data-dir", root + "/warm"});
    Program bareWarm = bare;
    bareWarm.probed = false;
    for (const Program* p : {&bareWarm, &warm, &headless}) failed = failed || !RunOnce(*p, probe, root + "/log").ok;
  }
  for (int r = 0; r < runs && !failed; ++r) {
    // In turns, each round starting with the next program, so none always runs first.
    for (int k = 0; k < 3 && !failed; ++k) {
      Program& p = *order[(r + k) % 3];
      Program run = p;
      // A fresh data folder for every start of the window, as on a first start; the headless app makes its own.
      if (&p == &window) {
        const std::string data = root + "/data-" + std::to_string(r);
        run.args.insert(run.args.end(), {"--data-dir", data});
      }
      Sample s = RunOnce(run, probe, root + "/log");
      p.samples.push_back(s);
      failed = !s.ok;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  if (failed) return 1;

  std::printf("first frame, ms from the process's start (%d runs each, in turns)\n", runs);
  PrintRow(bare);
  PrintRow(window);
  PrintRow(headless);
  const double anchor = Median(Field(bare, &Sample::wallMs));
  const double game = Median(Field(window, &Sample::wallMs));
  std::vector<double> roundRatios;
  for (int r = 0; r < runs; ++r) roundRatios.push_back(window.samples[r].wallMs / bare.samples[r].wallMs);
  std::printf("window / bare window: %.2fx (medians; %.2fx the median of each round's ratio; cpu %.2fx)  target <= 1.5x\n",
              game / anchor, Median(roundRatios),
              Median(Field(window, &Sample::cpuMs)) / Median(Field(bare, &Sample::cpuMs)));
  std::printf("headless first frame and exit: %.1f ms  target <= 20 ms\n", Median(Field(headless, &Sample::wallMs)));
  return 0;
}
