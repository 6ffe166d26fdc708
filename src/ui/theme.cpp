#include "ui/theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QTextCharFormat>

const char STYLE[] = R"(
QMainWindow, QScrollArea, QWidget { background: #0d1117; }
QScrollArea > QWidget > QWidget { background: #0d1117; }
QGroupBox {
    color: #e6edf3; border: 1px solid #30363d; border-radius: 8px;
    margin-top: 14px; font-weight: bold;
}
QGroupBox::title {
    subcontrol-origin: margin; left: 12px; padding: 0 6px;
    color: #58a6ff; font-size: 22px; font-weight: bold;
}
QLineEdit, QTextEdit, QComboBox, QDateEdit {
    background: #161b22; color: #e6edf3; border: 1px solid #30363d;
    border-radius: 6px; padding: 3px 8px; selection-background-color: #1f6feb;
}
QLineEdit:focus, QTextEdit:focus, QComboBox:focus, QDateEdit:focus { border: 1px solid #1f6feb; }
QComboBox QAbstractItemView { background: #161b22; color: #e6edf3; selection-background-color: #1f6feb; }
QComboBox::drop-down, QDateEdit::drop-down { border: none; }
QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2f81f7, stop:1 #1f6feb);
    color: white; border: none; border-radius: 6px; padding: 8px 20px; font-weight: bold;
}
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #388bfd, stop:1 #2f81f7); }
QPushButton:pressed { background: #1a5cd0; }
QPushButton#ghost { background: #21262d; color: #c9d1d9; border: 1px solid #30363d; }
QPushButton#ghost:hover { background: #30363d; }
QScrollBar:vertical { background: #0d1117; width: 10px; }
QScrollBar::handle:vertical { background: #30363d; border-radius: 5px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0px; }
)";

// Added after STYLE: what the keyboard and the mouse can act on. The arrows are
// small images in the two colours of the palette. The focus ring replaces the
// style's faint dotted box and takes its two pixels from the padding, so a
// focused button keeps its size; on the blue primary button a blue ring
// would hardly show, so that one is light. The Windows styles fill a scroll
// bar's track with a checkered brush unless told otherwise. An editable
// drop-down (the print preview's zoom) holds a line editor, which would take
// the editors' border and padding a second time inside the box's own and cut
// its text.
const char CONTROLS_STYLE[] = R"(
QComboBox QLineEdit { border: none; padding: 0px; background: transparent; }
QComboBox::drop-down, QDateEdit::drop-down { width: 26px; }
QComboBox::down-arrow, QDateEdit::down-arrow { image: url(:/theme/arrow.png); width: 10px; height: 6px; }
QComboBox::down-arrow:hover, QDateEdit::down-arrow:hover { image: url(:/theme/arrow-hover.png); }
QPushButton:focus { border: 2px solid #e6edf3; padding: 6px 18px; outline: none; }
QPushButton#ghost:focus { border: 2px solid #58a6ff; padding: 7px 19px; }
QScrollBar:horizontal { background: #0d1117; height: 10px; }
QScrollBar::handle:horizontal { background: #30363d; border-radius: 5px; min-width: 30px; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: #0d1117; }
)";

// Added after STYLE, which they must follow: a marked editor stays red while it has the focus.
const char MARKS_STYLE[] = R"(
QLineEdit[mark="error"], QTextEdit[mark="error"] { border: 1px solid #f85149; }
QLineEdit[mark="first"], QTextEdit[mark="first"] {
    border: 2px solid #f85149; border-left-width: 6px; padding: 2px 7px 2px 3px;
}
QLabel#fieldMessage { font-size: 11px; padding-top: 1px; }
QLabel#fieldMessage[tone="error"] { color: #f85149; }
QLabel#fieldMessage[tone="hint"] { color: #d29922; }
)";

void enableHighDpiScaling()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 does this by default; without it the fixed pixel sizes shrink on 150 % and 200 % displays.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
}

bool plainFieldLabels(HostSystem system)
{
    return system != HostSystem::Windows;
}

void applyTheme(QApplication &app)
{
    // The style sheet darkens every background but leaves text colours to the
    // palette, whose light-theme black would vanish in message boxes,
    // tooltips and the calendar.
    QPalette palette = app.palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ToolTipText})
        palette.setColor(role, QColor(TEXT));
    palette.setColor(QPalette::ButtonText, QColor("#c9d1d9"));
    palette.setColor(QPalette::PlaceholderText, QColor(MUTED));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor("#484f58"));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#484f58"));
    palette.setColor(QPalette::Window, QColor(BG));
    palette.setColor(QPalette::Base, QColor(PANEL));
    palette.setColor(QPalette::Button, QColor("#21262d"));
    palette.setColor(QPalette::ToolTipBase, QColor(PANEL));
    palette.setColor(QPalette::Highlight, QColor(ACCENT));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    app.setPalette(palette);
    Q_INIT_RESOURCE(theme);
    app.setStyleSheet(QString::fromUtf8(STYLE) + QString::fromUtf8(CONTROLS_STYLE) + QString::fromUtf8(MARKS_STYLE));
}

void styleCalendar(QCalendarWidget *calendar)
{
    // The calendar's formats win over the palette: weekdays, the header and
    // weekends keep light-theme colours unless set here.
    QTextCharFormat weekday;
    weekday.setForeground(QColor(TEXT));
    for (Qt::DayOfWeek day : {Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday})
        calendar->setWeekdayTextFormat(day, weekday);

    QTextCharFormat header;
    header.setBackground(QColor(PANEL));
    header.setForeground(QColor(MUTED));
    calendar->setHeaderTextFormat(header);

    QTextCharFormat weekend;
    weekend.setForeground(QColor("#ff7b72"));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
}

namespace {

class CalendarStyler : public QObject
{
public:
    explicit CalendarStyler(QDateTimeEdit *edit)
        : QObject(edit)
        , m_edit(edit)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The pop-up opens on a click or on F4 / Alt+Down.
        const bool opening = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress;
        if (watched == m_edit && opening) {
            m_edit->removeEventFilter(this);
            // The edit shows the calendar that calendarWidget() builds here.
            if (QCalendarWidget *calendar = m_edit->calendarWidget())
                styleCalendar(calendar);
            deleteLater();
        }
        return false;
    }

private:
    QDateTimeEdit *m_edit;
};

} // namespace

void styleCalendarOnFirstPress(QDateTimeEdit *edit)
{
    new CalendarStyler(edit);
}
