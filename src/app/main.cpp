#include "app/ui_sidebarwindow.h"
#include "platform/qtplatform.h"
#include "platform/terminationwatcher.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace {

bool displayAvailable()
{
    const auto set = [](const char *name) { return std::getenv(name) && *std::getenv(name); };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

void reportFatal(const QString &message)
{
    std::fprintf(stderr, "yendra: %s\n", qPrintable(message));
    QMessageBox::critical(nullptr, QStringLiteral("Yendra"), message);
}

} // namespace

int main(int argc, char *argv[])
{
    if (!displayAvailable()) {
        std::fprintf(stderr, "yendra: no display to show the sidebar on (DISPLAY is not set)\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Yendra"));
    QApplication::setQuitOnLastWindowClosed(false);

    QtPlatform platform;
    SidebarWindow window(platform);
    int exitCode = -1;
    QObject::connect(&window, &SidebarWindow::fatalError, &app, &reportFatal);
    QObject::connect(&window, &SidebarWindow::finished, &app, [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &window, &SidebarWindow::SaveAndExit);

    const StartupDecision decision = window.start();
    if (decision.road == StartupDecision::Road::EndSilently)
        return 0;
    if (decision.road == StartupDecision::Road::Failed) {
        reportFatal(decision.error);
        return 1;
    }
    // The run may already be over (a load that failed during start-up).
    if (exitCode >= 0)
        return exitCode;
    return app.exec();
}
