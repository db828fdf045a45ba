// The one exception the core throws: a broken internal invariant, such as a built-in
// document that does not parse. The binding turns it into the module's internal-failure
// exception; ordinary input never causes it.
#pragma once

#include <stdexcept>
#include <string>

namespace kelvora {

class InternalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kelvora
