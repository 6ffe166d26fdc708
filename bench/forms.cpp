/*
 * Makes the form records the benchmarks run on, all read from one JSON file in the Qt resources.
 * The longer forms start from that record and replace only values, so the keys and their order
 * stay the same. A form or font that does not load throws.
 */
#include "forms.h"

#include "export/pdffont.h"

#include <QFile>
#include <QHash>

#include <stdexcept>

FormRecord filledForm()
{
    QFile file(QStringLiteral(":/bench/filled_form.json"));
    FormRecord record;
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !parseRecord(file.readAll(), &record, &error))
        throw std::runtime_error("the filled form does not load: " + error.toStdString());
    return record;
}

FieldReader readerOf(const FormRecord &record)
{
    QHash<QString, QString> values;
    for (const auto &[key, value] : record)
        values.insert(key, value);
    // The copy captured here lets record be a temporary; an unknown key reads as empty.
    return [values](const QString &key) { return values.value(key); };
}

FormRecord grownForm(qint64 totalBytes)
{
    FormRecord record = filledForm();
    const qint64 share = totalBytes / record.size();
    for (auto &[key, value] : record) {
        // The newline lets even an empty value grow, so the loop below ends.
        const QByteArray line = value.toUtf8() + '\n';
        QByteArray grown;
        grown.reserve(int(share + line.size()));
        while (grown.size() < share)
            grown += line;
        // Cut at a character boundary: never inside a UTF-8 sequence.
        int end = int(share);
        // With the 7-byte line "文员\n" and a share of 9, end steps back from 9 to 7, keeping one
        // whole line.
        while (end > 0 && (uchar(grown.at(end)) & 0xC0) == 0x80)
            --end;
        value = QString::fromUtf8(grown.left(end));
    }
    return record;
}

FormRecord withRemarks(int length)
{
    const QString paragraph
        = QStringLiteral("本人性格开朗，工作认真负责，善于与不同部门沟通合作，能在压力下按时完成任务。"
                         "Experienced with warehouse systems, shift rosters and customer enquiries; "
                         "able to start within one month and to work weekends when needed. "
                         "曾参与两次系统升级项目，负责用户培训及操作手册编写，获公司年度优秀员工奖。\n");
    QString remarks;
    remarks.reserve(length + paragraph.size());
    while (remarks.size() < length)
        remarks += paragraph;
    // length counts UTF-16 units; the paragraph has no surrogate pair to split.
    remarks.truncate(length);

    FormRecord record = filledForm();
    for (auto &[key, value] : record) {
        if (key == QLatin1String("remarks"))
            value = remarks;
    }
    return record;
}

QString pdfFamily()
{
    QString family;
    QString error;
    if (!loadPdfFont(QString::fromLatin1(PDF_FONT_NAME), &family, &error))
        throw std::runtime_error(error.toStdString());
    return family;
}

void plainWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // No sync here: closing the file on return hands over the bytes.
    file.write(bytes);
}
