#pragma once

#include <functional>

class QObject;

/// The end the system asks for when it leaves no window to ask through:
/// SIGTERM, SIGHUP or SIGINT on Unix (kill, a desktop or shutdown script, a
/// closed terminal, Ctrl+C). Nothing on Windows, where no console event
/// reaches a windowed program; the end of its session reaches the window.
///
/// Promises: the first signal runs onEnd once, on context's thread, where it
/// may do anything; signals that follow within a second are the same request
/// (a burst, a held Ctrl+C) and change nothing; one that comes later ends the
/// program at once, however the first one's end is going. Signals arriving
/// before onEndSignal() wait for it. A signal ignored from the start (nohup, a
/// shell's background job) stays ignored.
///
/// What that rests on: the handler does only what POSIX allows in a handler:
/// it stores the signal in a lock-free atomic, reads the monotonic clock, and
/// writes one byte to a pipe whose write end is non-blocking, so a full pipe
/// never stops it; a byte lost that way changes nothing, the flag is set.
/// Signals are blocked in every thread made before onEndSignal() (a thread
/// inherits the mask of the thread that makes it: Qt's own) and in the
/// draft's writer, which blocks them itself (holdEndSignalsInThisThread()).

/// First thing in main, before any thread exists: installs the handler and
/// blocks the signals in this thread and so in every thread made from it.
void holdEndSignals();

/// Lets the signals in on this thread only; onEnd runs on context's thread.
void onEndSignal(QObject *context, std::function<void()> onEnd);

/// After the cleanup: ends the process as the signal would have, so that the
/// exit status says which signal ended it (a shell shows 128 + its number).
/// Returns when no signal came.
void endAsSignalled();
