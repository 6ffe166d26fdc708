#include "ui/theme.h"

#include "ui/screenfit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDialog>
#include <QEvent>
#include <QIconEngine>
#include <QLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSplitter>
#include <QStyle>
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

// Added after STYLE: Qt's own parts that the dark backgrounds would otherwise
// swallow. Left to the style, a check box or radio button draws its indicator
// in the window's colour, so that an unchecked one vanishes. The calendar
// pop-up and its table would take the window's own background and run
// into the form and the notes behind them; a panel with a border of its own
// stands clear. The olive and red icons of the standard buttons and the
// calendar's green arrows belong to another look.
const char PARTS_STYLE[] = R"(
QCheckBox::indicator, QRadioButton::indicator {
    width: 14px; height: 14px; border: 1px solid #8b949e; background: #161b22;
}
QCheckBox::indicator { border-radius: 3px; }
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator:focus, QRadioButton::indicator:focus { border-color: #58a6ff; }
QCheckBox::indicator:checked { background: #1f6feb; border-color: #1f6feb; image: url(:/theme/check.png); }
QRadioButton::indicator:checked {
    border-color: #1f6feb;
    background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                stop: 0 #1f6feb, stop: 0.45 #1f6feb, stop: 0.55 #161b22, stop: 1 #161b22);
}
QCheckBox::indicator:checked:focus, QRadioButton::indicator:checked:focus { border-color: #58a6ff; }
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: #484f58; background: #0d1117; }
QCheckBox::indicator:checked:disabled { background: #484f58; }
QRadioButton::indicator:checked:disabled {
    background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                stop: 0 #484f58, stop: 0.45 #484f58, stop: 0.55 #0d1117, stop: 1 #0d1117);
}
QCalendarPopup { background: #30363d; }
QCalendarWidget QWidget#qt_calendar_navigationbar { background: #161b22; }
QCalendarWidget QToolButton { background: transparent; color: #e6edf3; }
QCalendarWidget QToolButton#qt_calendar_prevmonth { qproperty-icon: url(:/theme/month-back.png); icon-size: 12px; }
QCalendarWidget QToolButton#qt_calendar_nextmonth { qproperty-icon: url(:/theme/month-on.png); icon-size: 12px; }
QCalendarWidget QAbstractItemView { background: #161b22; selection-background-color: #1f6feb; selection-color: white; }
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }
)";

// Added after STYLE, which they must follow: a marked editor stays red while it has the focus;
// the field an undo or redo just changed stands out for a moment whatever its mark.
const char MARKS_STYLE[] = R"(
QLineEdit[mark="error"], QTextEdit[mark="error"] { border: 1px solid #f85149; }
QLineEdit[mark="first"], QTextEdit[mark="first"] {
    border: 2px solid #f85149; border-left-width: 6px; padding: 2px 7px 2px 3px;
}
QLineEdit[step="changed"], QTextEdit[step="changed"], QComboBox[step="changed"], QDateEdit[step="changed"] {
    border: 2px solid #58a6ff; padding: 2px 7px; background: #1c2d44;
}
QLabel#fieldMessage { font-size: 11px; padding-top: 1px; }
QLabel#fieldMessage[tone="error"] { color: #f85149; }
QLabel#fieldMessage[tone="hint"] { color: #d29922; }
)";

namespace {

// Only a dialog's default button looks primary, in Qt's own dialogs as in
// the program's boxes; Qt's style would make them all primary. Named when the
// dialog shows, once its button box has picked the default; a button polishes
// as it is made, so the name that picks the look needs a fresh polish.
void secondaryButtonsLookSecondary(QDialog *dialog)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        const bool secondary = !button->isDefault();
        if (button->window() != dialog || secondary == (button->objectName() == QLatin1String("ghost")))
            continue;
        button->setObjectName(secondary ? QStringLiteral("ghost") : QString());
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

// Qt's layouts leave a dialog's corner to its size grip, which then covers the
// corner of the last button.
void sizeGripBelowTheButtons(QDialog *dialog)
{
    auto *grip = dialog->findChild<QSizeGrip *>(QString(), Qt::FindDirectChildrenOnly);
    if (!grip || !dialog->isSizeGripEnabled() || !dialog->layout())
        return;
    QMargins margins = dialog->layout()->contentsMargins();
    if (margins.bottom() >= grip->sizeHint().height())
        return;
    margins.setBottom(grip->sizeHint().height());
    dialog->layout()->setContentsMargins(margins);
}

// The file dialog's side bar starts narrower than its entries in the theme's
// fonts, and cuts them to "计…".
void sideBarShowsItsEntriesWhole(QDialog *dialog)
{
    auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
    auto *splitter = sidebar ? qobject_cast<QSplitter *>(sidebar->parentWidget()) : nullptr;
    if (!splitter || splitter->count() != 2)
        return;
    int needed = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth();
    if (sidebar->verticalScrollBar()->isVisible())
        needed += sidebar->verticalScrollBar()->width();
    QList<int> sizes = splitter->sizes();
    if (sizes[0] >= needed)
        return;
    sizes[1] -= needed - sizes[0];
    sizes[0] = needed;
    splitter->setSizes(sizes);
}

// The standard boxes' icons, drawn at whatever size and scale they are asked
// for: the styles' images are 32 or 48 pixels, blown up block by block on a
// screen at 200 %. Colours of the theme: blue tells and asks, amber warns,
// red reports a failure.
class BoxIconEngine : public QIconEngine
{
public:
    explicit BoxIconEngine(QStyle::StandardPixmap kind)
        : m_kind(kind)
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        const double s = qMin(rect.width(), rect.height()) / 32.0;
        painter->scale(s, s);
        painter->setPen(Qt::NoPen);
        QColor sign = Qt::white;
        if (m_kind == QStyle::SP_MessageBoxWarning) {
            painter->setBrush(QColor("#d29922"));
            QPainterPath triangle;
            triangle.moveTo(16, 2);
            triangle.lineTo(31, 29);
            triangle.lineTo(1, 29);
            triangle.closeSubpath();
            painter->drawPath(triangle);
            sign = QColor(BG);
        } else {
            painter->setBrush(QColor(m_kind == QStyle::SP_MessageBoxCritical ? "#f85149" : ACCENT));
            painter->drawEllipse(QRectF(1, 1, 30, 30));
        }
        painter->setBrush(sign);
        switch (m_kind) {
        case QStyle::SP_MessageBoxInformation:
            painter->drawEllipse(QRectF(14, 6.5, 4, 4));
            painter->drawRoundedRect(QRectF(14, 13, 4, 13), 1.5, 1.5);
            break;
        case QStyle::SP_MessageBoxWarning:
            painter->drawRoundedRect(QRectF(14.25, 10, 3.5, 11), 1.5, 1.5);
            painter->drawEllipse(QRectF(14.25, 23, 3.5, 3.5));
            break;
        case QStyle::SP_MessageBoxCritical:
            painter->setPen(QPen(sign, 3.5, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
            painter->drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
            break;
        default: {
            painter->setPen(QPen(sign, 3.5, Qt::SolidLine, Qt::RoundCap));
            painter->setBrush(Qt::NoBrush);
            QPainterPath hook;
            hook.moveTo(11, 12.5);
            hook.cubicTo(11, 6.5, 21, 6.5, 21, 12.5);
            hook.cubicTo(21, 16.5, 16, 16, 16, 20);
            painter->drawPath(hook);
            painter->setPen(Qt::NoPen);
            painter->setBrush(sign);
            painter->drawEllipse(QRectF(14.25, 23, 3.5, 3.5));
        }
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new BoxIconEngine(m_kind); }

private:
    QStyle::StandardPixmap m_kind;
};

class ThemeStyle : public QProxyStyle
{
public:
    // As the boxes showed the styles' 32-pixel images until now, and as on Windows.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_MessageBoxIconSize)
            return 32;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (icon) {
        case SP_MessageBoxInformation:
        case SP_MessageBoxWarning:
        case SP_MessageBoxCritical:
        case SP_MessageBoxQuestion:
            return QIcon(new BoxIconEngine(icon));
        default:
            return QProxyStyle::standardIcon(icon, option, widget);
        }
    }
};

class DialogLooks : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<QDialog *>(watched)) {
                secondaryButtonsLookSecondary(dialog);
                sizeGripBelowTheButtons(dialog);
                sideBarShowsItsEntriesWhole(dialog);
            }
        } else if (event->type() == QEvent::Resize) {
            // A dialog that grows stays where it stood and runs off a small or scaled screen.
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->isVisible() && dialog->isWindow())
                keepOnScreen(dialog);
        }
        return false;
    }
};

} // namespace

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
    const bool first = !app.findChild<DialogLooks *>(QString(), Qt::FindDirectChildrenOnly);
    // Before the palette: a style set later brings its own.
    if (first)
        app.setStyle(new ThemeStyle);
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
    app.setStyleSheet(QString::fromUtf8(STYLE) + QString::fromUtf8(CONTROLS_STYLE) + QString::fromUtf8(PARTS_STYLE)
                      + QString::fromUtf8(MARKS_STYLE));
    if (first)
        app.installEventFilter(new DialogLooks(&app));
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

    // The pop-up's own background, the border colour, shows in a pixel's margin round the calendar.
    QWidget *popup = calendar->window();
    if (popup != calendar && popup->layout())
        popup->layout()->setContentsMargins(1, 1, 1, 1);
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

#include "theme.moc"
