// A helper of the end-to-end test, run on the test's X server: another program to drag a file out of.
//   draghelper FILE X Y W H   a frameless window at (X, Y) of W x H pixels; a left press in it starts an
//                             XDND drag that carries FILE as a file: URL
// It tells the driver on standard output, one line each:
//   shown                     the window is on the screen and painted
//   dragging                  the drag has started (the pointer must move for it to find a target)
//   target accepts            the window under the pointer accepts the drop
//   target refuses            it does not (or there is no drop target there)
//   dropped ACTION            the drag has ended: copy, move, link or ignore
// and it stays until ended, so that the target can still ask for the data after the drop.

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

void tell(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

const char *actionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    default:
        return "ignore";
    }
}

class SourceWindow : public QRasterWindow
{
public:
    explicit SourceWindow(const QString &file) : m_file(file) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect area(QPoint(), size());
        p.fillRect(area, QColor(0x2e, 0x7d, 0x32));
        p.setPen(Qt::white);
        p.drawText(area.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWrapAnywhere, m_file.section('/', -1));
        if (!m_told) {
            m_told = true;
            // After the first paint has reached the server.
            QTimer::singleShot(200, [] { tell("shown"); });
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_file)});
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
            tell(action == Qt::IgnoreAction ? "target refuses" : "target accepts");
        });
        tell("dragging");
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        const QByteArray line = QByteArray("dropped ") + actionName(done);
        tell(line.constData());
    }

private:
    QString m_file;
    bool m_told = false;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    bool ok = args.size() == 6;
    int numbers[4] = {};
    for (int i = 0; ok && i < 4; ++i)
        numbers[i] = args.at(i + 2).toInt(&ok);
    if (!ok) {
        std::fputs("usage: draghelper FILE X Y W H\n", stderr);
        return 2;
    }
    SourceWindow window(args.at(1));
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(numbers[0], numbers[1], numbers[2], numbers[3]);
    window.show();
    return QGuiApplication::exec();
}
