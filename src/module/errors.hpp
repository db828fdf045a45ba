// Error reporting at the module boundary.
#pragma once

#include "module/pyref.hpp"

namespace kelvora::py {

// Called after an interpreter call reported failure: keeps the pending exception, or raises
// SystemError when the call failed without setting one. Always returns nullptr.
PyObject* fail() noexcept;

// The internal-failure exception type (derived from BaseException), created once per process
// by module creation.
bool create_internal_failure_type() noexcept;
PyObject* internal_failure_type() noexcept;

// Translates the exception in flight (inside a catch block) into a Python exception:
// std::bad_alloc -> MemoryError, InternalError and anything else -> the internal-failure
// type. Returns nullptr so wrappers can `return translate_exception();`.
PyObject* translate_exception() noexcept;

}  // namespace kelvora::py
