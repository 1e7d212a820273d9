// Asks the start-up object to end the test run and hand control back to the host app (the
// back-to-host buttons, a level finished in host mode).
#pragma once

namespace sprout {

struct FirstTestBackApp {};

}  // namespace sprout
