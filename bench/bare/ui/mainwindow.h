#pragma once

// Stands in for the form's window in the bare start-up program, which is
// built from the program's own main.cpp: the same start-up, and an empty
// window of the same size.

#include <QMainWindow>

#include <functional>

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(const QString &, const QString & = QString())
    {
        setWindowTitle(QStringLiteral("Wendrel App"));
        resize(1280, 820);
    }

    bool endSession(const std::function<bool()> &)
    {
        emit ended();
        return true;
    }
    void noteUnguardedFolder(const QString &) {}

signals:
    void ended();
};
