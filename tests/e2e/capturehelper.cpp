// A helper of the capture tool's end-to-end test, run on the test's X server:
//   capturehelper show            a frameless window over the whole screen with the known pattern;
//                                 prints "shown" once it is on screen and stays until ended
//   capturehelper clipboard FILE  writes the clipboard's picture to FILE as PNG; exit 1 without one
//   capturehelper grab FILE       writes what the screen shows to FILE as PNG
//   capturehelper pointer FILE    writes the pointer's current picture to FILE as PNG and prints its
//                                 hot spot as "x,y"; exit 1 where it cannot be read

#include "capturepattern.h"
#include "platform/qtplatform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

class PatternWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, capturePattern(size()));
        if (!m_told) {
            m_told = true;
            // After the first paint has reached the server.
            QTimer::singleShot(200, [] {
                std::puts("shown");
                std::fflush(stdout);
            });
        }
    }

private:
    bool m_told = false;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("show")) {
        PatternWindow window;
        window.setFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setGeometry(QGuiApplication::primaryScreen()->geometry());
        window.show();
        return QGuiApplication::exec();
    }
    if (mode == QLatin1String("clipboard") && args.size() == 3) {
        const QImage picture = QGuiApplication::clipboard()->image();
        return !picture.isNull() && picture.save(args.at(2), "PNG") ? 0 : 1;
    }
    if (mode == QLatin1String("grab") && args.size() == 3)
        return QGuiApplication::primaryScreen()->grabWindow(0).save(args.at(2), "PNG") ? 0 : 1;
    if (mode == QLatin1String("pointer") && args.size() == 3) {
        const PointerPicture pointer = QtPlatform().pointerPicture();
        if (pointer.picture.isNull() || !pointer.picture.save(args.at(2), "PNG"))
            return 1;
        std::printf("%d,%d\n", pointer.hotSpot.x(), pointer.hotSpot.y());
        return 0;
    }
    std::fputs("usage: capturehelper show | clipboard FILE | grab FILE | pointer FILE\n", stderr);
    return 2;
}
