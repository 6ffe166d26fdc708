#include "ui/mainwindow.h"

#include "form/plausibility.h"
#include "form/typeddate.h"
#include "spell/dictionaries.h"
#include "spell/personalwords.h"
#include "spell/spellcheck.h"
#include "storage/workmodel.h"
#include "ui/fieldmarks.h"
#include "ui/keys.h"
#include "ui/oneline.h"
#include "ui/speech.h"
#include "ui/spelling.h"
#include "ui/theme.h"
#include "ui/typeahead.h"
#include "ui/typeddates.h"
#include "ui/undoshortcut.h"
#include "ui/wheelguard.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The margin kept around a field scrolled into view: its neighbours' edges,
// or the title of its group above the first row.
constexpr int FIELD_SURROUNDINGS = 50;

} // namespace

MainWindow::MainWindow(const QString &appDir, const QString &draftFile, QWidget *parent)
    : QMainWindow(parent)
    , APP_DIR(appDir)
    , DATA_FILE(dataFileIn(appDir))
{
    setWindowTitle(QStringLiteral("Wendrel App"));
    // The title bar keeps its fixed text; a screen reader reads what the window is beside it.
    setAccessibleDescription(spokenForm(QStringLiteral("香港求职招聘申请表 · Job Application Form — Hong Kong")));
    resize(1280, 820);
    marks = new FieldMarks([this](const QString &key) { return _get(key); }, this);
    speech = new Speech(this);
    connect(marks, &FieldMarks::appeared, speech, [this](const QString &key, const QString &text) {
        QWidget *editor = widgets.value(key);
        speech->sayOf(editor, editor->accessibleName() + QStringLiteral("：") + text);
    });
    connect(marks, &FieldMarks::corrected, speech, [this](const QString &key) {
        const auto field
            = std::find_if(ALL_FIELDS.cbegin(), ALL_FIELDS.cend(), [&](const FieldSpec &f) { return f.key == key; });
        speech->corrected(widgets.value(key), field->zh, field->en);
    });
    work = new WorkModel(
        DATA_FILE, draftFile.isEmpty() ? draftBeside(DATA_FILE) : draftFile,
        [this](const QString &key) { return exactContent(key); },
        [this](const QString &key, const QString &text) { _set(key, text); }, this);
    connect(work, &WorkModel::restored, this,
            [this](const WorkModel::Change &change) { showChange(change.keys, change.cursor); });
    // A step that changed one field is told with that field's new value.
    connect(work, &WorkModel::restored, speech, [this](const WorkModel::Change &change) {
        if (change.keys.size() == 1)
            speech->replayedInto(widgets.value(change.keys.first()), _get(change.keys.first()));
    });
    _build_ui();
    askThroughPrompts();
    watchStorage();
    work->startUp();
    building = false;
    connect(qApp, &QApplication::focusChanged, work, [this](QWidget *old) {
        if (old)
            work->visitEnded();
    });
    followSession();
    widgets.value(ALL_FIELDS.first().key)->setFocus();
}

MainWindow::~MainWindow()
{
    // QWidget's destructor hides the window, which moves the focus: the model
    // must not read editors whose table is already gone.
    delete work;
    delete spelling;
}

