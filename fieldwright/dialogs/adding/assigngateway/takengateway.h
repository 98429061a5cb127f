#pragma once
// A gateway record taken out of the map while a record of the same serial
// number takes its place, so that a failed replacement puts it back as it was:
// at its place in the list, with its uuid and its networks' links to it.

#include <QList>
#include <QtGlobal>

class Gateway;
class RVModel;
class RVNetwork;

class TakenGateway
{
public:
    TakenGateway() = default;
    // A record still held is put back.
    ~TakenGateway();
    TakenGateway(const TakenGateway&) = delete;
    TakenGateway& operator=(const TakenGateway&) = delete;

    // Takes the map's record out; false (and nothing held) when the model refuses.
    bool take(RVModel* model, Gateway* gateway);
    bool holds() const { return m_gateway != nullptr; }
    // The record goes back into the map as it was.
    void putBack();
    // The record is deleted for good; networks still linked to it lose the link.
    void drop();

private:
    RVModel* m_model = nullptr;
    Gateway* m_gateway = nullptr;
    qsizetype m_index = 0;
    QList<RVNetwork*> m_linked;
};
