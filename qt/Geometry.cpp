#include "Geometry.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace pocherkon {
namespace {

const QString kWatchName = QStringLiteral("FrameWatch");

// Watches the window's events until its frame is known.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget &window, std::function<void()> then)
        : QObject(&window), window_(window), then_(std::move(then)) {
        setObjectName(kWatchName);
    }

    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            if (!FrameMargins(window_).isNull()) {
                // Once the event is through.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        const std::function<void()> then = std::move(then_);
                        deleteLater();
                        then();
                    },
                    Qt::QueuedConnection);
                window_.removeEventFilter(this);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget &window_;
    std::function<void()> then_;
};

} // namespace

QMargins FrameMargins(const QWidget &window) {
    // Asked of the native window each time: the widget's own idea of its
    // frame is brought up to date only when the window moves.
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void MoveOuter(QWidget &window, QPoint outer, const QMargins &frame) {
    // A window's geometry is that of its inside, wherever the frame is.
    const QRect inside(outer + QPoint(frame.left(), frame.top()), window.size());
    if (inside != window.geometry())
        window.setGeometry(inside);
}

void WhenFramed(QWidget &window, std::function<void()> then) {
    if (!FrameMargins(window).isNull()) {
        then();
        return;
    }
    if (window.findChild<QObject *>(kWatchName, Qt::FindDirectChildrenOnly))
        return;
    window.installEventFilter(new FrameWatch(window, std::move(then)));
}

} // namespace pocherkon
