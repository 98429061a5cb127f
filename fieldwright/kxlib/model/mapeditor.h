#pragma once
// Who last edited the map: name, e-mail and phone.

#include <QDomElement>
#include <QObject>
#include <QString>

class RVModel;

class MapEditor : public QObject
{
    Q_OBJECT

public:
    MapEditor() = default;
    MapEditor(const QString& name, const QString& email, const QString& phone)
        : m_name(name), m_email(email), m_phone(phone)
    {
    }
    ~MapEditor() override = default;

    // Reads an "Editor" element into a fresh editor and hands it to the model.
    static void fromDomElement(const QDomElement& element, RVModel* model);

    static const QString s_tagname;
    static const QString s_default;

    QString m_name = QStringLiteral("Unknown");
    QString m_email = QStringLiteral("Unknown");
    QString m_phone = QStringLiteral("Unknown");
};
