#pragma once

#include "storage/datafile.h"

// The two records that saveloop writes in turn. They differ in every value
// and in length, so a file cut short or mixed from both matches neither.
inline FormRecord savedRecord(int which)
{
    FormRecord record;
    for (int i = 0; i < 26; ++i) {
        const QString value = QString::fromUtf8(which == 0 ? "第一份 first " : "第二份 second, longer ");
        record.append({QStringLiteral("field%1").arg(i), value.repeated(200 + 50 * which) + QString::number(i)});
    }
    return record;
}
