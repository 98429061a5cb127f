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

public slots:
    void slotToolChanged(int tool);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
