#pragma once
// A command to the adapter stopped while it awaits its unicast's message-sent callback, which
// a silent peer holds back; the adapter's "EZSP ++" line tells that it took the unicast.

#include <gtest/gtest.h>

#include <functional>

#include "bodyworker.h"
#include "kxdebug.h"
#include "logcapture.h"
#include "workerkit.h"

namespace fwtest {

// Runs command on a worker and stops the worker once the adapter has taken a unicast since;
// result is then the command's.
inline void stopAwaitingMessageSent(const LogCapture& log, const std::function<KXResult()>& command, KXResult& result)
{
    const int taken = int(log.matching(QStringLiteral("EZSP ++")).size());
    result = KXResult::Success;
    BodyWorker run([&] { result = command(); });
    run.start();
    ASSERT_TRUE(pumpUntil([&] { return int(log.matching(QStringLiteral("EZSP ++")).size()) > taken; }, 20000));
    run.cancel();
    ASSERT_TRUE(run.stop(20000));
}

}  // namespace fwtest
