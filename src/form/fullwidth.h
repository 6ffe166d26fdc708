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

/// For such a value, the hint that names the full-width characters it must
/// not keep, with their half-width forms; otherwise an empty string. The
/// value itself stays as typed.
QString fullWidthHint(const FieldSpec &field, const QString &value);
