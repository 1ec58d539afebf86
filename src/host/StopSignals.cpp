// The handlers only store the signal's number; everything else happens on the event loop's thread.
#include "host/StopSignals.h"

namespace quarnel {

namespace {

volatile std::sig_atomic_t stopSignal = 0; // the signal that asked the session to end, 0: none

void onStopSignal(int signal) {
    stopSignal = signal;
}

} // namespace

StopSignals::StopSignals() {
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < count; ++i) {
        sigaction(signals[i], &action, &previous[i]);
    }
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < count; ++i) {
        sigaction(signals[i], &previous[i], nullptr);
    }
}

int StopSignals::received() {
    return stopSignal;
}

} // namespace quarnel
