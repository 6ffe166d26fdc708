#pragma once

#include <functional>

class QObject;

/// Calls onEnd on context's thread whenever the system asks the program to
/// end and leaves it no window to ask through: SIGTERM, SIGHUP or SIGINT on
/// Unix (kill, a desktop or a shutdown script, a closed terminal, Ctrl+C); on
/// Windows the console's Ctrl+C, Ctrl+Break and close events, where the
/// program has a console. Once per process.
void onEndRequest(QObject *context, std::function<void()> onEnd);
