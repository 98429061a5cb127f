/*
 * Joins the module to a pseudo-terminal: received bytes feed the module, while its answers and
 * disconnects go to the terminal.
 */
#include "atmodulepty.h"

namespace fwpeer {

AtModulePty::AtModulePty()
{
    m_module.setOutput([this](const QByteArray& bytes) { m_pty.write(bytes); });
    m_module.setDisconnect([this] { m_pty.hangUp(); });
    m_pty.start([this](const QByteArray& bytes) { m_module.feed(bytes); });
}

AtModulePty::~AtModulePty()
{
    m_pty.hangUp();
}

}  // namespace fwpeer
