#pragma once
// The simulated AT-command module on a pseudo-terminal, as a gateway on a USB
// serial line: the program under test opens slavePath() as its port.

#include <QString>

#include "atmodule.h"
#include "ptymaster.h"

namespace fwpeer {

class AtModulePty
{
public:
    AtModulePty();
    ~AtModulePty();
    AtModulePty(const AtModulePty&) = delete;
    AtModulePty& operator=(const AtModulePty&) = delete;

    bool isOpen() const { return m_pty.isOpen(); }
    QString slavePath() const { return m_pty.slavePath(); }
    AtModule& module() { return m_module; }
    // Closes the terminal's master side now: the port sees its device gone.
    void hangUp() { m_pty.hangUp(); }
    QByteArray received() const { return m_pty.received(); }

private:
    AtModule m_module;
    PtyMaster m_pty;
};

}  // namespace fwpeer
