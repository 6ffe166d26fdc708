#pragma once

#include <QDate>
#include <QString>

struct FieldSpec;

/// The hints for a field's value (trimmed), one a line, or an empty string:
/// the identity card's check digit, fullWidthHint's, and plausibilityHint's as
/// of today. A date field starts at today's date, which says nothing of the
/// applicant: its plausibility hint waits until settled, that is until the
/// applicant has changed the field or tried to submit or export the form.
/// A hint never stops a submit and never changes a refusal.
QString hintOf(const QString &key, const QString &value, const QDate &today, bool settled);

/// Whether field can have a message or a hint at all.
bool mayHint(const FieldSpec &field);
