#pragma once

#include <functional>

class QObject;

/// Calls onEnd on context's thread whenever the system asks the program to
/// end and leaves it no window to ask through: SIGTERM, SIGHUP or SIGINT on
/// Unix (kill, a desktop or a shutdown script, a closed terminal, Ctrl+C).
/// Nothing on Windows, where no console event reaches a windowed program.
/// Once per process.
void onEndRequest(QObject *context, std::function<void()> onEnd);
