#include "keypad.h"

#include "elementform.h"
#include "kxdebug.h"
#include "kxservices.h"
#include "rvmodel.h"

Keypad::Keypad() : m_name(tr("Undefined"))
{
    makeMapItem(KXServices::Keypad, this);
}

Keypad::Keypad(unsigned int id, const QString& name, unsigned int sn, const QString& ipAddress,
               const QString& description)
    : m_id(id),
      m_name(name),
      m_typeName(QStringLiteral("Philips Ethernet Controller Keypad")),
      m_modelName(QStringLiteral("418-000061-00")),
      m_sn(sn),
      m_ipAddress(ipAddress),
      m_description(description)
{
    makeMapItem(KXServices::Keypad, this);
}

Keypad::~Keypad() = default;

void Keypad::getSupportedTypeName(QString& name)
{
    name = QStringLiteral("Philips Ethernet Controller Keypad");
}

void Keypad::getSupportedModelName(QString& name)
{
    name = QStringLiteral("418-000061-00");
}

void Keypad::copy(Keypad* other)
{
    m_id = other->m_id;
    m_name = other->m_name;
    m_sn = other->m_sn;
    m_ipAddress = other->m_ipAddress;
    m_description = other->m_description;
    m_typeName = other->m_typeName;
    m_modelName = other->m_modelName;
    setX(other->x());
    setY(other->y());
}

void Keypad::doSignalXYPositionChanged()
{
    emit signalXYPositionChanged(m_id);
}

bool Keypad::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("id"), ElementForm::hex(m_id, 8));
    element.setAttribute(QStringLiteral("sn"), ElementForm::hex(m_sn, 0));
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("type"), m_typeName);
    element.setAttribute(QStringLiteral("model"), m_modelName);
    element.setAttribute(QStringLiteral("description"), m_description);
    element.setAttribute(QStringLiteral("ip_address"), m_ipAddress);
    element.setAttribute(QStringLiteral("x"), ElementForm::fixed2(x()));
    element.setAttribute(QStringLiteral("y"), ElementForm::fixed2(y()));
    return true;
}

RVOpenStatus Keypad::fromDomElementWorker(RVModel* model, int, bool)
{
    static const char* const fn = "virtual RVOpenStatus Keypad::fromDomElementWorker(RVModel*, int, bool)";
    quint64 value = 0;
    if (ElementForm::toUnsigned(getAttribute(QStringLiteral("id")), 16, ~quint64(0), value))
        m_id = quint32(value);
    if (model && model->getKeypadByID(m_id)) {
        KXDebug(100, fn) << "Item already exists" << m_id;
        return RVOpenStatus::MergeConflict;
    }
    if (!ElementForm::toUnsigned(getAttribute(QStringLiteral("sn")), 16, ~quint64(0), value))
        return RVOpenStatus::ContentError;
    m_sn = quint32(value);
    if (model && model->getKeypadBySN(m_sn)) {
        KXDebug(100, fn) << "Item SN already exists" << m_sn;
        return RVOpenStatus::MergeConflict;
    }
    m_name = getAttribute(QStringLiteral("name"));
    m_typeName = getAttribute(QStringLiteral("type"));
    if (m_typeName.isEmpty())
        getSupportedTypeName(m_typeName);
    m_modelName = getAttribute(QStringLiteral("model"));
    if (m_modelName.isEmpty())
        getSupportedModelName(m_modelName);
    m_description = getAttribute(QStringLiteral("description"));
    m_ipAddress = getAttribute(QStringLiteral("ip_address"));
    if (!readPosition(*this))
        return RVOpenStatus::ContentError;
    return RVOpenStatus::Success;
}

#include "moc_keypad.cpp"
