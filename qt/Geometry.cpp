#include "Geometry.h"

#include <QBasicTimer>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace pocherkon {
namespace {

const QString kWatchName = QStringLiteral("FrameWatch");

// Keeps a window placed while the window manager frames it: at the
// window's events, and a few times a second, as the frame may come without
// anything reaching the window afterwards, and a place asked for before the
// window was shown may have been lost on the way.
class PlaceWatch : public QObject {
public:
    PlaceWatch(QWidget &window, std::function<bool()> place)
        : QObject(&window), window_(window), place_(std::move(place)) {
        setObjectName(kWatchName);
        timer_.start(50, this);
        window_.installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            // Once the event under way is through.
            QMetaObject::invokeMethod(this, &PlaceWatch::Check, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }

protected:
    void timerEvent(QTimerEvent *) override {
        // Given up after a few seconds.
        if (++ticks_ > 100 || !window_.isVisible()) {
            Stop();
            return;
        }
        Check();
    }

private:
    void Check() {
        if (done_ || !window_.isVisible() || window_.isMinimized())
            return;
        // Settled once it has stayed in place for half a second: a window
        // manager may still move it as it takes the window on.
        stable_ = place_() ? stable_ + 1 : 0;
        if (stable_ >= 10)
            Stop();
    }

    void Stop() {
        if (done_)
            return;
        done_ = true;
        timer_.stop();
        window_.removeEventFilter(this);
        setObjectName(QString());
        deleteLater();
    }

    QWidget &window_;
    std::function<bool()> place_;
    QBasicTimer timer_;
    int ticks_ = 0;
    int stable_ = 0;
    bool done_ = false;
};

} // namespace

QMargins FrameMargins(const QWidget &window) {
    // Asked of the native window each time: the widget's own idea of its
    // frame is brought up to date only when the window moves.
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

bool MoveOuter(QWidget &window, QPoint outer, const QMargins &frame) {
    // A window's geometry is that of its inside, wherever the frame is.
    const QRect inside(outer + QPoint(frame.left(), frame.top()), window.size());
    // Where a shown window really is, as the window system says.
    const QWindow *handle = window.windowHandle();
    const QPoint actual = handle && window.isVisible() ? handle->mapToGlobal(QPoint(0, 0))
                                                       : window.geometry().topLeft();
    if (inside == window.geometry() && inside.topLeft() == actual)
        return true;
    // Qt skips a move to where it believes the window is already.
    if (inside == window.geometry())
        window.setGeometry(inside.translated(1, 0));
    window.setGeometry(inside);
    return false;
}

void KeepPlacedWhileFramed(QWidget &window, std::function<bool()> place) {
    if (window.findChild<QObject *>(kWatchName, Qt::FindDirectChildrenOnly))
        return;
    new PlaceWatch(window, std::move(place));
}

} // namespace pocherkon
