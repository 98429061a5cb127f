#pragma once
// Another thread's exchanges with an adapter in a loop while it lives: what a run meets when
// another run shares the adapter.

#include <atomic>
#include <thread>

#include "embergateway.h"

namespace fwtest {

class AdapterChatter
{
public:
    explicit AdapterChatter(EmberGateway& gw)
        : m_thread([this, &gw] {
              while (!m_done) {
                  quint16 id = 0;
                  if (gw.ezspGetNodeId(id) == KXResult::Success)
                      ++exchanges;
              }
          })
    {
    }
    ~AdapterChatter()
    {
        m_done = true;
        m_thread.join();
    }
    AdapterChatter(const AdapterChatter&) = delete;
    AdapterChatter& operator=(const AdapterChatter&) = delete;

    std::atomic<int> exchanges {0};

private:
    std::atomic<bool> m_done {false};
    std::thread m_thread;
};

}  // namespace fwtest