void MainWindow::_build_ui()
{
    auto *central = new QWidget(this);
    auto *root = new QVBoxLayout(central);
    root->setContentsMargins(18, 16, 18, 12);
    root->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("香港求职招聘申请表"), central);
    title->setStyleSheet(QStringLiteral("font-size: 27px; font-weight: bold; color: #e6edf3;"));
    root->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("Job Application Form — Hong Kong"), central);
    subtitle->setStyleSheet(QStringLiteral("font-size: 11px; color: #8b949e; margin-top: -6px;"));
    // The negative margin takes its six pixels off the label's own height and
    // would cut the descenders; keep a full line and let the margin only lift the text.
    subtitle->ensurePolished();
    subtitle->setMinimumHeight(subtitle->fontMetrics().height());
    root->addWidget(subtitle);
    root->addWidget(buildStorageNotice(central));

    auto *scroll = new QScrollArea(central);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab stops at editors and buttons only, never at the area around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 6, 0);
    bodyLayout->setSpacing(10);
    // Every widget is made inside its final parent: a widget that moves to
    // another parent has its style worked out again with all its children,
    // and the labels with style sheets of their own are polished anew.
    scroll->setWidget(body);
    for (const FieldGroup &group : GROUPS) {
        auto *box = new QGroupBox(group.title, body);
        box->setAccessibleName(spokenForm(group.title));
        auto *grid = new QGridLayout(box);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(10);
        const int columns = group.title.startsWith(QString::fromUtf8(LANGUAGES_TITLE_PREFIX)) ? 3 : 2;
        for (int i = 0; i < group.fields.size(); ++i) {
            const FieldSpec &f = group.fields[i];
            grid->addWidget(_make_field(f.key, f.zh, f.en, f.ftype, f.req, f.opts, box), i / columns, i % columns);
        }
        bodyLayout->addWidget(box);
    }
    // A window taller than the form keeps the groups packed at the top.
    bodyLayout->addStretch(1);
    // A label that starts with the asterisk can come out of font fallback
    // taller than one in Chinese alone (Windows' fonts do it by 3 px); one
    // height for all keeps the editors of a row level.
    const QList<QLabel *> fieldLabels = body->findChildren<QLabel *>(QStringLiteral("fieldLabel"));
    int labelHeight = 0;
    for (QLabel *label : fieldLabels) {
        label->ensurePolished();
        labelHeight = std::max(labelHeight, label->sizeHint().height());
    }
    for (QLabel *label : fieldLabels)
        label->setFixedHeight(labelHeight);
    root->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("buttonRow"));
    auto *submit = new QPushButton(QStringLiteral("提交"), central);
    auto *import = new QPushButton(QStringLiteral("导入简历"), central);
    auto *clear = new QPushButton(QStringLiteral("清空"), central);
    auto *exportPdf = new QPushButton(QStringLiteral("导出 PDF"), central);
    auto *print = new QPushButton(QStringLiteral("打印"), central);
    // Always in the row, so that nothing moves when they become usable.
    auto *undo = new QPushButton(QStringLiteral("撤销"), central);
    auto *redo = new QPushButton(QStringLiteral("重做"), central);
    for (QPushButton *button : {undo, redo})
        button->setStyleSheet(QStringLiteral("QPushButton:disabled { color: #6e7681; border-color: #21262d; }"));
    const QList<QPushButton *> rowButtons = {submit, import, clear, exportPdf, print, undo, redo};
    buttons->addStretch(1);
    for (QPushButton *button : rowButtons) {
        if (button != submit)
            button->setObjectName(QStringLiteral("ghost"));
        buttons->addWidget(button);
        pressOnEnter(button);
    }
    buttons->addStretch(1);
    root->addLayout(buttons);
    connect(submit, &QPushButton::clicked, this, &MainWindow::_save);
    connect(import, &QPushButton::clicked, this, &MainWindow::_load);
    connect(clear, &QPushButton::clicked, this, &MainWindow::_clear);
    connect(exportPdf, &QPushButton::clicked, this, &MainWindow::_export_pdf);
    connect(print, &QPushButton::clicked, this, &MainWindow::_print);
    // Window-wide shortcuts, so they fire whichever editor has the focus.
    // Clear has none: it asks for no confirmation. Ctrl+P prints, as in every
    // desktop program. The export takes Ctrl+Shift+E, as office and drawing
    // programs do: on X11 a line editor keeps Ctrl+E for "end of line", and
    // taking that key from it would break a binding its users rely on.
    const std::pair<QPushButton *, QKeySequence> shortcuts[] = {
        {submit, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {import, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {exportPdf, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
        {print, QKeySequence(QKeySequence::Print)},
    };
    for (const auto &[button, keys] : shortcuts) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
        button->setToolTip(keys.toString(QKeySequence::NativeText));
    }

    // Told before the step is taken, while its name is still the next one.
    const auto undoStep = [this] {
        speech->undone(work->undoText());
        work->undo();
    };
    const auto redoStep = [this] {
        speech->redone(work->redoText());
        work->redo();
    };
    const UndoShortcuts undoKeys = useWindowHistory(
        this, widgets.values(),
        {undoStep, redoStep, [this] { return work->canUndo(); }, [this] { return work->canRedo(); }});
    connect(undo, &QPushButton::clicked, work, undoStep);
    connect(redo, &QPushButton::clicked, work, redoStep);
    const auto showSteps = [this, undo, redo, undoKeys] {
        const auto show = [](QPushButton *button, const QString &step, const QString &text, QShortcut *keys) {
            setEnabledKeepingFocus(button, !step.isEmpty());
            button->setToolTip(step.isEmpty()
                                   ? QString()
                                   : text + step + QLatin1Char(' ') + keys->key().toString(QKeySequence::NativeText));
        };
        show(undo, work->undoText(), QStringLiteral("撤销"), undoKeys.undo);
        show(redo, work->redoText(), QStringLiteral("重做"), undoKeys.redo.first());
    };
    connect(work, &WorkModel::historyChanged, this, showSteps);
    showSteps();

    QList<QWidget *> prose;
    for (const FieldSpec &f : ALL_FIELDS)
        if (holdsEnglishProse(f))
            prose << widgets.value(f.key);
    spelling = new Spelling(
        this, new SpellCheck(dictionaryFolder(QCoreApplication::applicationDirPath()), personalListPath(DATA_FILE)),
        prose, qobject_cast<QLineEdit *>(widgets.value(QStringLiteral("name_en"))),
        [this](const std::function<void()> &change) { work->amended(QStringLiteral("更正拼写"), change); },
        [this](QWidget *editor) { scrollToField(editor); });

    QWidget *previous = nullptr;
    for (const FieldSpec &f : ALL_FIELDS) {
        QWidget *next = widgets.value(f.key);
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    for (QPushButton *button : rowButtons) {
        setTabOrder(previous, button);
        previous = button;
    }

    auto *noteZh = new QLabel(
        QStringLiteral("提交后平台将为您24小时内匹配合适的公司，将会有专人与您取得联系，请留意电话或讯息。"), central);
    noteZh->setStyleSheet(QStringLiteral("color: #e6edf3; font-size: 12px;"));
    noteZh->setAlignment(Qt::AlignCenter);
    // Wrapped, the notes no longer hold the window wider than a scaled small screen.
    noteZh->setWordWrap(true);
    root->addWidget(noteZh);
    auto *noteEn
        = new QLabel(QStringLiteral("After submission, the platform will match suitable companies for you within "
                                    "24 hours. Our staff will contact you personally — please keep an eye on "
                                    "calls or messages."),
                     central);
    noteEn->setStyleSheet(QStringLiteral("color: #8b949e; font-size: 10px;"));
    noteEn->setAlignment(Qt::AlignCenter);
    noteEn->setWordWrap(true);
    root->addWidget(noteEn);

    setCentralWidget(central);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Every way into a field shows it, Tab's wrap from the buttons and a
    // click on a half-hidden field among them, which the scroll area alone
    // leaves where they are. Coming back to the window or from a pop-up is
    // no move, and leaves the view where the applicant scrolled it.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            scrollToField(static_cast<QWidget *>(watched));
    }
    // A date editor spends Tab on its year, month and day sections; here Tab
    // moves on to the next field like everywhere else, and the arrow keys
    // still move between the sections.
    if (event->type() == QEvent::KeyPress && qobject_cast<QDateEdit *>(watched)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
            return focusNextPrevChild(key->key() == Qt::Key_Tab);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::scrollToField(QWidget *editor)
{
    // The whole cell, so that the field's labels come into view with it.
    auto *scroll = findChild<QScrollArea *>(QStringLiteral("formScroll"));
    if (scroll && scroll->widget()->isAncestorOf(editor))
        scroll->ensureWidgetVisible(editor->parentWidget(), FIELD_SURROUNDINGS, FIELD_SURROUNDINGS);
}

void MainWindow::showChange(const QStringList &keys, int cursor)
{
    QWidget *editor = widgets.value(keys.value(0));
    if (!editor)
        return;
    editor->setFocus(Qt::OtherFocusReason);
    ignoreHeldKeyIn(editor);
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setCursorPosition(cursor);
    } else if (auto *text = qobject_cast<QTextEdit *>(editor)) {
        QTextCursor at = text->textCursor();
        at.setPosition(std::clamp(cursor, 0, text->document()->characterCount() - 1));
        text->setTextCursor(at);
    }
    // Already focused, the field may still have been scrolled away.
    scrollToField(editor);
    marks->markChanged(editor);
}

void MainWindow::watchEdits(QWidget *editor, const QString &key)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        connect(line, &QLineEdit::textChanged, work, [this, key, line] { work->edited(key, line->cursorPosition()); });
        connect(line, &QLineEdit::cursorPositionChanged, work,
                [this, key](int, int now) { work->cursorMoved(key, now); });
    } else if (auto *text = qobject_cast<QTextEdit *>(editor)) {
        const auto cursor = [text] { return text->textCursor().position(); };
        connect(text, &QTextEdit::textChanged, work, [this, key, cursor] { work->edited(key, cursor()); });
        connect(text, &QTextEdit::cursorPositionChanged, work,
                [this, key, cursor] { work->cursorMoved(key, cursor()); });
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), work, [this, key] { work->edited(key); });
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        connect(date, &QDateEdit::dateChanged, work, [this, key] { work->edited(key); });
    }
}

