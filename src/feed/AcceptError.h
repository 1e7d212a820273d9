// What the listener does when accept() fails. Only an error of the listening socket itself ends
// listening; a shortage of descriptors or memory passes once clients leave, and an error of one
// incoming connection concerns only that connection.
#pragma once

namespace sprout {

enum class AcceptErrorAction {
    WaitForClients,  // nobody is waiting (EAGAIN): back to poll
    AcceptNext,      // that client is gone or failed (ECONNABORTED, EINTR, network errors)
    BackOff,         // out of descriptors or memory: log, pause accepting briefly, try again
    StopListening,   // the listening socket is broken (EBADF, EINVAL, ENOTSOCK, …)
};

AcceptErrorAction ActionForAcceptError(int error);

}  // namespace sprout
