#pragma once
// The widget that shows the floor plan: a cursor and drag behaviour per tool,
// zoom steps, and scrolling by itself while a drag nears its edge.

#include <QCursor>
#include <QGraphicsView>
#include <QTimer>

class MapGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit MapGraphicsView(QWidget* parent = nullptr);
    ~MapGraphicsView() override = default;

    void createCursors();
    // Follows the scene's tool changes.
    void connectToScene();

    // The cursor and drag mode of a tool; false for a drag mode left unchanged.
    QCursor cursorForTool(int tool) const;
    static bool dragModeForTool(int tool, DragMode& mode);

    QCursor panCursor;
    QCursor zoomCursor;
    QCursor fixtureCursor;
    QCursor lineCursor;
    QCursor rectCursor;
    QCursor labelCursor;
    QCursor resizeHorizontalCursor;
    QCursor resizeVerticalCursor;
    QCursor resizeDownhillCursor;
    QCursor resizeUphillCursor;

    // Zooms by a factor, refused when the scale would leave 0.07 to 100 or
    // become exactly 1.
    void scaleView(double factor);
    void fitToUnscaledRect(const QRectF& rect);
    QRectF getVisibleRect();
    // Starts, keeps or stops scrolling by itself for a drag at pos.
    void checkForAutoScroll(const QPointF& pos);

    int autoScrollTicks = 0;
    QTimer* autoScrollTimer = nullptr;
    int autoScrollStepX = 0;
    int autoScrollStepY = 0;
    QRectF visibleRect;

public slots:
    void slotToolChanged(int tool);
    void slotScaleChange(double scale);
    void resetScale();
    void zoomToFit();
    void slotAutoScroll();

protected:
    // The scene's items read the model through one lookup scope per paint.
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
