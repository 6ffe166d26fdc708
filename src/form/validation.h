#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct FieldSpec;

/// Reads a field's current value, already trimmed, by key.
using FieldReader = std::function<QString(const QString &key)>;

struct FieldProblem
{
    QString key;
    QString message;
};

/// The message validateForm gives for field holding value (trimmed), or an
/// empty string when the value passes.
QString problemOf(const FieldSpec &field, const QString &value);

/// Whether a value that begins with value (trimmed) could pass field's format
/// check: false for a letter in a phone number, true for a field without one.
bool mayStillPass(const FieldSpec &field, const QString &value);

/// Whether problemOf can ever find fault with field: it is required or has a format check.
bool isChecked(const FieldSpec &field);

/// The failing fields of validateForm, with their keys.
QList<FieldProblem> findProblems(const FieldReader &valueOf);

/// Checks every field of ALL_FIELDS in order: required fields must not be
/// empty, and e-mail, phone and identity card values must have their shapes.
/// Returns one message per failing field, in form order; empty means valid.
QStringList validateForm(const FieldReader &valueOf);

/// Shape checks on a whole value, taken as it is (no trimming). Letters and
/// digits of any script count where the patterns allow word characters and
/// digits; the identity card number is upper-cased before it is matched.
bool isValidEmail(const QString &value);
bool isValidHkPhone(const QString &value);
bool isValidHkid(const QString &value);
