#pragma once

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <csignal>
#include <pthread.h>
#endif

// The few places where Windows and other systems differ take a HostSystem
// parameter, so that the Windows branch can be exercised on any machine.
enum class HostSystem { Windows, Other };

constexpr HostSystem hostSystem()
{
#ifdef Q_OS_WIN
    return HostSystem::Windows;
#else
    return HostSystem::Other;
#endif
}

/// Keeps SIGTERM, SIGHUP and SIGINT, the signals that ask the program to end,
/// away from the calling thread (hold), or lets them in again: only the
/// window's thread takes them. A thread made afterwards inherits the state.
/// Nothing on Windows, which has no such signals.
inline void holdEndSignalsInThisThread(bool hold)
{
#ifdef Q_OS_WIN
    Q_UNUSED(hold)
#else
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaddset(&set, signal);
    pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
#endif
}
