/*
 * Turns what a model and its tables emit into short strings in one list, so a test can compare the
 * order of table changes and signals with each other. The constructor makes the connections, so
 * anything emitted earlier is not recorded. Table events come through lambdas that carry the
 * table's name, and the model's own signals come through one slot that looks up which signal
 * called it.
 */
#pragma once
// Records, in order, the table resets, the rows coming into and going out of
// the tables, and the signals of one site model.

#include <QMetaMethod>
#include <QObject>
#include <QStringList>

#include "rvmodel.h"

class ModelRecorder : public QObject
{
    Q_OBJECT

public:
    // The model must already have its tables, since their pointers are read here. It is not owned
    // and has to outlive the signals recorded from it.
    explicit ModelRecorder(RVModel* model) : m_model(model)
    {
        const std::pair<const char*, RVContainerModel*> tables[] = {
            {"gateways", model->m_gatewayContainerModel}, {"keypads", model->m_keypadContainerModel},
            {"levkeypads", model->m_levKeypadContainerModel}, {"pmus", model->m_pmuContainerModel},
            {"meters", model->m_meterContainerModel}, {"mbgateways", model->m_mbGatewayContainerModel},
            {"networks", model->m_networkContainerModel}, {"rules", model->m_ruleContainerModel},
            {"sensors", model->m_sensorContainerModel}, {"zones", model->m_zoneContainerModel},
            {"groups", model->m_groupContainerModel},
        };
        for (const auto& [name, table] : tables) {
            const QString n = QString::fromLatin1(name);
            connect(table, &QAbstractItemModel::modelAboutToBeReset, this, [this, n] { events << "begin " + n; });
            connect(table, &QAbstractItemModel::modelReset, this, [this, n] { events << "end " + n; });
            connect(table, &QAbstractItemModel::rowsAboutToBeInserted, this,
                    [this, n](const QModelIndex&, int first, int last) { events << rows("insert ", n, first, last); });
            connect(table, &QAbstractItemModel::rowsInserted, this,
                    [this, n](const QModelIndex&, int first, int last) { events << rows("inserted ", n, first, last); });
            connect(table, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    [this, n](const QModelIndex&, int first, int last) { events << rows("remove ", n, first, last); });
            connect(table, &QAbstractItemModel::rowsRemoved, this,
                    [this, n](const QModelIndex&, int first, int last) { events << rows("removed ", n, first, last); });
        }
        // Starting at the method offset of RVModel leaves out the signals inherited from QObject,
        // such as destroyed. Connecting by index picks up a newly declared signal without a change
        // here, and a slot without parameters fits signals of any signature.
        const QMetaObject* mo = model->metaObject();
        const int slot = metaObject()->indexOfSlot("onSignal()");
        for (int i = RVModel::staticMetaObject.methodOffset(); i < mo->methodCount(); ++i) {
            if (mo->method(i).methodType() == QMetaMethod::Signal)
                QMetaObject::connect(model, i, this, slot);
        }
    }

    // Counts exact matches, so "insert pmus 3" does not count "insert pmus 3-5".
    int count(const QString& event) const { return int(events.count(event)); }
    // "insert pmus 3" for row 3, "insert pmus 3-5" for rows 3 to 5.
    static QString rows(const char* what, const QString& table, int first, int last)
    {
        // The caller's word brings its own trailing space.
        QString e = QLatin1String(what) + table + QLatin1Char(' ') + QString::number(first);
        if (last != first)
            e += QLatin1Char('-') + QString::number(last);
        return e;
    }

    // Events that are signals (not table resets or row changes).
    QStringList signalsOnly() const
    {
        // Goes by the name's prefix: a model signal not named "signal..." is in events but not in
        // this list.
        QStringList out;
        for (const QString& e : events) {
            if (e.startsWith(QLatin1String("signal")))
                out << e;
        }
        return out;
    }

    QStringList events;

public slots:
    void onSignal()
    {
        // senderSignalIndex() has a meaning only inside a slot called by a signal, so this slot
        // must not be called directly.
        events << QString::fromLatin1(m_model->metaObject()->method(senderSignalIndex()).name());
    }

private:
    RVModel* m_model;
};
