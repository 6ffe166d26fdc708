#include "form/validation.h"
#include "ui/mainwindow.h"

QStringList MainWindow::_validate() const
{
    return validateForm([this](const QString &key) { return _get(key); });
}
