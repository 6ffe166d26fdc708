#include "ui/savedialog.h"

#include "ui/keys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#ifdef Q_OS_WIN
#include <shobjidl.h>
#include <windows.h>
#endif

namespace {

QString filterSuffix(const QString &filter)
{
    return QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter).captured(1);
}

QString qtSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    // Writes to the user's QSettings fail there, whoever runs the program:
    // /dev/null is no folder. Windows keeps these settings in the registry,
    // where no path applies.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QFileDialog dialog(parent, caption, proposed, filter);
    // The desktop's dialog in its place (GTK's on GNOME) keeps a list of recent files of its own.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    ignoreHeldKeys(&dialog);
    // Given the filter's suffix, the dialog adds it to a bare name itself and
    // asks about replacing the file that will really be written.
    const QString suffix = filterSuffix(filter);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

#ifdef Q_OS_WIN
template<typename T> struct Released
{
    T *p = nullptr;
    ~Released()
    {
        if (p)
            p->Release();
    }
};

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// The dialog Qt itself shows on Windows, without Qt's settings around it.
// Nothing goes to the recent documents; the modal loop is the dialog's own.
// False where the system has no such dialog.
bool windowsSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter,
                         QString *chosen)
{
    Released<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.p))))
        return false;
    const QString pattern = QStringLiteral("*.") + filterSuffix(filter);
    const COMDLG_FILTERSPEC types[] = {{wide(filter), wide(pattern)}};
    dialog.p->SetFileTypes(1, types);
    dialog.p->SetDefaultExtension(wide(filterSuffix(filter)));
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.p->GetOptions(&options);
    dialog.p->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR
                         | FOS_DONTADDTORECENT);
    dialog.p->SetTitle(wide(caption));
    const QFileInfo target(proposed);
    const QString folder = QDir::toNativeSeparators(target.absolutePath());
    Released<IShellItem> folderItem;
    if (SUCCEEDED(SHCreateItemFromParsingName(wide(folder), nullptr, IID_PPV_ARGS(&folderItem.p))))
        dialog.p->SetFolder(folderItem.p);
    dialog.p->SetFileName(wide(target.fileName()));
    const HWND owner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    chosen->clear();
    if (FAILED(dialog.p->Show(owner)))
        return true;
    Released<IShellItem> result;
    wchar_t *path = nullptr;
    if (SUCCEEDED(dialog.p->GetResult(&result.p)) && SUCCEEDED(result.p->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        *chosen = QDir::fromNativeSeparators(QString::fromWCharArray(path));
        CoTaskMemFree(path);
    }
    return true;
}
#endif

} // namespace

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
#ifdef Q_OS_WIN
    QString chosen;
    if (!QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs)
        && windowsSaveFileName(parent, caption, proposed, filter, &chosen))
        return chosen;
#endif
    return qtSaveFileName(parent, caption, proposed, filter);
}
