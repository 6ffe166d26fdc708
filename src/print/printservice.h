#pragma once

#include <QString>

/// Why the system's print service refused the last job this process sent to
/// it, or an empty text when it took the job or cannot be asked. Qt hands a
/// finished job to CUPS without looking at the answer, so a queue that takes
/// no jobs would otherwise swallow the pages without a word.
QString lastPrintJobRefusal();
