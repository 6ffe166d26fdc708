#include "storage/datafile.h"

#include "diskfile.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>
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

// QString::fromUtf8 drops a U+FEFF at the start as a byte-order mark; in a
// value it is a character like any other.
QString fromUtf8(const std::string &text)
{
    std::size_t marks = 0;
    while (text.compare(marks * 3, 3, "\xEF\xBB\xBF") == 0)
        ++marks;
    const std::size_t rest = marks * 3;
    return QString(int(marks), QChar(0xFEFF)) + QString::fromUtf8(text.data() + rest, int(text.size() - rest));
}

// The quoted JSON text of a string, escaped as the data file's format wants it.
std::string jsonString(const std::string &text)
{
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString tooLarge(qint64 size)
{
    const qint64 mebibyte = 1024 * 1024;
    return QStringLiteral("大小约 %1 MB，超过了资料文件 %2 MB 的上限。")
        .arg((size + mebibyte - 1) / mebibyte)
        .arg(MAX_DATA_FILE_SIZE / mebibyte);
}

// nlohmann's out_of_range.406: a number too large for a double.
constexpr int NUMBER_OVERFLOW = 406;

// Builds the record straight from the parser's events. A DOM of ordered_json
// finds each member name by a linear search, which makes a file of many
// members take quadratic time, and its dump() recurses once per level of
// nesting, which a deeply nested value turns into a stack overflow.
class RecordReader
{
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return scalar("null", QString()); }
    bool boolean(bool value)
    {
        return value ? scalar("true", QStringLiteral("true")) : scalar("false", QStringLiteral("false"));
    }
    bool number_integer(number_integer_t value) { return number(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) { return number(std::to_string(value)); }
    bool number_float(number_float_t value, const string_t &) { return number(Json(value).dump()); }
    bool binary(binary_t &) { return false; } // JSON text has none
    bool string(string_t &value)
    {
        if (depth < 2 || ignoring)
            return scalar({}, fromUtf8(value));
        separate();
        nested += jsonString(value);
        return true;
    }

    bool start_object(std::size_t) { return open('{'); }
    bool end_object() { return close('}'); }
    bool start_array(std::size_t) { return open('['); }
    bool end_array() { return close(']'); }
    bool key(string_t &name)
    {
        if (ignoring)
            return true;
        if (depth == 1) {
            memberName = fromUtf8(name);
            return true;
        }
        if (!levels.back().first)
            nested += ',';
        levels.back().first = false;
        nested += jsonString(name);
        nested += ':';
        return true;
    }

    bool parse_error(std::size_t position, const std::string &, const Json::exception &e)
    {
        errorByte = position;
        errorId = e.id;
        errorText = e.what();
        return false;
    }

    FormRecord members;
    bool ignoring = false; // the top-level value is no object
    std::size_t errorByte = 0;
    int errorId = 0;
    std::string errorText;

private:
    struct Level
    {
        bool object;
        bool first;
    };

    bool number(const std::string &text) { return scalar(text, QString::fromStdString(text)); }

    // A value that is no container: its JSON text inside a member's nested
    // value, otherwise the member's text.
    bool scalar(const std::string &json, const QString &text)
    {
        if (depth == 0)
            ignoring = true;
        if (ignoring)
            return true;
        if (depth == 1) {
            setMember(text);
        } else {
            separate();
            nested += json;
        }
        return true;
    }

    bool open(char bracket)
    {
        if (depth++ == 0)
            ignoring = bracket != '{';
        if (ignoring || depth == 1)
            return true;
        if (depth == 2)
            nested.clear();
        else
            separate();
        nested += bracket;
        levels.push_back({bracket == '{', true});
        return true;
    }

    bool close(char bracket)
    {
        --depth;
        if (ignoring || depth == 0)
            return true;
        nested += bracket;
        levels.pop_back();
        if (depth == 1)
            setMember(QString::fromStdString(nested));
        return true;
    }

    // Between the elements of an array; in an object key() writes the comma.
    void separate()
    {
        Level &level = levels.back();
        if (level.object)
            return;
        if (!level.first)
            nested += ',';
        level.first = false;
    }

    // A name given twice keeps its first place and takes its last value.
    void setMember(const QString &text)
    {
        const auto known = places.constFind(memberName);
        if (known != places.constEnd()) {
            members[*known].second = text;
            return;
        }
        places.insert(memberName, members.size());
        members.append({memberName, text});
    }

    int depth = 0;
    QString memberName;
    QHash<QString, int> places;
    std::string nested;
    std::vector<Level> levels;
};

} // namespace

QByteArray serializeRecord(const FormRecord &record, HostSystem system)
{
    const std::string lineBreak = system == HostSystem::Windows ? "\r\n" : "\n";
    // Keys are compared as written, after unpaired surrogates became U+FFFD.
    std::vector<std::pair<std::string, std::string>> members;
    std::unordered_map<std::string, std::size_t> places;
    members.reserve(std::size_t(record.size()));
    for (const auto &[key, value] : record) {
        std::string name = jsonString(toUtf8(key));
        const auto [place, added] = places.emplace(name, members.size());
        if (added)
            members.emplace_back(std::move(name), jsonString(toUtf8(value)));
        else
            members[place->second].second = jsonString(toUtf8(value));
    }

    std::string text = "{" + lineBreak;
    for (std::size_t i = 0; i < members.size(); ++i) {
        text += "  " + members[i].first + ": " + members[i].second;
        if (i + 1 < members.size())
            text += ',';
        text += lineBreak;
    }
    text += '}';
    return QByteArray::fromStdString(text);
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

    RecordReader reader;
    if (!Json::sax_parse(bytes.cbegin(), bytes.cend(), &reader)) {
        if (reader.errorId == NUMBER_OVERFLOW)
            return fail(error, QStringLiteral("文件中有超出范围的数字，无法载入。"));
        // Only the message tells ill-formed UTF-8 from other faults.
        if (reader.errorText.find("ill-formed UTF-8") == std::string::npos)
            return fail(error, syntaxError(bytes, reader.errorByte));
        const QString where = positionOf(bytes, reader.errorByte);
        return fail(error, QStringLiteral("文件不是有效的 UTF-8 文本：%1附近有无法识别的字节。").arg(where));
    }
    if (reader.ignoring)
        return fail(error, QStringLiteral("文件的内容不是 JSON 对象，其中没有表单资料。"));
    *record = reader.members;
    return true;
}

