#pragma once

#include <QString>
#include <QStringList>

#include <functional>

/// The whole form at one moment: one text per field of ALL_FIELDS, in that
/// order, compared and restored as one value. Which text (the trimmed value
/// or the editor's exact content) is up to the reader that takes it.
class FormSnapshot
{
public:
    using Reader = std::function<QString(const QString &key)>;
    using Writer = std::function<void(const QString &key, const QString &text)>;

    /// An empty snapshot, equal to no form.
    FormSnapshot() = default;

    /// Reads every field once through read.
    static FormSnapshot of(const Reader &read);

    /// Writes every field through write, in form order.
    void restore(const Writer &write) const;

    /// The text of the field key; empty for an unknown key or an empty snapshot.
    QString text(const QString &key) const;

    /// This snapshot with the text of the field key replaced.
    FormSnapshot with(const QString &key, const QString &text) const;

    /// Every text trimmed at both ends: the values _get reads from editors
    /// whose exact contents this snapshot holds.
    FormSnapshot trimmed() const;

    bool isEmpty() const { return texts.isEmpty(); }

    friend bool operator==(const FormSnapshot &a, const FormSnapshot &b) { return a.texts == b.texts; }
    friend bool operator!=(const FormSnapshot &a, const FormSnapshot &b) { return !(a == b); }

private:
    QStringList texts;
};
