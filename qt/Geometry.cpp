#include "Geometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace pocherkon {
namespace {

const QString kArrivalName = QStringLiteral("FrameArrival");

// Waits, through the window's own events, for the window manager's frame:
// its size is known only once the window is framed, after Qt has asked for
// the window to be shown. Then places the window once more if the frame
// differs from the guess, and goes.
class FrameArrival : public QObject {
public:
    FrameArrival(QWidget &window, QMargins guess, std::function<QPoint(const QMargins &)> place)
        : QObject(&window), window_(window), guess_(guess), place_(std::move(place)) {
        setObjectName(kArrivalName);
        window_.installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Hide:
            Stop();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            Check();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Check() {
        const QMargins frame = FrameMargins(window_);
        if (frame.isNull())
            return;
        // Placed again where the guess was wrong.
        if (frame != guess_)
            MoveFrameTo(window_, place_(frame), frame);
        Stop();
    }

    void Stop() {
        setObjectName(QString());
        window_.removeEventFilter(this);
        deleteLater();
    }

    QWidget &window_;
    QMargins guess_;
    std::function<QPoint(const QMargins &)> place_;
};

} // namespace

std::vector<Monitor> Monitors() {
    if (const MonitorSource &source = Hook<MonitorSource>::Installed())
        return source();
    std::vector<Monitor> monitors;
    for (const QScreen *screen : QGuiApplication::screens())
        monitors.push_back({FromQRect(screen->geometry()), FromQRect(screen->availableGeometry())});
    return monitors;
}

QMargins FrameMargins(const QWidget &window) {
    // Asked of the native window each time: the widget's own idea of its
    // frame is brought up to date only when the window moves.
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void MoveFrameTo(QWidget &window, QPoint outer, const QMargins &frame) {
    if (!frame.isNull()) {
        // With a frame to go by, the inside is placed: Qt then sets the frame
        // round it at its true size in the screen's pixels, where the
        // margins, scaled one by one, may each be a pixel off.
        const QRect inside(outer + QPoint(frame.left(), frame.top()), window.size());
        if (inside != window.geometry())
            window.setGeometry(inside);
        return;
    }
    // Before the native window exists, a top-level widget's move() is taken
    // to include the frame, and the native window is made so; after, the
    // native window is told so itself.
    QWindow *handle = window.windowHandle();
    if (handle && handle->handle())
        handle->setFramePosition(outer);
    else
        window.move(outer);
}

void PlaceFramed(QWidget &window, const QMargins &guess,
                 std::function<QPoint(const QMargins &)> place) {
    MoveFrameTo(window, place(guess), guess);
    for (QObject *earlier :
         window.findChildren<QObject *>(kArrivalName, Qt::FindDirectChildrenOnly))
        delete earlier;
    new FrameArrival(window, guess, std::move(place));
}

} // namespace pocherkon