bool readDataFile(const QString &path, QByteArray *bytes, QString *error)
{
    const auto failed = [&](const QString &reason) {
        return fail(error, QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(path), reason));
    };
    const QString folder = QStringLiteral("这是一个文件夹，不是文件。");

    QFile file;
    PathKind kind = PathKind::Other;
    qint64 size = 0;
    QString reason;
    if (!openToRead(&file, path, &kind, &size, &reason)) {
        if (kind == PathKind::Link)
            return failed(QStringLiteral("这是一个链接，不是普通文件；程序不读它指向的文件。"));
        // Windows opens no folder, and gives no better reason than access denied.
        if (pathKind(path) == PathKind::Folder)
            return failed(folder);
        return failed(fileErrorText(reason));
    }
    if (kind == PathKind::Folder)
        return failed(folder);
    // A named pipe or a device may never end.
    if (kind == PathKind::Other)
        return failed(QStringLiteral("这不是普通文件。"));
    if (size > MAX_DATA_FILE_SIZE)
        return failed(tooLarge(size));

    // One byte beyond the size, and beyond the limit at most, shows a file that grows meanwhile.
    QByteArray data(int(size) + 1, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        if (done == data.size()) {
            if (done > MAX_DATA_FILE_SIZE)
                return failed(tooLarge(done));
            data.resize(int(qMin(MAX_DATA_FILE_SIZE + 1, done * 2)));
        }
        const qint64 read = file.read(data.data() + done, data.size() - done);
        if (read < 0)
            return failed(fileErrorText(file.errorString()));
        if (read == 0)
            break;
        done += read;
    }
    data.truncate(int(done));
    *bytes = data;
    return true;
}

bool writeDataFile(const QString &path, const QByteArray &bytes, QString *error, WriteFailure *failure)
{
    const auto failed = [&](const QString &reason, WriteFailure kind = WriteFailure::Other) {
        if (failure)
            *failure = kind == WriteFailure::Other && isDiskFull(reason) ? WriteFailure::DiskFull : kind;
        return fail(error, QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), reason));
    };

    if (bytes.size() > MAX_DATA_FILE_SIZE)
        return failed(tooLarge(bytes.size()));
    bool folderRefused = false;
    if (const QString reason = saveFile(path, bytes, &folderRefused); !reason.isEmpty())
        return failed(reason, folderRefused ? WriteFailure::FolderNotWritable : WriteFailure::Other);
    return true;
}

QString unwritableFolderAdvice(HostSystem system)
{
    const QString example = system == HostSystem::Windows
                                ? QStringLiteral("“C:\\Program Files”之类的文件夹只有管理员才能写入。")
                                : QStringLiteral("/opt、/usr 之类的系统文件夹只有管理员才能写入。");
    return QStringLiteral(
               "资料文件保存在程序所在的文件夹里，而这个文件夹不允许写入。%1"
               "请把程序所在的整个文件夹移到您可以写入的地方，例如“文档”文件夹，再从那里启动程序。\n"
               "The data file is kept beside the program, and this folder cannot be written. "
               "Move the program's folder to a place you can write, such as Documents, and start it from there.")
        .arg(example);
}

QString fullDiskAdvice()
{
    return QStringLiteral(
        "磁盘上没有空间了。请删除不需要的文件，腾出一些空间；或者把程序所在的整个文件夹移到空间充足的磁盘上，"
        "再从那里启动程序。\n"
        "The disk is full. Free some space by deleting files you do not need, or move the program's folder to a "
        "disk with room and start it from there.");
}

QString unwritableFolderNotice(const QString &folder)
{
    const QString reason = folderWriteTrouble(folder);
    if (reason.isEmpty())
        return {};
    return QStringLiteral("这个文件夹不能写入，提交的资料和草稿都无法保存在这里：%1\n原因：%2。填写、导出 PDF "
                          "和打印照常可用。\n"
                          "This folder cannot be written, so neither submit nor drafts can be saved here. "
                          "Filling in, export and print still work.\n")
               .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), reason)
           + unwritableFolderAdvice();
}

QString draftTroubleNotice(const QString &trouble)
{
    return QStringLiteral("草稿无法保存：程序意外结束时，尚未提交的内容会丢失。\n"
                          "The draft cannot be saved: if the program ends unexpectedly, unsubmitted work is lost.\n")
           + trouble;
}

QString writeFailureAdvice(WriteFailure failure)
{
    switch (failure) {
    case WriteFailure::FolderNotWritable:
        return unwritableFolderAdvice();
    case WriteFailure::DiskFull:
        return fullDiskAdvice();
    case WriteFailure::Other:
        break;
    }
    return {};
}
