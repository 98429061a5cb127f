#pragma once
// Base of the table models that show one list of the site model. The model
// resets them around its list changes, or tells them of the one row that a
// single record's addition or removal changes; the canvas library derives
// the real tables (columns, texts) from it, made through the installed
// services.

#include <QAbstractTableModel>

class RVModel;

class RVContainerModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The lists that have a table, in the order the site model makes them.
    enum Kind : int {
        Gateways,
        Keypads,
        LevKeypads,
        PMUs,
        Meters,
        MBGateways,
        Networks,
        Rules,
        Sensors,
        Zones,
        Groups,
        KindCount
    };

    RVContainerModel(Kind kind, QObject* parent);
    ~RVContainerModel() override = default;

    Kind kind() const { return m_kind; }
    // The site model whose list this table shows; null unless the parent is one.
    RVModel* rvModel() const { return m_rvModel; }

    // Begin and end of a full reset of the table.
    void beginUpdateRVModel();
    void endUpdateRVModel();

    // Begin and end of one record's row coming in at the row, or going out
    // of it: views and proxies keep their selection and place that row.
    void beginInsertRecord(int row);
    void endInsertRecord();
    void beginRemoveRecord(int row);
    void endRemoveRecord();

    // Called by the site model after it took a record into this table's list.
    virtual void recordAdded(QObject* record);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    RVModel* m_rvModel = nullptr;

private:
    Kind m_kind;
};
