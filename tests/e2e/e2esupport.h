#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>

class DataFolder;

// What the end-to-end tests share: a private X server, the real programs run on it, xdotool, the
// screenshots and the companion tool's dump.
namespace E2e {

QString findTool(const char *name);
// The tools among names that are not installed (an end-to-end test skips when any is missing).
QStringList missingTools(std::initializer_list<const char *> names);

// Ends a process started by the test: SIGTERM first, SIGKILL when it has not ended after 15 s.
// False when it had to be killed.
bool stop(QProcess *process);

// A private Xvfb. It takes the display number in YENDRA_E2E_DISPLAY when that is set (so runs that
// share a machine can keep apart), otherwise the first free one.
class XServer
{
public:
    ~XServer();

    bool start(QSize screen, QString *error);
    void stop();
    QString display() const { return m_display; }
    QSize screen() const { return m_screen; }

    // The system environment pointed at this server (Qt programs on its xcb platform), with a UTF-8
    // locale.
    QProcessEnvironment environment() const;
    // Runs program on this server and waits for its end, timeoutMs at most: its exit code, -1 when it
    // did not start, crashed or did not end in time. Its standard output goes into *output.
    int run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
            int timeoutMs = 20000) const;
    // Runs xdotool on this server and returns its standard output.
    QByteArray xdotool(const QStringList &arguments) const;
    // Runs xdotool on this server; true when it ended with exit code 0.
    bool xdotoolSucceeds(const QStringList &arguments) const;
    // The whole screen as a PNG named `name` in the folder YENDRA_E2E_SCREENSHOTS names (nothing
    // happens when it is not set); the name is made safe for a file name.
    void screenshot(const QString &name) const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_display;
    QSize m_screen;
};

// A program the test runs on its X server (the program under test or a helper) that tells how far it
// got in lines on its standard output or its errors, which the test waits for. It is ended with the
// object at the latest.
class Program
{
public:
    ~Program();

    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    void stop();
    // The first line not yet waited for that contains `text`, once the program has printed it; the
    // lines before it are passed over. Empty when the program ended or timeoutMs passed first.
    QByteArray waitForLine(const QByteArray &text, int timeoutMs);
    // All the program printed so far, its errors included, for a failure's message.
    QByteArray output();

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    qsizetype m_read = 0; // how much of m_output the waits have passed over
};

// The file for a screenshot named `name` (made safe for a file name) in the folder
// YENDRA_E2E_SCREENSHOTS names, the folder made where it is missing; empty when it is not set.
QString screenshotFile(const QString &name);
// Keeps a copy of a picture of the screen the test took itself as the screenshot `name`.
void keepScreenshot(const QString &picture, const QString &name);

// Copies the program file under test into programFolder (the data folder lies beside it, as for a
// user), so that it finds that data folder.
QString installProgram(const QString &source, const QString &programFolder);

// Every record of the data folder as `yendra-data dump` prints it, one object per record; empty when
// the tool failed (its message then goes into *error).
QList<QJsonObject> dump(const QString &tool, const DataFolder &folder, const QString &passwordFile = {},
                        QString *error = nullptr);

} // namespace E2e
