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

/// Where a window's frame goes to stay on a work area of available: moved
/// in as little as it needs, and where it is larger than the area, made as
/// large as the area in that direction.
QRect keptOnScreen(const QRect &available, const QRect &frame);

/// Moves a shown window that grew past the work area of its screen, as Qt's
/// print dialog does when its options unfold, back onto it.
void keepOnScreen(QWidget *window);

/// Sizes window by fittedGeometry on the work area of the screen it opens
/// on. The window manager's frame is not known before the window is shown;
/// once it is, the window is fitted once more with it.
void fitToScreen(QWidget *window, const QSize &wanted);
