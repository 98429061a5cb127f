#pragma once
// The one scene of the floor plan: shows the map's items over a white,
// gridded background, knows the active editing tool, and carries the floor
// plan's shared state (display switches, held keys, the crosshair, the resize
// handles and the background picture).

#include <QGraphicsScene>
#include <QList>
#include <QPen>
#include <QPointer>
#include <QPointF>
#include <QRectF>

#include "mapitemresizer.h"

class MapBackgroundImage;
class MapItem;
class MapItemCrosshair;
class MapItemFixture;
class MapItemGateway;
class MapItemKeypad;
class MapItemLine;
class MapItemRect;
class MapItemText;
class PMU;
class QGraphicsPixmapItem;
class QImage;
class QMenu;
class QGraphicsSceneMouseEvent;
class QUndoCommand;
class QUndoStack;
class RVModel;

class MapGraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    enum Tool {
        PanTool = 0,
        MoveTool = 2,
        LineTool = 3,
        RectTool = 4,
        TextTool = 5,
        FixtureTool = 6,
        ResizeTopLeftTool = 7,
        ResizeTopTool = 8,
        ResizeTopRightTool = 9,
        ResizeLeftTool = 10,
        ResizeRightTool = 11,
        ResizeBottomLeftTool = 12,
        ResizeBottomTool = 13,
        ResizeBottomRightTool = 14,
        FixtureSpacingTool = 15,
        FixtureSizeTool = 16,
        ZoomTool = 18,
        WorldScaleTool = 19,
    };

    // The scene, made on the first call. A scene made directly becomes the
    // one scene while there is none; it stops being it when destroyed.
    static MapGraphicsScene* Instance();

    explicit MapGraphicsScene(QObject* parent = nullptr);
    ~MapGraphicsScene() override;

    void initialize(double x, double y, double w, double h);
    void createBorderLines();
    void createResizingWidget();

    // Display switches.
    void setSnapToGrid(bool on);
    bool snapToGrid() const { return snapToGridOn; }
    void setShowGrid(bool on);
    bool showGrid() const { return showGridOn; }
    void setShowSerialNumbers(bool on);
    bool showSerialNumbers() const { return showSerialNumbersOn; }
    void setShowNames(bool on);
    bool showNames() const { return showNamesOn; }
    void setSubtleSelected(bool on);

    // Tools.
    int tool() const { return currentTool; }
    // Undoable ("Change Tool").
    void setTool(int tool);
    // Not undoable.
    void activateTool(int tool);
    void setAllItemsSelectableAndMovable(bool on);

    // The map's extent: devices and path points, and the background picture
    // unless Option is held; grown by 8.
    QRectF getAllMapItemsPlusBackgroundRect() const;
    void ensureVisible(const QRectF& rect);

    // The crosshair, made at (16, 16) on first use.
    void createCrosshairIfNecessary();
    void getCrosshairPos(QPointF& p);
    void moveToNextCrosshairPos(QPointF& p, int count);
    void setCrosshairPos(const QPointF& p);
    MapItemCrosshair* crosshairItem() const { return crosshair; }

    void clearSpecialKeys();

    // Fits the resize handles to the selected lines and rectangles.
    void updateResizingWidget();
    MapItemResizer* resizerItem() const { return resizer; }

    void updateDraggingLine();
    void updateDraggingRect();
    // The world-scale tool's measuring line while it is drawn; null otherwise.
    MapItemLine* measuringLine() const;

    // The move commit: one "Move" step, or the gesture taken back when an
    // item ended outside the scene.
    void handlePossibleItemMove();
    void alignItemEdges(bool left, bool top);
    void moveItemToFrontOrBack(QGraphicsItem* item, int direction);
    void showContextualMenu(const QPointF& scenePos, const QPoint& screenPos);

    // Loads a PNG or JPEG file as the new background; false, changing nothing,
    // for another kind of file or one that does not read.
    bool loadBackgroundImageFile(const QString& path);
    void createBackgroundImage(const QString& path, const QImage& image);
    void clearBackgroundImage();
    static bool isStorableBackgroundFile(const QString& path);

    // The picture item shown under the map; null without one.
    QGraphicsPixmapItem* backgroundItem() const { return m_backgroundItem; }

    // The grid lines drawn for an exposed rectangle: vertical ones first.
    static QList<QLineF> gridLines(const QRectF& exposed);

    // Shared state; the main window sets the first four.
    RVModel* model = nullptr;
    QMenu* mapContextMenu = nullptr;
    QMenu* crosshairContextMenu = nullptr;
    QUndoStack* undoStack = nullptr;
    QPointF contextMenuPos;
    int currentTool = MoveTool;
    int savedTool = MoveTool;
    bool snapToGridOn = false;
    bool showGridOn = false;
    bool showSerialNumbersOn = false;
    bool showNamesOn = false;
    bool selectionChangedSincePress = false;
    bool mouseDown = false;
    // Held keys (Command is Control and Option is Alt in the toolkit's names).
    bool commandKeyDown = false;
    bool shiftKeyDown = false;
    bool optionKeyDown = false;
    bool aKeyDown = false;
    bool dKeyDown = false;
    bool sKeyDown = false;
    bool tKeyDown = false;
    bool xKeyDown = false;
    bool yKeyDown = false;
    bool drawing = false;
    QPointF pressPos;
    QPointF dragStart;
    QPointF dragCurrent;
    bool frameDrag = false;
    // The annotations being drawn belong to the model; a map reset or load
    // may delete them while a gesture is under way, so they are watched.
    QPointer<MapItemText> currentText;
    QPointer<MapItemLine> currentLine;
    QPointer<MapItemRect> currentRect;
    QRectF frameStartRect;

