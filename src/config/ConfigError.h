// The one exception of the configuration tables: a table text that is not a table of its rows, a
// key that two rows share, or a lookup of a key that no row has ("Config Not Found:`{0}`").
// Callers do not catch it: a broken table is a broken build of the app.
#pragma once

#include <stdexcept>

namespace sprout {

class ConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace sprout
