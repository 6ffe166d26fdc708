// Linked into the start-up programs: ends the process once the first window
// has painted its first frame. Qt calls the hook from inside QApplication's
// constructor, so the program's own main() runs unchanged.

#include "firstpaint.h"

#include <QCoreApplication>

namespace {

void quitAfterFirstFrame()
{
    new FirstPaint([] { QCoreApplication::quit(); }, qApp);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(quitAfterFirstFrame)
