#pragma once

#include "platform.h"

#include <functional>

class QPrinter;
class QWidget;

// The print preview goes through here, so that tests can stand in for the
// user: see the pages it would show and print them, or cancel.
namespace PrintPreview {

/// Draws the pages on the printer it is given.
using Paint = std::function<void(QPrinter *printer)>;

/// Shows Qt's print preview of what paint draws on printer. From it the user
/// prints through the system's print dialog, which paints again on the
/// printer chosen there. True when the pages went to the printer, false when
/// the user closed the preview or cancelled. Where the system's print dialog
/// cannot print on printer (Windows with no printer set up), the print
/// button says so and points to the export instead.
bool exec(QWidget *parent, QPrinter *printer, const Paint &paint, HostSystem system = hostSystem());

using Hook = std::function<bool(QPrinter *printer, const Paint &paint)>;

/// Replaces the real preview; pass an empty function to restore it.
void setHook(Hook hook);

} // namespace PrintPreview
