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

// Microsoft YaHei is under 30 MB, Noto's CJK collections under 40 MB; a
// larger file is read no further.
constexpr qint64 MAX_FONT_FILE = 256 * 1024 * 1024;

struct Registration
{
    QString path; // empty when none of lookedFor existed
    QStringList lookedFor;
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

// Face 0 of the font file at path; empty, with *error, when it cannot be read or used.
QByteArray readFirstFace(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = pdfFontMessage(hostSystem(), FontTrouble::Unreadable, {path}, file.errorString());
        return {};
    }
    const qint64 size = file.size();
    const QByteArray bytes = size <= MAX_FONT_FILE ? file.read(size) : QByteArray();
    if (file.error() != QFileDevice::NoError) {
        *error = pdfFontMessage(hostSystem(), FontTrouble::Unreadable, {path}, file.errorString());
        return {};
    }
    // Windows' own font engine opens no collection, and the window keeps that
    // engine for its look; face 0 on its own opens everywhere.
    const QByteArray face = collectionFace(bytes);
    if (face.isEmpty())
        *error = pdfFontMessage(hostSystem(), FontTrouble::Damaged, {path});
    return face;
}

} // namespace

QStringList pdfFontFiles()
{
    return fontFilesFor(hostSystem(), QString::fromUtf8(FONT_PATH), systemFontsFolders());
}

QString pdfFontPath()
{
    const QStringList files = pdfFontFiles();
    for (const QString &file : files) {
        if (QFileInfo(file).isFile())
            return file;
    }
    return files.value(0);
}

void registerPdfFont(const QStringList &files, const QString &name)
{
    Registration registration{QString(), files, QString()};
    for (const QString &file : files) {
        if (QFileInfo(file).isFile()) {
            registration.path = file;
            break;
        }
    }
    registrations().insert(name, registration);
}

void registerPdfFont(const QString &path, const QString &name)
{
    registerPdfFont(QStringList{path}, name);
}

QString pdfFontMessage(HostSystem system, FontTrouble trouble, const QStringList &files, const QString &reason)
{
    QString problem;
    QString problemEn;
    switch (trouble) {
    case FontTrouble::Missing: {
        QStringList names;
        QStringList folders;
        for (const QString &file : files) {
            const QFileInfo info(file);
            if (!names.contains(info.fileName()))
                names << info.fileName();
            const QString folder = QDir::toNativeSeparators(info.path());
            if (!folders.contains(folder))
                folders << folder;
        }
        problem = QStringLiteral("找不到 PDF 字体：文件夹 %1 中没有 %2。")
                      .arg(folders.join(QStringLiteral("、")), names.join(QStringLiteral(" 或 ")));
        problemEn = QStringLiteral("The PDF font is not in the folder named above.");
        break;
    }
    case FontTrouble::Unreadable:
        problem = QStringLiteral("无法读取 PDF 字体文件 %1：%2").arg(QDir::toNativeSeparators(files.value(0)), reason);
        problemEn = QStringLiteral("The PDF font file named above cannot be read.");
        break;
    case FontTrouble::Damaged:
        problem = QStringLiteral("PDF 字体文件 %1 已损坏，或不是可用的 TrueType 字体。")
                      .arg(QDir::toNativeSeparators(files.value(0)));
        problemEn = QStringLiteral("The PDF font file named above is damaged or not a usable TrueType font.");
        break;
    }
    const QString advice
        = system == HostSystem::Windows
              ? QStringLiteral("微软雅黑（Microsoft YaHei）随 Windows 的中文语言支持提供：请在“设置”>“应用”>"
                               "“可选功能”中添加“中文(简体)补充字体”（已有时先删除再添加），然后重新启动本程序。")
              : QStringLiteral("请安装（或重新安装）字体软件包 fonts-wqy-microhei，然后重新启动本程序。"
                               "在 Debian 或 Ubuntu 上：\nsudo apt install --reinstall fonts-wqy-microhei");
    const QString adviceEn
        = system == HostSystem::Windows
              ? QStringLiteral("Microsoft YaHei comes with Windows' Chinese language support: in Settings > Apps > "
                               "Optional features, add “Chinese (Simplified) Supplemental Fonts” (if it is there, "
                               "remove it and add it again), then start this program again.")
              : QStringLiteral("Install (or reinstall) the font package fonts-wqy-microhei, on Debian or Ubuntu with "
                               "the command above, then start this program again.");
    // In both languages as the window's notices are: the Chinese, then the English.
    return problem + QStringLiteral("\n\n") + advice + QLatin1Char('\n') + problemEn + QLatin1Char(' ') + adviceEn;
}

bool loadPdfFont(const QString &name, QString *family, QString *error)
{
    const auto it = registrations().find(name);
    if (it == registrations().end()) {
        *error = QStringLiteral("没有登记为“%1”的 PDF 字体。").arg(name);
        return false;
    }
    if (!it->family.isEmpty()) {
        *family = it->family;
        return true;
    }
    if (it->path.isEmpty()) {
        *error = pdfFontMessage(hostSystem(), FontTrouble::Missing, it->lookedFor);
        return false;
    }

    const QByteArray face = readFirstFace(it->path, error);
    if (face.isEmpty())
        return false;
    const QString faceName = familyOf(face);
    const int id = faceName.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(face);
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
        if (id >= 0)
            QFontDatabase::removeApplicationFont(id);
        *error = pdfFontMessage(hostSystem(), FontTrouble::Damaged, {it->path});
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
