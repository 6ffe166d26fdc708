/*
 * Turns the first end signal into one callback from Qt's event loop. The handler records the
 * signal and writes a byte to a pipe, whose read end wakes a socket notifier that runs the
 * callback. holdEndSignals must come first, as it makes the pipe; onEndSignal then lets the
 * signals in, and endAsSignalled ends the process by the recorded one.
 */
#include "run/endsignals.h"

#include "platform.h"

#include <QObject>

#ifndef Q_OS_WIN
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

void holdEndSignals() {}
void onEndSignal(QObject *, std::function<void()>) {}
void endAsSignalled() {}

#else

namespace {

constexpr int END_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};
// Signals closer than this to the first are one request.
constexpr long long BURST_MS = 1000;

int signalPipe[2] = {-1, -1};
std::atomic<int> received{0};
// 0 until the first signal's time is stored; onSignal measures no burst from 0.
std::atomic<long long> receivedAt{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long long>::is_always_lock_free,
              "the handler may use only lock-free atomics");

long long nowMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// The default action must be back and the signal unblocked before raise, so that the process dies
// by the signal itself. Should it survive that, _exit gives the status a shell would show: 143 for
// SIGTERM, which is 15.
void endNow(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    // The handler runs with its signal blocked.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void onSignal(int signal)
{
    const int saved = errno;
    int none = 0;
    if (received.compare_exchange_strong(none, signal)) {
        receivedAt = nowMs();
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    } else if (const long long first = receivedAt; first != 0 && nowMs() - first > BURST_MS) {
        endNow(signal);
    }
    errno = saved;
}

} // namespace

void holdEndSignals()
{
    // Without a pipe nothing is installed or blocked, and onEndSignal returns at once too.
    if (pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    holdEndSignalsInThisThread(true);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    // The handler runs with every signal blocked, so two never interleave.
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : END_SIGNALS) {
        struct sigaction previous = {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

void onEndSignal(QObject *context, std::function<void()> onEnd)
{
    if (signalPipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, onEnd = std::move(onEnd)] {
        char bytes[64];
        // Reads until the pipe is empty; being non-blocking, it then fails instead of waiting.
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        notifier->setEnabled(false);
        onEnd();
    });
    // Comes last: a signal held back until now is delivered here, and the notifier is ready for
    // its byte.
    holdEndSignalsInThisThread(false);
}

void endAsSignalled()
{
    if (const int signal = received)
        endNow(signal);
}

#endif
