#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

/// The window's own geometry (without its frame) for a window that wants
/// wanted pixels on a work area of available: wanted where the area allows
/// it, otherwise the largest size that fits, with the frame around it
/// centred on the area.
QRect fittedGeometry(const QRect &available, const QSize &wanted, const QMargins &frame = {});

/// Sizes window by fittedGeometry on the work area of the screen it opens
/// on. The window manager's frame is not known before the window is shown;
/// once it is, the window is fitted once more with it.
void fitToScreen(QWidget *window, const QSize &wanted);