QWidget *MainWindow::_make_field(const QString &key, const QString &zh, const QString &en, FieldKind ftype, bool req,
                                 const QStringList &opts, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *zhLabel = new QLabel(cell);
    zhLabel->setObjectName(QStringLiteral("fieldLabel"));
    // Rich text for the asterisk's colour: a rich label lays its text out in
    // a document of its own, several times the cost of plain text.
    const bool rich = req || !plainFieldLabels();
    zhLabel->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
    const QString star = req ? QStringLiteral("<span style=\"color:#f85149\">*</span> ") : QString();
    zhLabel->setText(rich ? star + zh.toHtmlEscaped() : zh);
    zhLabel->setStyleSheet(QStringLiteral("color: #e6edf3; font-size: 13px; font-weight: 600;"));
    // Named once it is a FieldNote: a text set in QLabel's constructor makes its accessible interface as a plain
    // label's.
    auto *enLabel = new FieldNote(cell);
    enLabel->setText(en);
    enLabel->setTextFormat(Qt::PlainText);
    enLabel->setStyleSheet(QStringLiteral("color: #8b949e; font-size: 10px;"));

    QWidget *editor = nullptr;
    switch (ftype) {
    case FieldKind::Line: {
        auto *line = new QLineEdit(cell);
        line->setPlaceholderText(QStringLiteral("请输入"));
        line->setMaxLength(std::numeric_limits<int>::max()); // the default 32767 cut longer values silently
        line->setFixedHeight(40);
        holdOneLine(line);
        editor = line;
        break;
    }
    case FieldKind::Text: {
        auto *text = new QTextEdit(cell);
        text->setAcceptRichText(false);
        text->setTabChangesFocus(true);
        const bool tall = key == QLatin1String("skills") || key == QLatin1String("remarks");
        text->setFixedHeight(tall ? 56 : 40);
        editor = text;
        break;
    }
    case FieldKind::Combo: {
        auto *combo = new QComboBox(cell);
        combo->setEditable(false);
        combo->addItems(opts);
        combo->setCurrentIndex(0);
        combo->setFixedHeight(40);
        findOptionsByWord(combo);
        speech->followChoice(combo);
        editor = combo;
        break;
    }
    case FieldKind::Date: {
        auto *date = new QDateEdit(cell);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QLatin1String(DATE_FORMAT));
        // Every date the four-digit format can show; Qt's default range
        // starts in 1752 and would move earlier dates from the file.
        date->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
        date->setDate(QDate::currentDate());
        date->setFixedHeight(40);
        styleCalendarOnFirstPress(date);
        openCalendarFromKeys(date,
                             [key](const QDate &shown) { return calendarPage(key, shown, QDate::currentDate()); });
        typeWholeDates(date, [this, key](const QString &refused) {
            marks->refuseTyped(key, refused.isEmpty() ? QString() : typedDateRefusal(refused));
        });
        speech->followDate(date);
        editor = date;
        break;
    }
    }
    editor->setObjectName(key);
    editor->installEventFilter(this);
    editor->setAccessibleName(zh + QLatin1Char(' ') + en);
    if (req)
        editor->setAccessibleDescription(QStringLiteral("必填 Required"));
    zhLabel->setBuddy(editor);
    // Qt 5 on Linux names a combo box after its current item, ignoring its
    // accessibleName; screen readers then take the field's name from this label.
    zhLabel->setAccessibleName(editor->accessibleName());

    if (ftype != FieldKind::Line)
        scrollPastWhileUnfocused(editor);
    watchEdits(editor, key);

    layout->addWidget(zhLabel);
    layout->addWidget(enLabel);
    layout->addWidget(editor);
    widgets.insert(key, editor);
    marks->addField(key, editor, layout);
    return cell;
}
