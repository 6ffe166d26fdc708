#pragma once

#include <QString>

struct FieldSpec;

/// value with the full-width forms of ASCII (U+FF01 to U+FF5E) and the
/// ideographic space U+3000 replaced by their ASCII counterparts.
QString foldFullWidth(const QString &value);

/// Whether value (trimmed) fails field's check only because it holds
/// full-width forms: it fails as it is and passes once folded. Chinese input
/// methods type these forms, which look like the ones the checks expect.
bool failsOnlyForFullWidth(const FieldSpec &field, const QString &value);

/// For a value of a field that a program reads (e-mail, phone, identity card,
/// year of graduation) holding full-width forms, the hint that names every one
/// of them with its half-width form: as the reason it fails when folding
/// mends it, else as a note that it holds them. For a phone number that passes
/// once folded and rid of its spaces and hyphens, one hint saying so, with the
/// value as it would pass. Otherwise an empty string. The value itself stays
/// as typed.
QString fullWidthHint(const FieldSpec &field, const QString &value);
