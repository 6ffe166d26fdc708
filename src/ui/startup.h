#pragma once

#include "platform.h"

#include <QString>

class QApplication;

/// Settles what Qt reads only while the application object is made: high-DPI
/// scaling, and on X11 no OpenGL. Call before the QApplication exists. Until
/// setUpApplication(), Qt's messages are held; where Qt finds no display, the
/// program ends with status 1 and a sentence in Chinese and English saying
/// how to go on, in place of Qt's abort and core dump.
void prepareApplication();

/// Leaves QT_XCB_GL_INTEGRATION to "none" unless the user set it, on systems
/// where Qt may draw through X11. Qt's X11 integration otherwise loads the
/// system's OpenGL driver for every window, tens of megabytes and most of
/// the start-up time, and nothing here draws with OpenGL.
void avoidOpenGl(HostSystem system = hostSystem());

/// The rest of start-up, once the application exists: Qt's own texts in
/// Chinese, the export font, the window icon and the theme. Returns the
/// program's folder.
QString setUpApplication(QApplication &app);

class InstanceGuard;
class QWidget;

/// Claims the folder through guard; where the run that owns it does not
/// answer, asks whether to open the form anyway (a window that would keep its
/// own unsubmitted work in ownDraft). True when this run shows the form,
/// false when it handed over or the user chose to quit.
bool claimOrAsk(InstanceGuard &guard, const QString &ownDraft, int patienceMs = 3000);

/// Brings window to the front, and a box open before it or over it; window may be null.
void bringForward(QWidget *window);
