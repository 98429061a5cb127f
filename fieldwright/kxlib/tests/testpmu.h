#pragma once
// A fixture record with no transport: every device operation reports no link.

#include "offlinefixture.h"

class TestPMU : public OfflineFixture
{
public:
    explicit TestPMU(quint64 sn = 0, const QString& name = QString())
    {
        m_EEsn = sn;
        m_mapName = name;
    }
};
