/*
 * Copies the form's texts into a value that can be read, changed and written back. Texts pair with
 * ALL_FIELDS purely by position, so both must keep the same order.
 */
#include "form/formsnapshot.h"

#include "form/schema.h"

FormSnapshot FormSnapshot::of(const Reader &read)
{
    FormSnapshot snapshot;
    snapshot.texts.reserve(ALL_FIELDS.size());
    for (const FieldSpec &f : ALL_FIELDS)
        snapshot.texts << read(f.key);
    return snapshot;
}

void FormSnapshot::restore(const Writer &write) const
{
    for (int i = 0; i < texts.size(); ++i)
        write(ALL_FIELDS[i].key, texts[i]);
}

QString FormSnapshot::text(const QString &key) const
{
    for (int i = 0; i < texts.size(); ++i) {
        if (ALL_FIELDS[i].key == key)
            return texts[i];
    }
    // An unknown key reads like an empty field.
    return {};
}

FormSnapshot FormSnapshot::with(const QString &key, const QString &text) const
{
    FormSnapshot changed = *this;
    for (int i = 0; i < changed.texts.size(); ++i) {
        // An unknown key matches nothing, and the copy comes back unchanged.
        if (ALL_FIELDS[i].key == key)
            changed.texts[i] = text;
    }
    return changed;
}

FormSnapshot FormSnapshot::trimmed() const
{
    FormSnapshot values = *this;
    for (QString &text : values.texts)
        text = text.trimmed();
    return values;
}
