#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace bench {

namespace {

// Reads what the child writes until it closes its end.
void Drain(int fd, std::string& into) {
  char buf[256];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) into.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

Exit RunProcess(const std::vector<std::string>& argv, const Output& output) {
  Exit e;
  int pipeFds[2] = {-1, -1};
  if (output.capture != nullptr && pipe(pipeFds) != 0) return e;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output.capture != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (output.quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output.capture != nullptr) {
    close(pipeFds[1]);
    if (spawned == 0) Drain(pipeFds[0], *output.capture);
    close(pipeFds[0]);
  }
  if (spawned != 0) return e;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return e;
  e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  e.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
  e.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return e;
}

}  // namespace bench
