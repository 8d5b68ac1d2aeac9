/*
 * Starts a helper program whose standard input and output are pipes, and, on the helper's side,
 * takes over those pipes. The Windows and POSIX branches have the same shape. start builds the
 * pipes, hands only the child's ends over, and keeps ours in Handles. write and read loop until
 * every byte has moved, while read_some takes what is already there. finish closes the child's
 * input, waits, and forcibly ends the child after the timeout. The destructor calls finish when it
 * has not run yet.
 */
#include "platform/child_process.h"
#include "platform/system_error.h"

#include <chrono>
#include <cstdio>
#include <thread>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/utf8.h"
#else
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

namespace bm::platform {

#ifdef _WIN32

struct ChildProcess::Handles {
  HANDLE process = nullptr;
  HANDLE job = nullptr;
  HANDLE to_child = nullptr;    // its standard input, our end
  HANDLE from_child = nullptr;  // its standard output, our end
};

namespace {
// Resets the handle to null, so a second call on the same handle does nothing.
void close_handle(HANDLE& h) {
  if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = nullptr;
}

// An argument as the child's C runtime splits its command line back into arguments.
std::wstring quoted(const std::wstring& arg) {
  // Backslashes are doubled only before a quote or at the closing quote. `a\"b` becomes
  // `"a\\\"b"`, and `C:\my dir\` becomes `"C:\my dir\\"`. An empty argument becomes `""`.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                                                  std::string& why) {
  // Both pipes are made inheritable, then our own ends are made not so: only the child's ends
  // reach it, and the child sees its input end when our end closes.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr;
  // A failed second pipe leaves out_read and out_write null, so closing the first pipe's two ends
  // is enough.
  if (!CreatePipe(&in_read, &in_write, &sa, 1 << 16) || !CreatePipe(&out_read, &out_write, &sa, 1 << 16)) {
    why = "cannot make a pipe: " + last_error_text();
    close_handle(in_read);
    close_handle(in_write);
    return nullptr;
  }
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in_read;
  si.StartupInfo.hStdOutput = out_write;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  si.StartupInfo.hStdError = err;
  // Only the two pipe ends (and standard error) are handed over, whatever else is inheritable.
  HANDLE inherit[3] = {in_read, out_write, err};
  // Without a standard error handle, only the two pipe ends go into the list.
  DWORD inherit_count = (err && err != INVALID_HANDLE_VALUE) ? 3 : 2;
  SIZE_T attr_size = 0;
  // The first call only reports the buffer size that the second call needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  std::vector<char> attr_buffer(attr_size);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buffer.data());
  bool have_list = InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size) &&
                   UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit,
                                             inherit_count * sizeof(HANDLE), nullptr, nullptr);
  // When the list cannot be built, the process still starts, but with every inheritable handle.
  if (have_list) si.lpAttributeList = attrs;

  // The program path is always quoted, while each argument is quoted only when needed.
  std::wstring cmd = L"\"" + to_wide(program) + L"\"";
  for (const auto& a : arguments) cmd += L" " + quoted(to_wide(a));
  PROCESS_INFORMATION pi{};
  // A process group of its own: Ctrl-C at the console is this process's to handle.
  DWORD flags = CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED | (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0);
  BOOL ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                           &si.StartupInfo, &pi);
  if (have_list) DeleteProcThreadAttributeList(attrs);
  // The error text is taken before close_handle, whose calls could change the last error.
  std::string start_error = ok ? std::string() : last_error_text();
  // Our copies of the child's ends are closed in every case. If out_write stayed open here, reads
  // would never see the end of output after the child exits.
  close_handle(in_read);
  close_handle(out_write);
  if (!ok) {
    why = "cannot start " + program + ": " + start_error;
    close_handle(in_write);
    close_handle(out_read);
    return nullptr;
  }
  // The constructor is private, hence new instead of make_unique.
  std::unique_ptr<ChildProcess> child(new ChildProcess);
  child->h_ = std::make_unique<Handles>();
  child->h_->process = pi.hProcess;
  child->h_->to_child = in_write;
  child->h_->from_child = out_read;
  // The job ends the child when this process ends, however it ends. Where the system does not
  // allow it (a job that allows no other), the closed pipe still ends it.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
        AssignProcessToJobObject(job, pi.hProcess))
      child->h_->job = job;
    else
      CloseHandle(job);
  }
  // The child was created suspended and resumes only now, once it is in the job, so it does no
  // work outside it.
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  return child;
}

ChildProcess::~ChildProcess() {
  if (!ended_) finish(5000);
  if (h_) close_handle(h_->job);
}

