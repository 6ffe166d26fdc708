// Linked into the window tests of a sanitizer build only. Qt 5's offscreen
// platform never frees the screen and cursor it makes while the application
// object starts, so LeakSanitizer overlooks what is allocated until then,
// and only that. A suppression could not tell those allocations from ours:
// Debian's Qt has no frame pointers, so their stacks end inside Qt.

#include <QCoreApplication>

#include <sanitizer/lsan_interface.h>

namespace {

const bool overlooking = (__lsan_disable(), true);

// Runs once the application object has made its platform integration.
void stopOverlooking()
{
    if (overlooking)
        __lsan_enable();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(stopOverlooking)
