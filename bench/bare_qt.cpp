// A bare window as Qt starts it by default, ended after its first frame: the
// floor for what the program's own start-up changes, such as OpenGL on X11.

#include <QApplication>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(QSize(1280, 820).boundedTo(window.screen()->availableGeometry().size()));
    window.show();
    return app.exec();
}
