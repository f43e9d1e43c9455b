// Runs a command and prints its wall time, CPU time and peak resident memory:
//   status=S wall_s=W user_s=U sys_s=Y maxrss_kb=M
// The command's standard output goes to OUT (default /dev/null).
//
//   measure [--stdout OUT] -- COMMAND [ARGS...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const char* out = "/dev/null";
  int k = 1;
  for (; k < argc && std::strcmp(argv[k], "--") != 0; ++k) {
    if (std::strcmp(argv[k], "--stdout") == 0 && k + 1 < argc) out = argv[++k];
  }
  if (k + 1 >= argc) {
    std::fprintf(stderr, "usage: measure [--stdout OUT] -- COMMAND [ARGS...]\n");
    return 2;
  }
  char** command = argv + k + 1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
    close(fd);
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return 2;
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  std::printf("status=%d wall_s=%.3f user_s=%.3f sys_s=%.3f maxrss_kb=%ld\n",
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), wall,
              seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss);
  return 0;
}
