#pragma once

#include "platform.h"

// The dark palette, shared by the style sheet, single widgets and the PDF.
inline constexpr char BG[] = "#0d1117";
inline constexpr char PANEL[] = "#161b22";
inline constexpr char BORDER[] = "#30363d";
inline constexpr char TEXT[] = "#e6edf3";
inline constexpr char MUTED[] = "#8b949e";
inline constexpr char ACCENT[] = "#1f6feb";

/// The application-wide style sheet.
extern const char STYLE[];

class QApplication;
class QCalendarWidget;
class QDateTimeEdit;

/// Lets the window scale on high-DPI displays; call before the application object exists.
void enableHighDpiScaling();

/// Whether a field label without markup is laid out as plain text, which
/// costs a fraction of rich text. Windows' font engine centres plain Chinese
/// text a pixel lower than rich text in a label of the same height, which
/// would put the labels of a row out of level beside a required one; there
/// every field label stays rich.
bool plainFieldLabels(HostSystem system = hostSystem());

/// Drop-down arrows, focus rings and the horizontal scroll bar, applied after STYLE.
extern const char CONTROLS_STYLE[];

/// Applies STYLE, CONTROLS_STYLE and a matching palette to the whole
/// application, and fits Qt's own dialogs to the theme as they show: only a
/// dialog's default button looks primary, as in the program's own boxes.
void applyTheme(QApplication &app);

/// Gives a date editor's pop-up calendar a header and weekend colours that read on the dark theme.
void styleCalendar(QCalendarWidget *calendar);

/// Applies styleCalendar to edit's pop-up calendar when a mouse press first
/// reaches edit, just before the press can open the pop-up. Asking for the
/// calendar builds it, a widget tree of its own that start-up need not pay
/// for; most users never open it.
void styleCalendarOnFirstPress(QDateTimeEdit *edit);
