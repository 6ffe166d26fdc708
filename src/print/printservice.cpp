#include "print/printservice.h"

#ifdef HKFORM_HAVE_CUPS
#include <cups/cups.h>
#endif

QString lastPrintJobRefusal()
{
#ifdef HKFORM_HAVE_CUPS
    // Qt's last call to CUPS when a painter on a printer ends is the one that
    // submits the job, and CUPS keeps its outcome for the thread.
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return QString::fromUtf8(cupsLastErrorString());
#endif
    return QString();
}
