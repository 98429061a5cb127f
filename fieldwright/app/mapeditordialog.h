#pragma once
// "Map Info": who last edited the open map.

#include <QDialog>

class MapEditor;
class QLabel;

class MapEditorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MapEditorDialog(QWidget* parent = nullptr);

    void setMapEditor(MapEditor& editor);

    QLabel* name_label;
    QLabel* email_label;
    QLabel* phone_label;
};
