#include "tests/reliability/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support/test_support.h"

extern char** environ;

namespace velmora::testing {

namespace {

// The environment of the child: the test's own, with one OpenMP thread.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("OMP_NUM_THREADS=", 0) != 0) variables.push_back(variable);
    }
    variables.push_back("OMP_NUM_THREADS=1");
    return variables;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Whether the chosen moment has come: the time given, or the test's condition holds.
bool signalDue(const ChildOptions& options, double elapsedSeconds) {
    if (options.killAfterSeconds >= 0.0 && elapsedSeconds >= options.killAfterSeconds) return true;
    return options.signalWhen && options.signalWhen();
}

}  // namespace

ChildRun runVelmoraChild(const ChildOptions& options) {
    const std::string scratch = makeTemporaryDirectory("velmora-child");
    const std::string outPath = scratch + "/stdout", errPath = scratch + "/stderr";
    std::vector<std::string> arguments = {options.executable};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment = childEnvironment();
    std::vector<char*> argv = pointers(arguments), envp = pointers(environment);

    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) throw std::runtime_error("cannot open the child's streams");

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        for (const int descriptor : options.closedDescriptors) close(descriptor);
        // The child starts with the default actions, whatever the test runner ignores
        // (a shell's background job ignores SIGINT, nohup SIGHUP).
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) signal(s, SIG_DFL);
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
        if (options.fileSizeLimit >= 0) {
            // Ignored, a write beyond the limit fails with EFBIG; at its default action the
            // signal ends a process that does not catch it.
            signal(SIGXFSZ, options.fileSizeSignalIgnored ? SIG_IGN : SIG_DFL);
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.addressSpaceLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                               static_cast<rlim_t>(options.addressSpaceLimit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out);
    close(err);
    close(in);

    ChildRun run;
    int status = 0;
    rusage usage{};
    // The time limit holds after the chosen signal too: a child that hangs in its way out
    // is killed and counted as hung, so that the test fails instead of waiting for ever.
    bool signalled = false;
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0) throw std::runtime_error("wait4 failed");
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!run.hung && elapsed >= options.timeLimitSeconds) {
            kill(pid, SIGKILL);
            run.hung = true;
        } else if (!signalled && !run.hung && signalDue(options, elapsed)) {
            kill(pid, options.signalToSend);
            signalled = true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKilobytes = usage.ru_maxrss;
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.output = readFile(outPath);
    run.error = readFile(errPath);
    std::filesystem::remove_all(scratch);
    return run;
}

}  // namespace velmora::testing
