/*
 * Fills a combo box with a prompt and thirty dotted netmasks.
 */
#include "netmasktable.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHostAddress>

QString netmaskPrompt()
{
    return QCoreApplication::translate("StaticAddressing", "--- Select ---");
}

void fillNetmaskTable(QComboBox* combo)
{
    combo->clear();
    combo->addItem(netmaskPrompt());
    // The entry's index equals its prefix length: 24 shifts by 8, giving 255.255.255.0.
    for (int prefix = 1; prefix <= 30; ++prefix)
        combo->addItem(QHostAddress(quint32(0xFFFFFFFFu << (32 - prefix))).toString());
    combo->setCurrentIndex(0);
}
