#pragma once
// State the pages of the gateway assignment wizard share, and the rules that
// more than one page applies: the logo picture, the network list and the
// gateway name.

#include <QString>
#include <QtGlobal>

class Gateway;
class QComboBox;
class QWidget;
class RVModel;

// The gateway the connect page chose; owned by that page's discovery agent.
extern Gateway* g_aw_Gateway;
// The name the identify page accepted (null when none was).
extern QString g_aw_new_Gateway_name;
// The network id the identify page accepted (a single blank when none was).
extern QString g_aw_new_Gateway_networkID;

namespace assigngateway {

// The logo of the chosen gateway's kind: ":/Icons/portal5.png" for SerialNet, else portal6.
QString pictureFor(Gateway* gateway);

// "Select Network", a separator, then the ids in their order.
void fillNetworkList(QComboBox* combo, const QStringList& nwids);
// A network item (past the first two) is current.
bool networkChosen(const QComboBox* combo);

// The serial as 8 lower-case hexadecimal digits.
QString hex8(quint64 sn);

// Warns (parent: page) and answers true when the trimmed name is "OK" or "ERROR" in any case.
bool illegalName(QWidget* page, const QString& name);
// Warns (parent: page) and answers true when a zone, a fixture or a SerialNet gateway record
// other than the one of referenceSn bears the name (any case).
bool isDuplicateName(QWidget* page, RVModel* model, const QString& name, quint64 referenceSn);

}  // namespace assigngateway
