#pragma once
// The maker's service data of the terminal macros and the WQL repair dialog:
// the WQL models with their size group, the PGE driver memory-bank images and
// the light bars' bootload-entry guard word. Read from "wql_service.json"
// among the shipped product data files.

#include <QByteArray>
#include <QList>
#include <QString>

struct WqlServiceData
{
    struct Model
    {
        QString name;
        quint32 code = 0;  // 24-bit model code
        int group = 0;     // 1 to 3
    };
    struct PgeRepair
    {
        quint32 prodCode = 0;  // driver product code (without the revision byte)
        QByteArray bank2At3;   // 10 bytes
        QByteArray bank2At13;  // 5 bytes
    };

    quint16 lightBarGuard = 0;
    QList<Model> models;
    QList<PgeRepair> pgeRepairs;

    // The data in effect: the shipped file, read once, unless load() was called.
    static const WqlServiceData& instance();
    // Reads the file at path and puts it in effect; false (data left empty) when it does not read.
    static bool load(const QString& path);
    // Parses one file; false when it is not valid.
    static bool parse(const QByteArray& json, WqlServiceData& out);

    const PgeRepair* pgeRepair(quint32 prodCode) const;
    // The model's group, 0 for a code outside the list.
    int groupOf(quint32 code) const;
};