public slots:
    void itemAdded(MapItem* item);
    void slotLineAdded(MapItem* item);
    void slotRectAdded(MapItem* item);
    void slotTextAdded(MapItem* item);
    void slotSelectionChanged();

    void slotFixturesSelected(QList<MapItemFixture*>& items);
    void slotGatewaysSelected(QList<MapItemGateway*>& items);
    void slotKeypadsSelected(QList<MapItemKeypad*>& items);
    void slotLevKeypadsSelected(QList<MapItem*>& items);
    void slotMBGatewaysSelected(QList<MapItem*>& items);
    void slotMetersSelected(QList<MapItem*>& items);
    void slotSensorsSelected(QList<MapItem*>& items);
    void slotFixturesAndSensorsSelected(QList<MapItemFixture*>& fixtures, QList<MapItem*>& sensors);
    void slotPMUSelectedExternally(PMU* pmu);

    void slotLiveTextEdited(const QString& text);
    void slotLiveTextEditFinished();

    void adjustSceneRectToFixturesAndBackgroundSize();

    void slotCrosshairUp();
    void slotCrosshairRight();
    void slotCrosshairDown();
    void slotCrosshairLeft();
    void slotSpecialKeyPressed(int key);
    void slotSpecialKeyReleased(int key);

    void slotActionSelectAll();
    void slotActionDeselectAll();
    void slotActionAlignLeftEdges();
    void slotActionAlignTopEdges();
    void slotActionMoveToFront();
    void slotActionMoveToBack();

    void slotEnteredResizeWidget(MapItemResizer::ResizerWidget widget);
    void slotExitedResizeWidget();

    // Decodes the record's base64 picture and shows it under the map.
    void slotBackgroundImageLoaded(MapBackgroundImage* image);
    // The map's pictures were deleted: the picture item goes too.
    void slotBackgroundImageCleared();
    // Live previews of the slider dialogs (percentages).
    void slotBackgroundScaleChanged(int percent);
    void slotBackgroundTransparencyChanged(int percent);

signals:
    void signalToolChanged(int tool);
    void signalWindowModified(bool modified);
    void signalAddedBackgroundImage();
    void signalContextMenuFromMap();
    void signalMapPMUDoubleClicked(QGraphicsItem* item);
    void signalMapGatewayDoubleClicked(QGraphicsItem* item);
    void signalMapKeypadDoubleClicked(QGraphicsItem* item);
    void signalMapLevKeypadDoubleClicked(QGraphicsItem* item);
    void signalMapMBGatewayDoubleClicked(QGraphicsItem* item);
    void signalMapMeterDoubleClicked(QGraphicsItem* item);
    void signalMapSensorDoubleClicked(QGraphicsItem* item);
    void signalMapEmptySpotDoubleClicked(QPointF& pos);
    void signalTextCreated(MapItemText* item);
    void signalMouseReleaseInWorldMode(double length);
    void signalMousePressInFixtureMovingMode();
    void signalMouseReleaseInFixtureMovingMode();

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    // A render of the scene (not the view's paint) draws its items here: they
    // read the model through one lookup scope.
    void drawItems(QPainter* painter, int numItems, QGraphicsItem* items[], const QStyleOptionGraphicsItem options[],
                   QWidget* widget) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    // Fixtures' tool tips are made when one is asked for, not at each paint.
    void helpEvent(QGraphicsSceneHelpEvent* event) override;

    void mousePressInMoveMode(QGraphicsSceneMouseEvent* event);
    void mousePressInZoomMode(QGraphicsSceneMouseEvent* event);
    void mousePressInTextMode(QGraphicsSceneMouseEvent* event);
    void mousePressInAResizeMode(QGraphicsSceneMouseEvent* event);
    void mousePressInFixtureSpacingMode(QGraphicsSceneMouseEvent* event);
    void mouseMoveInMoveMode(QGraphicsSceneMouseEvent* event);
    void mouseMoveInTextMode(QGraphicsSceneMouseEvent* event);
    void mouseMoveInLineMode(QGraphicsSceneMouseEvent* event);
    void mouseMoveInRectMode(QGraphicsSceneMouseEvent* event);
    void mouseMoveInDragResizeMode(QGraphicsSceneMouseEvent* event);
    void mouseMoveInFixtureSizingMode(QGraphicsSceneMouseEvent* event);
    void mouseMoveInFixtureSpacingMode(QGraphicsSceneMouseEvent* event);
    void mouseReleaseInZoomMode(QGraphicsSceneMouseEvent* event);
    void mouseReleaseInADraggingMode(QGraphicsSceneMouseEvent* event);
    void mouseReleaseInTextMode(QGraphicsSceneMouseEvent* event);
    void mouseReleaseInLineMode(QGraphicsSceneMouseEvent* event);
    void mouseReleaseInRectMode(QGraphicsSceneMouseEvent* event);

    void startDraggingText(const QPointF& p);
    void updateDraggingText();
    void startDraggingLine(const QPointF& p);
    void startDraggingRect(const QPointF& p);

private:
    // Takes a temporary tool (Space, Z), remembering the current one.
    void takeTemporaryTool(int tool);
    void restoreSavedTool();
    void setCrosshairDirection(int direction);
    void selectOnly(const QList<QGraphicsItem*>& items);
    void deleteBackgroundItem();
    void buildBackgroundItem(const QImage& image);
    QPointF snapped(const QPointF& p) const;
    void clickThroughFixtures(QGraphicsItem* clicked);
    void pushMacro(const QString& text, const QList<QUndoCommand*>& commands);

    static MapGraphicsScene* s_instance;

    MapItemResizer* resizer = nullptr;
    MapItemCrosshair* crosshair = nullptr;
    QPen* gridPen = nullptr;
    QGraphicsPixmapItem* m_backgroundItem = nullptr;
};
