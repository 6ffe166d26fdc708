#include "storage/datafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

bool fail(QString *error, const QString &description)
{
    if (error)
        *error = description;
    return false;
}

// Qt 5 writes an unpaired surrogate as "?"; U+FFFD at least shows that a
// character was lost.
std::string toUtf8(QString text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text.toStdString();
}

// The parser reports the byte it stopped at; a person counts lines and
// characters, so the column counts UTF-8 sequences rather than bytes.
QString positionOf(const QByteArray &bytes, std::size_t byte)
{
    const int stop = int(qBound<std::size_t>(1, byte, std::size_t(bytes.size()) + 1)) - 1;
    int line = 1;
    int column = 1;
    for (int i = 0; i < stop; ++i) {
        const uchar c = uchar(bytes.at(i));
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return QStringLiteral("第 %1 行第 %2 列").arg(line).arg(column);
}

QString syntaxError(const QByteArray &bytes, std::size_t byte)
{
    return QStringLiteral("文件不是有效的 JSON：%1附近有错误。").arg(positionOf(bytes, byte));
}

QString textOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

} // namespace

QByteArray serializeRecord(const FormRecord &record, HostSystem system)
{
    // Each member is converted, escaped and appended on its own, and its
    // temporary copies are gone before the next one is made: building the
    // whole object first and dumping it as one growing string would keep
    // several copies of a large form alive at once, all in fresh memory.
    std::vector<std::pair<std::string, const QString *>> members;
    for (const auto &[key, value] : record) {
        std::string name = toUtf8(key);
        const auto same = [&name](const auto &member) { return member.first == name; };
        if (const auto it = std::find_if(members.begin(), members.end(), same); it != members.end())
            it->second = &value;
        else
            members.emplace_back(std::move(name), &value);
    }

    const QByteArray lineBreak = system == HostSystem::Windows ? "\r\n" : "\n";
    const auto dumped
        = [](std::string text) { return Json(std::move(text)).dump(-1, ' ', false, Json::error_handler_t::replace); };
    QByteArray text = '{' + lineBreak;
    for (std::size_t i = 0; i < members.size(); ++i) {
        text += "  ";
        text += QByteArray::fromStdString(dumped(members[i].first));
        text += ": ";
        const std::string value = dumped(toUtf8(*members[i].second));
        text.append(value.data(), int(value.size()));
        if (i + 1 < members.size())
            text += ',';
        text += lineBreak;
    }
    text += '}';
    return text;
}

bool parseRecord(const QByteArray &bytes, FormRecord *record, QString *error)
{
    // The parser would skip a byte-order mark without a word; this program never writes one.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return fail(error, QStringLiteral("文件以字节顺序标记 (BOM) 开头，不是本程序写入的 UTF-8 格式。"));
    if (bytes.isEmpty())
        return fail(error, QStringLiteral("文件是空的，没有可以载入的资料。"));

    // The parser takes a NUL byte for the end of the input and would ignore
    // whatever follows it; JSON text holds none anywhere.
    if (const int nul = bytes.indexOf('\0'); nul >= 0)
        return fail(error, syntaxError(bytes, std::size_t(nul) + 1));

    Json root;
    try {
        root = Json::parse(bytes.cbegin(), bytes.cend());
    } catch (const Json::parse_error &e) {
        // Only the message tells ill-formed UTF-8 from other faults.
        if (std::string_view(e.what()).find("ill-formed UTF-8") == std::string_view::npos)
            return fail(error, syntaxError(bytes, e.byte));
        const QString where = positionOf(bytes, e.byte);
        return fail(error, QStringLiteral("文件不是有效的 UTF-8 文本：%1附近有无法识别的字节。").arg(where));
    } catch (const Json::out_of_range &) {
        return fail(error, QStringLiteral("文件中有超出范围的数字，无法载入。"));
    } catch (const Json::exception &) {
        return fail(error, QStringLiteral("文件不是有效的 JSON。"));
    }
    if (!root.is_object())
        return fail(error, QStringLiteral("文件的内容不是 JSON 对象，其中没有表单资料。"));

    FormRecord members;
    for (const auto &member : root.items())
        members.append({QString::fromStdString(member.key()), textOf(member.value())});
    *record = members;
    return true;
}

bool readDataFile(const QString &path, QByteArray *bytes, QString *error)
{
    const auto failed = [&](const QString &reason) {
        return fail(error, QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(path), reason));
    };

    // Opening a folder fails with no better reason than "Unknown error".
    if (QFileInfo(path).isDir())
        return failed(QStringLiteral("这是一个文件夹，不是文件。"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    *bytes = data;
    return true;
}

bool writeDataFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto failed = [&](const QString &reason) {
        return fail(error, QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), reason));
    };

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // QSaveFile hands the old file's permissions on to the new one; the form holds personal data.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed(file.errorString());
    // While the bytes still sit in QSaveFile's buffer, commit() on a full disk
    // can report success and put an empty file in place of the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    if (!file.commit())
        return failed(file.errorString());
    return true;
}
