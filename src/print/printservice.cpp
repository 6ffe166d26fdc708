#include "print/printservice.h"

#ifdef HKFORM_HAVE_CUPS
#include <cups/cups.h>
#include <dlfcn.h>
#endif

QString lastPrintJobRefusal()
{
#ifdef HKFORM_HAVE_CUPS
    // Linking CUPS would load it and the two dozen libraries it needs at every
    // start, for a window that mostly never prints. Qt's CUPS print plugin has
    // it loaded once a job was sent; without that copy no job went to CUPS.
    void *cups = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!cups)
        return QString();
    const auto lastError = reinterpret_cast<decltype(&cupsLastError)>(dlsym(cups, "cupsLastError"));
    const auto lastErrorString = reinterpret_cast<decltype(&cupsLastErrorString)>(dlsym(cups, "cupsLastErrorString"));
    QString refusal;
    // Qt's last call to CUPS when a painter on a printer ends is the one that
    // submits the job, and CUPS keeps its outcome for the thread.
    if (lastError && lastErrorString && lastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        refusal = QString::fromUtf8(lastErrorString());
    dlclose(cups);
    return refusal;
#else
    return QString();
#endif
}
