#pragma once

#include <QList>
#include <QString>
#include <QStringList>

enum class FieldKind { Line, Text, Combo, Date };

/// The fixed text of a kind: "line", "text", "combo" or "date".
QString fieldKindName(FieldKind kind);

struct FieldSpec
{
    QString key;
    QString zh;
    QString en;
    FieldKind ftype;
    bool req;
    QStringList opts; // combo options in order; empty for every other kind
};

struct FieldGroup
{
    QString title;
    QList<FieldSpec> fields;
};

/// The whole form: seven groups in display order. Everything else iterates it.
extern const QList<FieldGroup> GROUPS;

/// Every field of GROUPS, flattened in group order.
extern const QList<FieldSpec> ALL_FIELDS;

/// Whether the field holds English prose that spelling is checked in: the
/// text boxes and the line editors of free text, not the names, the
/// identity card, the phone, the e-mail, the salary or the year.
bool holdsEnglishProse(const FieldSpec &field);

/// How a date field's value is written everywhere: in the editor, the data file and the PDF.
inline constexpr char DATE_FORMAT[] = "yyyy-MM-dd";

/// The title prefix of the one group laid out in three columns.
inline constexpr char LANGUAGES_TITLE_PREFIX[] = "语言能力";
