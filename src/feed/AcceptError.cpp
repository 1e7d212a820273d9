#include "src/feed/AcceptError.h"

#include <cerrno>

namespace sprout {

AcceptErrorAction ActionForAcceptError(int error) {
    switch (error) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return AcceptErrorAction::WaitForClients;
        // Linux reports a new connection's pending network error from accept() itself (see
        // accept(2)): those are the client's, to be treated like EAGAIN for the listener.
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case EPERM:
        case ENETDOWN:
        case ENETUNREACH:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENONET:
        case ETIMEDOUT:
            return AcceptErrorAction::AcceptNext;
        case EBADF:
        case EINVAL:
        case ENOTSOCK:
        case EOPNOTSUPP:
        case EFAULT:
            return AcceptErrorAction::StopListening;
        default:
            // EMFILE, ENFILE, ENOBUFS, ENOMEM, and whatever else: waiting costs little, and a
            // listener that ends never serves again.
            return AcceptErrorAction::BackOff;
    }
}

}  // namespace sprout
