#include "export/pdffont.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QtEndian>

const char FONT_PATH[] = HKFORM_PDF_FONT;

namespace {

struct Registration {
    QString path;
    QString family; // empty until loaded
};

QHash<QString, Registration> &registrations()
{
    static QHash<QString, Registration> fonts;
    return fonts;
}

quint16 be16(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

quint32 be32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

QByteArray readAt(QFile &file, qint64 offset, qint64 size)
{
    if (!file.seek(offset))
        return {};
    QByteArray bytes = file.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

// Qt lists the families of all faces of a collection, and nothing promises
// that list is in face order, so face 0's own names are read from its name
// table. Only the headers and that table are read, not the whole file.
// Empty when the file is no font with TrueType outlines.
QStringList faceZeroFamilies(QFile &file)
{
    qint64 faceOffset = 0;
    QByteArray header = readAt(file, 0, 12);
    if (header.startsWith("ttcf")) {
        const QByteArray offsets = readAt(file, 12, 4);
        if (offsets.isEmpty() || be32(header, 8) == 0)
            return {};
        faceOffset = be32(offsets, 0);
        header = readAt(file, faceOffset, 12);
    }
    if (header.isEmpty() || (be32(header, 0) != 0x00010000 && !header.startsWith("true")))
        return {};

    const int tableCount = be16(header, 4);
    const QByteArray directory = readAt(file, faceOffset + 12, tableCount * 16);
    if (directory.isEmpty())
        return {};
    qint64 nameOffset = -1;
    qint64 nameLength = 0;
    bool outlines = false;
    for (int i = 0; i < tableCount; ++i) {
        const QByteArray tag = directory.mid(i * 16, 4);
        if (tag == "glyf") {
            outlines = true;
        } else if (tag == "name") {
            nameOffset = be32(directory, i * 16 + 8);
            nameLength = be32(directory, i * 16 + 12);
        }
    }
    constexpr qint64 MaxNameTable = 1 << 20;
    if (!outlines || nameOffset < 0 || nameLength < 6 || nameLength > MaxNameTable)
        return {};
    const QByteArray table = readAt(file, nameOffset, nameLength);
    if (table.isEmpty())
        return {};

    enum { FamilyName = 1, TypographicFamilyName = 16 };
    const int recordCount = be16(table, 2);
    const int storage = be16(table, 4);
    QStringList families;
    for (int i = 0; i < recordCount && 6 + (i + 1) * 12 <= table.size(); ++i) {
        const int record = 6 + i * 12;
        const int platform = be16(table, record);
        const int encoding = be16(table, record + 2);
        const int nameId = be16(table, record + 6);
        const int length = be16(table, record + 8);
        const int start = storage + be16(table, record + 10);
        if ((nameId != FamilyName && nameId != TypographicFamilyName) || start + length > table.size())
            continue;
        QString family;
        if (platform == 0 || platform == 3) {
            for (int k = 0; k + 1 < length; k += 2)
                family.append(QChar(be16(table, start + k)));
        } else if (platform == 1 && encoding == 0) {
            family = QString::fromLatin1(table.constData() + start, length);
        }
        if (!family.isEmpty() && !families.contains(family, Qt::CaseInsensitive))
            families << family;
    }
    return families;
}

} // namespace

void registerPdfFont(const QString &path, const QString &name)
{
    if (QFileInfo(path).isFile())
        registrations().insert(name, {path, QString()});
}

bool loadPdfFont(const QString &name, QString *family, QString *error)
{
    const auto it = registrations().find(name);
    if (it == registrations().end()) {
        *error = QStringLiteral("没有可用的 PDF 字体“%1”：程序启动时未找到字体文件。").arg(name);
        return false;
    }
    if (!it->family.isEmpty()) {
        *family = it->family;
        return true;
    }

    const QString shownPath = QDir::toNativeSeparators(it->path);
    QFile file(it->path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取字体文件 %1：%2").arg(shownPath, file.errorString());
        return false;
    }
    const QStringList faceNames = faceZeroFamilies(file);
    file.close();
    if (faceNames.isEmpty()) {
        *error = QStringLiteral("字体文件 %1 不是 TrueType 字体或字体集。").arg(shownPath);
        return false;
    }

    const int id = QFontDatabase::addApplicationFont(it->path);
    if (id < 0) {
        *error = QStringLiteral("无法载入字体文件 %1。").arg(shownPath);
        return false;
    }
    QString loaded;
    for (const QString &candidate : QFontDatabase::applicationFontFamilies(id)) {
        if (faceNames.contains(candidate, Qt::CaseInsensitive)) {
            loaded = candidate;
            break;
        }
    }
    // Without font merging Qt would otherwise set the PDF in whatever it
    // substitutes, silently.
    if (loaded.isEmpty() || QFontInfo(pdfFont(loaded, 10)).family().compare(loaded, Qt::CaseInsensitive) != 0) {
        QFontDatabase::removeApplicationFont(id);
        *error = QStringLiteral("无法使用字体文件 %1 中的第一个字体。").arg(shownPath);
        return false;
    }
    it->family = loaded;
    *family = loaded;
    return true;
}

QFont pdfFont(const QString &family, double size)
{
    QFont font(family);
    font.setPixelSize(qRound(size * PDF_UNITS_PER_POINT));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferNoShaping));
    return font;
}

PdfDocument::Measure pdfTextMeasure(const QString &family)
{
    return [family](const QString &text, double size) {
        return QFontMetricsF(pdfFont(family, size)).horizontalAdvance(pdfDisplayText(text)) / PDF_UNITS_PER_POINT;
    };
}

QString pdfDisplayText(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return shown;
}
