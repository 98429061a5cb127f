#pragma once
// The pauses that device conversations make between two exchanges (after a
// network change, between two DALI queries). Tests install a handler that
// records the pause instead of sleeping.

namespace DevicePause {

using Handler = void (*)(int ms);

// Blocks the calling thread for ms milliseconds on KXClock::current(), or hands ms to the
// handler; the stop flag of the thread's worker ends it. False when that flag is set.
bool wait(int ms);
// Installs a handler (nullptr: sleep again); returns the previous one.
Handler setHandler(Handler handler);

}  // namespace DevicePause
