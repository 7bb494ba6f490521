// The reference of the start-up benchmark: the least a Qt Widgets program does to show a
// frameless window of a given size filled with the player's background colour.
// Usage: bench_bare_window WIDTH HEIGHT

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 403;
    const int height = argc > 2 ? std::atoi(argv[2]) : 394;
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, QColor(156, 24, 24));
    window.setPalette(p);
    window.setAutoFillBackground(true);
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setFixedSize(width, height);
    window.show();
    return app.exec();
}
