#include "storage/datafile.h"
#include "ui/fieldmarks.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>

void MainWindow::_save()
{
    if (refuseInvalidForm(QStringLiteral("无法提交")))
        return;
    FormRecord record;
    for (const FieldSpec &f : ALL_FIELDS)
        record.append({f.key, _get(f.key)});
    QString error;
    if (!writeDataFile(DATA_FILE, serializeRecord(record), &error)) {
        Prompts::message(this, Prompts::Kind::Critical, QStringLiteral("提交失败"), error);
        return;
    }
    Prompts::message(this, Prompts::Kind::Information, QStringLiteral("已提交"),
                     QStringLiteral("资料已保存到：\n") + QDir::toNativeSeparators(DATA_FILE));
}

void MainWindow::_load()
{
    if (!QFileInfo::exists(DATA_FILE))
        return;
    QByteArray bytes;
    FormRecord record;
    QString error;
    if (!readDataFile(DATA_FILE, &bytes, &error) || !parseRecord(bytes, &record, &error)) {
        Prompts::message(this, Prompts::Kind::Warning, QStringLiteral("载入失败"), error);
        return;
    }
    QHash<QString, QString> members;
    for (const auto &member : record)
        members.insert(member.first, member.second);
    for (const FieldSpec &f : ALL_FIELDS) {
        const auto it = members.constFind(f.key);
        if (it != members.constEnd())
            _set(f.key, *it);
    }
    marks->clearAll();
}