bool ChildProcess::write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // Each call moves at most 1 GiB, because a DWORD holds the count. WriteFile may write less
    // than asked, so the pointer advances by `done`.
    DWORD chunk = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size), done = 0;
    if (!h_->to_child || !WriteFile(h_->to_child, p, chunk, &done, nullptr)) return false;
    p += done;
    size -= done;
  }
  return true;
}

bool ChildProcess::read(void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    DWORD chunk = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size), done = 0;
    // A read of 0 bytes means the child closed its output. The buffer may then be partly filled.
    if (!h_->from_child || !ReadFile(h_->from_child, p, chunk, &done, nullptr) || done == 0) return false;
    p += done;
    size -= done;
  }
  return true;
}

size_t ChildProcess::read_some(void* data, size_t size) {
  DWORD chunk = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size), done = 0;
  // Returns 0 both at the end of output and on an error.
  if (!h_->from_child || !ReadFile(h_->from_child, data, chunk, &done, nullptr)) return 0;
  return done;
}

int ChildProcess::finish(int wait_ms) {
  // A second call returns -1 without waiting.
  if (ended_) return -1;
  ended_ = true;
  // Closing the child's input first lets a child that reads to the end exit on its own.
  close_handle(h_->to_child);
  int code = -1;
  if (WaitForSingleObject(h_->process, static_cast<DWORD>(wait_ms)) == WAIT_OBJECT_0) {
    DWORD c = 0;
    if (GetExitCodeProcess(h_->process, &c)) code = static_cast<int>(c);
  } else {
    // The child is ended with code 137, but `code` stays -1 on this path.
    TerminateProcess(h_->process, 137);
    WaitForSingleObject(h_->process, 5000);
  }
  close_handle(h_->from_child);
  close_handle(h_->process);
  return code;
}

void ChildProcess::kill() {
  // Leaves ended_ unset, so a later finish, or the destructor, still collects the process.
  if (!ended_ && h_->process) TerminateProcess(h_->process, 137);
}

struct ParentPipes::Handles {
  HANDLE in = nullptr, out = nullptr;
};

// Keeps the original handles for the parent's pipes, then points the process-wide ones elsewhere.
ParentPipes::ParentPipes() : h_(std::make_unique<Handles>()) {
  h_->in = GetStdHandle(STD_INPUT_HANDLE);
  h_->out = GetStdHandle(STD_OUTPUT_HANDLE);
  // Whatever else prints to standard output goes to standard error from now on.
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
  // With no standard input handle, nothing but this object reads from the parent.
  SetStdHandle(STD_INPUT_HANDLE, nullptr);
  std::fflush(stdout);
  int err = _fileno(stderr);
  // The C runtime's stdout descriptor is also pointed at stderr, so printf output leaves the pipe
  // too.
  if (err < 0 || _dup2(err, _fileno(stdout)) != 0) {
    // No standard error (a program without a console): what is printed goes nowhere.
    std::FILE* null = _wfopen(L"NUL", L"w");
    if (null) {
      _dup2(_fileno(null), _fileno(stdout));
      std::fclose(null);
    }
  }
}

ParentPipes::~ParentPipes() = default;

bool ParentPipes::write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD chunk = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size), done = 0;
    if (!WriteFile(h_->out, p, chunk, &done, nullptr)) return false;
    p += done;
    size -= done;
  }
  return true;
}

bool ParentPipes::read(void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    DWORD chunk = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size), done = 0;
    if (!ReadFile(h_->in, p, chunk, &done, nullptr) || done == 0) return false;
    p += done;
    size -= done;
  }
  return true;
}

#else

struct ChildProcess::Handles {
  pid_t pid = -1;
  int to_child = -1;
  int from_child = -1;
};

