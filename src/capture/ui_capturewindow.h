#pragma once

#include "capture/captureoverlay.h"
#include "capture/capturetool.h"
#include "platform/screenpicture.h"

#include <QImage>
#include <QWidget>

class Platform;
class Slide;

// The capture tool's window: frameless, above every other window and as large as the screen it
// froze. It shows the frozen screen composed with the selection, and the info box 图片框1 with the
// colour under the pointer and the instructions; every event goes to CaptureTool, which decides.
// An accepted square goes to the clipboard as a picture, which stays there after the window closes.
class CaptureWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int InfoSlideSteps = 34;
    static constexpr int InfoSlideStepPx = 5;
    static constexpr int InfoSlideStepMs = 4;

    // pointer: where the pointer is on the frozen screen as the window opens.
    CaptureWindow(const ScreenPicture &screen, const capture::Colours &colours, QPoint pointer,
                  QWidget *parent = nullptr);
    ~CaptureWindow() override;

    // Shows the window over the screen with the keyboard, and slides the info box in.
    void open();

    const CaptureTool &tool() const { return m_tool; }
    QWidget *infoBox() const { return m_infoBox; }
    Slide *infoSlide() const { return m_infoSlide; }
    // What the window and the info box show now.
    const QImage &screenImage() const { return m_screenImage; }
    const QImage &infoImage() const { return m_infoImage; }
    bool accepted() const { return m_tool.accepted(); }
    // The colour the info box shows: the pixel under the pointer as the window showed it.
    QColor pixelUnderPointer() const { return m_pixel; }

    // The tool's own arrow pointer, made from its picture.
    static QCursor arrowCursor();

Q_SIGNALS:
    // The tool has ended; the window is closing.
    void finished(bool accepted);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool overInfoBox(QPoint p) const;
    void moved(QPoint p);
    // Carries out what the tool asked for after an event.
    void settle();
    void redrawScreen();
    void redrawInfoBox();
    void applyPointer();
    // Puts an accepted picture on the clipboard and reports the end, once.
    void handOver();

    CaptureTool m_tool;
    QImage m_frozen;
    capture::Colours m_colours;
    QFont m_font;
    QFont m_coordinatesFont;
    QImage m_screenImage;
    QImage m_infoImage;
    QImage m_infoBackground;
    QWidget *m_infoBox = nullptr;
    Slide *m_infoSlide = nullptr;
    QPoint m_pointer{-1, -1};
    QColor m_pixel{0, 0, 0};
    capture::Pointer m_shownPointer = capture::Pointer::Arrow;
    bool m_done = false;
};

// Result of one run of the capture tool.
enum class CaptureResult
{
    Cancelled = 0,
    Accepted = 1,
    // There was no screen picture to freeze: nothing was shown.
    NoScreen,
};

// Freezes the screen under the pointer into a CaptureWindow and waits, letting events run, until the
// window closes. captureCursor draws the pointer into the frozen screen. Accepted means the clipboard
// now holds the chosen picture.
CaptureResult CaptureScreenRegion(Platform &platform, bool captureCursor, QColor frameColour = QColor(10, 100, 130),
                                  QColor boxFrameColour = QColor(0, 153, 255),
                                  QColor boxTextColour = QColor(0, 153, 255));
