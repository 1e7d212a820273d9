#include "src/feed/AcceptError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace sprout {
namespace {

// Running out of descriptors or memory must never end listening: the shortage passes once
// clients leave, and a listener that has ended never serves again.
TEST(AcceptError, OnlyAFaultOfTheListeningSocketStopsListening) {
    struct Case {
        int error;
        AcceptErrorAction action;
    };
    const Case cases[] = {
        {EAGAIN, AcceptErrorAction::WaitForClients},
        {EINTR, AcceptErrorAction::AcceptNext},
        {ECONNABORTED, AcceptErrorAction::AcceptNext},
        {EPROTO, AcceptErrorAction::AcceptNext},
        {ENETUNREACH, AcceptErrorAction::AcceptNext},
        {EPERM, AcceptErrorAction::AcceptNext},
        {EMFILE, AcceptErrorAction::BackOff},
        {ENFILE, AcceptErrorAction::BackOff},
        {ENOBUFS, AcceptErrorAction::BackOff},
        {ENOMEM, AcceptErrorAction::BackOff},
        {EBADF, AcceptErrorAction::StopListening},
        {EINVAL, AcceptErrorAction::StopListening},
        {ENOTSOCK, AcceptErrorAction::StopListening},
        {EOPNOTSUPP, AcceptErrorAction::StopListening},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActionForAcceptError(c.error), c.action) << std::strerror(c.error);
}

}  // namespace
}  // namespace sprout