namespace {

// Both ends close on exec. In the child, only the copies that dup2 puts on 0 and 1 survive,
// because dup2 clears the flag on its target.
bool pipe_closed_on_exec(int fds[2]) {
  if (pipe(fds) != 0) return false;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  return true;
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    // A call cut short by a signal is retried. A write of 0 bytes counts as failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool read_all(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                                                  std::string& why) {
  // A write to a child that is gone must fail, not end this process.
  struct sigaction old {};
  // SIGPIPE is ignored only when it still has its default action, so a handler the program set
  // stays in place.
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
  int in[2] = {-1, -1}, out[2] = {-1, -1}, fail[2] = {-1, -1};
  if (!pipe_closed_on_exec(in) || !pipe_closed_on_exec(out) || !pipe_closed_on_exec(fail)) {
    why = std::string("cannot make a pipe: ") + std::strerror(errno);
    for (int* p : {in, out, fail}) {
      close_fd(p[0]);
      close_fd(p[1]);
    }
    return nullptr;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Taken before fork so the child can check that its parent is still this process.
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec in a program with threads.
    setpgid(0, 0);
#ifdef __linux__
    // If the parent had already died before prctl took effect, getppid no longer matches and the
    // child exits.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
#else
    (void)parent;
#endif
    // Only standard input and output are replaced; standard error is inherited as it is.
    dup2(in[0], 0);
    dup2(out[1], 1);
    // An ignored signal stays ignored across exec, so the child gets the default action back.
    signal(SIGPIPE, SIG_DFL);
    execv(program.c_str(), argv.data());
    int e = errno;
    // The exec error number goes to the parent through the fail pipe, and the child exits with
    // 127.
    ssize_t ignored = ::write(fail[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  // errno is saved right after fork, before the close calls can change it.
  int fork_error = errno;
  close_fd(in[0]);
  close_fd(out[1]);
  close_fd(fail[1]);
  if (pid < 0) {
    why = std::string("cannot start ") + program + ": " + std::strerror(fork_error);
    close_fd(in[1]);
    close_fd(out[0]);
    close_fd(fail[0]);
    return nullptr;
  }
  int exec_error = 0;
  // A successful exec closes the child's write end, so read_all sees end of file and returns
  // false. A full int arriving means exec failed. fail[1] was closed above; if it were still open,
  // this read would never end.
  bool failed = read_all(fail[0], &exec_error, sizeof exec_error);
  close_fd(fail[0]);
  if (failed) {
    why = std::string("cannot start ") + program + ": " + std::strerror(exec_error);
    close_fd(in[1]);
    close_fd(out[0]);
    int status = 0;
    // Collects the failed child, so it does not linger as a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return nullptr;
  }
  std::unique_ptr<ChildProcess> child(new ChildProcess);
  child->h_ = std::make_unique<Handles>();
  child->h_->pid = pid;
  child->h_->to_child = in[1];
  child->h_->from_child = out[0];
  return child;
}

ChildProcess::~ChildProcess() {
  if (!ended_) finish(5000);
}

bool ChildProcess::write(const void* data, size_t size) { return h_->to_child >= 0 && write_all(h_->to_child, data, size); }

bool ChildProcess::read(void* data, size_t size) { return h_->from_child >= 0 && read_all(h_->from_child, data, size); }

size_t ChildProcess::read_some(void* data, size_t size) {
  if (h_->from_child < 0) return 0;
  for (;;) {
    ssize_t n = ::read(h_->from_child, data, size);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
}

int ChildProcess::finish(int wait_ms) {
  if (ended_) return -1;
  ended_ = true;
  close_fd(h_->to_child);
  int status = 0;
  bool done = false;
  // Polls every 2 ms without blocking until the deadline passes. An error other than EINTR stops
  // the wait early.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    pid_t r = waitpid(h_->pid, &status, WNOHANG);
    if (r == h_->pid) {
      done = true;
      break;
    }
    if (r < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!done) {
    ::kill(h_->pid, SIGKILL);
    while (waitpid(h_->pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close_fd(h_->from_child);
  // Returns an exit code only for a normal exit. A signal death, or the kill above, gives -1.
  return done && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::kill() {
  if (!ended_ && h_->pid > 0) ::kill(h_->pid, SIGKILL);
}

struct ParentPipes::Handles {
  int in = -1, out = -1;
};

ParentPipes::ParentPipes() : h_(std::make_unique<Handles>()) {
  // Private copies of the parent's pipes. They close on exec, so programs this helper starts do
  // not inherit them.
  h_->in = dup(0);
  h_->out = dup(1);
  fcntl(h_->in, F_SETFD, FD_CLOEXEC);
  fcntl(h_->out, F_SETFD, FD_CLOEXEC);
  // Whatever else prints to standard output goes to standard error from now on, and nothing
  // reads our input but us.
  std::fflush(stdout);
  // From here on, descriptor 1 is standard error, and standard input reads /dev/null.
  dup2(2, 1);
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0) {
    dup2(null, 0);
    close(null);
  }
  // A write to a parent that is gone fails instead of ending the process without a word.
  std::signal(SIGPIPE, SIG_IGN);
}

ParentPipes::~ParentPipes() {
  close_fd(h_->in);
  close_fd(h_->out);
}

bool ParentPipes::write(const void* data, size_t size) { return write_all(h_->out, data, size); }

bool ParentPipes::read(void* data, size_t size) { return read_all(h_->in, data, size); }

#endif

}  // namespace bm::platform
