/*
 * Forks child processes for tests and sets resource limits inside them. runInChildProcess runs the
 * body in a forked child, ends it with _exit and folds every abnormal ending into -1.
 * runInLimitedChildProcess wraps the body with a run-time alarm and an address-space cap. The
 * limit calls are meant for the child; waitForOtherThreadsToSleep polls /proc before a fork.
 */
#include "support/child_process.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

int runInChildProcess(const std::function<int()>& body)
{
    // An exception must not leave the child: it would run on as a second copy of the test program.
    constexpr int escapedException = 125;
    const pid_t child = ::fork();
    if (child == 0) {
        // The code starts as the reserved value, so a throw from `body` leaves it in place. _exit
        // skips the copied program's exit handlers.
        int code = escapedException;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    // A failed fork, a failed wait, death by a signal (such as the alarm of limitRunTime) and the
    // reserved exit code all answer -1.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == escapedException) {
        return -1;
    }
    return WEXITSTATUS(status);
}

namespace {

// Whether every thread of the process but the calling one is asleep (state S in its stat file).
bool otherThreadsAsleep()
{
    const std::string self = std::to_string(::gettid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (task.path().filename() == self) {
            continue;
        }
        std::ifstream stat(task.path() / "stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // "TID (NAME) STATE ...": the name may hold spaces and parentheses, the state follows the last ')'.
        const std::size_t nameEnd = text.rfind(')');
        // E.g. "12 (a) b) R ..." finds the last ')' and then reads 'R', so that thread is not
        // asleep. An unreadable stat gives empty text and is skipped.
        if (nameEnd != std::string::npos && nameEnd + 2 < text.size() && text[nameEnd + 2] != 'S') {
            return false;
        }
    }
    // A directory listing that failed counts as not asleep.
    return !error;
}

} // namespace

bool waitForOtherThreadsToSleep()
{
    // 2000 looks with a 1 ms sleep each gives roughly two seconds, plus the time each scan takes.
    for (int look = 0; look < 2'000; ++look) {
        if (otherThreadsAsleep()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool dropAdministratorRights()
{
    constexpr uid_t nobody = 65534;
    // A non-root process answers true unchanged. The group is set first, because setgid would be
    // refused once the user is no longer root.
    return ::geteuid() != 0 || (::setgid(nobody) == 0 && ::setuid(nobody) == 0);
}

bool limitFileSize(std::uint64_t bytes)
{
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limited{bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

bool limitMemoryGrowth(std::uint64_t bytes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)bytes;
    return false;
#else
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages)) {
        return false;
    }
    // The current size in pages times the page size, plus the allowance; e.g. 1000 pages of 4096
    // bytes plus 64 MiB gives 4,096,000 + 67,108,864.
    const std::uint64_t limit = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + bytes;
    const rlimit limited{limit, limit};
    return ::setrlimit(RLIMIT_AS, &limited) == 0;
#endif
}

bool limitRunTime(unsigned seconds)
{
    // The default action of SIGALRM ends the child, which runInChildProcess then reports as -1.
    std::signal(SIGALRM, SIG_DFL);
    ::alarm(seconds);
    return true;
}

int runInLimitedChildProcess(const std::function<int()>& body)
{
    return runInChildProcess([&] {
        // The answers are not checked, because the memory cap is unavailable under a sanitizer.
        limitRunTime(10);
        limitMemoryGrowth(std::uint64_t{64} << 20);
        return body();
    });
}

} // namespace testing_support
