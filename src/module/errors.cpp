/*
 * Turns failures into Python exceptions at the edge between C++ and the interpreter. A wrapper's
 * catch-all handler calls translate_exception, which sets the matching Python error and ends in
 * fail, so nullptr is returned with an exception pending. The exception type it raises is a
 * process-wide object that create_internal_failure_type has to make first.
 */
#include "module/errors.hpp"

#include <exception>
#include <new>

#include "common/internal_error.hpp"

namespace kelvora::py {

PyObject* fail() noexcept {
  if (!PyErr_Occurred()) {
    PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
  }
  return nullptr;
}

namespace {
// Process-wide and never released: the module lives in one interpreter for the whole process.
PyObject* g_internal_failure = nullptr;
}  // namespace

bool create_internal_failure_type() noexcept {
  if (g_internal_failure) return true;
  g_internal_failure = PyErr_NewExceptionWithDoc(
      "kelvora.InternalFailure",
      "A broken internal invariant of kelvora, such as a built-in document that does not "
      "parse. Derived from BaseException so that `except Exception` does not swallow it.",
      PyExc_BaseException, nullptr);
  return g_internal_failure != nullptr;
}

PyObject* internal_failure_type() noexcept { return g_internal_failure; }

PyObject* translate_exception() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    // Before the type exists nothing is set here, and fail() below raises SystemError instead.
    if (PyObject* type = internal_failure_type()) PyErr_SetString(type, e.what());
  } catch (...) {
    if (PyObject* type = internal_failure_type()) PyErr_SetString(type, "unknown internal failure");
  }
  return fail();
}

}  // namespace kelvora::py
