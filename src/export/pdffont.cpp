#include "export/pdffont.h"

#include "export/fontcollection.h"
#include "export/fontfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>

const char FONT_PATH[] = HKFORM_PDF_FONT;

namespace {

struct Registration
{
    QString path;
    QString family; // empty until loaded
};

QHash<QString, Registration> &registrations()
{
    static QHash<QString, Registration> fonts;
    return fonts;
}

// The family of a font file's only face. Empty when it is no font with
// TrueType outlines, the only kind the PDF writer embeds as a subset.
QString familyOf(const QByteArray &face)
{
    const QRawFont raw(face, 10);
    if (!raw.isValid() || raw.fontTable("glyf").isEmpty())
        return {};
    return raw.familyName();
}

} // namespace

QString pdfFontPath()
{
    return fontFileIn(QString::fromUtf8(FONT_PATH), systemFontsFolder());
}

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
    // Windows' own font engine opens no collection, and the window keeps that
    // engine for its look; face 0 on its own opens everywhere.
    const QByteArray face = collectionFace(file.readAll());
    file.close();
    const QString faceName = face.isEmpty() ? QString() : familyOf(face);
    if (faceName.isEmpty()) {
        *error = QStringLiteral("字体文件 %1 不是 TrueType 字体或字体集。").arg(shownPath);
        return false;
    }

    const int id = QFontDatabase::addApplicationFontFromData(face);
    if (id < 0) {
        *error = QStringLiteral("无法载入字体文件 %1。").arg(shownPath);
        return false;
    }
    QString loaded;
    for (const QString &candidate : QFontDatabase::applicationFontFamilies(id)) {
        if (candidate.compare(faceName, Qt::CaseInsensitive) == 0) {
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
    // A character the face lacks is taken from another font, embedded like the
    // first, rather than drawn as an empty box. Symbola is asked for first: it
    // has emoji as outlines, where a colour emoji font has bitmaps that a PDF
    // cannot embed as a font. Where it is missing the system's fallback serves.
    font.setFamilies({family, QStringLiteral("Symbola")});
    font.setPixelSize(qRound(size * PDF_UNITS_PER_POINT));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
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
