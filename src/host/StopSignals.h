// SIGINT, SIGTERM and SIGHUP end a window session as closing the window does: while a StopSignals
// lives, a signal only records itself, and the event loop sees it at its next event (the tick
// comes every 10 ms), so the recording and statistics are completed.
#pragma once

#include <csignal>
#include <cstddef>

namespace quarnel {

class StopSignals {
public:
    // Installs the handlers and forgets any signal recorded before.
    StopSignals();
    // Puts back the handlers that were there before.
    virtual ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that asked the session to end, 0 while none has.
    static int received();

private:
    static constexpr std::size_t count = 3;
    static constexpr int signals[count] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous[count] {};
};

} // namespace quarnel
